#include "velkor/file/VKCExporterManager.h"

#include <algorithm>
#include <cstring>
#include <new>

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

// Deflates what is written into it as it comes, so the compressed part's tables never exist twice in
// memory in full; small writes are gathered first.
class VKCDeflateStream final : public VKIExportStream {
public:
    VKCDeflateStream() : m_in(kGather) {
        if (deflateInit(&m_z, Z_DEFAULT_COMPRESSION) != Z_OK) BadData();
        m_cursor = m_in.data();
        m_end = m_in.data() + m_in.size();
    }
    ~VKCDeflateStream() override { deflateEnd(&m_z); }
    VKCDeflateStream(const VKCDeflateStream&) = delete;
    VKCDeflateStream& operator=(const VKCDeflateStream&) = delete;

    void WriteBytes(const void* bytes, size_t count) override {
        if (count <= size_t(m_end - m_cursor)) {
            if (count) std::memcpy(m_cursor, bytes, count);
            m_cursor += count;
            return;
        }
        FeedGathered();
        if (count < m_in.size()) {
            std::memcpy(m_cursor, bytes, count);
            m_cursor += count;
            return;
        }
        Count(count);
        Feed(static_cast<const uint8_t*>(bytes), count, Z_NO_FLUSH);
    }
    uint64_t GetPosition() const override { return m_written + uint64_t(m_cursor - m_in.data()); }

    // Ends the zlib stream of everything written.
    void Finish() {
        FeedGathered();
        Feed(nullptr, 0, Z_FINISH);
    }
    const VKCBlockExportStream& GetZipped() const noexcept { return m_zipped; }

private:
    static constexpr size_t kGather = 65536;

    void Count(size_t count) {
        m_written += count;
        if (m_written > serialize::kMaximumInflatedLength) BadData();
    }

    void FeedGathered() {
        const auto n = size_t(m_cursor - m_in.data());
        m_cursor = m_in.data();
        if (!n) return;
        Count(n);
        Feed(m_in.data(), n, Z_NO_FLUSH);
    }

    void Feed(const uint8_t* bytes, size_t count, int flush) {
        m_z.next_in = const_cast<Bytef*>(bytes);
        m_z.avail_in = uInt(count);
        for (;;) {
            m_z.next_out = m_out.data();
            m_z.avail_out = uInt(m_out.size());
            const int result = deflate(&m_z, flush);
            m_zipped.WriteBytes(m_out.data(), m_out.size() - m_z.avail_out);
            if (result == Z_STREAM_END) return;
            if (result != Z_OK && result != Z_BUF_ERROR) BadData();
            if (flush != Z_FINISH && m_z.avail_in == 0) return;
        }
    }

    z_stream m_z{};
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out = std::vector<uint8_t>(kGather);
    VKCBlockExportStream m_zipped;
    uint64_t m_written = 0;
};

// Inflates a zlib stream of a known length as it is read, through a window that stays in cache, so that
// the compressed tables are never held whole.
class VKCInflateStream final : public VKIImportStream {
public:
    // The window no larger than the inflated bytes, and not cleared: small files are read by the thousand.
    VKCInflateStream(const uint8_t* zipped, size_t size, uint64_t inflated)
        : m_windowSize(size_t(std::clamp<uint64_t>(inflated, 1, kWindow))),
          m_window(new uint8_t[m_windowSize]),
          m_left(inflated) {
        if (inflateInit(&m_z) != Z_OK) BadData();
        m_z.next_in = const_cast<Bytef*>(zipped);
        m_z.avail_in = uInt(size);
    }
    ~VKCInflateStream() override { inflateEnd(&m_z); }
    VKCInflateStream(const VKCInflateStream&) = delete;
    VKCInflateStream& operator=(const VKCInflateStream&) = delete;

    void ReadBytes(void* bytes, size_t count) override {
        auto* out = static_cast<uint8_t*>(bytes);
        while (count) {
            if (m_next == m_limit) Refill();
            const size_t n = std::min(count, size_t(m_limit - m_next));
            std::memcpy(out, m_next, n);
            m_next += n;
            out += n;
            count -= n;
        }
    }
    void Skip(uint64_t count) override {
        while (count) {
            if (m_next == m_limit) Refill();
            const auto n = size_t(std::min<uint64_t>(count, uint64_t(m_limit - m_next)));
            m_next += n;
            count -= n;
        }
    }
    uint64_t GetRemaining() const override { return uint64_t(m_limit - m_next) + m_left; }

    // Inflates what the reader left and fails unless the stream ends exactly at the length it claims.
    void Finish() {
        m_next = m_limit;
        while (m_left) Refill();
        m_next = m_limit;
        if (m_ended) return;
        uint8_t extra;
        m_z.next_out = &extra;
        m_z.avail_out = 1;
        if (inflate(&m_z, Z_NO_FLUSH) != Z_STREAM_END || m_z.avail_out != 1) BadData();
    }

private:
    static constexpr size_t kWindow = 262144;

    // The next part of the inflated bytes into the window; code 1 past the claimed length, on damage, or
    // when the stream ends early.
    void Refill() {
        if (!m_left || m_ended) BadData();
        m_z.next_out = m_window.get();
        m_z.avail_out = uInt(std::min<uint64_t>(m_left, m_windowSize));
        // When the rest fits, zlib can finish in one call without a history window of its own.
        const int result = inflate(&m_z, m_left <= m_windowSize ? Z_FINISH : Z_NO_FLUSH);
        const auto produced = size_t(m_z.next_out - m_window.get());
        if (result == Z_STREAM_END)
            m_ended = true;
        else if (result != Z_OK || !produced)
            BadData();
        m_left -= produced;
        if (m_ended && m_left) BadData();
        m_next = m_window.get();
        m_limit = m_window.get() + produced;
    }

    z_stream m_z{};
    size_t m_windowSize;
    std::unique_ptr<uint8_t[]> m_window;
    uint64_t m_left;
    bool m_ended = false;
};

// Only sums what is written into it.
class VKCCrcStream final : public VKIExportStream {
public:
    void WriteBytes(const void* bytes, size_t count) override {
        m_crc = serialize::ComputeCrc32(static_cast<const uint8_t*>(bytes), count, m_crc);
        m_count += count;
    }
    uint64_t GetPosition() const override { return m_count; }
    uint32_t GetCrc() const noexcept { return m_crc; }

private:
    uint32_t m_crc = 0;
    uint64_t m_count = 0;
};

} // namespace

void VKCExporterManager::Export(VKIExportStream& stream, const VKDName& kind) {
    auto packed = std::make_shared<VKCDeflateStream>();
    auto plain = std::make_shared<VKCBlockExportStream>();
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
    packed->Finish();
    const VKCBlockExportStream& zipped = packed->GetZipped();

    // The compressed part is the length-prefixed zlib stream that ZTZLib reads and writes. The body is
    // summed and then written piece by piece, never gathered whole.
    const auto writeBody = [&](VKIExportStream& out) {
        out.WriteUInt32(packedCount);
        out.WriteUInt32(inflated);
        out.WriteUInt32(uint32_t(zipped.GetPosition()));
        zipped.CopyTo(out);
        out.WriteUInt32(plainCount);
        plain->CopyTo(out);
    };
    VKCCrcStream sum;
    writeBody(sum);
    if (sum.GetPosition() > 0xFFFFFFFFu) throw Zantor::ZTException(1, "", 0, "");
    stream.Reserve(4 + 4 + 16 + 4 + 4 + 4 + sum.GetPosition());
    stream.WriteBytes(kMagic, 4);
    stream.WriteUInt32(serialize::kFileVersion);
    stream.WriteUuid(kind.GetUuid());
    stream.WriteUInt32(0);
    stream.WriteUInt32(uint32_t(sum.GetPosition()));
    stream.WriteUInt32(sum.GetCrc());
    writeBody(stream);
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
    try {
        ImportFrame(stream);
    } catch (const std::bad_alloc&) {
        // What a file asks for is bounded by its bytes, but a large valid file can still exceed memory.
        throw Zantor::ZTAllocException(400, "", 0, "", 0);
    }
}

void VKCImporterManager::ImportFrame(VKIImportStream& stream) {
    uint8_t magic[4];
    stream.ReadBytes(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) BadFile();
    if (stream.ReadUInt32() != serialize::kFileVersion) BadFile();
    if (!stream.ReadUuid().Equals(m_context.kind.GetUuid())) BadFile();
    if (stream.ReadUInt32() != 0) BadFile();  // no cipher is read or written
    const uint32_t length = stream.ReadUInt32();
    const uint32_t crc = stream.ReadUInt32();
    stream.RequireCount(length, 1);
    // A stream over memory is read where it lies.
    std::vector<uint8_t> copy;
    const uint8_t* body = stream.TakeInPlace(length);
    if (!body) {
        copy.resize(length);
        stream.ReadBytes(copy.data(), length);
        body = copy.data();
    }
    if (serialize::ComputeCrc32(body, length) != crc) BadFile();
    VKCBinaryImportStream bodyStream(body, length);
    ReadBody(bodyStream);
}

void VKCImporterManager::ReadBody(VKIImportStream& stream) {
    const uint64_t bodyBytes = stream.GetRemaining();
    const uint32_t packedCount = stream.ReadUInt32();
    const uint32_t inflated = stream.ReadUInt32();
    const uint32_t zipped = stream.ReadUInt32();
    stream.RequireCount(zipped, 1);
    if (inflated > serialize::kMaximumInflatedLength || inflated > uint64_t(zipped) * serialize::kMaximumInflateRatio)
        BadData();
    if (m_context.budget) m_context.budget->Grant(bodyBytes, inflated);
    // The stream is the length-prefixed zlib stream that ZTZLib writes.
    std::vector<uint8_t> copy;
    const uint8_t* compressed = stream.TakeInPlace(zipped);
    if (!compressed) {
        copy.resize(zipped);
        if (zipped) stream.ReadBytes(copy.data(), zipped);
        compressed = copy.data();
    }
    {
        uint8_t none = 0;
        VKCInflateStream packed(zipped ? compressed : &none, zipped, inflated);
        packed.RequireCount(packedCount, kMinimumTableBytes);
        ReadTables(packed, packedCount);
        packed.Finish();
    }
    const uint32_t plainCount = serialize::ReadCount(stream, kMinimumTableBytes);
    ReadTables(stream, plainCount);
    // The body ends with its last table, as the compressed part must.
    if (stream.GetRemaining() != 0) BadData();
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

void VKDBuildBudget::Grant(uint64_t bodyBytes, uint64_t inflatedBytes) {
    // Generous for any real file (its objects take a few times its inflated bytes), small against the
    // gigabytes that a few hundred hostile bytes can name.
    constexpr uint64_t kFloor = uint64_t(32) << 20;
    constexpr uint64_t kPerByte = 64;
    const uint64_t bytes = std::min<uint64_t>(bodyBytes + inflatedBytes, uint64_t(1) << 40);
    m_left.store(kFloor + kPerByte * bytes, std::memory_order_relaxed);
}

void VKDBuildBudget::Charge(uint64_t bytes) {
    uint64_t left = m_left.load(std::memory_order_relaxed);
    do {
        if (bytes > left) throw Zantor::ZTAllocException(400, "", 0, "", int64_t(std::min<uint64_t>(bytes, INT64_MAX)));
    } while (!m_left.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed));
}

namespace serialize {

std::shared_ptr<VKCExporterManager> CreateExporterManager() { return std::make_shared<VKCExporterManager>(); }

std::shared_ptr<VKCImporterManager> CreateImporterManager(const VKDName& kind,
                                                          std::shared_ptr<const VKDNameTextTable> names) {
    return std::make_shared<VKCImporterManager>(
        VKDImporterContext{kind, std::move(names), std::make_shared<VKDBuildBudget>()});
}

uint32_t ComputeCrc32(const uint8_t* bytes, size_t count, uint32_t crc) {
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
