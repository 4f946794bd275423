#pragma once
// Named locks shared by the family's processes of one user, kept as lock files in a per-user, per-boot
// shared folder; a shared side for readers and an exclusive side for writers, always taken with a limit.
#include <memory>
#include <string>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTTimeSecond.h"

namespace w32c {
class LockFile;
}

namespace Zantor {

class ZTInterProcessLock {
public:
    // Opens or creates the lock file of the key's name in the shared folder; ZTException 1 when it
    // cannot (no shared folder, or the file refused).
    explicit ZTInterProcessLock(const ZTString& key);
    ~ZTInterProcessLock();
    ZTInterProcessLock(const ZTInterProcessLock&) = delete;
    ZTInterProcessLock& operator=(const ZTInterProcessLock&) = delete;

    // True when the side was taken before the timeout (0: only when free at once).
    bool TimedLock(bool shared, const ZTTimeSecond& timeout);
    void Unlock(bool shared);

private:
    std::unique_ptr<w32c::LockFile> m_lock;
};

class ZTInterProcessLockGuard {
public:
    ZTInterProcessLockGuard(ZTInterProcessLock* lock, bool shared, const ZTTimeSecond& timeout);
    ~ZTInterProcessLockGuard();
    ZTInterProcessLockGuard(const ZTInterProcessLockGuard&) = delete;
    ZTInterProcessLockGuard& operator=(const ZTInterProcessLockGuard&) = delete;
    bool IsTaken() const noexcept { return m_taken; }

private:
    ZTInterProcessLock* m_lock;
    bool m_taken;
    bool m_shared;
};

// Creates the registered-name table when missing and sets the shared folder once per process: the
// roaming application-data folder (the common one when its path has no ANSI form), familyFolder,
// "interprocess" and the boot stamp. Folders of earlier boots under "interprocess" are removed.
void PrepareInterProcessFolder(const ZTString& familyFolder);
// The shared folder, empty until prepared.
ZTString GetInterProcessFolder();
void RegisterInterProcessLockName(int index, const ZTString& key);
void MakeRegisteredLockName(ZTString& out, const ZTString& userPart, int index);
// The key's lock file name: its registered name, else the key, a dash and the user part.
ZTString GetInterProcessLockName(const ZTString& key);
// The boot time's stamp, else the stamp settled in folder\sorrel\bootstamp; false without either.
bool GetBootStamp(std::string& out, const ZTString& folder);
bool DeleteFolderContents(const ZTString& path, const ZTString* keep, int depth);
// Lock files of the 32 registered names, and of a key's default name; a file that a process holds or
// waits on stays.
void RemoveRegisteredLockObjects();
// True when the file was removed.
bool RemoveInterProcessLockObject(const ZTString& key);
// A file named in the shared folder, removed whatever holds it.
void RemoveInterProcessFile(const ZTString& name);
void ShutdownInterProcess();
// Tests only: they run many data roots in one process, each with a shared folder of its own.
void ForgetInterProcessFolderForTests();

} // namespace Zantor
