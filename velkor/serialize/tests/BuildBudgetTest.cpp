// What a load may build is bounded by the file's bytes: rows that name one large row many times fail
// with the framework's allocation error; the body must end with its last table; a string length past
// what the text layer holds is refused.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "velkor/serialize/VKSerializeTypes.h"
#include "velkor/serialize/tests/VelkorDataFileTestKit.h"

using namespace Velkor;
using namespace Velkor::serialize;
using exceptiontest::CodeOf;

namespace {

// A table written row by row as given, so that a test can make rows no exporter would write.
template <class T>
class HandRows final : public VKIExporter {
public:
    using Traits = serialize_traits<T>;
    std::vector<typename Traits::Row> rows;

    bool IsCompressed() const override { return Traits::kCompressed; }
    Zantor::ZTString GetTypeLabel() const override { return Traits::TypeLabel(); }
    bool WriteTable(const std::shared_ptr<VKIExportStream>& stream) override {
        VKCExporterT<T>::BuildSchema().Write(*stream);
        WriteTableBegin(*stream);
        stream->WriteUInt32(uint32_t(rows.size()));
        for (const auto& row : rows) Traits::WriteRow(*stream, row);
        WriteTableEnd(*stream);
        return true;
    }
};

// One mesh row with `cells` "no material" cells, named `times` times by one 3D-item row.
std::vector<uint8_t> RepeatedMeshFile(size_t cells, size_t times) {
    auto meshes = std::make_shared<HandRows<VKDPresetMesh>>();
    meshes->rows.emplace_back();
    meshes->rows.back().materials.assign(cells, -1);
    auto items = std::make_shared<HandRows<VKDPreset3DItem>>();
    items->rows.emplace_back();
    items->rows.back().meshes.assign(times, 0);
    auto manager = CreateExporterManager();
    manager->AddExporter(meshes);
    manager->AddExporter(items);
    VKCBinaryExportStream out;
    manager->Export(out, velkorfile::Kind());
    return out.TakeBytes();
}

// Builds the item of row 0: "built N" with its mesh and material counts, else the failure's code.
std::string BuildItem(const std::vector<uint8_t>& bytes) {
    auto manager = velkorfile::Import(bytes);
    auto importer = GetOrCreate3DItemImporter(manager);
    VKDPreset3DItem item;
    try {
        importer->GetObject(0, item);
    } catch (const Zantor::ZTAllocException& e) {
        return "alloc " + std::to_string(e.GetCode());
    } catch (const Zantor::ZTException& e) {
        return "error " + std::to_string(e.GetCode());
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    }
    size_t materials = 0;
    for (const auto& mesh : item.GetMeshes()) materials += mesh.GetMaterials().size();
    return "built " + std::to_string(item.GetMeshes().size()) + " " + std::to_string(materials);
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(VelkorBuildBudget, ARowNamedOverAndOverFailsWithTheAllocationErrorInBoundedMemory) {
    EXPECT_EQ(BuildItem(RepeatedMeshFile(40, 40)), "built 40 1600");
    const auto hostile = RepeatedMeshFile(20000, 20000);
    EXPECT_LT(hostile.size(), 2000u) << "a few hundred bytes name 4 x 10^8 pointers";
    const auto large = RepeatedMeshFile(2000, 2000);
    // In a child: what it builds shows in its peak, and under an address-space limit a build without
    // bound would end in std::bad_alloc rather than the framework's error.
    const pid_t child = fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
        const rlimit limit = {room, room};
        setrlimit(RLIMIT_AS, &limit);
#endif
        const long before = PeakKilobytes();
        int result = 0;
        for (const auto* file : {&hostile, &large}) {
            const std::string outcome = BuildItem(*file);
            if (outcome != "alloc 400") {
                std::fprintf(stderr, "outcome: %s\n", outcome.c_str());
                result = outcome == "bad_alloc" ? 2 : 3;
            }
        }
        if (result == 0 && PeakKilobytes() - before > 256 * 1024) result = 4;
        _exit(result);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: std::bad_alloc escaped, 3: another outcome, 4: more than 256 MB built";
}

TEST(VelkorBuildBudget, BytesAfterTheLastPlainTableAreRefused) {
    auto manager = CreateExporterManager();
    GetOrCreateExporter<VKDName>(manager)->Add(VKDName(VKDUuid(), Zantor::ZTString("n")));
    VKCBinaryExportStream out;
    manager->Export(out, velkorfile::Kind());
    std::vector<uint8_t> bytes = out.TakeBytes();
    EXPECT_EQ(CodeOf([&] { velkorfile::Import(bytes); }), -1);
    // Four more bytes in the body, with its length and CRC made right.
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    const uint32_t length = uint32_t(bytes.size() - 36);
    const uint32_t crc = ComputeCrc32(bytes.data() + 36, length);
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(28 + i)] = uint8_t(length >> (8 * i));
        bytes[size_t(32 + i)] = uint8_t(crc >> (8 * i));
    }
    EXPECT_EQ(CodeOf([&] { velkorfile::Import(bytes); }), 1);
}

namespace {

// A stream that claims more bytes than memory could hold and reads as zeros after its first bytes.
class VastStream final : public VKIImportStream {
public:
    explicit VastStream(std::vector<uint8_t> head) : m_head(std::move(head)) {}
    void ReadBytes(void* bytes, size_t count) override {
        auto* out = static_cast<uint8_t*>(bytes);
        for (size_t i = 0; i < count; ++i) out[i] = m_at < m_head.size() ? m_head[m_at++] : 0;
        m_left -= std::min<uint64_t>(m_left, count);
    }
    void Skip(uint64_t count) override { m_left -= std::min(m_left, count); }
    uint64_t GetRemaining() const override { return m_left; }
    uint64_t Taken() const { return kSize - m_left; }

private:
    static constexpr uint64_t kSize = uint64_t(5) << 30;
    std::vector<uint8_t> m_head;
    size_t m_at = 0;
    uint64_t m_left = kSize;
};

} // namespace

TEST(VelkorBuildBudget, AStringLengthPastTwoGibibytesIsRefusedBeforeItIsRead) {
    for (uint32_t n : {0x80000000u, 0xFFFFFFFFu}) {
        VastStream stream({uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        EXPECT_EQ(CodeOf([&] { stream.ReadString(); }), 1) << n;
        EXPECT_EQ(stream.Taken(), 4u) << "nothing past the length was read";
        VastStream memoStream({uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        VKIImportStream::StringMemo memo;
        EXPECT_EQ(CodeOf([&] { memoStream.ReadString(memo); }), 1) << n;
        EXPECT_EQ(memoStream.Taken(), 4u);
    }
}
