// A listing whose size the user's content sets is bounded by the progress floor only: 30 backups of
// 2,000 files (some 7.8 MB) take 156 s on a 50,000 B/s line, past any fixed total a listing could be given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentListing.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

namespace {

class SlowListing : public CloudServiceTest {
protected:
    // The whole-exchange deadline in force while the listing's request is sent (0: none).
    int32_t DeadlineSeenByTheListing(size_t& asked);
};

} // namespace

int32_t SlowListing::DeadlineSeenByTheListing(size_t& asked) {
    int32_t seen = -1;
    asked = 0;
    const ZTTransferCallbackScope watch([&](int32_t, int64_t, int64_t, uint64_t) -> int32_t {
        ++asked;
        seen = TighterExchangeDeadline(0);
        return 1;
    });
    ZTString message;
    std::vector<SCloudContentInfo> records;
    EXPECT_EQ(FetchContentList(message, records, Z(kToken), {}, {}, {}, 0, 30, 1, false, false), 1);
    EXPECT_EQ(records.size(), 3u);
    return seen;
}

TEST_F(SlowListing, AListingHasNoWholeExchangeDeadlineOfItsOwn) {
    server_->SetRoutes("{\"/api/content\": {\"responses\": [" +
                       XmlAnswer(testkit::ContentRecordsReplyText(3, testkit::kSettingsFolderText, 10)) + "]}}");
    size_t asked = 0;
    EXPECT_EQ(DeadlineSeenByTheListing(asked), 0) << "a fixed total would cut the largest listing on a slow line";
    EXPECT_GT(asked, 0u);
    // The deadline of a window waiting on the listing stays in force.
    const ZTExchangeDeadlineScope window(30);
    EXPECT_EQ(DeadlineSeenByTheListing(asked), 30);
}

// The floor measures a reply as it comes, not the wait for its first byte, which the no-progress limit
// bounds: a reply begun 1.5 s into a 2 s time-out and coming at 10 KiB a second (above the floor's 4 KiB)
// comes whole.
TEST_F(SlowListing, AReplyBegunLateInItsTimeOutIsMeasuredFromItsFirstByte) {
    server_->SetRoutes(R"({"/late": {"responses": [{"delay_ms": 1500, "body_size": 30720, "slow_body_ms": 100}]}})");
    ZTData reply;
    int32_t code = 0;
    EXPECT_TRUE(SendHTTPRequest(ZUrl("/late"), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 2, reply, code))
        << code;
    EXPECT_EQ(reply.GetSize(), 30720);
}
