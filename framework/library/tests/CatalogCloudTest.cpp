/*
 * Exercises the cloud record of a package, its list of cloud files, some uuid and reference
 * lookups, and the extraction of content.zip during loading. Records are written through one
 * ZTCatalogData and read through a second one on the same package folder, so what is compared has
 * been on disk and not just in memory. Python serves as an independent reader of the saved XML and
 * as the maker of the zip archives. The zip tests build on the cloud fixture and add the saved
 * documents that loading needs.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <filesystem>
#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/tests/PackageTestKit.h"
#include "testkit/PythonOracle.h"
#include "testkit/Q4TOracle.h"

using namespace Zantor;
using namespace packagetest;

namespace {

class CloudTest : public PackageTest {
protected:
    // The base fixture runs first. A fatal failure in SetUp makes gtest skip the test body, so no
    // test runs on a library that did not initialize.
    void SetUp() override {
        PackageTest::SetUp();
        ASSERT_TRUE(InitializeCatalogLibrary(ZTString(), ZTString()));
    }
    // Python's ElementTree view of a saved document: one "tag=text" per child of the root, "owner" lines
    // for the history, and the attributes of "file" children.
    std::string Tree(const std::string& path) {
        const auto answers = testkit::RunPython(R"PY(
import sys
import xml.etree.ElementTree as ET
for line in sys.stdin:
    root = ET.parse(line.strip()).getroot()
    out = [root.tag]
    for c in root:
        if c.tag == 'ownerhistory':
            out.append('history=' + ','.join(o.text or '' for o in c))
        elif c.tag == 'file':
            out.append('file=' + (c.text or '') + '@' + ','.join(k + ':' + v for k, v in sorted(c.attrib.items())))
        else:
            out.append(c.tag + '=' + (c.text or ''))
    print('|'.join(out).encode('unicode_escape').decode('ascii'))
)PY",
                                                {path});
        return answers.size() == 1 ? answers[0] : "no answer";
    }
    // Clears the record before filling it, so fields not named here have a known value too. The
    // values probe edges: the name has a character outside ASCII and XML's special signs, the size
    // of 3221225472 does not fit a signed 32-bit number, and permit is 5 although the document
    // keeps it as a flag.
    static SCatalogCloudInfo FullRecord() {
        SCatalogCloudInfo r;
        ClearCloudInfo(r, true);
        r.name = U16("\xe7\xb5\xb5 & <name>");
        r.contentId = ZTString("c-42");
        r.revision = ZTString("7");
        r.key = ZTString("secret-key");
        r.contentType = ZTString("illust");
        r.contentSubType = ZTString("sub");
        r.thumbnailUrl = ZTString("https://example.invalid/t.png");
        r.size = 3ll * 1024 * 1024 * 1024;
        r.owner = ZTString("o1");
        r.acl = ZTString("private");
        r.createdAt = ZTString("2026-01-01");
        r.updatedAt = ZTString("2026-01-02");
        r.permit = 5;
        r.husk = 0;
        r.dataVersion = ZTString("3");
        r.subPath = ZTString("s/p");
        r.basePath = ZTString("b");
        r.lock = 1;
        r.enable = 1;
        r.ownerHistory = {ZTString("h1"), ZTString("h2")};
        return r;
    }
};

// Flattens a record into one line for comparison: fourteen texts, then size, permit, husk, lock
// and enable, then the owner history and the number of files. The resourceId and the contents of
// the files are left out, so tests that care about those check them separately.
std::string Describe(const SCatalogCloudInfo& r) {
    std::string out;
    for (const ZTString* t : {&r.name, &r.contentId, &r.revision, &r.key, &r.contentType, &r.contentSubType,
                              &r.thumbnailUrl, &r.owner, &r.acl, &r.createdAt, &r.updatedAt, &r.dataVersion,
                              &r.subPath, &r.basePath})
        out += U8(*t) + ";";
    out += std::to_string(r.size) + ";" + std::to_string(r.permit) + ";" + std::to_string(r.husk) + ";" +
           std::to_string(r.lock) + ";" + std::to_string(r.enable) + ";";
    for (const ZTString& h : r.ownerHistory) out += U8(h) + ",";
    out += ";" + std::to_string(r.files.size());
    return out;
}

TEST_F(CloudTest, WithoutCloudDocumentTheRecordIsACleanPlaceholder) {
    SCatalogCloudInfo r = FullRecord();
    r.files.push_back({});
    EXPECT_EQ(data.ReadCloudInfo(r), 0);
    // Fourteen empty texts, then size 0, permit 0, husk 1, lock 0 and enable 1. The owner history
    // survives the clearing, while the file added above is gone.
    EXPECT_EQ(Describe(r), ";;;;;;;;;;;;;;0;0;1;0;1;h1,h2,;0");
    EXPECT_FALSE(data.HasCloudInfo());
    EXPECT_FALSE(data.TryReadCloudInfo(r));
    // Without a document the output argument must stay as the caller left it.
    ZTString id("kept");
    EXPECT_FALSE(data.GetCloudContentId(id));
    EXPECT_EQ(U8(id), "kept");
}

TEST_F(CloudTest, ARecordIsWrittenAsPythonReadsItAndReadBackFieldByField) {
    const SCatalogCloudInfo written = FullRecord();
    ASSERT_EQ(data.WriteCloudInfo(written), 1);
    EXPECT_EQ(Tree(package + "/cloud.xml"),
              "cloud|version=1.0.0|name=\\u7d75 & <name>|cloudcontentid=c-42|revision=7|key=secret-key|"
              "contenttype=illust|contentsubtype=sub|thumbnailurl=https://example.invalid/t.png|subpath=s/p|"
              "basePath=b|size=3221225472|permit=1|husk=0|owner=o1|acl=private|createdat=2026-01-01|"
              "updatedat=2026-01-02|dataVersion=3|history=h1,h2");
    // A second object has no document loaded yet, so it has to read the file that was just
    // written.
    ZTCatalogData again;
    again.packageFolder = data.packageFolder;
    SCatalogCloudInfo read;
    EXPECT_EQ(again.ReadCloudInfo(read), 1);
    SCatalogCloudInfo expected = written;
    expected.permit = 1;  // a flag
    expected.lock = 0;    // lock and enable are no part of the document
    // Takes over the value that was read, which leaves enable out of this comparison.
    expected.enable = read.enable;
    EXPECT_EQ(Describe(read), Describe(expected));
    EXPECT_TRUE(again.HasCloudInfo());
    ZTString id;
    EXPECT_TRUE(again.GetCloudContentId(id));
    EXPECT_EQ(U8(id), "c-42");
}

// Follows a record from a service's XML reply through both saved documents and back. The size,
// 4294967296, is one more than 32 bits can hold, so any narrowing on the way would show.
TEST_F(CloudTest, AListedContentRecordSurvivesTheCloudDocument) {
    const std::string xml = R"(<?xml version="1.0"?><content><name>Pic</name><id>c-9</id><revision>2</revision>
        <key>k</key><contentType>t</contentType><contentSubType>st</contentSubType><size>4294967296</size>
        <owner>me</owner><acl>public</acl><createdAt>a</createdAt><updatedAt>b</updatedAt><husk>0</husk>
        <dataVersion>5</dataVersion><subPath>sp</subPath><basePath>bp</basePath><lock>1</lock><enable>1</enable>
        <cfiles><cfile lastModified="m" versionId="v" size="3">dir/f.txt</cfile></cfiles></content>)";
    xercesc::DOMDocument* document = ParseXMLReply(ZTData(xml.data(), int32_t(xml.size())));
    ASSERT_NE(document, nullptr);
    SCatalogCloudInfo listed;
    ClearCloudInfo(listed, true);
    ParseContentRecord(listed, *document->getDocumentElement());
    // The caller has to release the parsed document. The record is used after this, so it must not
    // depend on the document's nodes.
    document->release();
    ASSERT_EQ(data.WriteCloudInfoWithFiles(listed), 1);
    ZTCatalogData again;
    again.packageFolder = data.packageFolder;
    SCatalogCloudInfo read;
    EXPECT_EQ(again.ReadCloudInfoWithFiles(read), 1);
    for (auto field : {&SCatalogCloudInfo::name, &SCatalogCloudInfo::contentId, &SCatalogCloudInfo::revision,
                       &SCatalogCloudInfo::key, &SCatalogCloudInfo::contentType, &SCatalogCloudInfo::contentSubType,
                       &SCatalogCloudInfo::owner, &SCatalogCloudInfo::acl, &SCatalogCloudInfo::createdAt,
                       &SCatalogCloudInfo::updatedAt, &SCatalogCloudInfo::dataVersion, &SCatalogCloudInfo::subPath,
                       &SCatalogCloudInfo::basePath})
        EXPECT_EQ(U8(read.*field), U8(listed.*field));
    EXPECT_EQ(read.size, 4294967296ll);
    EXPECT_EQ(read.husk, 0);
    // The reply said lock 1, but the cloud document does not store it, so it comes back as 0. The
    // file size of 3 is lost in the same way, as the last check shows.
    EXPECT_EQ(read.lock, 0);
    ASSERT_EQ(read.files.size(), 1u);
    // The reply's "dir/f.txt" comes back in local form, with the ".\" prefix and backslashes.
    EXPECT_EQ(U8(read.files[0].path), ".\\dir\\f.txt");
    EXPECT_EQ(U8(read.files[0].serverDate) + U8(read.files[0].versionId), "mv");
    EXPECT_EQ(read.files[0].size, 0);
}

// The third entry repeats the path of the first and is dropped with all its values. Paths
// differing only in case are separate keys, and the document lists the files in byte order of
// their paths: A.txt, a.txt, b/2.txt.
TEST_F(CloudTest, CloudFilesAreKeyedByPathFirstWins) {
    std::vector<SCatalogCloudFile> files = {
        {ZTString(".\\b\\2.txt"), ZTString("s2"), ZTString("l2"), ZTString("h2"), ZTString("v2"), 20},
        {ZTString(".\\a.txt"), ZTString("s1"), ZTString("l1"), ZTString("h1"), ZTString("v1"), 10},
        {ZTString(".\\b\\2.txt"), ZTString("late"), ZTString("late"), ZTString("late"), ZTString("late"), 30},
        {ZTString(".\\A.txt"), ZTString("s3"), ZTString(""), ZTString(""), ZTString(""), 0},
    };
    ASSERT_EQ(data.WriteCloudFiles(files), 1);
    EXPECT_EQ(Tree(package + "/files.xml"),
              "files|version=1.0.0|file=A.txt@hash:,localdate:,serverdate:s3,versionId:|"
              "file=a.txt@hash:h1,localdate:l1,serverdate:s1,versionId:v1|"
              "file=b/2.txt@hash:h2,localdate:l2,serverdate:s2,versionId:v2");
    ZTCatalogData again;
    again.packageFolder = data.packageFolder;
    // Starts with one element to show that reading adds to the caller's list and does not replace
    // it; the three files therefore sit at indexes 1 to 3.
    std::vector<SCatalogCloudFile> read(1);
    EXPECT_EQ(again.ReadCloudFiles(read), 1);
    ASSERT_EQ(read.size(), 4u);  // appended
    EXPECT_EQ(U8(read[1].path) + U8(read[2].path) + U8(read[3].path), ".\\A.txt.\\a.txt.\\b\\2.txt");
    EXPECT_EQ(U8(read[3].serverDate), "s2");
    // The files document has no attribute for the size, so the 20 and 10 given above read back as
    // 0.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(read[i].size, 0);
    // Writing an empty list replaces the earlier entries and leaves a document with nothing but
    // its version.
    ASSERT_EQ(data.WriteCloudFiles({}), 1);
    EXPECT_EQ(Tree(package + "/files.xml"), "files|version=1.0.0");
}

// The answer 0 tells only that the files list is missing. The record itself has been filled from
// the cloud document all the same, so a caller must not take 0 to mean that nothing was read.
TEST_F(CloudTest, CloudInfoWithoutFilesListReadsTheRecordAndAnswers0) {
    ASSERT_EQ(data.WriteCloudInfo(FullRecord()), 1);
    ZTCatalogData again;
    again.packageFolder = data.packageFolder;
    SCatalogCloudInfo read;
    EXPECT_EQ(again.ReadCloudInfoWithFiles(read), 0);
    EXPECT_EQ(U8(read.contentId), "c-42");
    EXPECT_TRUE(read.files.empty());
}

TEST_F(CloudTest, ClearCopyAndStampsKeepWhatTheyMust) {
    SCatalogCloudInfo r = FullRecord();
    r.resourceId = ZTString("lead");
    r.files.push_back({ZTString(".\\f"), ZTString("s"), ZTString("l"), ZTString("h"), ZTString("v"), 9});
    SCatalogCloudInfo copy;
    copy.resourceId = ZTString("own");
    CopyCloudInfo(copy, r, false);
    // Without the flag, everything Describe shows is copied except the files, so the expected
    // record is the source with its files cleared. The target's own resourceId is kept.
    EXPECT_EQ(Describe(copy), Describe([&] {
                  SCatalogCloudInfo e = r;
                  e.files.clear();
                  return e;
              }()));
    EXPECT_EQ(U8(copy.resourceId), "own");
    CopyCloudInfo(copy, r, true);
    EXPECT_EQ(copy.files.size(), 1u);
    // With false the files stay, as do the owner history and the resourceId; the other described
    // fields return to their cleared values.
    ClearCloudInfo(r, false);
    EXPECT_EQ(Describe(r), ";;;;;;;;;;;;;;0;0;1;0;1;h1,h2,;1");
    EXPECT_EQ(U8(r.resourceId), "lead");
    // With true only the server's stamps go, serverDate and versionId, while hash, local date and
    // size remain. The call with false below clears those as well, so that only the path is left.
    ClearCloudFileStamps(r, true);
    EXPECT_EQ(U8(r.files[0].path) + "|" + U8(r.files[0].serverDate) + U8(r.files[0].versionId) + "|" +
                  U8(r.files[0].hash) + U8(r.files[0].localDate) + std::to_string(r.files[0].size),
              ".\\f||hl9");
    ClearCloudFileStamps(r, false);
    EXPECT_EQ(U8(r.files[0].path) + U8(r.files[0].hash) + U8(r.files[0].localDate) + std::to_string(r.files[0].size),
              ".\\f0");
    ClearCloudInfo(r, true);
    EXPECT_TRUE(r.files.empty());
}

// ---- Document access and upkeep ----

TEST_F(CloudTest, TheCloudDocumentIsLoadedOnce) {
    LeaveCloudRecordNotWhole("a record that does not read is written by hand");
    ASSERT_EQ(data.WriteCloudInfo(FullRecord()), 1);
    ZTCatalogData again;
    again.packageFolder = data.packageFolder;
    Q4TCatalogCloud* first = again.GetCloudElement();
    ASSERT_NE(first, nullptr);
    fs::remove(package + "/cloud.xml");
    // The file is already deleted, so this can only succeed from the element loaded before, and
    // the same pointer shows that no second one was made.
    EXPECT_EQ(again.GetCloudElement(), first);
    Write(package + "/files.xml", "not xml");
    EXPECT_EQ(again.GetCloudFilesElement(), nullptr);
    Write(package + "/cloud.xml", "<cloud><cloudcontentid></cloudcontentid></cloud>");
    // A new object is needed here, since the first one keeps answering from the document it has
    // loaded.
    ZTCatalogData third;
    third.packageFolder = data.packageFolder;
    ZTString id("stale");
    // An empty id element still counts as found: the call answers true and overwrites the stale
    // text with an empty one. HasCloudInfo, however, answers false for such a document even though
    // the record reads.
    EXPECT_TRUE(third.GetCloudContentId(id));
    EXPECT_EQ(U8(id), "");
    SCatalogCloudInfo r;
    EXPECT_EQ(third.ReadCloudInfo(r), 1);
    EXPECT_FALSE(third.HasCloudInfo());
}

TEST_F(CloudTest, MaterialItemAndFacePartsGroups) {
    NewCatalog();
    auto* material = data.AddGroup(nullptr, ZTString("M"), ZTString("material"), false);
    auto* sub = data.AddGroup(material, ZTString("S"), ZTString("group"), false);
    auto* nested = data.AddItem(sub, ZTString("I"), ZTString("brush"), false);
    auto* empty = data.AddGroup(nullptr, ZTString("E"), ZTString("material"), false);
    ZTString out("stale");
    // An item's uuid answers itself. A group's uuid leads to an item inside it, here one level
    // further down in the sub-group, and a group without items answers its own uuid. An unknown
    // uuid leaves the output untouched.
    data.GetMaterialItemUuid(out, nested->uuid);
    EXPECT_EQ(U8(out), U8(nested->uuid));
    data.GetMaterialItemUuid(out, material->uuid);
    EXPECT_EQ(U8(out), U8(nested->uuid));
    data.GetMaterialItemUuid(out, empty->uuid);
    EXPECT_EQ(U8(out), U8(empty->uuid));
    out = ZTString("kept");
    data.GetMaterialItemUuid(out, ZTString("unknown"));
    EXPECT_EQ(U8(out), "kept");
    auto* parts = data.AddGroup(nullptr, ZTString("P"), ZTString("faceparts"), false);
    auto* preset = data.AddGroup(parts, ZTString("F"), ZTString("facepreset"), false);
    auto* loose = data.AddGroup(nullptr, ZTString("L"), ZTString("facepreset"), false);
    // A preset answers the uuid of the faceparts group around it. Without such a parent, or for
    // null, the output is emptied, unlike GetElementUuid below, which leaves it alone for null.
    data.GetFacePartsGroupUuid(out, preset);
    EXPECT_EQ(U8(out), U8(parts->uuid));
    data.GetFacePartsGroupUuid(out, loose);
    EXPECT_EQ(U8(out), "");
    data.GetFacePartsGroupUuid(out, nullptr);
    EXPECT_EQ(U8(out), "");
    ZTString uuid("stale");
    GetElementUuid(uuid, nullptr);
    EXPECT_EQ(U8(uuid), "stale");
    GetElementUuid(uuid, data.documents.GetArchive());
    EXPECT_EQ(U8(uuid), "");
}

TEST_F(CloudTest, DanglingReferencesAreRemovedInOrder) {
    NewCatalog();
    auto* group = data.AddGroup(nullptr, ZTString("G"), ZTString("group"), false);
    auto* item = data.AddItem(group, ZTString("I"), ZTString("brush"), false);
    AddFile("a", ".\\a");
    AddFile("b", ".\\b");
    // The two unknown ids stand next to each other, and in the second list the unknown one comes
    // first, so a removal that skipped the element after a removed one would be noticed.
    AddRefs(item, 0, {"a", "x", "y", "b"});
    AddRefs(item, 2, {"z", "a"});
    // Joins the ids of one list in their order. The list must exist, because the result of the
    // lookup is used without a check.
    auto refs = [](Q4TCatalogElement* e, const char* tag) {
        std::string out;
        for (const ZTString& id : dynamic_cast<Q4TCatalogFileID*>(e->FindChildByTag(ZTString(tag)))->fileRefs)
            out += U8(id);
        return out;
    };
    data.RemoveDanglingFileReferences(item, 1);  // no thumbnail list: nothing
    EXPECT_EQ(refs(item, "data") + "|" + refs(item, "description"), "axyb|za");
    data.RemoveDanglingFileReferences(item, 5);
    EXPECT_EQ(refs(item, "data") + "|" + refs(item, "description"), "ab|a");
    AddRefs(item, 0, {"q"});
    data.documents.GetArchive()->DeleteChild(Files());
    // With the files element deleted there is nothing to check ids against, so every reference
    // stays, even "q", which was never listed.
    data.RemoveDanglingFileReferences(item, 0);
    EXPECT_EQ(refs(item, "data"), "abq");
}

// Saves the two documents outside the package folder and keeps a zip in memory, which each test
// writes to the package in the form it needs. The zip comes from Python as hex digits, because the
// answers are lines of text.
class ContentZipTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        NewCatalog();
        ASSERT_TRUE(data.documents.Save(data.documents.GetArchive(), Win(root + "/catalog.xml"), false, false));
        ASSERT_TRUE(data.documents.Save(data.documents.GetInfoList(), Win(root + "/info.xml"), false, false));
        // A zip made by Python with a file in a sub-folder.
        const auto answers = testkit::RunPython(R"PY(
import io, sys, zipfile
for line in sys.stdin:
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('page.cmc', 'page bytes')
        z.writestr('sub/art.png', 'art bytes')
    print(b.getvalue().hex())
)PY",
                                                {"zip"});
        ASSERT_EQ(answers.size(), 1u);
        zip = q4ttest::FromHexOrDash(answers[0]);
    }
    // Loads with a new object each time, so a test can load repeatedly without state from an
    // earlier try.
    bool Load() {
        ZTCatalogData fresh;
        fresh.packageFolder = data.packageFolder;
        return fresh.LoadFromFiles(Win(root + "/catalog.xml"), Win(root + "/info.xml"));
    }
    std::string zip;
};

TEST_F(ContentZipTest, APlainZipIsExtractedAndDeleted) {
    Write(package + "/content.zip", zip);
    EXPECT_TRUE(Load());
    EXPECT_EQ(Read(package + "/page.cmc"), "page bytes");
    EXPECT_EQ(Read(package + "/sub/art.png"), "art bytes");
    EXPECT_FALSE(Exists(package + "/content.zip"));
}

// The same zip, first wrapped in a container under the catalog key by the oracle script. Loading
// must recognise the container, unpack it and then treat the content like a plain zip.
TEST_F(ContentZipTest, APackedZipIsUnpackedExtractedAndDeleted) {
    const std::string key = testkit::Hex(GetCatalogContainerKey().data(), GetCatalogContainerKey().size());
    const auto packed = testkit::RunPython(q4ttest::kOracleScript, {"W " + key + " 5120 " + q4ttest::HexOrDash(zip)});
    ASSERT_EQ(packed.size(), 1u);
    Write(package + "/content.zip", q4ttest::FromHexOrDash(packed[0]));
    EXPECT_TRUE(Load());
    EXPECT_EQ(Read(package + "/sub/art.png"), "art bytes");
    EXPECT_FALSE(Exists(package + "/content.zip"));
}

// The archive is the package's only copy of its content: it goes only after a whole extraction; a damaged
// or cut one, or bytes that are neither container nor zip, stay and fail the loading.
TEST_F(ContentZipTest, OnlyAWholeExtractionDeletesTheArchive) {
    std::string flipped = zip;
    // The first match is the name in the entry's local header. The name has 11 characters, so an
    // offset of 14 lands on the fourth byte of the compressed data and leaves headers and
    // directory intact.
    flipped[zip.find("sub/art.png") + 14] ^= 0x5A;
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } cases[] = {{"good", zip, true},
                 {"one byte flipped", flipped, false},
                 {"cut 30 bytes short", zip.substr(0, zip.size() - 30), false},
                 {"no zip", q4ttest::PatternBytes(700, 3), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case extracted, so the content check can only be met by the
        // current archive.
        std::filesystem::remove(package + "/page.cmc");
        std::filesystem::remove_all(package + "/sub");
        Write(package + "/content.zip", c.bytes);
        EXPECT_EQ(Load(), c.whole);
        EXPECT_EQ(Exists(package + "/content.zip"), !c.whole);
        if (c.whole) EXPECT_EQ(Read(package + "/sub/art.png"), "art bytes");
        else EXPECT_EQ(Read(package + "/content.zip"), c.bytes) << "kept as it was";
    }
}

// A missing catalog document fails the whole load although the info list exists. The info list can
// then still be loaded on its own through the same object.
TEST_F(ContentZipTest, MissingDocumentsFail) {
    ZTCatalogData missing;
    missing.packageFolder = data.packageFolder;
    EXPECT_FALSE(missing.LoadFromFiles(Win(root + "/none.xml"), Win(root + "/info.xml")));
    EXPECT_TRUE(missing.LoadInfoList(Win(root + "/info.xml")));
    EXPECT_FALSE(missing.LoadInfoList(Win(root + "/none.xml")));
}

} // namespace
