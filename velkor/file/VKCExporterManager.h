#pragma once
// The managers of a 3D data file: they own the exporters or importers of one save or load, write or read
// the frame, and route each table to the importer of its type label.
//
// The frame, little-endian throughout:
//   header  "VKDF"; uint32 version 1; the 16 identifier bytes of the file's kind; uint32 flags (bit 0 is
//           reserved for a cipher; a file with any bit set is refused); uint32 body length; uint32 CRC-32
//           of the body.
//   body    uint32 count of compressed tables; uint32 their inflated length; a zlib stream with a uint32
//           length prefix holding those tables; then uint32 count of plain tables and the tables.
//   table   schema (label string, int32 version, uint32 column count, the columns); "table_begin";
//           uint32 row count; the rows; "table_end".
// A wrong magic, version, kind or CRC, or a set flag, fails with ZTException code 100; counts and lengths
// that the bytes left cannot hold fail with code 1 before anything is allocated.
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/file/VKIExporter.h"

namespace Velkor {

class VKCExporterManager {
public:
    std::shared_ptr<VKIExporter> FindExporter(const Zantor::ZTString& label) const;
    // Appends unless that same exporter is registered already.
    void AddExporter(const std::shared_ptr<VKIExporter>& exporter);
    const std::vector<std::shared_ptr<VKIExporter>>& GetExporters() const noexcept { return m_exporters; }
    // Header and body for a file of that kind: the compressed tables, then the plain ones, each in
    // registration order.
    void Export(VKIExportStream& stream, const VKDName& kind);

private:
    std::vector<std::shared_ptr<VKIExporter>> m_exporters;
};

class VKCImporterManager {
public:
    explicit VKCImporterManager(VKDImporterContext context) : m_context(std::move(context)) {}

    std::shared_ptr<VKIImporter> FindImporter(const Zantor::ZTString& label) const;
    void AddImporter(const std::shared_ptr<VKIImporter>& importer);
    const std::vector<std::shared_ptr<VKIImporter>>& GetImporters() const noexcept { return m_importers; }
    const VKDImporterContext& GetContext() const noexcept { return m_context; }
    const VKDName& GetExpectedKind() const noexcept { return m_context.kind; }
    // Empty when the manager was made without one.
    const std::shared_ptr<const VKDNameTextTable>& GetNameTextTable() const noexcept { return m_context.names; }
    // Reads every table of the file; a table no registered importer knows is skipped. Memory running out
    // throws ZTAllocException code 400.
    void Import(VKIImportStream& stream);
    void ReadBody(VKIImportStream& stream);

private:
    void ImportFrame(VKIImportStream& stream);
    void ReadTables(VKIImportStream& stream, uint32_t count);

    VKDImporterContext m_context;
    std::vector<std::shared_ptr<VKIImporter>> m_importers;
};

namespace serialize {

constexpr uint32_t kFileVersion = 1;
// The inflated part may be at most this many times its zlib stream (deflate's limit) and 1 GiB.
constexpr uint64_t kMaximumInflateRatio = 1032;
constexpr uint64_t kMaximumInflatedLength = uint64_t(1) << 30;

std::shared_ptr<VKCExporterManager> CreateExporterManager();
std::shared_ptr<VKCImporterManager> CreateImporterManager(const VKDName& kind,
                                                          std::shared_ptr<const VKDNameTextTable> names = nullptr);
// Continues crc over the bytes; the CRC-32 of no bytes is 0.
uint32_t ComputeCrc32(const uint8_t* bytes, size_t count, uint32_t crc = 0);

} // namespace serialize

} // namespace Velkor
