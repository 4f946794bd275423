#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/tests/CloudServiceTest.h"

using namespace Zantor;
using namespace nettest;

// 256 MiB each way: too slow and too hungry under the sanitizers, which also park freed memory.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

constexpr int64_t kBigFile = int64_t(256) << 20;

class CloudLargeTransfer : public CloudServiceTest {};

} // namespace

TEST_F(CloudLargeTransfer, A256MiBFileGoesUpAndComesDownStreamed) {
    server_->SetRoutes(R"({"/storage/big": {"hash_only": true, "responses": [{"status": 204}]},
                          "/api/cfile/big": {"hash_only": true, "responses": [{"body_size": 268435456}]}})");
    const std::string source = TestFile("big.bin"), target = TestFile("down.bin");
    WritePattern(source, kBigFile);
    const std::string sourceHash = Sha256Hex(ReadFile(source));

    const long before = ResidentKiB();
    ResetPeak();
    int64_t lastUp = 0, lastDown = 0;
    ZTString message;
    EXPECT_EQ(UploadFilePart(message, ZUrl("/storage/big"), List({"key"}), List({"k"}), WinPath(source), 0,
                             [&](int32_t phase, int64_t done, int64_t, uint64_t) {
                                 if (phase == 3) lastUp = done;
                                 return int32_t(1);
                             }),
              1);
    EXPECT_GT(lastUp, kBigFile);
    // The storage host hashed what came: the body of the fields and the copy under the file's own name.
    const auto stored = Requests("/storage/big");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::to_string(stored[0].length) + " " + stored[0].sha256,
              MultipartBodyDigest(List({"key"}), List({"k"}), {{Z("file"), WinPath(source)}}));
    // Space for the way down.
    std::remove(source.c_str());
    EXPECT_EQ(DownloadCloudFile(message, WinPath(target), Z(kToken), Z("big"), Z("k"), true, false, 0,
                                [&](int32_t phase, int64_t done, int64_t, uint64_t) {
                                    if (phase == 6) lastDown = done;
                                    return int32_t(1);
                                }),
              1);
    EXPECT_EQ(lastDown, kBigFile);
    const long growth = PeakKiB() - before;
    EXPECT_LT(growth, 64 * 1024) << "peak memory grew by " << growth << " KiB";

    // What came down is the server's pattern, the same bytes as the file that went up.
    EXPECT_EQ(Sha256Hex(ReadFile(target)), sourceHash);
    // No copy or side file is left beside the target or in the temporary folder.
    for (const std::string& n : FilesBelow(TemporaryFolder())) EXPECT_EQ(n.find("big"), std::string::npos) << n;
    for (const std::string& n : FilesBelow(WinPath(testkit::CurrentPrefix())))
        EXPECT_TRUE(n.find("down") == std::string::npos || n == "/down.bin") << n;
}

TEST_F(CloudLargeTransfer, A256MiBDocumentIsTestedAsAStreamOfEvents) {
    SetServiceWebHost(Z("web.example"));
    server_->SetRoutes(R"({"/api/cfile/doc": {"hash_only": true,
                          "responses": [{"xml_fill": {"ns": "else.example", "size": 268435456}}]}})");
    const long before = ResidentKiB();
    ResetPeak();
    ZTString message;
    EXPECT_EQ(DownloadCloudFile(message, WinPath(TestFile("doc.xml")), Z(kToken), Z("doc"), Z("k"), true, false, 0,
                                ContinueProgress()),
              1);
    // Four million elements as a document tree would take several times the file's size; read as events,
    // at most the file's bytes are held.
    const long growth = PeakKiB() - before;
    EXPECT_LT(growth, 800 * 1024) << "peak memory grew by " << growth << " KiB";
    SetServiceWebHost(ZTString(kDefaultServiceWebHost));
}

#endif
