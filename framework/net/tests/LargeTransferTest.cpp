/*
 * Sends a 256 MiB file up as a multipart form and fetches a body of the same size into a file,
 * then checks that the bytes survived and that memory stayed flat. The upload is compared by
 * length and SHA-256 with what the body reader yields locally, the download by a Python hash of
 * the file. Both transfers run between one memory baseline and one peak reading, so buffering
 * either body whole would show.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "framework/net/HTTPSendServices.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using namespace nettest;

namespace {

// 256 << 20 is 268435456. The route's body_size and the Python script repeat that number as a
// literal, so all three must change together.
constexpr int64_t kSize = int64_t(256) << 20;

} // namespace

using LargeTransfer = LoopbackTest;

TEST_F(LargeTransfer, A256MiBBodyGoesUpAndComesDownStreamedWithFlatMemory) {
    server_->SetRoutes(R"({"/up": {"hash_only": true, "responses": [{"echo_sha256": true}]},
                          "/down": {"hash_only": true, "responses": [{"body_size": 268435456}]}})");
    const std::string source = TestFile("big.bin"), target = TestFile("down.bin");
    WritePattern(source, kSize);

    // What the body reader produces, hashed here; the server hashes what arrived.
    const std::string expectedUpload = MultipartBodyDigest({}, {}, {{Z("file"), WinPath(source)}});
    ASSERT_FALSE(expectedUpload.empty());
    // The text is "<length> <digest>" and stoll stops at the space. The length exceeds the file's
    // size because the multipart framing is counted too.
    ASSERT_GT(std::stoll(expectedUpload), kSize);

    const long before = ResidentKiB();
    // The peak is reset only after the pattern is written and hashed, so that work doesn't count
    // towards the transfers.
    ResetPeak();
    ZTData reply;
    int32_t code = 0;
    int64_t lastUp = 0, lastDown = 0;
    ASSERT_TRUE(SendHTTPFormWithProgress(ZUrl("/up"), ZTNetworkHTTPRequest::kPost, {}, {},
                                         {{Z("file"), WinPath(source)}}, nullptr, 30, reply, code, 0,
                                         [&](int32_t phase, int64_t done, int64_t, uint64_t) {
                                             if (phase == 3) lastUp = done;
                                             return int32_t(1);
                                         }))
        << code;
    EXPECT_EQ(U(reply), expectedUpload);
    EXPECT_EQ(lastUp, std::stoll(expectedUpload));

    ASSERT_TRUE(SendHTTPRequestToFile(ZUrl("/down"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 30,
                                      WinPath(target), code, 0, [&](int32_t phase, int64_t done, int64_t total, uint64_t) {
                                          if (phase == 6) {
                                              lastDown = done;
                                              EXPECT_EQ(total, kSize);
                                          }
                                          return int32_t(1);
                                      }))
        << code;
    EXPECT_EQ(lastDown, kSize);
    const long growth = PeakKiB() - before;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer parks freed blocks (256 MiB by default), so resident memory says nothing here.
    (void)growth;
#else
    // The limit is 64 MiB, a quarter of one body.
    EXPECT_LT(growth, 64 * 1024) << "peak memory grew by " << growth << " KiB";
#endif

    // Python hashes the file that came down and the pattern the server sent.
    const auto answer = testkit::RunPython(R"PY(
import hashlib, sys
path = sys.stdin.readline().strip()
block = bytes(i % 251 for i in range(251 * 4096))
want, left = hashlib.sha256(), 268435456
while left:
    piece = block[:min(left, len(block))]
    want.update(piece)
    left -= len(piece)
got = hashlib.sha256()
with open(path, "rb") as f:
    for piece in iter(lambda: f.read(1 << 20), b""):
        got.update(piece)
print("equal" if got.hexdigest() == want.hexdigest() else "different")
)PY",
                                           {target});
    EXPECT_EQ(answer, std::vector<std::string>{"equal"});
}
