#include "velkor/file/VKCExporterManager.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTZLib.h"

namespace Velkor {

namespace {

constexpr uint8_t kMagic[4] = {'V', 'K', 'D', 'F'};

[[noreturn]] void BadFile() { throw Zantor::ZTException(100, "", 0, ""); }
[[noreturn]] void BadData() { throw Zantor::ZTException(1, "", 0, ""); }

// Schema, marker strings and a row count: the least one table takes.
constexpr uint64_t kMinimumTableBytes = 4 + 4 + 4 + 4 + 11 + 4 + 4 + 9;

} // namespace

std::shared_ptr<VKIExporter> VKCExporterManager::FindExporter(const Zantor::ZTString& label) const {
    for (const auto& e : m_exporters)
        if (Zantor::ZTString::IsEqual(e->GetTypeLabel(), label, 0)) return e;
    return nullptr;
}

void VKCExporterManager::AddExporter(const std::shared_ptr<VKIExporter>& exporter) {
    if (!exporter || std::find(m_exporters.begin(), m_exporters.end(), exporter) != m_exporters.end()) return;
    m_exporters.push_back(exporter);
}

std::vector<uint8_t> VKCExporterManager::WriteBody() {
    auto packed = std::make_shared<VKCBinaryExportStream>();
    auto plain = std::make_shared<VKCBinaryExportStream>();
    uint32_t packedCount = 0, plainCount = 0;
    for (const auto& e : m_exporters) {
        if (e->IsCompressed()) {
            e->WriteTable(packed);
            ++packedCount;
        } else {
            e->WriteTable(plain);
            ++plainCount;
        }
    }
    const auto& raw = packed->GetBytes();
    if (raw.size() > serialize::kMaximumInflatedLength) BadData();
    Zantor::ZTZLib zlib;
    uint32_t zipped = 0;
    uint8_t* stream = zlib.Compress(raw.data(), uint32_t(raw.size()), &zipped, false);
    struct Free {
        uint8_t* p;
        ~Free() { Zantor::ZTAllocator::Free(p); }
    } release{stream};

    VKCBinaryExportStream body;
    body.WriteUInt32(packedCount);
    body.WriteUInt32(uint32_t(raw.size()));
    body.WriteBytes(stream, zipped);
    body.WriteUInt32(plainCount);
    body.WriteBytes(plain->GetBytes().data(), plain->GetBytes().size());
    return body.TakeBytes();
}

void VKCExporterManager::Export(VKIExportStream& stream, const VKDName& kind) {
    const std::vector<uint8_t> body = WriteBody();
    stream.WriteBytes(kMagic, 4);
    stream.WriteUInt32(serialize::kFileVersion);
    stream.WriteUuid(kind.GetUuid());
    stream.WriteUInt32(0);
    stream.WriteUInt32(uint32_t(body.size()));
    stream.WriteUInt32(serialize::ComputeCrc32(body.data(), body.size()));
    stream.WriteBytes(body.data(), body.size());
}

std::shared_ptr<VKIImporter> VKCImporterManager::FindImporter(const Zantor::ZTString& label) const {
    for (const auto& i : m_importers)
        if (Zantor::ZTString::IsEqual(i->GetTypeLabel(), label, 0)) return i;
    return nullptr;
}

void VKCImporterManager::AddImporter(const std::shared_ptr<VKIImporter>& importer) {
    if (!importer || std::find(m_importers.begin(), m_importers.end(), importer) != m_importers.end()) return;
    m_importers.push_back(importer);
}

void VKCImporterManager::Import(VKIImportStream& stream) {
    uint8_t magic[4];
    stream.ReadBytes(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) BadFile();
    if (stream.ReadUInt32() != serialize::kFileVersion) BadFile();
    if (!stream.ReadUuid().Equals(m_context.kind.GetUuid())) BadFile();
    if (stream.ReadUInt32() != 0) BadFile();  // no cipher is read or written
    const uint32_t length = serialize::ReadCount(stream, 1);
    const uint32_t crc = stream.ReadUInt32();
    std::vector<uint8_t> body(length);
    stream.ReadBytes(body.data(), length);
    if (serialize::ComputeCrc32(body.data(), body.size()) != crc) BadFile();
    VKCBinaryImportStream bodyStream(std::move(body));
    ReadBody(bodyStream);
}

void VKCImporterManager::ReadBody(VKIImportStream& stream) {
    const uint32_t packedCount = stream.ReadUInt32();
    const uint32_t inflated = stream.ReadUInt32();
    const uint32_t zipped = stream.ReadUInt32();
    stream.RequireCount(zipped, 1);
    if (inflated > serialize::kMaximumInflatedLength || inflated > uint64_t(zipped) * serialize::kMaximumInflateRatio)
        BadData();
    // The stream is the length-prefixed zlib stream that ZTZLib writes; inflated here in one call.
    std::vector<uint8_t> compressed(zipped);
    if (zipped) stream.ReadBytes(compressed.data(), zipped);
    std::vector<uint8_t> tables(inflated);
    uint8_t none = 0;
    uLongf produced = inflated;
    const int result = uncompress(tables.empty() ? &none : tables.data(), &produced,
                                  compressed.empty() ? &none : compressed.data(), uLong(zipped));
    if (result != Z_OK || produced != inflated) BadData();  // damaged, cut, or not the length it claims
    {
        VKCBinaryImportStream packed(tables.data(), tables.size());
        packed.RequireCount(packedCount, kMinimumTableBytes);
        ReadTables(packed, packedCount);
    }
    const uint32_t plainCount = serialize::ReadCount(stream, kMinimumTableBytes);
    ReadTables(stream, plainCount);
}

void VKCImporterManager::ReadTables(VKIImportStream& stream, uint32_t count) {
    for (uint32_t t = 0; t < count; ++t) {
        VKDChunkSchema schema;
        schema.Read(stream);
        if (auto importer = FindImporter(schema.label)) {
            // Importers read from shared streams; this one is borrowed for the call.
            std::shared_ptr<VKIImportStream> borrowed(&stream, [](VKIImportStream*) {});
            importer->ReadTable(borrowed, schema);
        } else {
            serialize::SkipTable(stream, schema);
        }
    }
}

namespace serialize {

std::shared_ptr<VKCExporterManager> CreateExporterManager() { return std::make_shared<VKCExporterManager>(); }

std::shared_ptr<VKCImporterManager> CreateImporterManager(const VKDName& kind,
                                                          std::shared_ptr<const VKDNameTextTable> names) {
    return std::make_shared<VKCImporterManager>(VKDImporterContext{kind, std::move(names)});
}

uint32_t ComputeCrc32(const uint8_t* bytes, size_t count) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (count) {
        const uInt n = uInt(std::min<size_t>(count, 1u << 30));
        crc = crc32(crc, bytes, n);
        bytes += n;
        count -= n;
    }
    return uint32_t(crc);
}

} // namespace serialize

} // namespace Velkor
