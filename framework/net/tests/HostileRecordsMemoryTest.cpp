// A reply of empty records or files costs some 8 bytes of text each but hundreds in memory: read as a
// stream, such a reply is refused once its records pass a budget, not held whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/HTTPSendServices.h"
#include "testkit/ResidentMemory.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;

TEST(HostileRecordsMemory, EmptyRecordsAndFilesPastTheBudgetAreRefusedWithMemoryBounded) {
    const size_t bytes = size_t(16) << 20;
    const std::string replies[] = {
        testkit::FilledText("<r errno=\"0\"><Content><cfiles>", "<cfile/>", "</cfiles></Content></r>", bytes),
        testkit::FilledText("<r errno=\"0\">", "<Content/>", "</r>", bytes),
    };
    for (const std::string& text : replies) {
        SCOPED_TRACE(text.substr(0, 40));
        const ZTData reply(text.data(), int32_t(text.size()));
        const long before = testkit::ResidentKiB();
        testkit::ResetPeak();
        ZTString message;
        std::vector<SCloudContentInfo> records;
        EXPECT_EQ(ParseContentListReply(message, records, reply), kReplyTooLargeResult);
        EXPECT_TRUE(records.empty());
        SCloudContentInfo committed;
        EXPECT_EQ(ParseUploadReply(message, committed, reply), kReplyTooLargeResult);
        EXPECT_TRUE(committed.files.empty());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(testkit::PeakKiB() - before, 400L * 1024) << "KiB for a reply of 16 MiB";
#endif
    }
}

// A huge attribute is cut as the text of an element is, as the tree reader cut it.
TEST(HostileRecordsMemory, HugeAttributesOfAFileAreCutAtTheReplyTextLimit) {
    const std::string huge(size_t(kReplyTextLimit) + 10000, 'v');
    const std::string text = "<r errno=\"0\"><Content><cfiles><cfile lastModified=\"" + huge + "\" versionId=\"" + huge +
                             "\" size=\"4096\">a/b.xml</cfile></cfiles></Content></r>";
    const ZTData reply(text.data(), int32_t(text.size()));
    ZTString message;
    std::vector<SCloudContentInfo> records;
    ASSERT_EQ(ParseContentListReply(message, records, reply), 1);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].files.size(), 1u);
    EXPECT_EQ(records[0].files[0].versionId.GetLength(), kReplyTextLimit);
    EXPECT_EQ(records[0].files[0].serverDate.GetLength(), kReplyTextLimit);
    EXPECT_EQ(records[0].files[0].size, 4096);
}
