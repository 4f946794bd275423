/*
 * Tests a lock shared by several processes and built on lock files in a private folder named after
 * the current boot. Child processes hold, wait for or abandon locks on command and answer over a
 * text channel, so the tests wait for an answer such as "taken" before moving to the next step.
 * Another child uses the system's flock tool to show that outside programs meet the same lock. The
 * remaining tests cover the names of the lock files, the clean-up at start-up and which files it
 * must spare.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <chrono>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/MonitorsWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/SystemInfo.h"

using namespace Zantor;

namespace {

// Parent and children prepare the folder for the same family; with different names they would lock
// different files and never meet.
const ZTString kFamily("QuilFamily");

// Imitates a fresh start within one process: the remembered folder and the registered names are
// dropped, then the folder is prepared again. Tests call it a second time to run the clean-up over
// whatever they have planted.
void Prepare() {
    ForgetInterProcessFolderForTests();
    ShutdownInterProcess();
    PrepareInterProcessFolder(kFamily);
}

std::string UnixPathOf(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), true); }

// Goes through the same name function as the lock itself, so the result depends on the names
// registered at the time of the call. Register first, then ask for the path.
std::string LockFilePath(const char* key) {
    ZTString path = GetInterProcessFolder();
    AppendPath(path, GetInterProcessLockName(ZTString(key)));
    return UnixPathOf(path);
}

ZTString User() {
    ZTString user;
    Legacy::GetUserNameHex(user);
    return user;
}

// Takes and releases sides of one lock on command: "shared N", "exclusive N" (N milliseconds) answer
// "taken" or "timeout"; "release shared", "release exclusive" answer "released". Waits run on the
// real clock.
QV_CHILD_MAIN(LockHolder) {
    PrepareInterProcessFolder(kFamily);
    // The file name for a key depends on this table, so processes that are to contend for a key
    // must register it under the same index.
    RegisterInterProcessLockName(0, ZTString("ReadDBProcessLock"));
    RegisterInterProcessLockName(2, ZTString("ReadDBProcessLockD"));
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    // Sent after the lock object is constructed, so a parent that has read it knows the child is
    // set up and listening.
    testkit::ChildSend("ready");
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        // Splits at the first space: "exclusive 300" becomes the verb "exclusive" and the rest
        // "300", while "release shared" carries the side in the rest.
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space), rest = line.substr(space + 1);
        if (verb == "release") {
            lock.Unlock(rest == "shared");
            testkit::ChildSend("released");
        } else {
            // The cast selects the integer form of ZTTimeSecond, where the number is in
            // milliseconds. The tests below pass a double, which counts seconds: 10.0 there is
            // 10000 ms.
            const bool taken = lock.TimedLock(verb == "shared", ZTTimeSecond(int64_t(std::stoll(rest))));
            testkit::ChildSend(taken ? "taken" : "timeout");
        }
    }
    return 0;
}

// util-linux's flock(1) holding the file exclusively until its input line arrives.
QV_CHILD_MAIN(OutsideFlock) {
    // Replaces the child process, so the next line is reached only if flock could not be started.
    // "held" is printed by the inner shell, which runs once the lock is taken. flock creates the
    // file if it does not exist.
    execlp("flock", "flock", "-x", args.at(0).c_str(), "sh", "-c", "echo held; read line", nullptr);
    return 127;
}

int64_t BootTimeBefore() { return 1767225600; }
int64_t BootTimeAfterAStep() { return 1767225600 + 3600; }

// Starts after the clock stepped an hour (the boot time the kernel derives moves with it): answers its
// shared folder, then whether it could take the lock named args[0] at once.
QV_CHILD_MAIN(SteppedStarter) {
    // Has to precede the preparation of the folder, which is where the boot stamp is needed.
    w32c::SetBootTimeSourceForTests(BootTimeAfterAStep);
    PrepareInterProcessFolder(kFamily);
    testkit::ChildSend(UnixPathOf(GetInterProcessFolder()));
    ZTInterProcessLock lock{ZTString(args.at(0).c_str())};
    // A zero limit makes one attempt without waiting, so the answer tells whether the lock was
    // free at that moment.
    testkit::ChildSend(lock.TimedLock(false, ZTTimeSecond(0.0)) ? "taken" : "timeout");
    return 0;
}

class InterProcessLockTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(); }
    void TearDown() override {
        w32c::clock::DisableTestClock();
        ShutdownInterProcess();
    }
};

} // namespace

TEST_F(InterProcessLockTest, NamesComeFromTheRegisteredTableElseKeyAndUserPart) {
    RegisterInterProcessLockName(0, ZTString("ReadDBProcessLock"));
    // The same name under a second index changes nothing; the expected name below therefore ends
    // in "-0" and not in "-3".
    RegisterInterProcessLockName(3, ZTString("ReadDBProcessLock"));  // the first index stays
    ZTString expected("5B0E3C7A-91D4-4F62-8A1E-C47D2B9F6035-");
    expected.Append(User());
    expected.Append(ZTString("-0"));
    EXPECT_EQ(GetInterProcessLockName(ZTString("ReadDBProcessLock")).GetView(), expected.GetView());
    ZTString other("ReadDBProcessLockD-");
    other.Append(User());
    // This key was never registered, so its file name is the key itself followed by the user part,
    // with neither the fixed prefix nor an index.
    EXPECT_EQ(GetInterProcessLockName(ZTString("ReadDBProcessLockD")).GetView(), other.GetView());
    ShutdownInterProcess();  // the table is gone: default names again
    ZTString plain("ReadDBProcessLock-");
    plain.Append(User());
    EXPECT_EQ(GetInterProcessLockName(ZTString("ReadDBProcessLock")).GetView(), plain.GetView());
}

TEST_F(InterProcessLockTest, SharedFolderIsPrivateAndKeyedByBoot) {
    const ZTString folder = GetInterProcessFolder();
    ASSERT_GT(folder.GetLength(), 0);
    std::string stamp;
    ASSERT_TRUE(GetBootStamp(stamp, ZTString()));
    ZTString name;
    GetFileName(name, folder);
    // The last component of the folder is the boot stamp, so files from before a restart end up in
    // a folder with another name.
    EXPECT_EQ(name.GetView(), ZTString(stamp.c_str()).GetView());
    struct stat st;
    ASSERT_EQ(lstat(UnixPathOf(folder).c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits as well, so the mode has to be exactly
    // 0700. lstat would report a link as a link instead of following it.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ZTString parent;
    GetParentPath(parent, folder);
    ASSERT_EQ(lstat(UnixPathOf(parent).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(InterProcessLockTest, StartUpRemovesEarlierBootsButKeepsDotNamesAndNeverFollowsLinks) {
    const ZTString folder = GetInterProcessFolder();
    ZTString parent;
    GetParentPath(parent, folder);
    const std::string p = UnixPathOf(parent);
    // Plants the leftovers of another stamp, with a nested directory and a file in it, so that
    // removal has to go more than one level deep.
    ASSERT_EQ(mkdir((p + "/00AA").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((p + "/00AA/deep").c_str(), 0700), 0);
    close(open((p + "/00AA/deep/lock").c_str(), O_CREAT | O_WRONLY, 0600));
    close(open((p + "/stray").c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(mkdir((p + "/.keep").c_str(), 0700), 0);
    // A link out of "interprocess" goes as itself; what it points at stays.
    ZTString outside;
    GetSpecialFolderPath(outside, kSpecialFolderDocuments);
    AppendPath(outside, ZTString("precious"));
    CreateFolderTree(outside);
    const std::string o = UnixPathOf(outside);
    close(open((o + "/file").c_str(), O_CREAT | O_WRONLY, 0600));
    ASSERT_EQ(symlink(o.c_str(), (p + "/link").c_str()), 0);
    // A file in the folder of the current stamp, which the clean-up must pass over.
    close(open((UnixPathOf(folder) + "/current").c_str(), O_CREAT | O_WRONLY, 0600));

    Prepare();
    struct stat st;
    EXPECT_NE(lstat((p + "/00AA").c_str(), &st), 0);
    EXPECT_NE(lstat((p + "/stray").c_str(), &st), 0);
    EXPECT_NE(lstat((p + "/link").c_str(), &st), 0);
    // Names beginning with a dot are spared, unlike "stray", which is removed although it is a
    // plain file and not a folder.
    EXPECT_EQ(lstat((p + "/.keep").c_str(), &st), 0);
    EXPECT_EQ(lstat((o + "/file").c_str(), &st), 0);
    EXPECT_EQ(lstat((UnixPathOf(folder) + "/current").c_str(), &st), 0);
}

TEST_F(InterProcessLockTest, LinkedOrForeignInterprocessFolderLeavesTheSharedFolderUnset) {
    const ZTString folder = GetInterProcessFolder();
    ZTString parent, base;
    GetParentPath(parent, folder);
    GetParentPath(base, parent);
    const std::string p = UnixPathOf(parent);
    // The real folder is moved aside and a link to it put in its place, so everything is still
    // reachable under the old path. Preparation must refuse it just the same.
    ASSERT_EQ(rename(p.c_str(), (p + "-elsewhere").c_str()), 0);
    ASSERT_EQ(symlink((p + "-elsewhere").c_str(), p.c_str()), 0);
    Prepare();
    EXPECT_EQ(GetInterProcessFolder().GetLength(), 0);
    // Without a shared folder the constructor throws; a lock object that silently excluded nobody
    // would be worse for its callers.
    EXPECT_THROW(ZTInterProcessLock(ZTString("AnyKey")), ZTException);
}

TEST_F(InterProcessLockTest, ZeroTimeoutSucceedsOnlyWhenFree) {
    // On the test clock a wait moves the time forward instead of sleeping, so the ten-second limit
    // below costs no real time.
    w32c::clock::EnableTestClock();
    ZTInterProcessLock a{ZTString("K")}, b{ZTString("K")};
    ASSERT_TRUE(a.TimedLock(true, ZTTimeSecond(0.0)));
    EXPECT_TRUE(b.TimedLock(true, ZTTimeSecond(0.0)));   // shared holders coexist
    EXPECT_FALSE(b.TimedLock(false, ZTTimeSecond(0.0)));  // not while shared holders remain
    a.Unlock(true);
    b.Unlock(true);
    ASSERT_TRUE(a.TimedLock(false, ZTTimeSecond(0.0)));
    EXPECT_FALSE(b.TimedLock(true, ZTTimeSecond(0.0)));
    EXPECT_FALSE(b.TimedLock(false, ZTTimeSecond(0.0)));
    // Not recursive: the holder asking again waits out its limit on the test clock.
    const uint64_t before = w32c::clock::MonotonicMs();
    // The object already holds the exclusive side and still does not get it again. The clock must
    // have moved by at least the full limit, which shows that the request waited and did not give
    // up at once.
    EXPECT_FALSE(a.TimedLock(false, ZTTimeSecond(10.0)));
    EXPECT_GE(w32c::clock::MonotonicMs() - before, 10000u);
    a.Unlock(false);
    EXPECT_TRUE(b.TimedLock(false, ZTTimeSecond(0.0)));
    b.Unlock(false);
    // A failed exclusive request leaves nothing held.
    EXPECT_TRUE(a.TimedLock(true, ZTTimeSecond(0.0)));
    // The writer's request fails while the shared side is held. Had it left a mark or a partial
    // hold behind, the exclusive request after the release would fail too.
    EXPECT_FALSE(b.TimedLock(false, ZTTimeSecond(0.5)));
    a.Unlock(true);
    EXPECT_TRUE(a.TimedLock(false, ZTTimeSecond(0.0)));
    a.Unlock(false);
}

TEST_F(InterProcessLockTest, GuardReleasesTheSideItTook) {
    ZTInterProcessLock a{ZTString("G")}, b{ZTString("G")};
    {
        ZTInterProcessLockGuard guard(&a, false, ZTTimeSecond(0.0));
        EXPECT_TRUE(guard.IsTaken());
        // This guard takes nothing, so its destructor must release nothing. It is destroyed before
        // the first guard, whose exclusive hold then ends with the block.
        ZTInterProcessLockGuard refused(&b, true, ZTTimeSecond(0.0));
        EXPECT_FALSE(refused.IsTaken());
    }
    // An exclusive attempt succeeds only when both sides are free, so this one check covers the
    // release by both guards.
    EXPECT_TRUE(b.TimedLock(false, ZTTimeSecond(0.0)));
    b.Unlock(false);
}

TEST_F(InterProcessLockTest, ExclusiveRequestWaitsForSharedHolderOfAnotherThread) {
    ZTInterProcessLock reader{ZTString("T")}, writer{ZTString("T")};
    ASSERT_TRUE(reader.TimedLock(true, ZTTimeSecond(0.0)));
    bool taken = false;
    // The release below may come before or after the thread's request; the outcome is the same
    // either way. The 30 seconds are a ceiling, not an expected wait.
    std::thread t([&] { taken = writer.TimedLock(false, ZTTimeSecond(30.0)); });
    reader.Unlock(true);
    // The join also makes the read of taken safe, since the thread writes it without any other
    // synchronisation.
    t.join();
    EXPECT_TRUE(taken);
    writer.Unlock(false);
}

TEST_F(InterProcessLockTest, TwoSharedProcessesHoldOffAThirdsExclusiveUntilTheyRelease) {
    testkit::ChildProcess r1("LockHolder", {"ReadDBProcessLock"}), r2("LockHolder", {"ReadDBProcessLock"}),
        w("LockHolder", {"ReadDBProcessLock"});
    for (auto* c : {&r1, &r2, &w}) ASSERT_EQ(c->Expect(), "ready");
    r1.Send("shared 0");
    r2.Send("shared 0");
    ASSERT_EQ(r1.Expect(), "taken");
    ASSERT_EQ(r2.Expect(), "taken");
    // A limit of 300 ms, which must run out because both readers are holding on.
    w.Send("exclusive 300");
    EXPECT_EQ(w.Expect(), "timeout");
    // Sent before the releases, and its answer is read only after both, so the request can be
    // waiting while the holders leave one by one.
    w.Send("exclusive 20000");
    r1.Send("release shared");
    EXPECT_EQ(r1.Expect(), "released");
    r2.Send("release shared");
    EXPECT_EQ(r2.Expect(), "released");
    EXPECT_EQ(w.Expect(), "taken");
    // The exclusive holder keeps both sides from the others.
    r1.Send("shared 0");
    EXPECT_EQ(r1.Expect(), "timeout");
    r1.Send("exclusive 0");
    EXPECT_EQ(r1.Expect(), "timeout");
}

TEST_F(InterProcessLockTest, KilledHolderFreesTheLockAtOnce) {
    for (const char* side : {"shared", "exclusive"}) {
        testkit::ChildProcess holder("LockHolder", {"K"});
        ASSERT_EQ(holder.Expect(), "ready");
        holder.Send(std::string(side) + " 0");
        ASSERT_EQ(holder.Expect(), "taken");
        ZTInterProcessLock lock{ZTString("K")};
        EXPECT_FALSE(lock.TimedLock(false, ZTTimeSecond(0.0))) << side;
        // The process dies without calling Unlock. Its hold ends because the system closes its
        // files, and Wait makes sure it is really gone before the next attempt.
        holder.Kill();
        holder.Wait();
        EXPECT_TRUE(lock.TimedLock(false, ZTTimeSecond(0.0))) << side;
        lock.Unlock(false);
    }
}

TEST_F(InterProcessLockTest, OutsideFlockBlocksBothSides) {
    ZTInterProcessLock lock{ZTString("Outside")};
    // The tool is given the very file the lock object uses, and "held" must arrive before the
    // attempts below mean anything.
    testkit::ChildProcess outside("OutsideFlock", {LockFilePath("Outside")});
    ASSERT_EQ(outside.Expect(), "held");
    EXPECT_FALSE(lock.TimedLock(false, ZTTimeSecond(0.0)));
    EXPECT_FALSE(lock.TimedLock(true, ZTTimeSecond(0.0)));
    // Any line makes the inner shell's read return; the shell then ends, the lock goes with it,
    // and flock passes on its exit status 0.
    outside.Send("go");
    EXPECT_EQ(outside.Wait(), 0);
    EXPECT_TRUE(lock.TimedLock(false, ZTTimeSecond(0.0)));
    lock.Unlock(false);
}

TEST_F(InterProcessLockTest, RemovalDeletesOnlyLockFilesNobodyHolds) {
    RegisterInterProcessLockName(0, ZTString("ReadDBProcessLock"));
    RegisterInterProcessLockName(2, ZTString("ReadDBProcessLockD"));
    // Both paths are worked out after the two registrations above, as the names would otherwise
    // lack the prefix and index that the child's lock uses.
    const std::string held = LockFilePath("ReadDBProcessLock"), free = LockFilePath("ReadDBProcessLockD");
    testkit::ChildProcess holder("LockHolder", {"ReadDBProcessLock"});
    ASSERT_EQ(holder.Expect(), "ready");
    holder.Send("exclusive 0");
    ASSERT_EQ(holder.Expect(), "taken");
    { ZTInterProcessLock touch{ZTString("ReadDBProcessLockD")}; }
    // The lock object constructed and destroyed just before has left an unheld file behind. Of the
    // two registered files, one is in use and one is free.
    RemoveRegisteredLockObjects();
    EXPECT_EQ(access(held.c_str(), F_OK), 0) << "a live holder keeps its exclusion";
    EXPECT_NE(access(free.c_str(), F_OK), 0);
    // Opened while the child holds the file and kept until the end of the test, so it outlives the
    // deletion of that file below.
    ZTInterProcessLock lock{ZTString("ReadDBProcessLock")};
    EXPECT_FALSE(lock.TimedLock(true, ZTTimeSecond(0.0)));
    holder.Kill();
    holder.Wait();
    RemoveRegisteredLockObjects();
    EXPECT_NE(access(held.c_str(), F_OK), 0);
    // An object opened before the removal finds the new file and still excludes new holders.
    ASSERT_TRUE(lock.TimedLock(false, ZTTimeSecond(0.0)));
    ZTInterProcessLock later{ZTString("ReadDBProcessLock")};
    EXPECT_FALSE(later.TimedLock(true, ZTTimeSecond(0.0)));
    lock.Unlock(false);
}

TEST_F(InterProcessLockTest, UnlockReleasesOnlyWhatThatObjectTook) {
    // Three objects on one key: one holds, one calls Unlock without having taken anything, and one
    // probes whether the hold is still there.
    ZTInterProcessLock holder{ZTString("U")}, other{ZTString("U")}, probe{ZTString("U")};
    ASSERT_TRUE(holder.TimedLock(true, ZTTimeSecond(0.0)));
    // Must have no effect on the holder, even though both objects live in the same process and
    // name the same side.
    other.Unlock(true);  // never took it
    EXPECT_FALSE(probe.TimedLock(false, ZTTimeSecond(0.0))) << "the holder's shared side was released";
    holder.Unlock(true);
    ASSERT_TRUE(holder.TimedLock(false, ZTTimeSecond(0.0)));
    other.Unlock(false);
    EXPECT_FALSE(probe.TimedLock(true, ZTTimeSecond(0.0))) << "the holder's exclusive side was released";
    holder.Unlock(false);
    EXPECT_TRUE(probe.TimedLock(false, ZTTimeSecond(0.0)));
    probe.Unlock(false);
}

TEST_F(InterProcessLockTest, NewSharedHoldersWaitBehindAnotherProcesssExclusiveRequest) {
    testkit::ChildProcess w("LockHolder", {"Starve"});
    ASSERT_EQ(w.Expect(), "ready");
    // Shared holders of this process that overlap one another: without writer preference the count never
    // reaches zero and the writer never gets in.
    auto held = std::make_unique<ZTInterProcessLock>(ZTString("Starve"));
    ASSERT_TRUE(held->TimedLock(true, ZTTimeSecond(0.0)));
    w.Send("exclusive 20000");
    bool refused = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!refused && std::chrono::steady_clock::now() < until) {
        auto next = std::make_unique<ZTInterProcessLock>(ZTString("Starve"));
        // Each newcomer takes the shared side before the previous holder lets go, so the lock is
        // never free in between. Once the writer is waiting, a newcomer should be refused within
        // its 20 ms; until then the loop keeps handing over, for at most five seconds.
        if (!next->TimedLock(true, ZTTimeSecond(0.02))) {
            refused = true;
            break;
        }
        held->Unlock(true);
        held = std::move(next);
    }
    EXPECT_TRUE(refused) << "new shared holders kept being admitted while a writer waited";
    // held is still the last holder that was admitted, as the refused one was never moved into it.
    // Its release is what finally lets the writer in.
    held->Unlock(true);
    EXPECT_EQ(w.Expect(), "taken");
    w.Send("release exclusive");
    EXPECT_EQ(w.Expect(), "released");
}

// A process started after a clock step shares the folder and the locks of those started before it, and
// its clean-up leaves their lock files alone.
TEST_F(InterProcessLockTest, AClockStepBetweenTwoProcessesKeepsThemInOneFolder) {
    // The parent uses the earlier boot time and the child one that is 3600 seconds later, as if
    // the clock had been set forward between their starts.
    w32c::SetBootTimeSourceForTests(BootTimeBefore);
    Prepare();
    const std::string folder = UnixPathOf(GetInterProcessFolder());
    ZTInterProcessLock held{ZTString("Held")};
    ASSERT_TRUE(held.TimedLock(false, ZTTimeSecond(0.0)));
    const std::string file = LockFilePath("Held");
    struct stat before{};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    testkit::ChildProcess later("SteppedStarter", {"Held"});
    // The child's first answer is its folder. It must equal the parent's despite the different
    // boot time, otherwise the two would lock different files.
    EXPECT_EQ(later.Expect(), folder);
    EXPECT_EQ(later.Expect(), "timeout") << "the later process must see the lock held";
    EXPECT_EQ(later.Wait(), 0);
    struct stat after{};
    ASSERT_EQ(stat(file.c_str(), &after), 0) << "the held lock file was removed";
    // The same inode number proves that the file was not deleted and created anew under the same
    // name, which an existence check alone would miss.
    EXPECT_EQ(after.st_ino, before.st_ino);
    held.Unlock(false);
    // Removes the substitute source, so later tests in this process no longer get the fixed time.
    w32c::SetBootTimeSourceForTests(nullptr);
}

// Folders of other boots go, but a lock file that a live process still holds there stays (with its
// folder), and the free ones beside it are removed.
TEST_F(InterProcessLockTest, StartUpKeepsLockFilesOfOtherStampsThatAreHeld) {
    ZTString parent;
    GetParentPath(parent, GetInterProcessFolder());
    const std::string p = UnixPathOf(parent);
    ASSERT_EQ(mkdir((p + "/00BB").c_str(), 0700), 0);
    // The file does not exist yet; flock creates it in the planted folder and locks it. Waiting
    // for "held" keeps the clean-up from running before the lock is in place.
    testkit::ChildProcess outside("OutsideFlock", {p + "/00BB/held"});
    ASSERT_EQ(outside.Expect(), "held");
    close(open((p + "/00BB/free").c_str(), O_CREAT | O_WRONLY, 0600));
    Prepare();
    struct stat st;
    EXPECT_EQ(lstat((p + "/00BB/held").c_str(), &st), 0);
    EXPECT_NE(lstat((p + "/00BB/free").c_str(), &st), 0);
    // An empty line is enough to end the inner shell's read. After the wait nobody holds the file
    // any more, so the second preparation can remove it together with its folder.
    outside.Send("");
    outside.Wait();
    Prepare();
    EXPECT_NE(lstat((p + "/00BB").c_str(), &st), 0) << "once free, the folder goes too";
}
