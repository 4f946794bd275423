#include "velkor/file/VKCExporterManager.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "framework/foundation/ZTException.h"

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

namespace {

// Deflates what is written into it as it comes, so that the tables of the compressed part are never
// held whole a second time.
class VKCDeflateStream final : public VKIExportStream {
public:
    VKCDeflateStream() {
        if (deflateInit(&m_z, Z_DEFAULT_COMPRESSION) != Z_OK) throw Zantor::ZTException(1, "", 0, "");
    }
    ~VKCDeflateStream() override { deflateEnd(&m_z); }
    VKCDeflateStream(const VKCDeflateStream&) = delete;
    VKCDeflateStream& operator=(const VKCDeflateStream&) = delete;

    void WriteBytes(const void* bytes, size_t count) override {
        m_written += count;
        if (m_written > serialize::kMaximumInflatedLength) BadData();
        Feed(static_cast<const uint8_t*>(bytes), count, Z_NO_FLUSH);
    }
    uint64_t GetPosition() const override { return m_written; }

    // The zlib stream of everything written.
    std::vector<uint8_t> Finish() {
        Feed(nullptr, 0, Z_FINISH);
        m_out.resize(m_used);
        return std::move(m_out);
    }

private:
    void Feed(const uint8_t* bytes, size_t count, int flush) {
        m_z.next_in = const_cast<Bytef*>(bytes);
        m_z.avail_in = uInt(count);
        for (;;) {
            if (m_out.size() - m_used < 65536) m_out.resize(std::max<size_t>(m_out.size() * 2, m_used + 262144));
            m_z.next_out = m_out.data() + m_used;
            m_z.avail_out = uInt(m_out.size() - m_used);
            const int result = deflate(&m_z, flush);
            m_used = m_out.size() - m_z.avail_out;
            if (result == Z_STREAM_END) return;
            if (result != Z_OK && result != Z_BUF_ERROR) BadData();
            if (flush != Z_FINISH && m_z.avail_in == 0) return;
        }
    }

    z_stream m_z{};
    std::vector<uint8_t> m_out;
    size_t m_used = 0;
    uint64_t m_written = 0;
};

} // namespace

std::vector<uint8_t> VKCExporterManager::WriteBody() {
    auto packed = std::make_shared<VKCDeflateStream>();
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
    const auto inflated = uint32_t(packed->GetPosition());
    const std::vector<uint8_t> zipped = packed->Finish();

    // The compressed part is the length-prefixed zlib stream that ZTZLib reads and writes.
    VKCBinaryExportStream body;
    body.WriteUInt32(packedCount);
    body.WriteUInt32(inflated);
    body.WriteUInt32(uint32_t(zipped.size()));
    body.WriteBytes(zipped.data(), zipped.size());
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
