/*
 * Checks that a data folder has one owner at a time. Constructing a DataFolderLock makes the
 * attempt, the object's lifetime keeps the lock, and the outcome is read from its state and
 * message. The owners tried are two objects in one process, and a forked child that gets killed;
 * read-only and missing folders are covered too.
 */
#include "engine/platform/DataFolderLock.h"

#include "engine/TestScratchDir.h"
#include "engine/platform/StoreFileTestUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace bb {
namespace {

TEST(DataFolderLock, OneOwnerAtATimeAndNothingIsCreated)
{
    test::ScratchDir dir;
    test::WriteStore(dir.Path(), test::SixRecords());
    const auto before = test::FolderSnapshot(dir.Path());
    {
        DataFolderLock first(dir.Path());
        EXPECT_TRUE(first.IsHeld());
        EXPECT_EQ(first.Message(), "");
        // Refused even within the same process, so the lock belongs to the object; a POSIX fcntl
        // record lock, owned by the process, would let this through.
        DataFolderLock second(dir.Path());
        EXPECT_TRUE(second.IsInUse());
        EXPECT_EQ(second.Message(), "another copy of the game is using the data folder " + dir.Path());
        test::ScratchDir other;
        EXPECT_TRUE(DataFolderLock(other.Path()).IsHeld()) << "other folders are free";
    }
    EXPECT_TRUE(DataFolderLock(dir.Path()).IsHeld()) << "free again once its owner is gone";
    EXPECT_EQ(test::FolderSnapshot(dir.Path()), before);
}

TEST(DataFolderLock, AKilledOwnerLeavesTheFolderFree)
{
    test::ScratchDir dir;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block, so it keeps the lock until killed and does not run the
    // rest of the test.
    if (child == 0) {
        DataFolderLock lock(dir.Path());
        const char held = lock.IsHeld() ? 'y' : 'n';
        (void)::write(fds[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    // A failed ASSERT returns from the test early; without this the child would sleep on, still
    // holding the lock.
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{child};
    // The byte says the child has made its attempt, so no sleep is needed. With the parent's write
    // end closed, a child that dies early gives end of file, and the read returns 0 instead of
    // hanging.
    pollfd ready{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1);
    char held = 0;
    ASSERT_EQ(::read(fds[0], &held, 1), 1);
    ::close(fds[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(DataFolderLock(dir.Path()).IsInUse()) << "another process holds it";

    ::kill(child, SIGKILL);
    // kill only sends the signal. Waiting makes sure the process is gone before the folder is
    // tried again.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // The child is already collected and its pid may be reused, so the destructor must not signal
    // it.
    reaper.pid = -1;
    EXPECT_TRUE(DataFolderLock(dir.Path()).IsHeld());
}

TEST(DataFolderLock, AReadOnlyFolderIsLockedToo)
{
    test::ScratchDir dir;
    const std::string source = dir / "data";
    test::WriteStore(source, test::SixRecords());
    std::string folder = source;
    test::TestMount view;
    // Permission bits do not stop root from writing, so root needs a read-only mount where other
    // users need only chmod.
    if (::geteuid() == 0) {
        folder = dir / "view";
        if (!view.ReadOnlyView(source, folder))
            GTEST_SKIP() << "running as root without the right to mount: " << view.Reason();
    } else {
        ASSERT_EQ(::chmod(source.c_str(), 0555), 0);
    }
    {
        DataFolderLock first(folder);
        EXPECT_TRUE(first.IsHeld()) << first.Message();
        EXPECT_TRUE(DataFolderLock(folder).IsInUse());
    }
    ::chmod(source.c_str(), 0755);
}

TEST(DataFolderLock, AFolderThatIsNotThereCannotBeLocked)
{
    test::ScratchDir dir;
    DataFolderLock lock(dir / "missing");
    // Differs from a folder in use: nobody owns it, there is just nothing to lock.
    EXPECT_EQ(lock.GetState(), DataFolderLock::State::Unavailable);
    EXPECT_NE(lock.Message().find(dir / "missing"), std::string::npos) << lock.Message();
}

} // namespace
} // namespace bb
