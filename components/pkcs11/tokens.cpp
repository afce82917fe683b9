/*
 * Finds the token to work with and keeps a session on it open across calls.
 * EnsureConfiguredSession is the entry point: it returns at once while the session is alive, and
 * otherwise loads the module if needed, chooses a token and opens a new session. The caller owns
 * both the session and the module, and they are filled in place.
 */
#include "components/pkcs11/tokens.h"

#include <string>

#include "components/pkcs11/certificates.h"
#include "components/pkcs11/session.h"

namespace torvel::pkcs11 {

Result<TokenInfo> ChooseToken(const std::shared_ptr<Module>& module, std::string_view label) {
    auto tokens = module->Tokens();
    if (!tokens.Ok())
        return tokens.error();
    if (!label.empty()) {
        // A label must match exactly, and the first match wins without a look at its flags or
        // certificates.
        for (TokenInfo& token : *tokens) {
            if (token.label == label)
                return std::move(token);
        }
        return Error{ErrorKind::kNoToken, CKR_TOKEN_NOT_PRESENT,
                     "No token found: insert your card (" + std::string(label) + ")"};
    }
    // The first initialised token that requires a login is the fallback when no such token shows a
    // usable certificate. It points into *tokens, which must stay unchanged until the return.
    const TokenInfo* first = nullptr;
    for (const TokenInfo& token : *tokens) {
        const CK_FLAGS needed = CKF_TOKEN_INITIALIZED | CKF_LOGIN_REQUIRED;
        if ((token.flags & needed) != needed)
            continue;
        if (!first)
            first = &token;
        auto session = Session::Open(module, token.slot);
        // A token that cannot be opened or searched does not end the choice; it can still be
        // returned as the fallback.
        if (!session.Ok())
            continue;
        auto certificates = FindCertificates(*session);
        if (certificates.Ok() && !certificates->empty())
            return token;
    }
    if (first)
        return *first;
    return ErrorFromRv(CKR_TOKEN_NOT_PRESENT);
}

Error EnsureConfiguredSession(std::optional<Session>& session, std::shared_ptr<Module>& module,
                              const std::string& module_path, std::string_view label) {
    if (session && session->Alive())
        return Error::None();
    // The dead session goes first, so a failure below leaves the caller with none. The module is
    // kept for the next attempt, which means module_path counts only while no module is loaded.
    session.reset();
    if (!module) {
        auto loaded = Module::Load(module_path);
        if (!loaded.Ok())
            return loaded.error();
        module = std::move(loaded.value());
    }
    auto token = ChooseToken(module, label);
    if (!token.Ok())
        return token.error();
    auto opened = Session::Open(module, token->slot);
    if (!opened.Ok())
        return opened.error();
    session.emplace(std::move(opened.value()));
    return Error::None();
}

}  // namespace torvel::pkcs11
