#pragma once
// The untyped sides of the serialisers that the managers hold: an exporter writes its type's table, an
// importer reads it. The typed Add and GetObject live in velkor/serialize.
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

// What every importer of one load is made with: the kind of file expected and the name text table.
struct VKDImporterContext {
    VKDName kind;
    std::shared_ptr<const VKDNameTextTable> names;
};

} // namespace Velkor
