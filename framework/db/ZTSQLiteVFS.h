#pragma once
// A SQLite virtual file system whose callbacks become virtual operations of an object: each object
// registers a file system of its own, named by a process-wide counter, never as the default one. Files
// without a name (SQLite's temporary files) go to the default file system.
#include <cstdint>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

struct sqlite3_vfs;

namespace Zantor {

class ZTSQLiteVFS {
public:
    ZTSQLiteVFS();
    virtual ~ZTSQLiteVFS();
    ZTSQLiteVFS(const ZTSQLiteVFS&) = delete;
    ZTSQLiteVFS& operator=(const ZTSQLiteVFS&) = delete;

    // Each answers nonzero for success.
    virtual int32_t Open(void*& handle, const ZTString& name, int32_t flags, int32_t& outputFlags) = 0;
    virtual int32_t Delete(const ZTString& name, int32_t syncDirectory) = 0;
    virtual int32_t Access(const ZTString& name, int32_t flags, int32_t& result) = 0;
    virtual int32_t FullPathname(const ZTString& name, ZTString& path) = 0;
    virtual int32_t Close(void* handle) = 0;
    virtual int32_t Read(void* handle, void* buffer, int32_t& bytesRead, int32_t amount, int64_t offset) = 0;
    virtual int32_t Write(void* handle, const void* buffer, int32_t amount, int64_t offset) = 0;
    virtual int32_t Truncate(void* handle, int64_t size) = 0;
    virtual int32_t Sync(void* handle, int32_t flags) = 0;
    virtual int32_t FileSize(void* handle, int64_t& size) = 0;

    // 1 when registered (also already); 0 when SQLite refuses.
    int32_t Register();
    // 1 when not registered or unregistered; 0 when SQLite refuses.
    int32_t Unregister();
    ZTString GetName() const;
    // The zero-terminated name SQLite knows the file system by; empty while not registered.
    const char* GetNameText() const;

private:
    sqlite3_vfs* m_vfs = nullptr;
    ZTData m_name;
};

} // namespace Zantor
