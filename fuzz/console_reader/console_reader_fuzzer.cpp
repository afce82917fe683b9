// Arbitrary input in console line mode: every line gets exactly one reply line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/console_mode.h"
#include "protocol/dispatcher.h"
#include "signer/signer_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The host reads its channel's handle, so the input is a file that has one.
    std::FILE* in = std::tmpfile();
    std::fwrite(data, 1, size, in);
    std::rewind(in);
    char* output = nullptr;
    std::size_t output_size = 0;
    std::FILE* out = ::open_memstream(&output, &output_size);
    {
        torvel::CSignerContext context;
        context.AddRef();
        torvel::RunConsoleMode(in, out, [&context](std::string request) {
            return torvel::DispatchRequest(context, std::move(request));
        });
        context.Release();
    }
    std::fclose(in);
    std::fclose(out);
    // Lines of input, counting a last line without a newline, and splitting long ones.
    std::size_t lines = 0;
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        ++run;
        if (data[i] == '\n' || run == torvel::kConsoleLineBuffer - 1) {
            ++lines;
            run = 0;
        }
    }
    if (run > 0)
        ++lines;
    std::size_t replies = 0;
    for (std::size_t i = 0; i < output_size; ++i)
        replies += output[i] == '\n';
    std::free(output);
    if (replies != lines)
        std::abort();
    return 0;
}
