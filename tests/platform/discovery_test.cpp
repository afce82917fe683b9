// Finding and creating components: libraries in the search path, and class objects that the
// process registers itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contracts/idigest.h"
#include "platform/com_ptr.h"
#include "platform/posix/checked_library_seam.h"
#include "platform/posix/com_runtime.h"
#include "platform/process.h"
#include "platform/status_text.h"
#include "tests/platform/tiny_component.h"
#include "tests/support/env_guard.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

// The test component lies beside the executable under this identifier, so creating it works
// without any copying as long as the built-in places are searched.
constexpr CLSID kTinyClsid = GuidLiteral(TINY_COMPONENT_CLSID);
// A class that no folder holds.
constexpr CLSID kOtherClsid = GuidLiteral("{7E57C1A5-0000-4000-8000-000000000002}");
// Holds folders separated by colons; while it is set, the built-in places are not searched.
constexpr char kPathVariable[] = "TORVELHOST_COMPONENT_PATH";

// The test component ignores the class it is asked for, so one library can serve any identifier
// once its file carries the matching name. Copying throws if the target already exists, so a
// folder takes one file for each class.
void CopyAs(const char* source, const TempDir& folder, const CLSID& clsid) {
    std::filesystem::copy_file(source, folder.File(posix::ComponentFileName(clsid)));
}

class Discovery : public ::testing::Test {
  protected:
    // Each test starts at an initialisation depth of one. A test that uninitialises must
    // initialise again before it ends, or the call in TearDown has nothing to balance.
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }

    // Creates `clsid` asking for `riid`; the object, if any, is released at once.
    static HRESULT Create(const CLSID& clsid, const IID& riid = IID_ITinyProbe) {
        // Holds whatever interface `riid` names. That works for any of them, because every COM
        // interface begins with the slots of IUnknown and can be released through them.
        ComPtr<IUnknown> object;
        return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, riid, object.PutVoid());
    }

    // What the object made for `clsid` answers, or the creation status.
    static HRESULT Answer(const CLSID& clsid, LONG* answer) {
        // Lives until the function returns, so the method call in the return statement finishes
        // before the reference is dropped.
        ComPtr<ITinyProbe> probe;
        const HRESULT hr =
            CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_ITinyProbe, probe.PutVoid());
        // `answer` stays untouched on this path, so callers have to check the status before they
        // rely on the number.
        if (FAILED(hr))
            return hr;
        return probe->Answer(answer);
    }
};

// Letter case matters because file names on Linux are case-sensitive, while FormatGuid writes the
// same identifier in upper case and with braces.
TEST_F(Discovery, ComponentFileIsTheLowerCaseClassIdWithoutBraces) {
    EXPECT_EQ(posix::ComponentFileName(CLSID_CDigest), "cbbabf03-d183-11d2-819c-00001c011f1d.so");
}

// Each way a search can fail, with the status the platform gives for it.
struct FailureCase {
    // Becomes part of the generated test's name, so it must be unique within the table and consist
    // of letters, digits and underscores.
    const char* name;
    // The file placed under the class's name in the only folder searched, or none.
    enum {
        kNothing,
        kNotALibrary,
        kNoExports,
        kComponent,
        kGroupWritableComponent,
        kComponentInWorldWritableFolder,
        kComponentBelowWorldWritableFolder
    } file;
    // Differs from ITinyProbe in one row, where the library loads properly and the refusal comes
    // from the object's QueryInterface.
    IID riid;
    HRESULT status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase; otherwise a failing case is shown as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes WithParamInterface rather than TestWithParam, because the latter would bring in a second
// ::testing::Test base beside the one from Discovery.
class DiscoveryFailure : public Discovery, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DiscoveryFailure, GivesThePlatformStatusAndItsText) {
    const FailureCase& c = GetParam();
    TempDir folder;
    // The only folder searched.
    std::string search = folder.path();
    switch (c.file) {
        case FailureCase::kNothing:
            break;
        case FailureCase::kNotALibrary:
            // The search does find a file here, so the expected status reports a failed load and
            // not an unregistered class.
            WriteFile(folder.File(posix::ComponentFileName(kOtherClsid)), "not a library\n");
            break;
        case FailureCase::kNoExports:
            // This library loads, but it has no DllGetClassObject, so the failure comes one step
            // later than for a file that is no library.
            CopyAs(NO_EXPORTS_FILE, folder, kOtherClsid);
            break;
        case FailureCase::kComponent:
            CopyAs(TINY_COMPONENT_FILE, folder, kOtherClsid);
            break;
        case FailureCase::kGroupWritableComponent:
            CopyAs(TINY_COMPONENT_FILE, folder, kOtherClsid);
            // Adding the bit keeps the file's other permissions, so group write access is all that
            // sets this case apart from kComponent.
            std::filesystem::permissions(folder.File(posix::ComponentFileName(kOtherClsid)),
                                         std::filesystem::perms::group_write,
                                         std::filesystem::perm_options::add);
            break;
        case FailureCase::kComponentInWorldWritableFolder:
            CopyAs(TINY_COMPONENT_FILE, folder, kOtherClsid);
            // Only the folder's mode changes and the file keeps its own, so the refusal must come
            // from looking at the folder too.
            std::filesystem::permissions(folder.path(), std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::add);
            break;
        case FailureCase::kComponentBelowWorldWritableFolder:
            // A safe folder inside one that others may change: they may replace it whole.
            search = folder.File("inner");
            std::filesystem::create_directory(search);
            // Set explicitly because the mode given by create_directory depends on the umask. The
            // inner folder has to be acceptable by itself, so that the parent's 0777, which also
            // clears any sticky bit, is the sole cause of the refusal.
            std::filesystem::permissions(search, std::filesystem::perms(0755));
            std::filesystem::permissions(folder.path(), std::filesystem::perms(0777));
            std::filesystem::copy_file(TINY_COMPONENT_FILE,
                                       search + "/" + posix::ComponentFileName(kOtherClsid));
            break;
    }
    // Must follow the switch, since one case moves the search to the inner folder.
    EnvGuard path(kPathVariable, search);

    EXPECT_EQ(Create(kOtherClsid, c.riid), c.status);
    const std::u16string text = SystemStatusText(c.status);
    // Three characters mean at least one before the line ending. The check also has to stop the
    // test, as substr throws when the text is shorter than two.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DiscoveryFailure,
    ::testing::Values(
        FailureCase{"missing_class", FailureCase::kNothing, IID_ITinyProbe, REGDB_E_CLASSNOTREG},
        FailureCase{"file_that_does_not_load", FailureCase::kNotALibrary, IID_ITinyProbe,
                    HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        FailureCase{"library_without_exports", FailureCase::kNoExports, IID_ITinyProbe,
                    HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
        FailureCase{"component_without_interface", FailureCase::kComponent, IID_IDigest,
                    E_NOINTERFACE},
        FailureCase{"component_others_may_change", FailureCase::kGroupWritableComponent,
                    IID_ITinyProbe, E_ACCESSDENIED},
        FailureCase{"component_in_folder_others_may_change",
                    FailureCase::kComponentInWorldWritableFolder, IID_ITinyProbe, E_ACCESSDENIED},
        FailureCase{"component_below_a_folder_others_may_change",
                    FailureCase::kComponentBelowWorldWritableFolder, IID_ITinyProbe,
                    E_ACCESSDENIED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, SearchesEveryFolderOfTheVariableInOrder) {
    TempDir empty;
    TempDir broken;
    TempDir good;
    WriteFile(broken.File(posix::ComponentFileName(kOtherClsid)), "not a library\n");
    CopyAs(TINY_COMPONENT_FILE, good, kOtherClsid);
    LONG answer = 0;
    {
        // Empty entries and missing folders are passed over.
        EnvGuard path(kPathVariable, "::" + empty.path() + ":/nonexistent:" + good.path());
        // The variable splits into five entries: two empty ones, an empty folder, a missing folder
        // and the good one. Only the last holds the file, so success shows that none of the others
        // ended the search.
        EXPECT_EQ(Answer(kOtherClsid, &answer), S_OK);
        EXPECT_EQ(answer, kTinyComponentAnswer);
    }
    {
        // The first folder that holds the class decides, even when its file is broken.
        EnvGuard path(kPathVariable, broken.path() + ":" + good.path());
        // The good folder holds a working file for the same class, so this creation would succeed
        // if the search went on after a failed load.
        EXPECT_EQ(Create(kOtherClsid), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    }
}

// Swaps the checked file for the library without exports, as someone could between a check by
// path and a load by path.
std::string g_swap_from;
// The hook receives nothing but the checked path, so the replacement's path has to come from a
// global. Renaming puts another file under the name, while a descriptor already open on the old
// file still refers to the old contents.
void SwapAfterCheck(const std::string& path) {
    std::filesystem::rename(g_swap_from, path);
}

TEST_F(Discovery, LoadsTheFileThatWasChecked) {
    TempDir folder;
    CopyAs(TINY_COMPONENT_FILE, folder, kOtherClsid);
    g_swap_from = folder.File("swapped.so");
    // Placed in the same folder because a rename cannot cross file systems.
    std::filesystem::copy_file(NO_EXPORTS_FILE, g_swap_from);
    EnvGuard path(kPathVariable, folder.path());
    posix::SetAfterLibraryCheck(SwapAfterCheck);
    LONG answer = 0;
    const HRESULT hr = Answer(kOtherClsid, &answer);
    // Cleared straight after the one creation that needs it, since the hook outlives this test and
    // would otherwise run in later ones.
    posix::SetAfterLibraryCheck(nullptr);
    EXPECT_EQ(hr, S_OK);
    // A load by path after the swap would meet the library without exports and give
    // ERROR_PROC_NOT_FOUND; the component's answer proves that the checked file was loaded.
    EXPECT_EQ(answer, kTinyComponentAnswer);
    // The rename used up the source file. Without this check the test would also pass if the hook
    // had never run.
    EXPECT_FALSE(std::filesystem::exists(g_swap_from));
}

TEST_F(Discovery, VariableReplacesTheBuiltInPlaces) {
    TempDir empty;
    EnvGuard path(kPathVariable, empty.path());
    EXPECT_EQ(posix::ComponentSearchPath(), std::vector<std::string>{empty.path()});
    // The test component lies beside this executable, which is no longer searched.
    EXPECT_EQ(Create(kTinyClsid), REGDB_E_CLASSNOTREG);
}

TEST_F(Discovery, FindsTheExecutablesOwnFolderWithoutTheVariable) {
    EnvGuard path(kPathVariable, std::nullopt);
    const std::string own_folder = std::filesystem::path(ExecutablePath()).parent_path().string();
    // Only the last place is compared, so other built-in places may come before the executable's
    // folder.
    EXPECT_EQ(posix::ComponentSearchPath().back(), own_folder);
    LONG answer = 0;
    EXPECT_EQ(Answer(kTinyClsid, &answer), S_OK);
    EXPECT_EQ(answer, kTinyComponentAnswer);
}

TEST_F(Discovery, CreationNeedsInitialisation) {
    // Undoes the call in SetUp and brings the depth to zero.
    CoUninitialize();
    EXPECT_EQ(posix::ComInitializationDepth(), 0);
    EXPECT_EQ(Create(kTinyClsid), CO_E_NOTINITIALIZED);
    // Restores the depth for the matching call in TearDown.
    CoInitialize(nullptr);
}

TEST_F(Discovery, InitialisationIsCounted) {
    const int depth = posix::ComInitializationDepth();
    // S_FALSE is a success status: the repeated call counts as well and needs its own
    // CoUninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(posix::ComInitializationDepth(), depth + 1);
    CoUninitialize();
    EXPECT_EQ(posix::ComInitializationDepth(), depth);
}

// A class object living in the test itself, counting its references.
class LocalFactory final : public IClassFactory, public ITinyProbe {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        // Both bases derive from IUnknown, so a cast must name the one to use. IUnknown is
        // answered through IClassFactory whichever base was asked, which keeps the object's
        // identity the same for all callers.
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
        } else if (riid == IID_ITinyProbe) {
            *object = static_cast<ITinyProbe*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Counts only, without deleting at zero, because the object lives on the test's stack. It must
    // therefore be revoked before it leaves scope.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Hands out the factory itself as the new instance, so references to created objects and to
    // the class object show up in the same count.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** object) override {
        return QueryInterface(riid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Answer(LONG* value) override {
        *value = 7;
        return S_OK;
    }

    // Starts at zero with no reference for the creator, so zero means that nobody else holds the
    // object.
    ULONG references = 0;
};

TEST_F(Discovery, RegisteredClassObjectComesBeforeTheLibraryUntilRevoked) {
    EnvGuard path(kPathVariable, std::nullopt);
    LocalFactory factory;
    DWORD cookie = 0;
    // The cast picks one of the two IUnknown bases; a plain conversion would be ambiguous and
    // would not compile.
    ASSERT_EQ(CoRegisterClassObject(kTinyClsid, static_cast<IClassFactory*>(&factory),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    // The registration holds exactly one reference of its own until it is revoked.
    EXPECT_EQ(factory.references, 1u);

    LONG answer = 0;
    EXPECT_EQ(Answer(kTinyClsid, &answer), S_OK);
    // 7 comes from the local factory, while the library beside the executable would have answered
    // 42.
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(Answer(kTinyClsid, &answer), S_OK) << "serves more than one creation";
    EXPECT_EQ(factory.references, 1u) << "every reference handed out came back";

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.references, 0u);
    // A cookie is good for one revocation; a second attempt reports an unknown registration and
    // leaves the count alone.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    // With the registration gone, the same call reaches the library again and the answer changes
    // from 7 to 42.
    EXPECT_EQ(Answer(kTinyClsid, &answer), S_OK);
    EXPECT_EQ(answer, kTinyComponentAnswer);
}

TEST_F(Discovery, RegistrationIsRefusedOrPassedOver) {
    TempDir empty;
    // With only an empty folder to search, no library can stand in for a registration that is
    // refused or passed over.
    EnvGuard path(kPathVariable, empty.path());
    LocalFactory factory;
    IUnknown* object = static_cast<IClassFactory*>(&factory);
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(kOtherClsid, object, CLSCTX_INPROC_SERVER, 0, &cookie),
              E_INVALIDARG);
    EXPECT_EQ(CoRegisterClassObject(kOtherClsid, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              E_INVALIDARG);

    // A class registered for another context does not serve in-process creation.
    ASSERT_EQ(CoRegisterClassObject(kOtherClsid, object, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    ComPtr<IUnknown> created;
    // Calls CoCreateInstance directly, because the fixture's Create passes CLSCTX_ALL and would
    // not limit the request to in-process servers.
    EXPECT_EQ(CoCreateInstance(kOtherClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               created.PutVoid()),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);

    CoUninitialize();
    EXPECT_EQ(CoRegisterClassObject(kOtherClsid, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);
    // Covers the whole test: the refused registrations kept no reference, and the accepted one
    // gave its reference back when revoked.
    EXPECT_EQ(factory.references, 0u);
}

}  // namespace
}  // namespace torvel::test
