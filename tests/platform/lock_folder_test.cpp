// The folder under /tmp that holds the running host's lock file when there is no runtime
// folder: made private, or taken only when it is a private folder of the user's own. Each case
// runs the lock in a child process under a user id of its own, so the shared folder of the
// user running the tests is never touched.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "tests/support/host_process.h"

namespace torvel::test {
namespace {

namespace fs = std::filesystem;

constexpr char kLockName[] = "torvelhost\\lock-test";
constexpr char kLockFile[] = "torvelhost_lock-test.lock";
constexpr uid_t kNobody = 65534;

struct LockFolderCase {
    const char* name;
    // What stands at the folder's place before the host starts.
    enum { kNothing, kPrivateFolder, kOthersFolder, kReadableFolder, kLinkToPrivateFolder } place;
    bool lock_taken;
};

void PrintTo(const LockFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class LockFolder : public ::testing::TestWithParam<LockFolderCase> {
  protected:
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs to run the lock under other user ids";
        // A user id no one else uses while the test runs.
        uid_ = 40000 + static_cast<uid_t>(::getpid() % 20000);
        folder_ = "/tmp/torvelhost-" + std::to_string(uid_);
        fs::remove_all(folder_);
    }
    void TearDown() override {
        if (!folder_.empty())
            fs::remove_all(folder_);
    }

    // A folder owned by `owner` with `mode`.
    static void MakeFolder(const std::string& path, uid_t owner, mode_t mode) {
        ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }

    // Takes and drops the lock as user `uid_` with no runtime folder set.
    void TakeLock() const {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::unsetenv("XDG_RUNTIME_DIR");
            if (::setresgid(uid_, uid_, uid_) != 0 || ::setresuid(uid_, uid_, uid_) != 0)
                ::_exit(2);
            { NamedMutex mutex(kLockName); }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    uid_t uid_ = 0;
    std::string folder_;
};

TEST_P(LockFolder, IsTakenOnlyWhenPrivateAndOurs) {
    const LockFolderCase& c = GetParam();
    TempDir elsewhere;
    // Where a lock file would land: the folder, or the folder the link points to.
    std::string target = folder_;
    switch (c.place) {
        case LockFolderCase::kNothing:
            break;
        case LockFolderCase::kPrivateFolder:
            MakeFolder(folder_, uid_, 0700);
            break;
        case LockFolderCase::kOthersFolder:
            MakeFolder(folder_, kNobody, 0777);
            break;
        case LockFolderCase::kReadableFolder:
            MakeFolder(folder_, uid_, 0755);
            break;
        case LockFolderCase::kLinkToPrivateFolder:
            ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
            target = elsewhere.File("private");
            MakeFolder(target, uid_, 0700);
            fs::create_directory_symlink(target, folder_);
            break;
    }

    TakeLock();

    EXPECT_EQ(fs::exists(target + "/" + kLockFile), c.lock_taken);
    if (c.lock_taken) {
        struct stat status;
        ASSERT_EQ(::lstat(folder_.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, uid_);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockFolder,
    ::testing::Values(
        LockFolderCase{"MadePrivateWhenAbsent", LockFolderCase::kNothing, true},
        LockFolderCase{"OwnPrivateFolderIsUsed", LockFolderCase::kPrivateFolder, true},
        LockFolderCase{"FolderOfAnotherUserIsNotUsed", LockFolderCase::kOthersFolder, false},
        LockFolderCase{"FolderOthersMayReadIsNotUsed", LockFolderCase::kReadableFolder, false},
        LockFolderCase{"LinkIsNotFollowed", LockFolderCase::kLinkToPrivateFolder, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvel::test
