// Initialisation, component creation and discovery. A component is a shared library that
// exports DllGetClassObject and DllCanUnloadNow and is found by its class id in a search path,
// standing in for the registry's in-process server entries. Class objects that the process
// registers itself are consulted first.
#include "platform/posix/com_runtime.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "platform/checked_library.h"
#include "platform/com.h"
#include "platform/guid.h"
#include "platform/process.h"

#ifndef TORVELHOST_COMPONENT_DIR
#define TORVELHOST_COMPONENT_DIR "/usr/local/lib/torvelhost/components"
#endif

namespace torvel::posix {
namespace {

int g_com_depth = 0;

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// Libraries stay loaded for the life of the process, like the platform keeps a server loaded
// until it is asked to free unused libraries; the map only avoids loading one twice.
std::map<std::string, void*>& LoadedLibraries() {
    static std::map<std::string, void*> libraries;
    return libraries;
}

struct RegisteredClass {
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    IUnknown* object;
};

std::vector<RegisteredClass>& RegisteredClasses() {
    static std::vector<RegisteredClass> classes;
    return classes;
}

DWORD g_next_cookie = 1;

HRESULT CreateFromFactory(IClassFactory* factory, IUnknown* outer, REFIID riid, void** object) {
    const HRESULT hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

int ComInitializationDepth() {
    return g_com_depth;
}

std::vector<std::string> ComponentSearchPath() {
    std::vector<std::string> folders;
    if (const char* value = std::getenv("TORVELHOST_COMPONENT_PATH")) {
        std::string_view rest(value);
        while (true) {
            const auto colon = rest.find(':');
            const auto folder = rest.substr(0, colon);
            if (!folder.empty())
                folders.emplace_back(folder);
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
        return folders;
    }
    folders.emplace_back(TORVELHOST_COMPONENT_DIR);
    folders.push_back(FolderOf(ExecutablePath()));
    return folders;
}

std::string ComponentFileName(const GUID& clsid) {
    std::string name = FormatGuid(clsid).substr(1, 36);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + ".so";
}

}  // namespace torvel::posix

using namespace torvel::posix;

HRESULT CoInitialize(void*) {
    return g_com_depth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (g_com_depth > 0)
        --g_com_depth;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie) {
    if (!object || !cookie)
        return E_INVALIDARG;
    *cookie = 0;
    if (g_com_depth == 0)
        return CO_E_NOTINITIALIZED;
    if (flags != REGCLS_MULTIPLEUSE)
        return E_INVALIDARG;
    object->AddRef();
    *cookie = g_next_cookie++;
    RegisteredClasses().push_back({*cookie, clsid, context, object});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    auto& classes = RegisteredClasses();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->cookie == cookie) {
            IUnknown* object = it->object;
            classes.erase(it);
            object->Release();
            return S_OK;
        }
    }
    return CO_E_OBJNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                         void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (g_com_depth == 0)
        return CO_E_NOTINITIALIZED;

    for (const RegisteredClass& entry : RegisteredClasses()) {
        if (entry.clsid == clsid && (entry.context & context)) {
            IClassFactory* factory = nullptr;
            const HRESULT hr =
                entry.object->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
            if (FAILED(hr))
                return hr;
            return CreateFromFactory(factory, outer, riid, object);
        }
    }
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;

    const std::string file = ComponentFileName(clsid);
    std::string path;
    for (const std::string& folder : ComponentSearchPath()) {
        std::string candidate = folder + "/" + file;
        if (::access(candidate.c_str(), F_OK) == 0) {
            path = std::move(candidate);
            break;
        }
    }
    if (path.empty())
        return REGDB_E_CLASSNOTREG;
    auto& loaded = LoadedLibraries();
    void* library = nullptr;
    if (auto it = loaded.find(path); it != loaded.end()) {
        library = it->second;
    } else {
        // Code is loaded only from where no one but root and we can change it, as ssh and sudo
        // ask of what they load: anyone else who may write there could run code as us.
        const torvel::CheckedLibrary checked = torvel::LoadCheckedLibrary(path);
        if (checked.failure == torvel::CheckedLibrary::Failure::kUnsafe)
            return E_ACCESSDENIED;
        if (!checked.handle)
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        library = checked.handle;
        loaded.emplace(path, library);
    }
    auto get_class_object =
        reinterpret_cast<GetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    if (!get_class_object || !::dlsym(library, "DllCanUnloadNow")) {
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }

    IClassFactory* factory = nullptr;
    HRESULT hr = get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_POINTER;
    return CreateFromFactory(factory, outer, riid, object);
}

HRESULT OleRun(IUnknown* object) {
    return object ? S_OK : E_INVALIDARG;
}
