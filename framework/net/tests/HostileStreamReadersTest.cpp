// Every hostile document type is refused by the readers that take content records and package documents as
// a stream, as the tree reader refuses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/HostileXml.h"

using namespace Zantor;
using namespace nettest;

TEST(HostileStreamReaders, EveryHostileDocumentTypeIsRefused) {
    // The path given to the document builder names a file that exists, so a refusal can't be
    // explained by the file being absent.
    WriteFile(TestFile("outside.txt"), "OUTSIDE");
    const std::string records = "<Content><id>a</id><cfiles><cfile size=\"1\">a/b.xml</cfile></cfiles></Content>";
    for (const testkit::SHostileXml& h :
         testkit::HostileXmlDocuments("r", records, TestFile("outside.txt"), "errno=\"0\"")) {
        SCOPED_TRACE(h.what);
        const ZTData reply(h.bytes.data(), int32_t(h.bytes.size()));
        ZTString message;
        std::vector<SCloudContentInfo> listed;
        EXPECT_EQ(ParseContentListReply(message, listed, reply), 0);
        // The return value alone would not show records that were appended before the document was
        // refused, so the vector has to be empty as well.
        EXPECT_TRUE(listed.empty());
        SCloudContentInfo committed;
        // The same bytes go to the reader of upload replies, which has to refuse them
        // independently of the listing reader.
        EXPECT_EQ(ParseUploadReply(message, committed, reply), 0);
    }
    for (const testkit::SHostileXml& h :
         testkit::HostileXmlDocuments("archive", "<catalog><uuid>u</uuid></catalog>", TestFile("outside.txt"))) {
        SCOPED_TRACE(h.what);
        // These two readers take a path rather than bytes. Each round overwrites the same file, so
        // both read exactly the document named in the trace.
        WriteFile(TestFile("package.xml"), h.bytes);
        EXPECT_FALSE(IsCatalogDocumentFile(WinPath(TestFile("package.xml"))));
        SXMLRootOfFile root;
        EXPECT_FALSE(ReadRootOfXMLFile(root, WinPath(TestFile("package.xml")), "errno", nullptr, "catalog"));
    }
}
