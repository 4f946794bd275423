#pragma once
// The untyped sides of the serialisers that the managers hold: an exporter writes its type's table, an
// importer reads it. The typed Add and GetObject live in velkor/serialize.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "velkor/core/VKDName.h"
#include "velkor/file/VKDChunkSchema.h"

namespace Velkor {

class VKIExporter {
public:
    virtual ~VKIExporter() = default;
    virtual bool IsCompressed() const = 0;
    virtual Zantor::ZTString GetTypeLabel() const = 0;
    virtual bool WriteTable(const std::shared_ptr<VKIExportStream>& stream) = 0;
};

class VKIImporter {
public:
    virtual ~VKIImporter() = default;
    virtual Zantor::ZTString GetTypeLabel() const = 0;
    virtual bool ReadTable(const std::shared_ptr<VKIImportStream>& stream, const VKDChunkSchema& schema) = 0;
};

// Second texts of names by identifier, supplied by whoever loads a file.
using VKDNameTextTable = std::map<VKDUuid, Zantor::ZTString>;

// What the objects built from one file may take, in proportion to the file's bytes: rows that name one
// large row many times would otherwise build far more than any file holds. Unlimited until granted.
class VKDBuildBudget {
public:
    // The allowance for a body of that many bytes whose compressed part inflates to inflatedBytes.
    void Grant(uint64_t bodyBytes, uint64_t inflatedBytes);
    // Takes bytes from the allowance; past it ZTAllocException 400 with the bytes asked for.
    void Charge(uint64_t bytes);
    uint64_t GetLeft() const noexcept { return m_left.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_left{UINT64_MAX};
};

// What every importer of one load is made with: the kind of file expected, the name text table and the
// budget of what the load may build.
struct VKDImporterContext {
    VKDName kind;
    std::shared_ptr<const VKDNameTextTable> names;
    std::shared_ptr<VKDBuildBudget> budget = std::make_shared<VKDBuildBudget>();
};

} // namespace Velkor
