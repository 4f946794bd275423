#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <sys/stat.h>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/tests/NetTestKit.h"
#include "testkit/HostileXml.h"

using namespace Zantor;
using namespace nettest;

namespace {

ZTData Bytes(const std::string& s) { return ZTData(s.data(), int32_t(s.size())); }

using Document = std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)>;

Document Parse(const std::string& xml) {
    return Document(ParseXMLReply(Bytes(xml)), [](xercesc::DOMDocument* d) {
        if (d) d->release();
    });
}

ZTJSONObject Object(const std::string& json) {
    auto s = std::make_shared<ZTDataStream>();
    s->Write(json.data(), int32_t(json.size()));
    ZTJSONValue v;
    EXPECT_TRUE(ReadJSON(v, s));
    return v.GetObject();
}

} // namespace

TEST(XMLReplyStatus, TheErrnoOfTheRootDecidesAndTheMessageComesWithAFailure) {
    const struct {
        const char* reply;
        int32_t status;
        const char* message;
    } cases[] = {
        {R"(<?xml version="1.0"?><r errno="0"><message>fine</message></r>)", 1, ""},
        {R"(<?xml version="1.0"?><r errno="9000"><message>maintenance</message></r>)", 9000, "maintenance"},
        {R"(<?xml version="1.0"?><r errno="1000"><a><message>again</message></a></r>)", -1, "again"},
        {R"(<?xml version="1.0"?><r errno="2001"><message>name taken</message></r>)", 0, "name taken"},
        {R"(<?xml version="1.0"?><r><message>no number</message></r>)", 0, "no number"},
        {R"(<r errno="0"/>)", 1, ""},
        {"not xml at all", 0, ""},
        {"", 0, ""},
        {R"(<?xml version="1.0"?><r errno="0">)", 0, ""},
    };
    for (const auto& c : cases) {
        ZTString message(Z("earlier"));
        EXPECT_EQ(ParseXMLReplyStatus(message, Bytes(c.reply)), c.status) << c.reply;
        EXPECT_EQ(U(message), c.message) << c.reply;
    }
}

TEST(XMLReplyStatus, HostileDocumentsAreRefusedByTheGuardedParser) {
    std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa">)";
    std::string previous = "a";
    for (int i = 1; i < 9; ++i) {
        const std::string name = "e" + std::to_string(i);
        laughs += "<!ENTITY " + name + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&" + previous + ";";
        laughs += "\">";
        previous = name;
    }
    laughs += "]><r errno=\"9000\"><message>&" + previous + ";</message></r>";
    WriteFile(TestFile("secret.txt"), "SECRET");
    const std::string external = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file://)" +
                                 TestFile("secret.txt") + R"(">]><r errno="9000"><message>&x;</message></r>)";
    for (const std::string& reply : {laughs, external}) {
        ZTString message;
        EXPECT_EQ(ParseXMLReplyStatus(message, Bytes(reply)), 0);
        EXPECT_EQ(U(message).find("SECRET"), std::string::npos);
        EXPECT_LT(message.GetLength(), 1000);
    }
}

TEST(XMLReplyStatus, EveryHostileDocumentTypeIsRefusedByTheReplyReaders) {
    WriteFile(TestFile("outside.txt"), "OUTSIDE");
    const std::string content = "<message>m</message>";
    ASSERT_NE(Parse("<r>" + content + "</r>").get(), nullptr);
    for (const testkit::SHostileXml& h : testkit::HostileXmlDocuments("r", content, TestFile("outside.txt"))) {
        SCOPED_TRACE(h.what);
        EXPECT_EQ(Parse(h.bytes).get(), nullptr);
        SXMLReply read;
        EXPECT_FALSE(read.Read(Bytes(h.bytes)));
        WriteFile(TestFile("reply.xml"), h.bytes);
        SXMLReply fromFile;
        EXPECT_FALSE(fromFile.ReadFile(WinPath(TestFile("reply.xml"))));
    }
}

TEST(XMLReplyStatus, ReplyTextIsCutAt20000Units) {
    const std::string long_(30000, 'm');
    ZTString message;
    EXPECT_EQ(ParseXMLReplyStatus(message, Bytes("<?xml version=\"1.0\"?><r errno=\"5\"><message>" + long_ + "</message></r>")), 0);
    EXPECT_EQ(message.GetLength(), kReplyTextLimit);
}

TEST(XMLData, OnlyTheFiveExactBytesCount) {
    EXPECT_FALSE(IsXMLData(Bytes("<?xm")));
    EXPECT_FALSE(IsXMLData(Bytes("<?XML version")));
    EXPECT_FALSE(IsXMLData(Bytes(" <?xml")));
    EXPECT_TRUE(IsXMLData(Bytes("<?xml")));
    WriteFile(TestFile("a.xml"), "<?xml version=\"1.0\"?><r/>");
    WriteFile(TestFile("short.xml"), "<?xm");
    EXPECT_TRUE(IsXMLFile(WinPath(TestFile("a.xml"))));
    EXPECT_FALSE(IsXMLFile(WinPath(TestFile("short.xml"))));
    try {
        IsXMLFile(WinPath(TestFile("missing.xml")));
        ADD_FAILURE() << "no exception";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 201);
    }
}

TEST(ContentRecord, EveryChildFillsItsFieldAndOnlyOneEnablesIt) {
    const Document d = Parse(R"(<?xml version="1.0"?><content>
        <name>Picture</name><id>c-1</id><revision>3</revision><key>k</key><contentType>illust</contentType>
        <contentSubType>sub</contentSubType><size>1234.9</size><owner>42</owner><acl>private</acl>
        <createdAt>2026-01-01</createdAt><updatedAt>2026-01-02</updatedAt><husk>2</husk><dataVersion>7</dataVersion>
        <subPath>s/p</subPath><basePath>b</basePath><lock>1</lock><enable>true</enable><unknown>x</unknown>
        <name>Renamed</name><revision/>
        <cfiles><cfile lastModified="2026-01-03" versionId="v9" size="77">dir/sub/file.txt</cfile>
                <other>skip</other><cfile size="bad">./already.txt</cfile></cfiles>
        </content>)");
    ASSERT_TRUE(d);
    SCloudContentInfo r;
    r.files.push_back({});
    ParseContentRecord(r, *d->getDocumentElement());
    EXPECT_EQ(U(r.name), "Renamed");
    EXPECT_EQ(U(r.contentId), "c-1");
    EXPECT_EQ(U(r.revision), "");
    EXPECT_EQ(U(r.contentType), "illust");
    EXPECT_EQ(U(r.contentSubType), "sub");
    EXPECT_EQ(r.size, 1234);
    EXPECT_EQ(U(r.owner), "42");
    EXPECT_EQ(U(r.acl), "private");
    EXPECT_EQ(U(r.createdAt), "2026-01-01");
    EXPECT_EQ(U(r.updatedAt), "2026-01-02");
    EXPECT_EQ(r.husk, 2);
    EXPECT_EQ(U(r.dataVersion), "7");
    EXPECT_EQ(U(r.subPath), "s/p");
    EXPECT_EQ(U(r.basePath), "b");
    EXPECT_EQ(r.lock, 1);
    EXPECT_EQ(r.enable, 0);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(U(r.files[0].path), ".\\dir\\sub\\file.txt");
    EXPECT_EQ(U(r.files[0].serverDate), "2026-01-03");
    EXPECT_EQ(U(r.files[0].versionId), "v9");
    EXPECT_EQ(r.files[0].size, 77);
    EXPECT_EQ(U(r.files[1].path), ".\\already.txt");
    EXPECT_EQ(r.files[1].size, 0);

    const Document enabled = Parse("<c><enable>1</enable><size>x</size></c>");
    SCloudContentInfo e;
    ParseContentRecord(e, *enabled->getDocumentElement());
    EXPECT_EQ(e.enable, 1);
    EXPECT_EQ(e.size, 0);
    SCloudContentInfo copy = r;
    EXPECT_EQ(U(copy.files[0].path), U(r.files[0].path));
}

TEST(ElementReaders, MissingDocumentsElementsAndAttributesGiveEmptyText) {
    const Document d = Parse(R"(<r a="1"><x>first</x><x>second</x><y/></r>)");
    ZTString out(Z("earlier"));
    GetXMLElementTextByTag(out, d.get(), "x");
    EXPECT_EQ(U(out), "first");
    GetXMLElementTextByTag(out, d.get(), "y");
    EXPECT_EQ(U(out), "");
    out = Z("earlier");
    GetXMLElementTextByTag(out, nullptr, "x");
    EXPECT_EQ(U(out), "");
    ReadXMLAttribute(out, d->getDocumentElement(), "a");
    EXPECT_EQ(U(out), "1");
    ReadXMLAttribute(out, d->getDocumentElement(), "b");
    EXPECT_EQ(U(out), "");
    out = Z("earlier");
    ReadXMLAttribute(out, nullptr, "a");
    EXPECT_EQ(U(out), "");
}

TEST(JSONMembers, EachGetterTakesOnlyItsKind) {
    const ZTJSONObject o = Object(R"({"s": "text", "i": 12, "r": 7.9, "b": true, "f": false, "big": 4294967297})");
    ZTString s(Z("untouched"));
    int32_t i = -5;
    EXPECT_TRUE(GetJSONString(o, s, Z("s")));
    EXPECT_EQ(U(s), "text");
    EXPECT_FALSE(GetJSONString(o, s, Z("i")));
    EXPECT_EQ(U(s), "text");
    EXPECT_TRUE(GetJSONInteger(o, i, Z("r")));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(GetJSONInteger(o, i, Z("s")));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(GetJSONInteger(o, i, Z("big")));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(GetJSONBoolean(o, i, Z("b")));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(GetJSONBoolean(o, i, Z("f")));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(GetJSONBoolean(o, i, Z("i")));
    EXPECT_TRUE(GetJSONIntegerText(o, s, Z("i")));
    EXPECT_EQ(U(s), "12");
    EXPECT_FALSE(GetJSONIntegerText(o, s, Z("missing")));
    EXPECT_EQ(U(s), "12");
}

TEST(TemporaryReplyFile, AFreshSiblingIsUsedAndWhatWasWrittenGoesWithTheObject) {
    const ZTString free = WinPath(TestFile("reply.xml"));
    std::string written;
    {
        ZTMTemporaryFilePath t(free);
        EXPECT_EQ(U(t.GetPath()), U(WinPath(TestFile("reply.xml.0.saving"))));
        written = w32c::ToUnixPath(t.GetPath().GetView(), false);
        WriteFile(written, "written");
    }
    struct stat st;
    EXPECT_NE(stat(written.c_str(), &st), 0);
    EXPECT_NE(stat(TestFile("reply.xml").c_str(), &st), 0);

    WriteFile(TestFile("taken.xml"), "keep me");
    std::string sibling;
    {
        ZTMTemporaryFilePath t(WinPath(TestFile("taken.xml")));
        EXPECT_NE(U(t.GetPath()), U(WinPath(TestFile("taken.xml"))));
        ZTString folder;
        GetParentPath(folder, t.GetPath());
        ZTString parent;
        GetParentPath(parent, WinPath(TestFile("taken.xml")));
        EXPECT_EQ(U(folder), U(parent));
        sibling = w32c::ToUnixPath(t.GetPath().GetView(), false);
        WriteFile(sibling, "temporary");
    }
    EXPECT_EQ(ReadFile(TestFile("taken.xml")), "keep me");
    EXPECT_NE(stat(sibling.c_str(), &st), 0);

    mkdir(TestFile("dir").c_str(), 0700);
    try {
        ZTMTemporaryFilePath t(WinPath(TestFile("dir")));
        ADD_FAILURE() << "no exception";
    } catch (const ZTFileException& e) {
        EXPECT_EQ(e.GetCode(), 300);
    }
}
