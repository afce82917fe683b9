// A PKCS#11 module with one token whose PIN behaves as TORVELHOST_TEST_FAKE_PIN says, for the
// answers a real token gives only when it is about to lock or has locked:
//   plain        a wrong PIN is just wrong
//   count-low    a wrong PIN sets CKF_USER_PIN_COUNT_LOW
//   final-try    a wrong PIN sets CKF_USER_PIN_FINAL_TRY
//   locks-now    a wrong PIN locks the PIN (CKF_USER_PIN_LOCKED, CKR_PIN_INCORRECT)
//   locked       every login answers CKR_PIN_LOCKED
//   locked-flag  the token reports CKF_USER_PIN_LOCKED from the start; logins are counted in
//                TORVELHOST_TEST_FAKE_LOGINS (a file) so a test can see none was tried
//   length       every login answers CKR_PIN_LEN_RANGE
//   pin-pad      the reader has its own keypad, where the right PIN is typed: a login passed
//                no PIN succeeds, one passed a PIN is refused (CKR_ARGUMENTS_BAD)
//   no-token     no token is present
//   replaced     the card is swapped for another right after a login: the login's own search
//                still works, the next answers CKR_DEVICE_REMOVED once and the login is gone
// The right PIN is 1234.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "components/pkcs11/pkcs11.h"

namespace {

std::string g_mode;
CK_FLAGS g_flags = 0;
bool g_logged_in = false;
int g_searches_since_login = -1;
constexpr CK_SLOT_ID kSlot = 1;
constexpr CK_SESSION_HANDLE kSession = 7;

CK_RV Initialize(void*) {
    const char* mode = std::getenv("TORVELHOST_TEST_FAKE_PIN");
    g_mode = mode ? mode : "plain";
    g_flags = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED;
    if (g_mode == "locked-flag")
        g_flags |= CKF_USER_PIN_LOCKED;
    if (g_mode == "pin-pad")
        g_flags |= CKF_PROTECTED_AUTHENTICATION_PATH;
    g_logged_in = false;
    g_searches_since_login = -1;
    return CKR_OK;
}

CK_RV Finalize(void*) {
    return CKR_OK;
}

CK_RV GetSlotList(CK_BBOOL, CK_SLOT_ID* slots, CK_ULONG* count) {
    const CK_ULONG present = g_mode == "no-token" ? 0 : 1;
    if (slots) {
        if (*count < present)
            return CKR_BUFFER_TOO_SMALL;
        if (present)
            slots[0] = kSlot;
    }
    *count = present;
    return CKR_OK;
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO* info) {
    if (slot != kSlot || g_mode == "no-token")
        return CKR_SLOT_ID_INVALID;
    std::memset(info, ' ', sizeof *info);
    std::memcpy(info->label, "Fake", 4);
    info->flags = g_flags;
    return CKR_OK;
}

CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS, void*, CK_NOTIFY, CK_SESSION_HANDLE* session) {
    if (slot != kSlot)
        return CKR_SLOT_ID_INVALID;
    *session = kSession;
    return CKR_OK;
}

CK_RV CloseSession(CK_SESSION_HANDLE) {
    return CKR_OK;
}

CK_RV GetSessionInfo(CK_SESSION_HANDLE, CK_SESSION_INFO* info) {
    std::memset(info, 0, sizeof *info);
    info->slotID = kSlot;
    info->state = g_logged_in ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION;
    return CKR_OK;
}

CK_RV Login(CK_SESSION_HANDLE, CK_USER_TYPE, CK_UTF8CHAR* pin, CK_ULONG length) {
    if (const char* counter = std::getenv("TORVELHOST_TEST_FAKE_LOGINS")) {
        if (FILE* file = std::fopen(counter, "a")) {
            std::fputc('x', file);
            std::fclose(file);
        }
    }
    if (g_mode == "locked" || (g_flags & CKF_USER_PIN_LOCKED))
        return CKR_PIN_LOCKED;
    if (g_mode == "length")
        return CKR_PIN_LEN_RANGE;
    if (g_mode == "pin-pad" && (pin || length))
        return CKR_ARGUMENTS_BAD;
    if (g_mode == "pin-pad" || (length == 4 && std::memcmp(pin, "1234", 4) == 0)) {
        g_logged_in = true;
        g_searches_since_login = 0;
        return CKR_OK;
    }
    if (g_mode == "count-low")
        g_flags |= CKF_USER_PIN_COUNT_LOW;
    if (g_mode == "final-try")
        g_flags |= CKF_USER_PIN_FINAL_TRY;
    if (g_mode == "locks-now")
        g_flags |= CKF_USER_PIN_LOCKED;
    return CKR_PIN_INCORRECT;
}

CK_RV Logout(CK_SESSION_HANDLE) {
    if (!g_logged_in)
        return CKR_USER_NOT_LOGGED_IN;
    g_logged_in = false;
    return CKR_OK;
}

CK_RV FindObjectsInit(CK_SESSION_HANDLE, CK_ATTRIBUTE*, CK_ULONG) {
    if (g_mode == "replaced" && g_searches_since_login >= 0 && ++g_searches_since_login == 2) {
        g_logged_in = false;
        return CKR_DEVICE_REMOVED;
    }
    return CKR_OK;
}
CK_RV FindObjects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE*, CK_ULONG, CK_ULONG* count) {
    *count = 0;
    return CKR_OK;
}
CK_RV FindObjectsFinal(CK_SESSION_HANDLE) {
    return CKR_OK;
}

CK_FUNCTION_LIST MakeList() {
    CK_FUNCTION_LIST list{};
    list.version = {2, 40};
    list.C_Initialize = Initialize;
    list.C_Finalize = Finalize;
    list.C_GetSlotList = GetSlotList;
    list.C_GetTokenInfo = GetTokenInfo;
    list.C_OpenSession = OpenSession;
    list.C_CloseSession = CloseSession;
    list.C_GetSessionInfo = GetSessionInfo;
    list.C_Login = Login;
    list.C_Logout = Logout;
    list.C_FindObjectsInit = FindObjectsInit;
    list.C_FindObjects = FindObjects;
    list.C_FindObjectsFinal = FindObjectsFinal;
    return list;
}

CK_FUNCTION_LIST g_list = MakeList();

}  // namespace

extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST** list) {
    *list = &g_list;
    return CKR_OK;
}
