// Every reader of a service reply or document, given the largest reply of its kind on the slow steady line:
// it reads the reply whole and waits as long as the line takes to bring it (the progress floor alone ends a
// trickle), never a fixed total sized to a short reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

namespace {

class SlowSteadyLine : public CloudServiceTest {};

// The route a reader's request takes, and the reader run once: 1 when it read the reply whole.
struct SReader {
    const char* route;
    std::function<int32_t()> read;
};

} // namespace

TEST_F(SlowSteadyLine, EveryReaderWaitsForTheLargestReplyOfItsKindAsLongAsTheLineTakes) {
    const ZTString target = WinPath(TestFile("document.xml"));
    const auto reader = [&](testkit::EReplyReader kind) -> SReader {
        switch (kind) {
        case testkit::EReplyReader::kListing:
            return {"/api/content", [] {
                        ZTString message;
                        std::vector<SCloudContentInfo> records;
                        return FetchContentList(message, records, Z(kToken), {}, {}, {}, 0, 30, 1, false, false);
                    }};
        case testkit::EReplyReader::kCommit:
            return {"/api/upload/commit/*", [] {
                        ZTString message;
                        SCloudContentInfo content;
                        content.contentId = Z("c1");
                        content.resourceId = Z("r1");
                        return UploadCommit(message, content, ZTString(), {}, {}, Z(kToken), false);
                    }};
        case testkit::EReplyReader::kCatalog:
            return {"/svc/ja/catalog", [&] { return FetchContentCatalog(target, Z(kToken), Z("7")); }};
        case testkit::EReplyReader::kInformation:
            return {"/svc/ja/info", [&] { return FetchContentInfo(target, Z(kToken), Z("7"), Z("u")); }};
        }
        return {};
    };
    for (const auto& reply : testkit::SlowSteadyLargestReplies()) {
        SCOPED_TRACE(reply.name);
        const SReader r = reader(reply.reader);
        server_->SetRoutes("{\"" + std::string(r.route) + "\": {\"responses\": [" + XmlAnswer(reply.text) + "]}}");
        int32_t deadline = -1;
        const ZTTransferCallbackScope watch([&](int32_t, int64_t, int64_t, uint64_t) -> int32_t {
            deadline = TighterExchangeDeadline(0);
            return 1;
        });
        EXPECT_EQ(r.read(), 1) << "a reply of " << reply.text.size() / 1024 << " KiB";
        ASSERT_GE(deadline, 0) << "no send";
        EXPECT_TRUE(deadline == 0 || deadline >= reply.seconds)
            << deadline << " s for a reply the line brings in " << reply.seconds << " s";
    }
}
