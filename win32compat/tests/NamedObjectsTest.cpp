#include <gtest/gtest.h>

#include <atomic>
#include <dirent.h>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "testkit/ChildProcess.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/NamedObjects.h"
#include "win32compat/kernel/RunFolder.h"
#include "win32compat/kernel/Utf.h"

namespace {

// Drives a second process's named objects: one command a line ("verb name [number]"), one answer a line.
QV_CHILD_MAIN(NamedObjectsChild) {
    std::map<std::string, HANDLE> handles;
    for (std::string line; !(line = testkit::ChildReceive()).empty();) {
        std::istringstream in(line);
        std::string verb, name;
        long long n = 0;
        in >> verb >> name >> n;
        std::u16string wname = w32c::Widen(name);
        auto opened = [&](HANDLE h) {
            if (!h) return "err " + std::to_string(GetLastError());
            handles[name] = h;
            return "ok " + std::to_string(GetLastError());
        };
        auto done = [](BOOL ok) { return ok ? std::string("ok") : "err " + std::to_string(GetLastError()); };
        std::string reply;
        if (verb == "own") reply = opened(CreateMutexW(nullptr, TRUE, wname.c_str()));
        else if (verb == "openmutex") reply = opened(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, wname.c_str()));
        else if (verb == "event") reply = opened(CreateEventW(nullptr, n != 0, TRUE, wname.c_str()));
        else if (verb == "openevent") reply = opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, wname.c_str()));
        else if (verb == "opensem") reply = opened(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, wname.c_str()));
        else if (verb == "release") reply = done(ReleaseMutex(handles[name]));
        else if (verb == "set") reply = done(SetEvent(handles[name]));
        else if (verb == "post") {
            LONG previous = -1;
            BOOL ok = ReleaseSemaphore(handles[name], LONG(n), &previous);
            reply = ok ? "ok " + std::to_string(previous) : done(ok);
        } else if (verb == "wait") reply = std::to_string(WaitForSingleObject(handles[name], DWORD(n)));
        else if (verb == "close") {
            reply = done(CloseHandle(handles[name]));
            handles.erase(name);
        } else reply = "unknown";
        testkit::ChildSend(reply);
    }
    return 0;
}

// The test clock for the life of a test; Expire() waits out a timed wait by moving the clock until the
// wait has ended.
struct TestClock {
    TestClock() { w32c::clock::EnableTestClock(); }
    ~TestClock() { w32c::clock::DisableTestClock(); }
    template <class F>
    DWORD Expire(F wait) {
        std::atomic<bool> over{false};
        std::thread mover([&] {
            while (!over) {
                w32c::clock::Advance(100);
                std::this_thread::yield();
            }
        });
        DWORD r = wait();
        over = true;
        mover.join();
        return r;
    }
};

std::vector<std::string> RunFolderFiles() {
    std::vector<std::string> names;
    if (DIR* d = opendir(w32c::RunFolder().c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Every path under a folder, links not followed.
void Walk(const std::string& dir, std::set<std::string>& out) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string p = dir + "/" + n;
        out.insert(p);
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Walk(p, out);
    }
    closedir(d);
}

// File names the run folder may hold for a named object: "obj-" and hex, or "objh-" and a 128-bit hash.
bool IsEncodedName(const std::string& n) {
    auto hex = [](const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; };
    if (n.rfind("objh-", 0) == 0) return n.size() == 5 + 32 && hex(n.substr(5));
    return n.rfind("obj-", 0) == 0 && hex(n.substr(4));
}

// Each behaviour of the in-process objects holds for an unnamed object and for a named one alike.
const LPCWSTR kNames[] = {nullptr, u"Local\\qv-kernel-test"};

TEST(NamedObjectsMutex, IsRecursiveForItsOwnerAndRefusesOtherThreads) {
    for (LPCWSTR name : kNames) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE m = CreateMutexW(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
        std::thread([&] {
            EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT));
            SetLastError(0);
            EXPECT_FALSE(ReleaseMutex(m));
            EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
        }).join();
        EXPECT_TRUE(ReleaseMutex(m));
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT)); }).join();
        EXPECT_TRUE(ReleaseMutex(m));
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
        std::thread([&] {
            EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
            EXPECT_TRUE(ReleaseMutex(m));
        }).join();
        EXPECT_TRUE(CloseHandle(m));
    }
}

TEST(NamedObjectsMutex, TimedWaitEndsOnTheTestClock) {
    TestClock clock;
    for (LPCWSTR name : kNames) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE m = CreateMutexW(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        DWORD r = 0;
        uint64_t start = 0, end = 0;
        std::thread([&] {
            r = clock.Expire([&] {
                start = w32c::clock::MonotonicMs();
                DWORD w = WaitForSingleObject(m, 5000);
                end = w32c::clock::MonotonicMs();
                return w;
            });
        }).join();
        EXPECT_EQ(r, DWORD(WAIT_TIMEOUT));
        EXPECT_GE(end - start, 5000u);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST(NamedObjectsMutex, ReleaseWakesAThreadWaitingWithoutLimit) {
    for (LPCWSTR name : kNames) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE m = CreateMutexW(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        std::atomic<DWORD> r{WAIT_FAILED};
        std::thread waiter([&] {
            r = WaitForSingleObject(m, INFINITE);
            if (r == WAIT_OBJECT_0) ReleaseMutex(m);
        });
        EXPECT_TRUE(ReleaseMutex(m));
        waiter.join();
        EXPECT_EQ(r.load(), DWORD(WAIT_OBJECT_0));
        CloseHandle(m);
    }
}

TEST(NamedObjectsEvent, AutomaticResetLetsOneWaitThroughManualLetsAll) {
    const struct {
        LPCWSTR name;
        BOOL manual;
    } cases[] = {{nullptr, FALSE}, {nullptr, TRUE}, {u"qv-auto", FALSE}, {u"qv-manual", TRUE}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? "named" : "unnamed") << " manual=" << c.manual);
        HANDLE e = CreateEventW(nullptr, c.manual, FALSE, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_TRUE(SetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(e, 0), c.manual ? DWORD(WAIT_OBJECT_0) : DWORD(WAIT_TIMEOUT));
        EXPECT_TRUE(SetEvent(e));
        EXPECT_TRUE(ResetEvent(e));
        EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_TIMEOUT));
        std::atomic<DWORD> r{WAIT_FAILED};
        std::thread waiter([&] { r = WaitForSingleObject(e, INFINITE); });
        EXPECT_TRUE(SetEvent(e));
        waiter.join();
        EXPECT_EQ(r.load(), DWORD(WAIT_OBJECT_0));
        CloseHandle(e);
    }
}

TEST(NamedObjectsEvent, InitialStateAndWrongHandles) {
    HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), DWORD(WAIT_OBJECT_0));
    HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
    SetLastError(0);
    EXPECT_FALSE(SetEvent(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(e));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(e);
    CloseHandle(m);
}

TEST(NamedObjectsSemaphore, CountsDownAndRefusesToPassItsMaximum) {
    for (LPCWSTR name : kNames) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE s = CreateSemaphoreW(nullptr, 1, 3, name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
        LONG previous = -1;
        EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
        EXPECT_EQ(previous, 0);
        SetLastError(0);
        EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
        EXPECT_EQ(previous, 0);  // untouched by the failure
        EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
        EXPECT_EQ(previous, 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
        EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
        SetLastError(0);
        EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        CloseHandle(s);
    }
    struct {
        LONG initial, maximum;
    } bad[] = {{0, 0}, {-1, 2}, {3, 2}};
    for (auto& b : bad) {
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreW(nullptr, b.initial, b.maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

TEST(NamedObjectsNames, SecondCreateAnswersAlreadyExistsWithTheSameObject) {
    SetLastError(1234);
    HANDLE a = CreateMutexW(nullptr, TRUE, u"Global\\qv-one");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // Both prefixes and none name one namespace; the initial owner is ignored for an existing name.
    for (LPCWSTR same : {u"Local\\qv-one", u"qv-one", u"Global\\qv-one"}) {
        SetLastError(0);
        HANDLE b = CreateMutexW(nullptr, FALSE, same);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_OBJECT_0));  // already ours: recursion
        EXPECT_TRUE(ReleaseMutex(b));
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_TIMEOUT)); }).join();
        CloseHandle(b);
    }
    // Names are case-sensitive.
    SetLastError(1234);
    HANDLE upper = CreateMutexW(nullptr, FALSE, u"QV-ONE");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(upper);
    HANDLE opened = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"qv-one");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(ReleaseMutex(opened));
    CloseHandle(opened);
    CloseHandle(a);
}

TEST(NamedObjectsNames, OpenFailsForMissingNamesAndOtherKinds) {
    struct Case {
        const char* what;
        HANDLE (*open)();
        DWORD error;
    };
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"qv-kind");
    ASSERT_NE(mutex, nullptr);
    const Case cases[] = {
        {"missing mutex", [] { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"qv-none"); }, ERROR_FILE_NOT_FOUND},
        {"missing event", [] { return OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-none"); }, ERROR_FILE_NOT_FOUND},
        {"missing semaphore", [] { return OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"qv-none"); },
         ERROR_FILE_NOT_FOUND},
        {"no name", [] { return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, nullptr); }, ERROR_INVALID_PARAMETER},
        {"open event on a mutex", [] { return OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-kind"); },
         ERROR_INVALID_HANDLE},
        {"create event on a mutex", [] { return CreateEventW(nullptr, TRUE, FALSE, u"qv-kind"); },
         ERROR_INVALID_HANDLE},
        {"create semaphore on a mutex", [] { return CreateSemaphoreW(nullptr, 0, 1, u"Local\\qv-kind"); },
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.open(), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(mutex);
}

TEST(NamedObjectsNames, ClosingTheLastHandleRemovesTheObject) {
    HANDLE a = CreateEventW(nullptr, TRUE, TRUE, u"qv-gone");
    HANDLE b = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-gone");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(RunFolderFiles().size(), 1u);
    CloseHandle(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_OBJECT_0));  // alive through the other handle
    EXPECT_EQ(RunFolderFiles().size(), 1u);
    CloseHandle(b);
    EXPECT_TRUE(RunFolderFiles().empty());
    SetLastError(0);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-gone"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(1234);
    HANDLE c = CreateEventW(nullptr, TRUE, FALSE, u"qv-gone");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(c, 0), DWORD(WAIT_TIMEOUT));  // a new object, not the old state
    CloseHandle(c);
}

TEST(NamedObjectsNames, HostileNamesStayInsideTheRunFolder) {
    const std::string root = w32c::DataRoot();
    const std::string run = w32c::RunFolder();
    ASSERT_FALSE(run.empty());
    std::set<std::string> before;
    Walk(root, before);
    std::vector<std::u16string> names = {
        u"..\\x", u"../x", u"/etc/passwd", u"..", u".", u"a/b/c", u"Global\\..\\..\\x", u"\u30df\u30e5\u30fc",
        std::u16string(1, char16_t(0xD800)) + u"x", std::u16string(300, u'/'), std::u16string(5000, u'.'),
        std::u16string(4999, u'.') + u"/",
    };
    std::vector<HANDLE> handles;
    for (auto& n : names) {
        SetLastError(1234);
        HANDLE h = CreateMutexW(nullptr, FALSE, n.c_str());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << w32c::Utf16ToUtf8(n.substr(0, 40));  // all distinct
        handles.push_back(h);
    }
    for (auto& n : names) {
        HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, n.c_str());
        EXPECT_NE(h, nullptr);
        CloseHandle(h);
    }
    std::set<std::string> after;
    Walk(root, after);
    size_t added = 0;
    for (auto& p : after) {
        if (before.count(p)) continue;
        ++added;
        EXPECT_EQ(p.substr(0, run.size() + 1), run + "/") << p;
        EXPECT_TRUE(IsEncodedName(p.substr(run.size() + 1))) << p;
    }
    EXPECT_EQ(added, names.size());
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, std::u16string(40000, u'x').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    for (HANDLE h : handles) CloseHandle(h);
    EXPECT_TRUE(RunFolderFiles().empty());
}

TEST(NamedObjectsNames, UnsafeRunFolderRefusesNamedObjects) {
    const std::string root = w32c::DataRoot();
    const std::string elsewhere = root + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "/run").c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"qv-refused"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, u"qv-refused"), nullptr);
    std::set<std::string> inside;
    Walk(elsewhere, inside);
    EXPECT_TRUE(inside.empty());
    HANDLE local = CreateMutexW(nullptr, FALSE, nullptr);  // unnamed objects need no run folder
    EXPECT_NE(local, nullptr);
    CloseHandle(local);
}

TEST(NamedObjectsProcesses, MutexOfAProcessThatDiesIsAbandonedToTheNextWaiter) {
    testkit::ChildProcess child("NamedObjectsChild");
    child.Send("own qv-held");
    ASSERT_EQ(child.Expect(), "ok 0");
    SetLastError(0);
    HANDLE m = CreateMutexW(nullptr, TRUE, u"qv-held");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT));  // the initial owner was ignored
    {
        TestClock clock;
        EXPECT_EQ(clock.Expire([&] { return WaitForSingleObject(m, 3000); }), DWORD(WAIT_TIMEOUT));
    }
    SetLastError(0);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-held"), nullptr);  // a mutex in the other process
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

    child.Kill();
    child.Wait();
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_ABANDONED));
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));  // now ours
    EXPECT_TRUE(ReleaseMutex(m));

    // A clean release hands it on as an ordinary, not an abandoned, mutex.
    testkit::ChildProcess next("NamedObjectsChild");
    next.Send("openmutex qv-held");
    ASSERT_EQ(next.Expect(), "ok 0");
    next.Send("wait qv-held 0");
    EXPECT_EQ(next.Expect(), "258");
    EXPECT_TRUE(ReleaseMutex(m));
    next.Send("wait qv-held 0");
    EXPECT_EQ(next.Expect(), "0");
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT));
    next.Send("release qv-held");
    EXPECT_EQ(next.Expect(), "ok");
    EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(m);
}

TEST(NamedObjectsProcesses, ReleaseInAnotherProcessWakesAWaitWithoutLimit) {
    testkit::ChildProcess child("NamedObjectsChild");
    child.Send("own qv-pass");
    ASSERT_EQ(child.Expect(), "ok 0");
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, u"qv-pass");
    ASSERT_NE(m, nullptr);
    std::atomic<DWORD> r{WAIT_FAILED};
    std::thread waiter([&] {
        r = WaitForSingleObject(m, INFINITE);
        ReleaseMutex(m);
    });
    child.Send("release qv-pass");
    EXPECT_EQ(child.Expect(), "ok");
    waiter.join();
    EXPECT_EQ(r.load(), DWORD(WAIT_OBJECT_0));
    CloseHandle(m);
}

TEST(NamedObjectsProcesses, EventSetByOneProcessWakesTheOther) {
    HANDLE automatic = CreateEventW(nullptr, FALSE, FALSE, u"qv-auto");
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, u"qv-manual");
    testkit::ChildProcess child("NamedObjectsChild");
    for (const char* n : {"qv-auto", "qv-manual"}) {
        child.Send(std::string("openevent ") + n);
        ASSERT_EQ(child.Expect(), "ok 0");
    }
    std::atomic<DWORD> r{WAIT_FAILED};
    std::thread waiter([&] { r = WaitForSingleObject(automatic, INFINITE); });
    child.Send("set qv-auto");
    EXPECT_EQ(child.Expect(), "ok");
    waiter.join();
    EXPECT_EQ(r.load(), DWORD(WAIT_OBJECT_0));
    child.Send("wait qv-auto 0");  // the wake-up reset it for every process
    EXPECT_EQ(child.Expect(), "258");

    child.Send("set qv-manual");
    EXPECT_EQ(child.Expect(), "ok");
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));
    child.Send("wait qv-manual 0");
    EXPECT_EQ(child.Expect(), "0");
    EXPECT_TRUE(ResetEvent(manual));
    child.Send("wait qv-manual 0");
    EXPECT_EQ(child.Expect(), "258");

    // And the other way round: the child waits without limit until this process sets the event.
    child.Send("wait qv-manual 4294967295");
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(child.Expect(), "0");
    CloseHandle(automatic);
    CloseHandle(manual);
}

TEST(NamedObjectsProcesses, SemaphoreCountIsShared) {
    HANDLE s = CreateSemaphoreW(nullptr, 0, 2, u"qv-sem");
    testkit::ChildProcess child("NamedObjectsChild");
    child.Send("opensem qv-sem");
    ASSERT_EQ(child.Expect(), "ok 0");
    child.Send("post qv-sem 1");
    EXPECT_EQ(child.Expect(), "ok 0");
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    child.Send("post qv-sem 3");
    EXPECT_EQ(child.Expect(), "err " + std::to_string(ERROR_TOO_MANY_POSTS));
    CloseHandle(s);
}

TEST(NamedObjectsProcesses, ObjectLivesWhileAnyProcessHoldsIt) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, u"qv-shared");
    testkit::ChildProcess child("NamedObjectsChild");
    child.Send("openevent qv-shared");
    ASSERT_EQ(child.Expect(), "ok 0");
    CloseHandle(e);
    EXPECT_EQ(RunFolderFiles().size(), 1u);
    child.Send("set qv-shared");
    EXPECT_EQ(child.Expect(), "ok");
    SetLastError(0);
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, u"qv-shared");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(again, 0), DWORD(WAIT_OBJECT_0));  // the child's state, not a new one
    CloseHandle(again);
    child.Send("close qv-shared");
    EXPECT_EQ(child.Expect(), "ok");
    EXPECT_TRUE(RunFolderFiles().empty());
    SetLastError(0);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"qv-shared"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(NamedObjectsProcesses, FilesOfADeadProcessNeverBlockTheNextStart) {
    {
        testkit::ChildProcess child("NamedObjectsChild");
        child.Send("own qv-stale-mutex");
        ASSERT_EQ(child.Expect(), "ok 0");
        child.Send("event qv-stale-event 1");  // created signalled
        ASSERT_EQ(child.Expect(), "ok 0");
        child.Kill();
        child.Wait();
    }
    EXPECT_EQ(RunFolderFiles().size(), 2u);
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"qv-stale-mutex"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(1234);
    HANDLE m = CreateMutexW(nullptr, TRUE, u"qv-stale-mutex");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_TIMEOUT)); }).join();
    EXPECT_TRUE(ReleaseMutex(m));
    // A new kind on a stale name is no conflict either.
    SetLastError(1234);
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, u"qv-stale-event");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(m);
    CloseHandle(s);
    EXPECT_TRUE(RunFolderFiles().empty());
}

} // namespace
