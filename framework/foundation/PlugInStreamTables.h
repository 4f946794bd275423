#pragma once
// The plain function tables through which file plug-ins read and write files. A handle is the address of
// a ZTWrapImportStream or ZTWrapExportStream. Every slot is pointer-sized and the first holds the
// table's size in bytes, so a plug-in can tell which entries it may call.
//
// No exception leaves an entry; a failure (a null handle included) is answered instead: a null handle
// from create, -1 from a size or position, 0 from a read of a value, and 0 from the entries that answer
// 1 when done (set size, writes, block read and write, seek, flush).
#include <cstdint>

namespace Zantor {

struct SImportStreamTable {
    uintptr_t tableSize;
    void* (*Create)(const char16_t* pathUnits, int32_t unitCount);
    void (*Destroy)(void* handle);
    int64_t (*GetSize)(void* handle);
    uint8_t (*ReadUInt8)(void* handle);
    uint16_t (*ReadUInt16BE)(void* handle);
    uint32_t (*ReadUInt32BE)(void* handle);
    uint64_t (*ReadUInt64BE)(void* handle);
    uint16_t (*ReadUInt16LE)(void* handle);
    uint32_t (*ReadUInt32LE)(void* handle);
    uint64_t (*ReadUInt64LE)(void* handle);
    int32_t (*ReadBytes)(void* handle, void* destination, int32_t byteCount);
    int64_t (*GetPosition)(void* handle);
    int32_t (*Seek)(void* handle, int64_t position);
};

struct SExportStreamTable {
    uintptr_t tableSize;
    void* (*Create)(const char16_t* pathUnits, int32_t unitCount);
    // Writes what is still buffered; an existing file keeps its bytes beyond the written ones.
    void (*Destroy)(void* handle);
    // Flushes first, so the size counts the buffered bytes.
    int64_t (*FlushAndGetSize)(void* handle);
    int32_t (*SetSize)(void* handle, int64_t size);
    int32_t (*WriteUInt8)(void* handle, uint8_t value);
    int32_t (*WriteUInt16BE)(void* handle, uint16_t value);
    int32_t (*WriteUInt32BE)(void* handle, uint32_t value);
    int32_t (*WriteUInt64BE)(void* handle, uint32_t low, uint32_t high);
    int32_t (*WriteUInt16LE)(void* handle, uint16_t value);
    int32_t (*WriteUInt32LE)(void* handle, uint32_t value);
    int32_t (*WriteUInt64LE)(void* handle, uint32_t low, uint32_t high);
    int32_t (*WriteBytes)(void* handle, const void* source, int32_t byteCount);
    int64_t (*GetPosition)(void* handle);
    int32_t (*Seek)(void* handle, int64_t position);
    int32_t (*Flush)(void* handle);
};

// Process-wide and never freed; the file plug-in host puts these addresses in its service record.
const SImportStreamTable* GetImportStreamTable() noexcept;
const SExportStreamTable* GetExportStreamTable() noexcept;

} // namespace Zantor
