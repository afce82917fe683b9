// A loaded PKCS#11 module: the library, its function list and its initialisation, shared by
// everyone in the process who loads the same file and finalised when the last user lets go.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "components/pkcs11/error.h"
#include "components/pkcs11/pkcs11.h"

namespace torvel::pkcs11 {

// What a slot's token says of itself; texts are trimmed of their blank padding.
struct TokenInfo {
    CK_SLOT_ID slot = 0;
    std::string label;
    std::string manufacturer;
    std::string model;
    std::string serial;
    CK_FLAGS flags = 0;
};

class Module {
  public:
    // Loads `path` (a file name is searched as the dynamic loader searches), or returns the
    // module already loaded from it. The empty path means DefaultModulePath().
    static Result<std::shared_ptr<Module>> Load(const std::string& path);

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module();

    const std::string& Path() const { return path_; }
    CK_FUNCTION_LIST* Functions() const { return functions_; }

    // The tokens present, in slot order.
    Result<std::vector<TokenInfo>> Tokens() const;
    Result<TokenInfo> Token(CK_SLOT_ID slot) const;

  private:
    Module(std::string path, void* library, CK_FUNCTION_LIST* functions, bool finalize);

    std::string path_;
    void* library_;
    CK_FUNCTION_LIST* functions_;
    // False when someone else in the process had initialised the module before us.
    bool finalize_;
};

// p11-kit's proxy module, which offers every token registered on the machine.
std::string DefaultModulePath();

}  // namespace torvel::pkcs11
