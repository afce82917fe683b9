// Arbitrary byte streams on the native-messaging channel: every framing must end cleanly.
#include <cstdint>
#include <cstdio>

#include "host/native_messaging.h"
#include "protocol/dispatcher.h"
#include "signer/signer_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The host reads its channel's handle, so the input is a file that has one.
    std::FILE* in = std::tmpfile();
    std::fwrite(data, 1, size, in);
    std::rewind(in);
    std::FILE* out = std::fopen("/dev/null", "wb");
    {
        torvel::CSignerContext context;
        torvel::RunNativeMessaging(
            in, out,
            [&context](std::string request) {
                return torvel::DispatchRequest(context, std::move(request));
            },
            std::chrono::milliseconds(0));
    }
    std::fclose(in);
    std::fclose(out);
    return 0;
}
