// The parsers of service replies that build a document or value tree, given the test kit's long and cut replies:
// each refuses them, and none costs more than a small multiple of the cap its replies have. The readers of
// content records read as a stream take the long ones whole, at a cost that follows the records they keep.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/ResidentMemory.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

// The sanitizers park freed memory: the figures say nothing under them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

namespace {

class TreeReplyMemory : public CloudServiceTest {};

ZTData Bytes(const std::string& text) { return ZTData(text.data(), int32_t(text.size())); }

struct SParser {
    const char* name;
    int64_t cap;
    // True when the parser took the reply as a reply.
    std::function<bool(const std::string& text, const std::string& file)> read;
    // Read as a stream: a long reply that is well formed is taken, and no tree is built.
    bool streamed = false;
};

// What a reader of a stream may hold beyond the records it keeps (the long replies hold none) and twice the
// reply's bytes (the copy the test hands over and the parser's buffers).
constexpr long kStreamedOverheadKiB = 4096;
long StreamedBoundKiB(const std::string& text) { return long(2 * text.size() / 1024) + kStreamedOverheadKiB; }

} // namespace

TEST_F(TreeReplyMemory, LongAndCutRepliesAreRefusedWithinASmallMultipleOfTheirCap) {
    const std::vector<SParser> parsers = {
        {"a reply in memory", kTreeReplyLimit,
         [](const std::string& text, const std::string&) {
             SXMLReply reply;
             return reply.Read(Bytes(text)) && reply.Succeeded();
         }},
        {"a reply file", kTreeReplyLimit,
         [](const std::string&, const std::string& file) {
             SXMLReply reply;
             return reply.ReadFile(WinPath(file)) && reply.Succeeded();
         }},
        {"a document of the guarded parser", kTreeReplyLimit,
         [](const std::string& text, const std::string&) {
             xercesc::DOMDocument* document = ParseXMLReply(Bytes(text));
             if (document) document->release();
             return document != nullptr;
         }},
        {"a status", kTreeReplyLimit,
         [](const std::string& text, const std::string&) {
             ZTString message;
             return ParseXMLReplyStatus(message, Bytes(text)) == 1;
         }},
        {"a listing", kTreeReplyLimit,
         [](const std::string& text, const std::string&) {
             ZTString message;
             std::vector<SCloudContentInfo> records;
             return ParseContentListReply(message, records, Bytes(text)) == 1;
         },
         true},
        {"an upload reply", kTreeReplyLimit,
         [](const std::string& text, const std::string&) {
             ZTString message;
             SCloudContentInfo record;
             return ParseUploadReply(message, record, Bytes(text)) == 1;
         },
         true},
    };
    const auto stream = [](const std::string& text) {
        auto out = std::make_shared<ZTDataStream>();
        out->Write(text.data(), int32_t(text.size()));
        return out;
    };
    const std::vector<SParser> jsonParsers = {
        {"a sign-in", kTreeReplyLimit,
         [&](const std::string& text, const std::string&) { return ParseLoginReply(stream(text)) == 1; }},
        {"a notice state", kTreeReplyLimit,
         [&](const std::string& text, const std::string&) {
             int32_t notice = 0, direct = 0;
             return ParseNotificationReply(stream(text), notice, direct) == 1;
         }},
    };
    const std::string file = TestFile("reply.xml");
    for (const auto& [list, json] : {std::pair{&parsers, false}, std::pair{&jsonParsers, true}})
    for (const auto& parser : *list) {
        SCOPED_TRACE(parser.name);
        // A reply of a few fields is read.
        const std::string small = json ? testkit::LongJsonReplyText(1024) : testkit::LongReplyText(1024);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << small;
        EXPECT_TRUE(parser.read(small, file)) << "a reply of a few fields";
        for (const auto& reply : json ? testkit::LongAndCutJsonReplies() : testkit::LongAndCutReplies()) {
            SCOPED_TRACE(reply.name);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << reply.text;
            testkit::ResetPeak();
            const long before = testkit::ResidentKiB();
            const bool whole = reply.text.size() > size_t(kTreeReplyLimit);
            EXPECT_EQ(parser.read(reply.text, file), parser.streamed && whole);
            const long grown = testkit::PeakKiB() - before;
            if (parser.streamed) {
                EXPECT_LT(grown, StreamedBoundKiB(reply.text)) << "KiB for a reply that holds no record";
                continue;
            }
            // A tree costs some fifty times its text: the parser reads no more than its cap.
            EXPECT_LT(grown, 64 * parser.cap / 1024) << "KiB above the " << parser.cap / 1024 << " KiB cap";
        }
    }
}

// Replies just at the cap and just over it, of the smallest nodes a tree holds: the one at the cap is read
// (or refused for its content) within the same multiple, the one over it is refused.
TEST_F(TreeReplyMemory, RepliesOfTheSmallestNodesJustAtTheCapCostASmallMultipleOfIt) {
    const auto stream = [](const std::string& text) {
        auto out = std::make_shared<ZTDataStream>();
        out->Write(text.data(), int32_t(text.size()));
        return out;
    };
    struct SDense {
        const char* name;
        int64_t cap;
        std::string head, item, tail;
        std::function<bool(const std::string&)> read;
    };
    const std::vector<SDense> cases = {
        {"empty elements", kTreeReplyLimit, "<?xml version=\"1.0\"?><response errno=\"0\">", "<a/>", "</response>",
         [](const std::string& text) {
             SXMLReply reply;
             return reply.Read(Bytes(text)) && reply.Succeeded();
         }},
        {"empty JSON arrays", kTreeReplyLimit, R"({"auth_token": "t", "account_info": {"quil_user_id": 5}, "x": [)", "[],",
         "[]]}", [&](const std::string& text) { return ParseLoginReply(stream(text)) == 1; }},
        {"JSON zeros", kTreeReplyLimit, R"({"auth_token": "t", "account_info": {"quil_user_id": 5}, "x": [)", "0,", "0]}",
         [&](const std::string& text) { return ParseLoginReply(stream(text)) == 1; }},
        {"empty JSON objects", kTreeReplyLimit, R"({"auth_token": "t", "account_info": {"quil_user_id": 5}, "x": [)", "{},",
         "{}]}", [&](const std::string& text) { return ParseLoginReply(stream(text)) == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string at = testkit::FilledText(c.head, c.item, c.tail, size_t(c.cap));
        while (int64_t(at.size()) < c.cap) at.insert(c.head.size(), " ");
        ASSERT_EQ(int64_t(at.size()), c.cap);
        testkit::ResetPeak();
        const long before = testkit::ResidentKiB();
        c.read(at);
        const long grown = testkit::PeakKiB() - before;
        EXPECT_LT(grown, 64 * c.cap / 1024) << "KiB above the " << c.cap / 1024 << " KiB cap";
        std::string over = at;
        over.insert(c.head.size(), " ");
        EXPECT_FALSE(c.read(over)) << "a byte over the cap";
    }
}

// A listing of the smallest nodes up to the 32 MiB reply limit: read as a stream, it costs no tree.
TEST_F(TreeReplyMemory, AListingOfTheSmallestNodesCostsNoTree) {
    const std::string text = testkit::FilledText("<?xml version=\"1.0\"?><response errno=\"0\">", "<a/>", "</response>",
                                                 size_t(kListingReplyLimit) - 1024);
    testkit::ResetPeak();
    const long before = testkit::ResidentKiB();
    ZTString message;
    std::vector<SCloudContentInfo> records;
    EXPECT_EQ(ParseContentListReply(message, records, Bytes(text)), 1);
    EXPECT_TRUE(records.empty());
    EXPECT_LT(testkit::PeakKiB() - before, StreamedBoundKiB(text)) << "KiB for a listing of no record";
}

#endif
