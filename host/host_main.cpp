// Start-up, the choice of run mode, and shutdown: the context goes first, then the mutex and the
// component runtime.
#include <cstdio>
#include <string>
#include <vector>

#include "host/console_mode.h"
#include "host/native_messaging.h"
#include "install/firefox_addon.h"
#include "platform/channel.h"
#include "platform/com.h"
#include "platform/control_hosting.h"
#include "platform/entry.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "protocol/dispatcher.h"
#include "signer/challenge_certificate.h"
#include "signer/signer_context.h"

namespace torvel {
namespace {

constexpr char kMutexName[] = "Local\\CBBA1111-BF82-4fc2-B3D3-E16AAA1414A7";

int RunMode(const std::vector<std::u16string>& arguments, CSignerContext& context) {
    if (arguments.size() >= 2 && arguments[1] == u"/InstallFirefoxAddon") {
        InstallFirefoxAddon();
        return 0;
    }
    // Only replies reach the channel: the standard streams are taken before anything runs.
    const StandardChannel channel = TakeStandardStreams();
    const ServeRequest serve = [&context](std::string request) {
        return DispatchRequest(context, std::move(request));
    };
    int status;
    if (arguments.size() <= 1) {
        // The console session holds a reference for as long as lines are read, so the
        // component stays.
        context.AddRef();
        status = RunConsoleMode(channel.in, channel.out, serve);
        context.Release();
    } else {
        MakeBinaryChannel(channel);
        status = RunNativeMessaging(channel.in, channel.out, serve);
    }
    if (channel.in)
        std::fclose(channel.in);
    if (channel.out)
        std::fclose(channel.out);
    return status;
}

}  // namespace
}  // namespace torvel

int TorvelMain(const std::vector<std::u16string>& arguments) {
    using namespace torvel;
    ProtectProcessMemory();
    if (ChallengeCertificateIsForDevelopment()) {
        std::fwrite(kDevelopmentCertificateWarning.data(), 1, kDevelopmentCertificateWarning.size(),
                    stderr);
    }
    TuneHeapForMessages();
    CoInitialize(nullptr);
    InitControlHosting();
    NamedMutex mutex(kMutexName);
    int status;
    {
        CSignerContext context;
        status = RunMode(arguments, context);
    }
    mutex.Close();
    CoUninitialize();
    return status;
}
