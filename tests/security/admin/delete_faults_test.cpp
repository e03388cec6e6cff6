// A deletion whose writes the store refuses: the trail tells only what happened, and the
// single-user name goes only once the user's section has gone. This program defines
// rename, renameat and renameat2 itself, ahead of the C library, so that the replacement
// of the store (a new file renamed over it) can be made to fail on cue; the platform's
// shared library calls these too.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/log/eventlog.h"
#include "platform/log/test_log_socket.h"
#include "security/admin/admin.h"
#include "security/store/store_fixture.h"

namespace {

using vlmtest::StoreFixture;

int gFailStoreRename = 0;   // the store replacement (1, 2, ...) that fails; 0 none
int gStoreRenames = 0;      // store replacements since the count was armed

// The platform renames beside a directory's descriptor, so the name may come bare.
bool NamesTheStore(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, "VLMSECUR.INI") == 0;
}

// Whether this rename is the store replacement that must fail.
bool FailsNow(const char* newPath)
{
    if (gFailStoreRename == 0 || !NamesTheStore(newPath))
        return false;
    if (++gStoreRenames != gFailStoreRename)
        return false;
    errno = EIO;
    return true;
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}

extern "C" {

int rename(const char* oldPath, const char* newPath)
{
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return FailsNow(newPath) ? -1 : next(oldPath, newPath);
}

int renameat(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return FailsNow(newPath) ? -1 : next(oldDirectory, oldPath, newDirectory, newPath);
}

int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned flags)
{
    static const auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return FailsNow(newPath) ? -1 : next(oldDirectory, oldPath, newDirectory, newPath, flags);
}
}

namespace {

enum class Refused { EveryWrite,       // a file-size limit smaller than any new store
                     SectionRemoval,   // the first replacement: the user's section
                     SingleUserName    // the second: SYSADMIN's "SingleUserName"
};

struct DeleteFaultRow {
    const char* comment;
    Refused refused;
    bool userGone;        // Bob's section is gone afterwards
    const char* single;   // SYSADMIN's "SingleUserName" afterwards
    bool toldDeleted;     // the trail has "user deleted"
};

const DeleteFaultRow kRows[] = {
    {"every write refused", Refused::EveryWrite, false, "Bob", false},
    {"the section's removal refused", Refused::SectionRemoval, false, "Bob", false},
    // The deletion happened and is told; the name it leaves behind names nobody, and a
    // second deletion of the name takes it away.
    {"the single-user name's clearing refused", Refused::SingleUserName, true, "Bob", true},
};

class DeleteFaults : public StoreFixture {
protected:
    void SetUp() override
    {
        setenv("VLM_AUDIT", "1", 1);
        const std::string socket = std::string(testing::TempDir()) + "/vlm-delete-faults-" + std::to_string(getpid()) + ".sock";
        setenv("VLM_AUDIT_SOCKET", socket.c_str(), 1);
        log_.emplace(std::getenv("VLM_AUDIT_SOCKET"));
        StoreFixture::SetUp();
        MakeUser("SYSADMIN", "C:\\MAIL\\SYSADMIN\\");
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
        SetStoreKey("SYSADMIN", vlm::kSingleUserKey, "Bob");
    }

    void TearDown() override
    {
        StoreFixture::TearDown();
        log_.reset();
        unsetenv("VLM_AUDIT_SOCKET");
        unsetenv("VLM_AUDIT");
    }

    // Deletes Bob as SYSADMIN, with the store refusing as the row says.
    WORD DeleteBobRefusing(Refused refused)
    {
        const DWORD admin = Session("SYSADMIN");
        if (refused != Refused::EveryWrite) {
            gStoreRenames = 0;
            gFailStoreRename = refused == Refused::SectionRemoval ? 1 : 2;
            const WORD result = vlm::SetUserInfo(admin, "Bob", nullptr, 0);
            gFailStoreRename = 0;
            return result;
        }
        struct rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &small);
        const WORD result = vlm::SetUserInfo(admin, "Bob", nullptr, 0);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        return result;
    }

    bool TrailTellsDeleted()
    {
        plat::FlushEventLog(2000);
        bool told = false;
        for (const std::string& message : log_->TakeMessages(getpid()))
            told = told || message.rfind("user deleted: user=\"Bob\"", 0) == 0;
        return told;
    }

    std::optional<vlmtest::LogSocket> log_;
};

TEST_F(DeleteFaults, TheTrailAndTheSingleUserNameFollowWhatTheStoreTook)
{
    for (const DeleteFaultRow& row : kRows) {
        SCOPED_TRACE(row.comment);
        MakeUser("Bob", "C:\\MAIL\\BOB\\");
        SetStoreKey("SYSADMIN", vlm::kSingleUserKey, "Bob");
        // The previous row's last deletion may still be on its way to the log.
        plat::FlushEventLog(2000);
        log_->Take();

        const WORD result = DeleteBobRefusing(row.refused);

        EXPECT_EQ(result, VLM_ERR_WRITE) << "expected 12, got " << result;
        EXPECT_EQ(StoreKey("Bob", vlm::kMailBoxKey) == "<none>", row.userGone);
        EXPECT_EQ(StoreKey("SYSADMIN", vlm::kSingleUserKey), row.single);
        EXPECT_EQ(TrailTellsDeleted(), row.toldDeleted);
        EXPECT_EQ(vlm::SetUserInfo(Session("SYSADMIN"), "Bob", nullptr, 0), VLM_OK) << "a second deletion goes through";
        EXPECT_EQ(StoreKey("Bob", vlm::kMailBoxKey), "<none>");
        EXPECT_EQ(StoreKey("SYSADMIN", vlm::kSingleUserKey), "") << "the single-user name outlived its user";
    }
}

}
