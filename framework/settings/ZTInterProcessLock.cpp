#include "framework/settings/ZTInterProcessLock.h"

#include <map>
#include <optional>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/platform/BootStampWin.h"
#include "framework/platform/MonitorsWin.h"
#include "win32compat/kernel/LockFiles.h"

namespace Zantor {

namespace {

// One value for the whole family.
constexpr const char* kRegisteredLockGuid = "5B0E3C7A-91D4-4F62-8A1E-C47D2B9F6035";
constexpr int kRegisteredNameCount = 32;
constexpr int32_t kSharedFolderBufferSize = 1024;

std::optional<std::map<ZTString, ZTString, bool (*)(const ZTString&, const ZTString&)>> g_names;
ZTString g_sharedFolder;
std::optional<std::string> g_bootStamp;

bool LessExact(const ZTString& a, const ZTString& b) { return ZTString::Compare(a, b) < 0; }

ZTString UserPart() {
    ZTString user;
    Legacy::GetUserNameHex(user);
    return user;
}

ZTString PathInSharedFolder(const ZTString& name) {
    if (g_sharedFolder.GetLength() == 0) throw ZTException(1, __FILE__, __LINE__, "no shared folder");
    ZTString path = g_sharedFolder;
    AppendPath(path, name);
    return path;
}

ZTString DefaultLockName(const ZTString& key) {
    ZTString name = key;
    name.Append(u"-", 1);
    name.Append(UserPart());
    return name;
}

bool HasAnsiForm(const ZTString& path) {
    ZTData bytes;
    StringToSystemCodePage(bytes, path);
    if (bytes.GetSize() == 0) return false;
    ZTString back;
    SystemCodePageToString(back, bytes);
    return ZTString::IsEqual(back, path);
}

} // namespace

ZTInterProcessLock::ZTInterProcessLock(const ZTString& key) {
    const ZTString path = PathInSharedFolder(GetInterProcessLockName(key));
    try {
        m_lock = std::make_unique<w32c::LockFile>(path.GetView());
    } catch (const std::exception& e) {
        throw ZTException(1, __FILE__, __LINE__, e.what());
    }
}

ZTInterProcessLock::~ZTInterProcessLock() = default;

bool ZTInterProcessLock::TimedLock(bool shared, const ZTTimeSecond& timeout) {
    if (!m_lock) return false;
    const int64_t ms = timeout.GetMilliseconds();
    const uint64_t limit = ms <= 0 ? 0 : uint64_t(ms);
    return shared ? m_lock->LockShared(limit) : m_lock->LockExclusive(limit);
}

void ZTInterProcessLock::Unlock(bool shared) {
    if (!m_lock) return;
    if (shared)
        m_lock->UnlockShared();
    else
        m_lock->UnlockExclusive();
}

ZTInterProcessLockGuard::ZTInterProcessLockGuard(ZTInterProcessLock* lock, bool shared, const ZTTimeSecond& timeout)
    : m_lock(lock), m_taken(lock && lock->TimedLock(shared, timeout)), m_shared(shared) {}

ZTInterProcessLockGuard::~ZTInterProcessLockGuard() {
    if (m_taken) m_lock->Unlock(m_shared);
}

void MakeRegisteredLockName(ZTString& out, const ZTString& userPart, int index) {
    out = ZTString(kRegisteredLockGuid);
    out.Append(u"-", 1);
    out.Append(userPart);
    out.Append(u"-", 1);
    out.Append(ZTString(std::to_string(index).c_str()));
}

void RegisterInterProcessLockName(int index, const ZTString& key) {
    if (!g_names) return;
    if (g_names->count(key)) return;
    ZTString name;
    MakeRegisteredLockName(name, UserPart(), index);
    g_names->emplace(key, name);
}

ZTString GetInterProcessLockName(const ZTString& key) {
    if (g_names) {
        auto it = g_names->find(key);
        if (it != g_names->end()) return it->second;
    }
    return DefaultLockName(key);
}

bool GetBootStamp(std::string& out, const ZTString& folder) {
    if (GetBootStamp(out)) return true;
    try {
        if (folder.GetLength() == 0) return false;
        ZTString stampFolder = folder;
        AppendPath(stampFolder, ZTString("sorrel"));
        AppendPath(stampFolder, ZTString("bootstamp"));
        SettleBootStamp(stampFolder);
        char buffer[256];
        int32_t length = sizeof buffer;
        if (!CopyBootStamp(buffer, length)) return false;
        out.assign(buffer, size_t(length));
        return true;
    } catch (...) {
        return false;
    }
}

void PrepareInterProcessFolder(const ZTString& familyFolder) {
    if (!g_names) g_names.emplace(LessExact);
    if (g_sharedFolder.GetLength() != 0) return;
    ZTString base;
    GetSpecialFolderPath(base, kSpecialFolderRoamingAppData);
    if (!HasAnsiForm(base)) GetSpecialFolderPath(base, kSpecialFolderCommonAppData);
    AppendPath(base, familyFolder);
    if (!g_bootStamp) {
        std::string stamp;
        if (GetBootStamp(stamp, base)) g_bootStamp = stamp;
    }
    ZTString parent = base;
    AppendPath(parent, ZTString("interprocess"));
    const ZTString stampName(g_bootStamp && !g_bootStamp->empty() ? g_bootStamp->c_str() : "0000000000");
    ZTString folder = parent;
    AppendPath(folder, stampName);
    try {
        CreateFolderTree(base);
    } catch (const ZTException&) {
        return;
    }
    // Our own user's folders only: a link or another owner's folder leaves the shared folder unset.
    if (!w32c::MakePrivateFolder(parent.GetView()) || !w32c::MakePrivateFolder(folder.GetView())) return;
    ZTData ansi;
    StringToSystemCodePage(ansi, folder);
    if (ansi.GetSize() == 0 || ansi.GetSize() >= kSharedFolderBufferSize) return;
    g_sharedFolder = folder;
    DeleteFolderContents(parent, &stampName, 0);
}

ZTString GetInterProcessFolder() { return g_sharedFolder; }

bool DeleteFolderContents(const ZTString& path, const ZTString* keep, int depth) {
    return w32c::DeleteFolderContents(path.GetView(), keep ? keep->GetView() : std::u16string_view(), depth);
}

void RemoveRegisteredLockObjects() {
    if (g_sharedFolder.GetLength() == 0) return;
    const ZTString user = UserPart();
    for (int i = 0; i < kRegisteredNameCount; ++i) {
        ZTString name;
        MakeRegisteredLockName(name, user, i);
        w32c::RemoveLockFileIfFree(PathInSharedFolder(name).GetView());
    }
}

bool RemoveInterProcessLockObject(const ZTString& key) {
    if (g_sharedFolder.GetLength() == 0) return false;
    return w32c::RemoveLockFileIfFree(PathInSharedFolder(DefaultLockName(key)).GetView());
}

void RemoveInterProcessFile(const ZTString& name) {
    if (g_sharedFolder.GetLength() == 0) return;
    w32c::RemovePlainFile(PathInSharedFolder(name).GetView());
}

void ShutdownInterProcess() {
    g_names.reset();
    g_bootStamp.reset();
    ReleaseBootStamp();
}

void ForgetInterProcessFolderForTests() { g_sharedFolder = ZTString(); }

} // namespace Zantor
