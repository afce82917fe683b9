// A PKCS#11 module in front of another one (TORVELHOST_TEST_SLOW_TARGET, SoftHSM2 in the tests)
// that behaves like a slow card in a chosen reader:
//   TORVELHOST_TEST_SLOW_MS     C_Login and C_Sign take this long (milliseconds) before they
//                               are passed on
//   TORVELHOST_TEST_SLOW_FLAGS  the token reports these as well: "pin-pad" (a reader with its own
//                               keypad, where the user "types" TORVELHOST_TEST_SLOW_PAD_PIN),
//                               "count-low", "final-try", "locked" (every login answers
//                               CKR_PIN_LOCKED); several are separated by commas
//   TORVELHOST_TEST_SLOW_LOG    a file that gets one line as each login or signature starts
//                               and ends ("login", "login-done", "sign", "sign-done"), so a
//                               test can act while the card works
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "components/pkcs11/pkcs11.h"

namespace {

CK_FUNCTION_LIST* g_target = nullptr;
CK_FUNCTION_LIST g_list{};

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool HasFlag(const char* flag) {
    const std::string flags = "," + Env("TORVELHOST_TEST_SLOW_FLAGS") + ",";
    return flags.find("," + std::string(flag) + ",") != std::string::npos;
}

void Note(const char* what) {
    const std::string path = Env("TORVELHOST_TEST_SLOW_LOG");
    if (path.empty())
        return;
    if (FILE* file = std::fopen(path.c_str(), "a")) {
        std::fprintf(file, "%s\n", what);
        std::fclose(file);
    }
}

void Wait() {
    const std::string ms = Env("TORVELHOST_TEST_SLOW_MS");
    if (!ms.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(ms)));
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
    const CK_RV rv = g_target->C_GetTokenInfo(slot, info);
    if (rv != CKR_OK)
        return rv;
    const std::pair<const char*, CK_FLAGS> flags[] = {
        {"pin-pad", CKF_PROTECTED_AUTHENTICATION_PATH},
        {"count-low", CKF_USER_PIN_COUNT_LOW},
        {"final-try", CKF_USER_PIN_FINAL_TRY},
        {"locked", CKF_USER_PIN_LOCKED}};
    for (const auto& [name, flag] : flags) {
        if (HasFlag(name))
            info->flags |= flag;
    }
    return CKR_OK;
}

CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR* pin, CK_ULONG length) {
    Note("login");
    Wait();
    CK_RV rv;
    if (HasFlag("locked")) {
        rv = CKR_PIN_LOCKED;
    } else if (HasFlag("pin-pad")) {
        // A PIN pad is given no PIN: one passed in would be a fault of the caller.
        std::string typed = Env("TORVELHOST_TEST_SLOW_PAD_PIN");
        rv = pin || length
                 ? CKR_ARGUMENTS_BAD
                 : g_target->C_Login(session, user, reinterpret_cast<CK_UTF8CHAR*>(typed.data()),
                                     typed.size());
    } else {
        rv = g_target->C_Login(session, user, pin, length);
    }
    Note("login-done");
    return rv;
}

CK_RV Sign(CK_SESSION_HANDLE session, CK_BYTE* data, CK_ULONG length, CK_BYTE* signature,
           CK_ULONG* signature_length) {
    // The first call only asks for the length; the card works on the second.
    if (!signature)
        return g_target->C_Sign(session, data, length, signature, signature_length);
    Note("sign");
    Wait();
    const CK_RV rv = g_target->C_Sign(session, data, length, signature, signature_length);
    Note("sign-done");
    return rv;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
    if (!g_target) {
        void* library = dlopen(Env("TORVELHOST_TEST_SLOW_TARGET").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return CKR_GENERAL_ERROR;
        auto get =
            reinterpret_cast<CK_RV (*)(CK_FUNCTION_LIST**)>(dlsym(library, "C_GetFunctionList"));
        if (!get || get(&g_target) != CKR_OK)
            return CKR_GENERAL_ERROR;
        g_list = *g_target;
        g_list.C_GetTokenInfo = GetTokenInfo;
        g_list.C_Login = Login;
        g_list.C_Sign = Sign;
    }
    *list = &g_list;
    return CKR_OK;
}
