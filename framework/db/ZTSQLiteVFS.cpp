/*
 * Forwards the C callbacks of a SQLite file system to the virtual methods of a ZTSQLiteVFS object.
 * Register puts the object into pAppData, VfsOpen copies it with the opened handle into the file
 * record, and the File callbacks take both from there. Exceptions of the object are turned into
 * SQLite error codes, since they must not pass through SQLite's C frames. Temporary files,
 * sleeping and the clock are left to the default file system. The object has to be registered
 * before a connection names it and must outlive that connection.
 */
#include "framework/db/ZTSQLiteVFS.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace Zantor {

namespace {

// Shared by all objects, so that two registered at the same time, from whatever thread, get
// different names.
std::atomic<uint32_t> g_nextName{1};

// What SQLite allocates per open file: for our own files this record, for temporary files the default
// file system's record in the same space.
struct SVFSFile {
    // Has to stay the first member: SQLite hands out a sqlite3_file pointer that is cast to
    // SVFSFile. The other two members mean something only while pMethods is kMethods.
    sqlite3_file base;
    ZTSQLiteVFS* owner;
    void* handle;
};

ZTSQLiteVFS* Owner(sqlite3_vfs* vfs) { return vfs ? static_cast<ZTSQLiteVFS*>(vfs->pAppData) : nullptr; }
ZTSQLiteVFS* Owner(sqlite3_file* file) { return reinterpret_cast<SVFSFile*>(file)->owner; }
void* Handle(sqlite3_file* file) { return reinterpret_cast<SVFSFile*>(file)->handle; }

ZTString Name(const char* utf8) {
    ZTString s;
    if (utf8) UTF8ToString(s, utf8, int32_t(std::strlen(utf8)));
    return s;
}

sqlite3_vfs* Default() { return sqlite3_vfs_find(nullptr); }

int FileClose(sqlite3_file* file) {
    ZTSQLiteVFS* owner = Owner(file);
    void* handle = Handle(file);
    // A null handle counts as a failure here, in FileTruncate and in FileSync, so a successful
    // Open needs to give a nonnull one.
    if (!owner || !handle) return SQLITE_IOERR_CLOSE;
    try {
        return owner->Close(handle) ? SQLITE_OK : SQLITE_IOERR_CLOSE;
    } catch (...) {
        return SQLITE_IOERR_CLOSE;
    }
}

int FileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    ZTSQLiteVFS* owner = Owner(file);
    if (!owner || amount < 0) return SQLITE_IOERR_READ;
    int32_t got = 0;
    try {
        if (!owner->Read(Handle(file), buffer, got, amount, offset)) return SQLITE_IOERR_READ;
    } catch (...) {
        return SQLITE_IOERR_READ;
    }
    // Keeps the length of the memset below within the buffer, whatever count the object reports.
    got = std::clamp(got, 0, amount);
    if (got == amount) return SQLITE_OK;
    // SQLite demands that the unread rest of a short read be zeroed. With amount 100 and got 40,
    // the last 60 bytes are cleared and SQLITE_IOERR_SHORT_READ tells it that the file ended.
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, size_t(amount - got));
    return SQLITE_IOERR_SHORT_READ;
}

int FileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    ZTSQLiteVFS* owner = Owner(file);
    try {
        return owner && owner->Write(Handle(file), buffer, amount, offset) ? SQLITE_OK : SQLITE_IOERR_WRITE;
    } catch (...) {
        return SQLITE_IOERR_WRITE;
    }
}

int FileTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ZTSQLiteVFS* owner = Owner(file);
    try {
        return owner && Handle(file) && owner->Truncate(Handle(file), size) ? SQLITE_OK : SQLITE_ERROR;
    } catch (...) {
        return SQLITE_ERROR;
    }
}

int FileSync(sqlite3_file* file, int flags) {
    ZTSQLiteVFS* owner = Owner(file);
    try {
        return owner && Handle(file) && owner->Sync(Handle(file), flags) ? SQLITE_OK : SQLITE_ERROR;
    } catch (...) {
        return SQLITE_ERROR;
    }
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
    ZTSQLiteVFS* owner = Owner(file);
    int64_t n = 0;
    try {
        if (!owner || !owner->FileSize(Handle(file), n)) return SQLITE_IOERR_FSTAT;
    } catch (...) {
        return SQLITE_IOERR_FSTAT;
    }
    *size = n;
    return SQLITE_OK;
}

// Serves as both xLock and xUnlock and takes no lock, so connections to one file are not kept
// apart here; their owner has to do that.
int FileLock(sqlite3_file*, int) { return SQLITE_OK; }
// Answers that nobody holds a reserved lock, so a journal left behind can be judged hot and rolled
// back.
int FileCheckReservedLock(sqlite3_file*, int* result) {
    *result = 0;
    return SQLITE_OK;
}
// Nothing is handled here: SQLite then runs pragmas and its own defaults.
int FileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int FileSectorSize(sqlite3_file*) { return 0; }
// Promises nothing such as atomic writes, so SQLite keeps its full journalling.
int FileDeviceCharacteristics(sqlite3_file*) { return 0; }

// Version 1 ends at xDeviceCharacteristics. The six null slots after it are shared memory and
// memory mapping, which SQLite does not call at this version.
const sqlite3_io_methods kMethods = {
    1,        FileClose,     FileRead,        FileWrite,
    FileTruncate, FileSync,  FileSize,        FileLock,
    FileLock, FileCheckReservedLock, FileControl, FileSectorSize,
    FileDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A named main database and its rollback journal belong to the object; nameless or scratch files
// do not.
bool IsTemporary(const char* name, int flags) {
    return !name || (flags & (SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                              SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_DELETEONCLOSE)) != 0;
}

int VfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the
    // record is complete.
    file->pMethods = nullptr;
    if (IsTemporary(name, flags)) {
        sqlite3_vfs* d = Default();
        // The default file system gets its own pointer and installs its own methods, so later
        // calls on this file bypass the callbacks above.
        return d ? d->xOpen(d, name, file, flags, outFlags) : SQLITE_CANTOPEN;
    }
    ZTSQLiteVFS* owner = Owner(vfs);
    if (!owner) return SQLITE_CANTOPEN;
    try {
        void* handle = nullptr;
        int32_t out = 0;
        if (!owner->Open(handle, Name(name), flags, out)) return SQLITE_CANTOPEN;
        auto* record = reinterpret_cast<SVFSFile*>(file);
        record->owner = owner;
        record->handle = handle;
        record->base.pMethods = &kMethods;
        if (outFlags) *outFlags = out;
        return SQLITE_OK;
    } catch (...) {
        return SQLITE_CANTOPEN;
    }
}

int VfsDelete(sqlite3_vfs* vfs, const char* name, int syncDirectory) {
    ZTSQLiteVFS* owner = Owner(vfs);
    if (!owner) return SQLITE_IOERR_DELETE;
    try {
        return owner->Delete(Name(name), syncDirectory) ? SQLITE_OK : SQLITE_IOERR_DELETE_NOENT;
    } catch (...) {
        return SQLITE_IOERR_DELETE_NOENT;
    }
}

int VfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result) {
    ZTSQLiteVFS* owner = Owner(vfs);
    int32_t answer = 0;
    try {
        // The return value says whether the question could be answered, the output holds the
        // answer: a missing file is a success with 0.
        if (!owner || !owner->Access(Name(name), flags, answer)) return SQLITE_ERROR;
    } catch (...) {
        return SQLITE_ERROR;
    }
    *result = answer;
    return SQLITE_OK;
}

int VfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    ZTSQLiteVFS* owner = Owner(vfs);
    try {
        ZTString path;
        if (!owner || !owner->FullPathname(Name(name), path)) return SQLITE_ERROR;
        ZTData utf8;
        StringToUTF8(utf8, path);
        // The terminating zero needs room too: with size 1024, a path of 1023 UTF-8 bytes just
        // fits.
        if (utf8.GetSize() + 1 > size) return SQLITE_ERROR;
        std::memcpy(out, utf8.GetBytes(), size_t(utf8.GetSize()));
        out[utf8.GetSize()] = 0;
        return SQLITE_OK;
    } catch (...) {
        return SQLITE_ERROR;
    }
}

void* VfsDlOpen(sqlite3_vfs*, const char*) { return nullptr; }
void VfsDlError(sqlite3_vfs*, int size, char* message) {
    if (size >= 1) message[size - 1] = 0;
}
void (*VfsDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
void VfsDlClose(sqlite3_vfs*, void*) {}

int VfsRandomness(sqlite3_vfs*, int count, char* out) {
    // SQLite seeds this generator from the default file system, so the call does not come back
    // here while another one is the default.
    sqlite3_randomness(count, out);
    return count;
}

int VfsSleep(sqlite3_vfs*, int microseconds) {
    sqlite3_vfs* d = Default();
    return d && d->xSleep ? d->xSleep(d, microseconds) : 0;
}

int VfsCurrentTime(sqlite3_vfs*, double* now) {
    sqlite3_vfs* d = Default();
    return d && d->xCurrentTime ? d->xCurrentTime(d, now) : 1;
}

int VfsGetLastError(sqlite3_vfs*, int size, char* out) {
    sqlite3_vfs* d = Default();
    return d && d->xGetLastError ? d->xGetLastError(d, size, out) : 1;
}

} // namespace

ZTSQLiteVFS::ZTSQLiteVFS() = default;

// A derived object's overrides are gone by now, so its connections must be closed before it is
// destroyed.
ZTSQLiteVFS::~ZTSQLiteVFS() { Unregister(); }

int32_t ZTSQLiteVFS::Register() {
    if (m_vfs) return 1;
    if (sqlite3_initialize() != SQLITE_OK) return 0;
    char name[9];
    // Eight hexadecimal digits and the zero fill the nine bytes; the first name is "00000001".
    std::snprintf(name, sizeof name, "%08X", g_nextName.fetch_add(1));
    m_name.Assign(name, 9);
    sqlite3_vfs* d = Default();
    auto* vfs = new sqlite3_vfs();
    vfs->iVersion = 1;
    // SQLite allocates this much for each file, so it must hold our record as well as the default
    // file system's, which VfsOpen lets it build in the same space.
    vfs->szOsFile = std::max<int>(int(sizeof(SVFSFile)), d ? d->szOsFile : 0);
    vfs->mxPathname = d ? d->mxPathname : 1024;
    // Points into m_name, which must therefore not change while registered.
    vfs->zName = reinterpret_cast<const char*>(m_name.GetBytes());
    vfs->pAppData = this;
    vfs->xOpen = VfsOpen;
    vfs->xDelete = VfsDelete;
    vfs->xAccess = VfsAccess;
    vfs->xFullPathname = VfsFullPathname;
    vfs->xDlOpen = VfsDlOpen;
    vfs->xDlError = VfsDlError;
    vfs->xDlSym = VfsDlSym;
    vfs->xDlClose = VfsDlClose;
    vfs->xRandomness = VfsRandomness;
    vfs->xSleep = VfsSleep;
    vfs->xCurrentTime = VfsCurrentTime;
    vfs->xGetLastError = VfsGetLastError;
    // The 0 asks not to become the default file system.
    if (sqlite3_vfs_register(vfs, 0) != SQLITE_OK) {
        delete vfs;
        m_name.Clear();
        return 0;
    }
    m_vfs = vfs;
    return 1;
}

int32_t ZTSQLiteVFS::Unregister() {
    if (!m_vfs) return 1;
    // On a refusal the record and the name stay, as SQLite may still use them.
    if (sqlite3_vfs_unregister(m_vfs) != SQLITE_OK) return 0;
    delete m_vfs;
    m_vfs = nullptr;
    m_name.Clear();
    return 1;
}

ZTString ZTSQLiteVFS::GetName() const {
    ZTString s;
    // Leaves out the terminating zero and yields an empty string when nothing is registered. The
    // digits are ASCII, so each byte is one UTF-16 unit.
    for (int32_t i = 0; i + 1 < m_name.GetSize(); ++i) {
        const char16_t unit = char16_t(m_name.GetBytes()[i]);
        s.Append(&unit, 1);
    }
    return s;
}

const char* ZTSQLiteVFS::GetNameText() const {
    return m_name.GetSize() > 0 ? reinterpret_cast<const char*>(m_name.GetBytes()) : "";
}

} // namespace Zantor
