/*
 * Tests the helpers that read and write element texts and attributes, the writing of files, the
 * parser's refusals and the handing of zip work to installed services. The Xml fixture makes a
 * parser for each test and keeps the last parsed document, which the next Parse or TearDown
 * releases, so elements got from it live no longer than that. A document from NewDocument belongs
 * to the test until it is kept in the fixture, released or passed to WriteXmlFile, which takes it
 * over. Writes under a file size limit run in a child process that reports back what the write
 * answered.
 */
#include <gtest/gtest.h>

#include <thread>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/foundation/ZipServices.h"
#include "testkit/ChildProcess.h"
#include "testkit/ResidentMemory.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;
using namespace xercesc;
namespace fs = std::filesystem;

// Writes a small document to args[0] with the file size limit at args[1] bytes; prints what the write
// answered.
QV_CHILD_MAIN(xml_write_limited) {
    xercesc::XMLPlatformUtils::Initialize("en_US");
    // The limit makes a write fail instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are lowered, and a process without privileges cannot raise
    // the hard one again, so this runs in a child and the tests' own process keeps its limit.
    const rlimit limit{rlim_t(std::stoll(args.at(1))), rlim_t(std::stoll(args.at(1)))};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMDocument* doc = implementation->createDocument(nullptr, u"catalog", nullptr);
    for (int i = 0; i < 50; ++i) {
        DOMElement* item = doc->createElement(u"item");
        item->setAttribute(u"name", u"a value long enough to fill some lines");
        doc->getDocumentElement()->appendChild(item);
    }
    const bool written = WriteXmlFile(doc, ZTString(std::u16string_view(w32c::ToWindowsPath(args.at(0)))));
    // The answer goes to the parent as text and the exit code stays 0 for both, so that 2 means
    // only that the limit could not be set.
    testkit::ChildSend(written ? "written" : "failed");
    return 0;
}

namespace {

std::string Folder() {
    const std::string folder = w32c::DriveC() + "/xml";
    fs::create_directories(folder);
    return folder;
}

ZTString Win(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Encodes each UTF-16 unit by itself, so it is meant for text without surrogate pairs. U+65E5
// takes the last branch: in hex, E0 | 6, 80 | 17 and 80 | 25 give E6 97 A5.
std::string Utf8(const ZTString& s) {
    std::string out;
    for (char32_t c : std::u16string(s.GetView())) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Runs a command with its output and errors sent to one file, which is then read into output.
// Gives the exit code, or -1 when the shell did not exit normally. The redirection is put after
// the command, so in a line of several commands it would cover only the last.
int ShellOutput(const std::string& command, std::string& output) {
    const std::string file = Folder() + "/.out";
    const int status = std::system((command + " > '" + file + "' 2>&1").c_str());
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    output = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Xml : public ::testing::Test {
protected:
    void SetUp() override { parser = CreateXmlParser(); }
    void TearDown() override {
        if (document) document->release();
        parser.reset();
    }
    DOMElement* Parse(const std::string& text) {
        if (document) document->release();
        document = parser->ParseMemory(text.data(), text.size());
        return document->getDocumentElement();
    }
    // Looks through all descendants in document order, not just direct children, and gives null
    // when none has the name.
    DOMElement* Child(DOMElement* parent, const char16_t* name) {
        return static_cast<DOMElement*>(parent->getElementsByTagName(name)->item(0));
    }
    DOMDocument* NewDocument(const char16_t* root) {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        return implementation->createDocument(nullptr, root, nullptr);
    }

    std::unique_ptr<ZTXmlParser> parser;
    DOMDocument* document = nullptr;
};

TEST_F(Xml, OnlyTheFirstTextChildCounts) {
    // The four children are a text split by a comment, an empty element, a character data section
    // before plain text, and spaces alone. A section is a node type of its own, so for c the first
    // text child is y.
    DOMElement* root = Parse("<r><a>12<!--c-->34</a><b/><c><![CDATA[x]]>y</c><d>  </d></r>");
    ZTString text("junk");
    EXPECT_TRUE(GetXmlElementText(Child(root, u"a"), text));
    EXPECT_EQ(Utf8(text), "12");
    text = ZTString("junk");
    EXPECT_FALSE(GetXmlElementText(Child(root, u"b"), text));
    EXPECT_TRUE(IsEmpty(text));
    EXPECT_TRUE(GetXmlElementText(Child(root, u"c"), text));
    EXPECT_EQ(Utf8(text), "y");
    const XMLCh* raw = nullptr;
    EXPECT_FALSE(FindXmlTextChild(Child(root, u"b"), raw));
    EXPECT_EQ(raw, nullptr);
    int number = 0;
    EXPECT_TRUE(GetXmlElementTextInt(Child(root, u"a"), number));
    EXPECT_EQ(number, 12);
    EXPECT_FALSE(GetXmlElementTextInt(Child(root, u"d"), number));
}

TEST_F(Xml, IntegersBooleansAndAbsentAttributes) {
    // The number reading skips leading spaces and stops at the first character that is no digit: '
    // 42abc' gives 42, while 'abc' gives no number.
    DOMElement* root = Parse("<r v=' 42abc' w='abc' neg='-17'><t>-5</t><f>0</f><x>x</x></r>");
    int value = 7;
    EXPECT_TRUE(GetXmlAttributeInt(root, "v", value));
    EXPECT_EQ(value, 42);
    value = 7;
    EXPECT_FALSE(GetXmlAttributeInt(root, "w", value));
    EXPECT_FALSE(GetXmlAttributeInt(root, "absent", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(GetXmlAttributeInt(root, "neg", value));
    EXPECT_EQ(value, -17);

    ZTString text("junk");
    // Text differs from numbers here: an absent attribute is answered with true and an empty
    // string.
    EXPECT_TRUE(GetXmlAttribute(root, "absent", text));
    EXPECT_TRUE(IsEmpty(text));

    bool flag = false;
    // A boolean is read as a number, and any but zero counts as true: -5 sets the flag. The x
    // below is no number, so that call fails and the flag keeps its value.
    EXPECT_TRUE(GetXmlElementTextBool(Child(root, u"t"), flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(GetXmlElementTextBool(Child(root, u"f"), flag));
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_FALSE(GetXmlElementTextBool(Child(root, u"x"), flag));
    EXPECT_TRUE(flag);
}

TEST_F(Xml, NarrowTextIsInTheSystemCodePage) {
    DOMElement* root = Parse("<r name='\xe6\x97\xa5\xe6\x9c\xac'>\xe8\xa1\xa8</r>");
    std::string narrow;
    EXPECT_TRUE(GetXmlAttributeNarrow(root, "name", narrow));
    EXPECT_EQ(narrow, "\x93\xfa\x96\x7b");
    EXPECT_TRUE(GetXmlElementTextNarrow(root, narrow));
    EXPECT_EQ(narrow, "\x95\x5c");
    EXPECT_EQ(Utf8(ZTXmlText(std::string("\x93\xfa\x96\x7b")).GetString()), "\xe6\x97\xa5\xe6\x9c\xac");
    EXPECT_TRUE(IsEmpty(ZTXmlText(static_cast<const char*>(nullptr)).GetString()));
}

TEST_F(Xml, SettersWriteTheSystemsTexts) {
    document = NewDocument(u"root");
    DOMElement* root = document->getDocumentElement();
    SetXmlAttributeBool(root, "yes", true);
    SetXmlAttributeBool(root, "no", false);
    // Written as a difference because 2147483648 does not fit an int, so the smallest int has no
    // literal of its own.
    SetXmlAttributeInt(root, "n", -2147483647 - 1);
    SetXmlAttribute(root, "s", ZTXmlText("plain"));
    SetXmlAttribute(root, "u", ZTString(u"\u65e5\u672c"));
    EXPECT_EQ(std::u16string(root->getAttribute(u"yes")), u"1");
    EXPECT_EQ(std::u16string(root->getAttribute(u"no")), u"0");
    EXPECT_EQ(std::u16string(root->getAttribute(u"n")), u"-2147483648");
    EXPECT_EQ(std::u16string(root->getAttribute(u"s")), u"plain");
    EXPECT_EQ(std::u16string(root->getAttribute(u"u")), u"\u65e5\u672c");

    DOMElement* child = document->createElement(u"c");
    root->appendChild(child);
    // The old element is there to be replaced: setting a text leaves the new text node as the sole
    // child.
    child->appendChild(document->createElement(u"old"));
    SetXmlElementTextInt(child, 1234567);
    EXPECT_EQ(std::u16string(child->getTextContent()), u"1234567");
    EXPECT_EQ(child->getChildNodes()->getLength(), 1u);
    SetXmlElementTextBool(child, true);
    EXPECT_EQ(std::u16string(child->getTextContent()), u"1");
    SetXmlElementText(child, ZTString("a < b"));
    EXPECT_EQ(std::u16string(child->getTextContent()), u"a < b");
}

TEST_F(Xml, AppendedChildrenGoLastAndPlainValuesAsGiven) {
    document = NewDocument(u"root");
    DOMElement* root = document->getDocumentElement();
    DOMElement* first = XmlAppendChild(root, "first");
    DOMElement* second = XmlAppendChild(root, "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(root->getFirstChild(), first);
    EXPECT_EQ(root->getLastChild(), second);
    EXPECT_EQ(std::u16string(second->getTagName()), u"second");
    EXPECT_EQ(XmlAppendChild(nullptr, "x"), nullptr);
    XmlSetAttribute(first, "v", u"a & \u00e9");
    EXPECT_EQ(std::u16string(first->getAttribute(u"v")), u"a & \u00e9");
}

TEST(XmlText, WhatXml10CanHold) {
    // Control characters below 0x20 are out except tab, line feed and carriage return. A surrogate
    // counts only as a high one followed directly by a low one, so each half alone and a high half
    // before y fail. FFFE and FFFF are out while FFFD is in, and the markup characters pass
    // because they can be escaped.
    const struct {
        std::u16string text;
        bool ok;
    } cases[] = {
        {u"", true},
        {u"a\tb\nc\r", true},
        {u"\x01", false},
        {u"\x1f", false},
        {u"\xd83d\xde00", true},
        {u"\xd83d", false},
        {u"\xde00x", false},
        {u"x\xd83dy", false},
        {u"\xfffe", false},
        {u"\xffff", false},
        {u"\xfffd<&>", true},
        {u"\x7f\x80", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(IsXmlText(cases[i].text), cases[i].ok) << "case " << i;
}

TEST_F(Xml, WrittenFilesReadBackWithXmllint) {
    // xmllint is a separate reader of the file, so an escaping or encoding error shared by this
    // writer and this parser would still show.
    DOMDocument* doc = NewDocument(u"catalog");
    DOMElement* root = doc->getDocumentElement();
    SetXmlAttribute(root, "name", ZTString(u"\u7d20\u6750 & <more>"));
    DOMElement* item = doc->createElement(u"item");
    root->appendChild(item);
    SetXmlElementTextInt(item, 42);
    const std::string path = Folder() + "/out.xml";
    EXPECT_TRUE(WriteXmlFile(doc, Win(path)));

    std::string out;
    EXPECT_EQ(ShellOutput("xmllint --noout '" + path + "'", out), 0) << out;
    EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/catalog/@name)' '" + path + "'", out), 0) << out;
    EXPECT_EQ(out, "\xe7\xb4\xa0\xe6\x9d\x90 & <more>\n");
    EXPECT_EQ(ShellOutput("xmllint --xpath 'string(/catalog/item)' '" + path + "'", out), 0) << out;
    EXPECT_EQ(out, "42\n");
    // Pretty printed: the child stands on a line of its own.
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("\n  <item>42</item>"), std::string::npos) << all;

    document = parser->ParseFile(Win(path));
    ZTString name;
    EXPECT_TRUE(GetXmlAttribute(document->getDocumentElement(), "name", name));
    EXPECT_EQ(name.GetView(), u"\u7d20\u6750 & <more>");
}

TEST_F(Xml, WritingIntoAMissingFolderFailsAndStillReleases) {
    DOMDocument* doc = NewDocument(u"r");
    EXPECT_FALSE(WriteXmlFile(doc, Win(Folder() + "/missing/out.xml")));
    // The failed write has taken its document along, so there is no release for doc. A new
    // document can still be made, which shows that the library goes on.
    DOMDocument* again = NewDocument(u"r2");
    again->release();
}

// The library runs for the whole process: writes end nothing, so a parser made before them and one on
// another thread go on working, and starting again only answers that it runs.
TEST_F(Xml, WritesLeaveTheLibraryRunningForOtherParsers) {
    EXPECT_TRUE(InitializeXml());
    EXPECT_TRUE(InitializeXml());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(WriteXmlFile(NewDocument(u"r"), Win(Folder() + "/w.xml")));
    EXPECT_EQ(std::u16string(Parse("<a>1</a>")->getTagName()), u"a");
    // The thread reads with a parser of its own while this one writes, so an end of the library
    // after a write would pull it from under the other.
    std::thread other([&] {
        auto own = CreateXmlParser();
        for (int i = 0; i < 20; ++i) own->ParseMemory("<b/>", 4)->release();
    });
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(WriteXmlFile(NewDocument(u"r"), Win(Folder() + "/w.xml")));
    other.join();
    EXPECT_EQ(std::u16string(Parse("<c/>")->getTagName()), u"c");
}

TEST_F(Xml, ExternalEntitiesAreNeverFetched) {
    const std::string secret = Folder() + "/secret.txt";
    WriteText(secret, "SECRET-MARKER");
    const std::string dtd = Folder() + "/defaults.dtd";
    // One definition for each use below: e would resolve in the third text if the file were
    // fetched, and the default for a would appear in the last document.
    WriteText(dtd, "<!ATTLIST r a CDATA \"from-the-dtd\">\n<!ENTITY e \"FETCHED\">\n");

    const std::vector<std::string> refused = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>",
        "<r>not closed",
    };
    for (const std::string& text : refused) {
        try {
            Parse(text);
            FAIL() << "parsed: " << text;
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
    }

    // An external DTD is not read: its attribute default does not appear.
    DOMElement* root = Parse("<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>ok</r>");
    EXPECT_FALSE(root->hasAttribute(u"a"));
    ZTString text;
    EXPECT_TRUE(GetXmlElementText(root, text));
    EXPECT_EQ(Utf8(text), "ok");
}

std::string BillionLaughs() {
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    // Each level holds ten references to the one before: lol1 is ten times lol, lol2 a hundred,
    // and lol9 a thousand million, some 3 GB of text from under a kilobyte. The first level refers
    // to a name without a number, since the base entity is plain lol.
    for (int i = 1; i <= 9; ++i) {
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) text += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        text += "\">\n";
    }
    return text + "]>\n<lolz>&lol9;</lolz>\n";
}

TEST_F(Xml, EntityExpansionIsCapped) {
    try {
        Parse(BillionLaughs());
        FAIL() << "billion laughs parsed";
    } catch (const ZTException& e) {
        EXPECT_EQ(e.GetCode(), 1);
    }
    // Many references of the predefined entities read normally: only declared entities are refused.
    std::string text = "<r>hello world ";
    // Each turn adds two characters, & and <, so 50000 turns give 100000 after the 12 of the
    // opening words. As GetXmlElementText answers only the first text child, the length also shows
    // that the references did not split the text into several nodes.
    for (int i = 0; i < 50000; ++i) text += "&amp;&lt;";
    text += "</r>";
    DOMElement* root = Parse(text);
    ZTString value;
    EXPECT_TRUE(GetXmlElementText(root, value));
    EXPECT_EQ(value.GetLength(), 12 + 100000);
}

class CountingHandler : public DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const Attributes&) override {
        ++elements;
    }
    int elements = 0;
};

TEST_F(Xml, EventReadingHasTheSameGuards) {
    CountingHandler handler;
    const std::string good = "<r><a/><b/></r>";
    parser->ParseMemoryWithHandler(good.data(), good.size(), handler);
    EXPECT_EQ(handler.elements, 3);

    const std::string laughs = BillionLaughs();
    EXPECT_THROW(parser->ParseMemoryWithHandler(laughs.data(), laughs.size(), handler), ZTException);
    const std::string secret = Folder() + "/secret.txt";
    WriteText(secret, "SECRET-MARKER");
    const std::string external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>";
    EXPECT_THROW(parser->ParseMemoryWithHandler(external.data(), external.size(), handler), ZTException);
    // The parser stays usable.
    handler.elements = 0;
    parser->ParseMemoryWithHandler(good.data(), good.size(), handler);
    EXPECT_EQ(handler.elements, 3);
}

TEST(XmlZip, ExtractZipToFolderTakesSlashesAndAppendsWhatWasMade) {
    // Static because the lambdas below capture nothing and can reach only variables of static
    // storage.
    static ZTString seenFolder, seenArchive;
    static bool fail = false;
    SZipServices services;
    services.zipPath = [](const ZTString&, const ZTString&) {};
    services.extractZip = [](const ZTString& folder, const ZTString& archive) {
        seenFolder = folder;
        seenArchive = archive;
        return 1;
    };
    services.extractZipCollect = [](const ZTString& folder, const ZTString& archive, ZTStringList& paths) {
        seenFolder = folder;
        seenArchive = archive;
        // The folder is collected before the throw, so the failing case has a partial list that
        // must not reach the caller.
        paths.push_back(std::make_shared<ZTString>(folder));
        if (fail) throw ZTException(1, "", 0, "");
        paths.push_back(std::make_shared<ZTString>("C:\\d\\x.txt"));
        return 1;
    };

    ZTStringList paths;
    paths.push_back(std::make_shared<ZTString>("earlier"));
    EXPECT_FALSE(ExtractZipToFolder(ZTString("C:/a/p.zip"), ZTString("C:/d"), &paths));  // nothing installed
    SetZipServices(services);
    EXPECT_TRUE(ExtractZipToFolder(ZTString("C:/a/p.zip"), ZTString("C:/d"), &paths));
    EXPECT_EQ(seenArchive.GetView(), u"C:\\a\\p.zip");
    EXPECT_EQ(seenFolder.GetView(), u"C:\\d");
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[1]->GetView(), u"C:\\d");
    EXPECT_EQ(paths[2]->GetView(), u"C:\\d\\x.txt");

    fail = true;
    EXPECT_FALSE(ExtractZipToFolder(ZTString("C:\\a\\p.zip"), ZTString("C:\\d"), &paths));
    // The exception came back as false, and the path collected before it was dropped.
    EXPECT_EQ(paths.size(), 3u);
    // fail is still true, so this can succeed only by the service that collects nothing: without a
    // list extractZip is called, not extractZipCollect.
    EXPECT_TRUE(ExtractZipToFolder(ZTString("C:/a/q.zip"), ZTString("C:/e"), nullptr));
    EXPECT_EQ(seenArchive.GetView(), u"C:\\a\\q.zip");
    // Installed services outlast the test, so empty ones are put back for the tests that follow.
    SetZipServices(SZipServices());
}

} // namespace

TEST_F(Xml, MissingAndUnreadableFilesThrowToTheCaller) {
    const std::string folder = Folder() + "/unread";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {{"missing", Folder() + "/absent.xml"}, {"a folder", folder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool caught = false;
        try {
            auto* document = parser->ParseFile(Win(c.path));
            if (document) document->release();
        } catch (const ZTException&) {
            caught = true;
        }
        EXPECT_TRUE(caught);
        // Through the handler form as well, and caught by a catch of anything.
        caught = false;
        try {
            struct : xercesc::DefaultHandler {
            } handler;
            parser->ParseFileWithHandler(Win(c.path), handler);
        } catch (...) {
            caught = true;
        }
        EXPECT_TRUE(caught);
    }
}

// The event reading of a file takes it piece by piece: a document of 16 MiB costs the reading a small part
// of its size, and its every element is seen.
TEST_F(Xml, TheEventReadingOfAFileHoldsNoCopyOfIt) {
    const std::string path = Folder() + "/large.xml";
    const std::string element = "<c a='1'>text</c>";
    // One element is 17 bytes, so 16777216 / 17 gives 986895 elements, together one byte less than
    // 16 MiB.
    const long count = (16L << 20) / long(element.size());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string block;
        for (int i = 0; i < 4096; ++i) block += element;
        out << "<r>";
        // Whole blocks of 4096 elements go out 240 times, then the last 3855 elements as a cut
        // block. Cutting at a multiple of the element's size keeps the document well formed.
        for (long left = count; left > 0; left -= 4096) out << (left >= 4096 ? block : block.substr(0, size_t(left) * element.size()));
        out << "</r>";
    }
    struct Counting : xercesc::DefaultHandler {
        void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
            ++elements;
        }
        long elements = 0;
    } handler;
    // The peak is set back so that memory used earlier in the process, such as for the block
    // above, does not hide the growth.
    testkit::ResetPeak();
    const long before = testkit::PeakKiB();
    parser->ParseFileWithHandler(Win(path), handler);
    const long growth = testkit::PeakKiB() - before;
    fs::remove(path);
    EXPECT_EQ(handler.elements, count + 1);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)growth;
#else
    // The bound is 4096 KiB, a quarter of the document, so a reading that held the file whole
    // would go over it. Sanitizer builds skip it, since their own bookkeeping adds memory.
    EXPECT_LT(growth, 4L << 10) << "KiB more at the peak for a document of 16 MiB";
#endif
}

// The last bytes of a document that do not reach the disk make the write fail.
TEST_F(Xml, AWriteCutShortByTheFileSizeLimitFails) {
    const std::string path = Folder() + "/limited.xml";
    std::string whole;
    {
        // A limit far above the document's size lets this write succeed; the length of its file
        // then sets the limits for the failing ones.
        testkit::ChildProcess child("xml_write_limited", {path, "100000000"});
        ASSERT_EQ(child.Expect(), "written");
        EXPECT_EQ(child.Wait(), 0);
        std::ifstream in(path, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 100u);
    }
    // Three bytes short lets nearly all of the file out, so the error comes only with the last
    // bytes; half the size makes the write fail well before them.
    for (size_t shortBy : {size_t(3), whole.size() / 2}) {
        SCOPED_TRACE(shortBy);
        std::filesystem::remove(path);
        testkit::ChildProcess child("xml_write_limited", {path, std::to_string(whole.size() - shortBy)});
        EXPECT_EQ(child.Expect(), "failed");
        EXPECT_EQ(child.Wait(), 0);
    }
}

// A file over the size a whole reading takes is refused unread by the event reading as by the document
// reading, as the whole reading refused it: a file refusal before any event, not a parse cut midway.
TEST_F(Xml, AFileOverTheWholeReadingsSizeIsRefusedBeforeAnyEvent) {
    const std::string path = Folder() + "/over.xml";
    // The start is well formed, so a reading that began before looking at the size would report r
    // and a to the handler.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "<r><a>x</a>";
    // Sparse: what follows the start is never written to the disk.
    ASSERT_EQ(truncate(path.c_str(), off_t(INT32_MAX) + 16), 0);
    struct Counting : xercesc::DefaultHandler {
        void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
            ++elements;
        }
        int elements = 0;
    } handler;
    // The catches are tried in order: only a ZTFileException sets the flag, while another
    // ZTException, such as one for bad XML met midway, leaves it false and fails the check below.
    bool fileRefused = false;
    try {
        parser->ParseFileWithHandler(Win(path), handler);
    } catch (const ZTFileException&) {
        fileRefused = true;
    } catch (const ZTException&) {
    }
    bool documentRefused = false;
    try {
        if (auto* document = parser->ParseFile(Win(path))) document->release();
    } catch (const ZTFileException&) {
        documentRefused = true;
    } catch (const ZTException&) {
    }
    fs::remove(path);
    EXPECT_TRUE(fileRefused);
    EXPECT_EQ(handler.elements, 0) << "events of a file the reading refuses";
    EXPECT_TRUE(documentRefused);
}
