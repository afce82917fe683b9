#include "components/pkcs11/module.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/checked_library.h"

namespace torvel::pkcs11 {
namespace {

std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<Module>>& Registry() {
    static std::map<std::string, std::weak_ptr<Module>> modules;
    return modules;
}

std::string Trimmed(const unsigned char* text, std::size_t size) {
    std::string out(reinterpret_cast<const char*>(text), size);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0'))
        out.pop_back();
    return out;
}

Error ModuleError(const std::string& path, const std::string& what) {
    return {ErrorKind::kModule, CKR_GENERAL_ERROR,
            "Cannot use the PKCS#11 module " + path + ": " + what};
}

}  // namespace

std::string DefaultModulePath() {
    return TORVEL_DEFAULT_PKCS11_MODULE;
}

Module::Module(std::string path, void* library, CK_FUNCTION_LIST* functions, bool finalize)
    : path_(std::move(path)), library_(library), functions_(functions), finalize_(finalize) {}

Module::~Module() {
    if (finalize_)
        functions_->C_Finalize(nullptr);
    ::dlclose(library_);
}

Result<std::shared_ptr<Module>> Module::Load(const std::string& requested) {
    const std::string path = requested.empty() ? DefaultModulePath() : requested;
    std::lock_guard lock(RegistryMutex());
    auto& registry = Registry();
    if (auto it = registry.find(path); it != registry.end()) {
        if (auto module = it->second.lock())
            return module;
    }

    // A module runs as the user with the token's secrets at hand: it passes the checks of a
    // component.
    const CheckedLibrary checked = LoadCheckedLibrary(path);
    if (!checked.handle)
        return ModuleError(path, checked.reason);
    void* library = checked.handle;
    // p11-kit writes its warnings to standard error unless told to keep quiet; a module built
    // on it (the proxy is) carries the switch.
    if (auto quiet = reinterpret_cast<void (*)()>(::dlsym(library, "p11_kit_be_quiet")))
        quiet();

    auto get_list = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST* functions = nullptr;
    if (!get_list || get_list(&functions) != CKR_OK || !functions) {
        ::dlclose(library);
        return ModuleError(path, "it is not a PKCS#11 module");
    }
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = functions->C_Initialize(&args);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        ::dlclose(library);
        return ModuleError(path, ErrorFromRv(rv).message);
    }
    // Finalising under the registry's lock keeps a concurrent Load from initialising the same
    // library while it is being finalised.
    std::shared_ptr<Module> module(
        new Module(path, library, functions, rv != CKR_CRYPTOKI_ALREADY_INITIALIZED),
        [](Module* m) {
            std::lock_guard lock(RegistryMutex());
            delete m;
        });
    registry[path] = module;
    return module;
}

Result<TokenInfo> Module::Token(CK_SLOT_ID slot) const {
    CK_TOKEN_INFO info{};
    if (CK_RV rv = functions_->C_GetTokenInfo(slot, &info); rv != CKR_OK)
        return ErrorFromRv(rv);
    return TokenInfo{
        .slot = slot,
        .label = Trimmed(info.label, sizeof info.label),
        .manufacturer = Trimmed(info.manufacturerID, sizeof info.manufacturerID),
        .model = Trimmed(info.model, sizeof info.model),
        .serial = Trimmed(info.serialNumber, sizeof info.serialNumber),
        .flags = info.flags,
    };
}

Result<std::vector<TokenInfo>> Module::Tokens() const {
    std::vector<CK_SLOT_ID> slots;
    // The number of slots may change between the two calls when a reader comes or goes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        CK_ULONG count = 0;
        if (CK_RV rv = functions_->C_GetSlotList(CK_TRUE, nullptr, &count); rv != CKR_OK) {
            return ErrorFromRv(rv);
        }
        slots.resize(count);
        const CK_RV rv = functions_->C_GetSlotList(CK_TRUE, slots.data(), &count);
        if (rv == CKR_BUFFER_TOO_SMALL)
            continue;
        if (rv != CKR_OK)
            return ErrorFromRv(rv);
        slots.resize(count);
        break;
    }
    std::vector<TokenInfo> tokens;
    for (CK_SLOT_ID slot : slots) {
        auto info = Token(slot);
        // A token pulled out between the listing and the question is simply not there.
        if (info.Ok())
            tokens.push_back(std::move(info.value()));
    }
    return tokens;
}

}  // namespace torvel::pkcs11
