// A reply refused for its size, past the transport's reply limit or a reader's own bound, is told as too
// large: its own result and the framework's text, never a cancel, a failure without a reason or a retry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/ContentUploads.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

namespace {

constexpr const char* kTooLargeText = "Too large to read.";

class ToldRefusals : public CloudServiceTest {
protected:
    void AddStrings(std::map<uint32_t, std::string>& strings, const char* listener) override {
        CloudServiceTest::AddStrings(strings, listener);
        strings[kReplyTooLargeMessageId] = kTooLargeText;
    }

    // Every request below the prefix answers a well-formed document of the given bytes.
    void AnswerDocumentsOf(const std::string& prefix, int64_t bytes) {
        server_->SetRoutes("{\"" + prefix + "*\": {\"responses\": [{\"xml_fill\": {\"ns\": \"\", \"size\": " +
                           std::to_string(bytes) + "}}]}}");
    }
};

ZTData Bytes(const std::string& text) { return ZTData(text.data(), int32_t(text.size())); }

} // namespace

TEST_F(ToldRefusals, AListingOrCommitPastTheReplyLimitIsToldOnceAsTooLarge) {
    AnswerDocumentsOf("/api/", kListingReplyLimit + 1);
    ZTString message;
    std::vector<SCloudContentInfo> records;
    EXPECT_EQ(FetchContentList(message, records, Z(kToken), {}, Z("environment"), {}, 0, 30, 1, true, false),
              kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
    EXPECT_TRUE(records.empty());
    SCloudContentInfo content;
    content.contentId = Z("c1");
    content.resourceId = Z("r1");
    message.Clear();
    EXPECT_EQ(UploadCommit(message, content, ZTString(), {}, {}, Z(kToken), false), kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
    // A reply too large now is too large at every try.
    EXPECT_EQ(Requests("/api/").size(), 2u);
}

TEST_F(ToldRefusals, RepliesPastAReadersOwnBoundAreToldAsTooLarge) {
    // Records past the reader's memory budget, and a short reply past the tree reader's bound.
    const std::string records = testkit::FilledText("<r errno=\"0\">", "<Content/>", "</r>", size_t(16) << 20);
    const std::string status = testkit::FilledText("<r errno=\"0\">", "<a/>", "</r>", size_t(kTreeReplyLimit) + 1);
    ZTString message;
    std::vector<SCloudContentInfo> listed;
    EXPECT_EQ(ParseContentListReply(message, listed, Bytes(records)), kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
    SCloudContentInfo committed;
    message.Clear();
    EXPECT_EQ(ParseUploadReply(message, committed, Bytes(records)), kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
    message.Clear();
    EXPECT_EQ(ParseXMLReplyStatus(message, Bytes(status)), kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
    ZTString revision;
    message.Clear();
    EXPECT_EQ(ParseUploadBeginReply(message, revision, committed, Bytes(status)), kReplyTooLargeResult);
    EXPECT_EQ(U(message), kTooLargeText);
}

// The form uploads answer 0 on any failure, as their jobs expect: a reply refused for its size says why in
// the message, past the transport's limit or past the reply reader's tree limit alike.
TEST_F(ToldRefusals, AFormUploadsReplyTooLargeFailsWithItsText) {
    for (const int64_t bytes : {kTreeReplyLimit + 1, kListingReplyLimit + 1}) {
        SCOPED_TRACE(bytes);
        AnswerDocumentsOf("/svc/", bytes);
        ZTString message, id;
        EXPECT_EQ(UploadMaterialFile(message, id, Z(kToken), List({"name"}), List({"m"}), {}, true, 0,
                                     ContinueProgress()),
                  0);
        EXPECT_EQ(U(message), kTooLargeText);
        message.Clear();
        EXPECT_EQ(UploadFanzine(message, id, Z(kToken), List({"name"}), List({"f"}), {}, 0, ContinueProgress()), 0);
        EXPECT_EQ(U(message), kTooLargeText);
    }
}

// A sign-in or renewal reply past the tree reader's bound fails with the text in the error description.
TEST_F(ToldRefusals, ASignInReplyTooLargeFailsWithItsText) {
    std::string text = testkit::LongJsonReplyText(size_t(kTreeReplyLimit));
    text.insert(1, size_t(kTreeReplyLimit) + 1 - text.size(), ' ');
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(text.data(), int32_t(text.size()));
    EXPECT_EQ(ParseLoginReply(stream, ELoginReply::kPasswordSignIn), 0);
    ZTString description;
    GetLastErrorDescription(description);
    EXPECT_EQ(U(description), kTooLargeText);
}
