// The readers of replies that carry content records, given the largest replies a heavy user's data makes:
// each takes every record and file, at a cost that follows the records kept, not a document tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/tests/CloudServiceTest.h"
#include "testkit/ResidentMemory.h"
#include "testkit/ServiceReplies.h"

using namespace Zantor;
using namespace nettest;

namespace {

class LargestReplies : public CloudServiceTest {};

ZTData Bytes(const std::string& text) { return ZTData(text.data(), int32_t(text.size())); }

size_t FilesOf(const std::vector<SCloudContentInfo>& records) {
    size_t files = 0;
    for (const auto& r : records) files += r.files.size();
    return files;
}

} // namespace

TEST_F(LargestReplies, ListingsAndCommitsOfAHeavyUsersContentsAreReadWhole) {
    for (const auto& reply : testkit::LargestLegitimateReplies()) {
        SCOPED_TRACE(reply.name);
        const long before = testkit::ResidentKiB();
        testkit::ResetPeak();
        ZTString message;
        std::vector<SCloudContentInfo> records;
        ASSERT_EQ(ParseContentListReply(message, records, Bytes(reply.text)), 1)
            << "a listing of " << reply.text.size() / 1024 << " KiB refused";
        EXPECT_EQ(records.size(), reply.records);
        EXPECT_EQ(FilesOf(records), reply.files);
        const SCloudFileInfo& last = records.back().files.back();
        EXPECT_EQ(last.size, 4096);
        EXPECT_TRUE(last.sizeListed);
        const std::string lastIndex = std::to_string(reply.files / reply.records - 1);
        EXPECT_EQ(U(last.versionId), "v" + lastIndex);
        EXPECT_EQ(U(last.key).substr(U(last.key).rfind('_') + 1), lastIndex + ".xml");
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The records themselves, in UTF-16 and with each path twice, cost a few times the text.
        const long grown = testkit::PeakKiB() - before;
        EXPECT_LT(grown, long(8 * reply.text.size() / 1024)) << "KiB for a reply of " << reply.text.size() / 1024;
#endif
        if (reply.records != 1) continue;
        SCloudContentInfo committed;
        ASSERT_EQ(ParseUploadReply(message, committed, Bytes(reply.text)), 1)
            << "the commit's reply of " << reply.text.size() / 1024 << " KiB refused";
        EXPECT_EQ(committed.files.size(), reply.files);
        EXPECT_EQ(committed.revision.GetView(), u"7");
    }
}
