// Documents that would grow past their own size as they are read are refused by every reading of the
// parser, before any of their content; valid documents that another program wrote, document types
// included, read as that program reads them.
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"
#include "testkit/HostileXml.h"
#include "testkit/PythonOracle.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

using namespace Zantor;
using namespace xercesc;

namespace {

// create_directories accepts a folder that is already there, so readings and tests may call this
// repeatedly.
std::string Folder() {
    const std::string folder = w32c::DriveC() + "/xmlgrowth";
    std::filesystem::create_directories(folder);
    return folder;
}

ZTString Win(const std::string& unixPath) { return ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath))); }

// Null becomes an empty string, since getValue answers null for an attribute that is absent. The
// DOM's getAttribute answers an empty string for it, so both kinds of reading report the same
// value.
std::string Utf8(const XMLCh* text) { return text ? w32c::Utf16ToUtf8(text) : std::string(); }

// What a reading saw: the elements, and the root's text and attribute "v".
struct SSeen {
    int elements = 0;
    std::string text, value;
};

// Gathers from events the same SSeen that FromDocument takes from a DOM tree. depth is raised
// after each start tag and lowered at each end tag, so it is 1 exactly while the reading is
// directly inside the root: in <r>t<c>x</c></r> the t is kept and the x is not.
class SeeingHandler : public DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const Attributes& a) override {
        if (++seen.elements == 1) seen.value = Utf8(a.getValue(u"v"));
        depth++;
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { depth--; }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        // The parser may deliver one run of text in several calls, hence the appending. chars is
        // measured by length, so it is copied into a string before Utf8, which reads up to a
        // terminator.
        if (depth == 1) seen.text += Utf8(std::u16string(chars, length).c_str());
    }
    SSeen seen;
    int depth = 0;
};

// Swallows every report, so with ParseSource a refusal reaches the test only if the parser itself
// throws.
class SilentReporter : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException&) override {}
    void resetErrors() override {}
};

// Takes over the document and releases it. Only text and character data sections directly under
// the root are joined, which matches the depth test of SeeingHandler.
SSeen FromDocument(DOMDocument* document) {
    SSeen seen;
    const DOMElement* root = document->getDocumentElement();
    // The star matches every element, the root included: <r v='1'>t<c/></r> counts 2.
    seen.elements = int(document->getElementsByTagName(u"*")->getLength());
    seen.value = Utf8(root->getAttribute(u"v"));
    for (const DOMNode* n = root->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::TEXT_NODE || n->getNodeType() == DOMNode::CDATA_SECTION_NODE)
            seen.text += Utf8(n->getNodeValue());
    // Comes after the copying, as the node values belong to the document's memory and go with it.
    document->release();
    return seen;
}

// Every reading the parser offers, each answering what it saw; a refusal throws, before any content unless
// the content itself is refused.
struct SReading {
    const char* name;
    std::function<SSeen(ZTXmlParser&, const std::string& bytes)> read;
};

// refusedBeforeContent is false for documents whose content is itself the reason for refusal,
// where start tags have been reported before the parser gives up. The readings that build a
// document return nothing on refusal, so only the event readings check it. The lambdas capture it
// by value because they outlive this call.
std::vector<SReading> Readings(bool refusedBeforeContent = true) {
    return {
        {"memory", [](ZTXmlParser& p, const std::string& b) { return FromDocument(p.ParseMemory(b.data(), b.size())); }},
        {"file",
         [](ZTXmlParser& p, const std::string& b) {
             const std::string path = Folder() + "/document.xml";
             // The temporary stream is closed at the end of this statement, so the whole text is
             // in the file before the parser opens it.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
             return FromDocument(p.ParseFile(Win(path)));
         }},
        {"source",
         [](ZTXmlParser& p, const std::string& b) {
             // The false leaves the buffer with b, which lives longer than the source.
             MemBufInputSource source(reinterpret_cast<const XMLByte*>(b.data()), b.size(), "test", false);
             SilentReporter reporter;
             return FromDocument(p.ParseSource(source, reporter));
         }},
        {"events",
         [=](ZTXmlParser& p, const std::string& b) {
             SeeingHandler h;
             try {
                 p.ParseMemoryWithHandler(b.data(), b.size(), h);
             } catch (const ZTException&) {
                 if (refusedBeforeContent) {
                     EXPECT_EQ(h.seen.elements, 0) << "content was read before the refusal";
                 }
                 // Thrown on, since the tests themselves look for the refusal and its code.
                 throw;
             }
             return h.seen;
         }},
        {"events of a file",
         [=](ZTXmlParser& p, const std::string& b) {
             const std::string path = Folder() + "/events.xml";
             std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
             SeeingHandler h;
             try {
                 p.ParseFileWithHandler(Win(path), h);
             } catch (const ZTException&) {
                 if (refusedBeforeContent) {
                     EXPECT_EQ(h.seen.elements, 0) << "content was read before the refusal";
                 }
                 throw;
             }
             return h.seen;
         }},
        {"events until stopped",
         [=](ZTXmlParser& p, const std::string& b) {
             SeeingHandler h;
             const bool stop = false;
             try {
                 // stop stays false, so the answer must be true: the reading ran to the end of the
                 // document.
                 EXPECT_TRUE(p.ParseMemoryUntilStopped(b.data(), b.size(), h, stop));
             } catch (const ZTException&) {
                 if (refusedBeforeContent) {
                     EXPECT_EQ(h.seen.elements, 0) << "content was read before the refusal";
                 }
                 throw;
             }
             return h.seen;
         }},
    };
}

class XmlGrowth : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running without the library.
    void SetUp() override { ASSERT_TRUE(InitializeXml()); }
};

} // namespace

TEST_F(XmlGrowth, EveryHostileDocumentTypeIsRefusedByEveryReading) {
    const std::string outside = Folder() + "/outside.txt";
    // Written before the loop, so a document that names this file points at something readable and
    // its refusal is not owed to a missing file.
    std::ofstream(outside) << "OUTSIDE";
    ZTXmlParser parser;
    for (const testkit::SHostileXml& h : testkit::HostileXmlDocuments("r", "<c>kept</c>", outside)) {
        for (const SReading& r : Readings()) {
            SCOPED_TRACE(h.what + " / " + r.name);
            try {
                r.read(parser, h.bytes);
                ADD_FAILURE() << "read";
            } catch (const ZTException& e) {
                EXPECT_EQ(e.GetCode(), 1);
            }
        }
    }
    // The parser reads on after its refusals.
    for (const SReading& r : Readings()) EXPECT_EQ(r.read(parser, "<r v='1'>t<c/></r>").elements, 2) << r.name;
}

// Documents that python3's DOM writer wrote, each element inside the one before with an attribute: one
// nested as deep as the parser reads is read whole by every reading, one a level deeper is refused by each,
// and the parser reads on after that.
TEST_F(XmlGrowth, ADocumentNestedPastTheDeepestNestingIsRefusedByEveryReading) {
    // The script reads one number a line and prints one document a line, and the root counts as
    // the first level: 3 gives r, c, c.
    const char* const script = R"PY(
import sys
import xml.dom.minidom as minidom
# The writer calls itself once per level.
sys.setrecursionlimit(20000)
impl = minidom.getDOMImplementation()
for line in sys.stdin:
    doc = impl.createDocument(None, 'r', None)
    node = doc.documentElement
    node.setAttribute('v', 'deep')
    for i in range(int(line) - 1):
        child = doc.createElement('c')
        child.setAttribute('n', str(i))
        node = node.appendChild(child)
    print(doc.toxml())
)PY";
    const size_t deepest = ZTXmlParser::kDeepestNesting;
    const std::vector<std::string> documents =
        testkit::RunPython(script, {std::to_string(deepest), std::to_string(deepest + 1)});
    ASSERT_EQ(documents.size(), 2u);
    ZTXmlParser parser;
    // The document that is too deep has its outer elements reported before the limit is met, so no
    // check for zero elements is wanted here.
    for (const SReading& r : Readings(false)) {
        SCOPED_TRACE(r.name);
        SSeen seen;
        ASSERT_NO_THROW(seen = r.read(parser, documents[0]));
        EXPECT_EQ(seen.elements, int(deepest));
        EXPECT_EQ(seen.value, "deep");
        try {
            r.read(parser, documents[1]);
            ADD_FAILURE() << "read";
        } catch (const ZTException& e) {
            EXPECT_EQ(e.GetCode(), 1);
        }
        EXPECT_EQ(r.read(parser, "<r v='1'>t<c/></r>").elements, 2) << "after the refusal";
    }
}

// Declarations that XML lets a document make again, and that then define nothing (a predefined entity, an
// attribute declared once before): every reading reads the document.
TEST_F(XmlGrowth, DeclarationsMadeAgainAreReadByEveryReading) {
    ZTXmlParser parser;
    // In the first text the character reference &#38; is resolved when the entity is declared,
    // leaving &#60;, which gives < where &lt; is used. In the second the earlier declaration of v
    // binds, so the default d of the later one must not appear and v stays absent.
    for (const std::string text : {"<!DOCTYPE r [<!ENTITY lt \"&#38;#60;\">]><r v='&lt;'>&lt;</r>",
                                   "<!DOCTYPE r [<!ATTLIST r v CDATA #IMPLIED><!ATTLIST r v CDATA \"d\">]><r>&lt;</r>"}) {
        for (const SReading& r : Readings()) {
            SCOPED_TRACE(text + " / " + r.name);
            SSeen seen;
            ASSERT_NO_THROW(seen = r.read(parser, text));
            EXPECT_EQ(seen.text, "<");
            EXPECT_EQ(seen.value, text.find("ENTITY") != std::string::npos ? "<" : "");
        }
    }
}

// Documents written by Debian's python3 (its DOM writer and its tree writer), with document types that
// declare elements, attribute lists without defaults and outside definitions, comments, processing
// instructions, character data sections, escaped and non-ASCII text, in UTF-8 and UTF-16; python3 reads
// each back and says what it holds.
TEST_F(XmlGrowth, ValidDocumentsOfAnotherWriterReadAsItReadsThem) {
    // Four subsets, three pairs of identifiers and four texts make 48 documents, each in two
    // encodings, and the tree writer adds two more: 98 lines. A line holds the bytes in hex, the
    // element count, the root's text and v. Hex keeps line breaks and binary bytes from splitting
    // a line, and a dash stands for an empty text because an empty field would shift those after
    // it.
    const char* const script = R"PY(
import sys, binascii
import xml.dom.minidom as minidom
import xml.etree.ElementTree as ET
impl = minidom.getDOMImplementation()
def build(doctype, text, value, children, cdata):
    doc = impl.createDocument(None, 'r', doctype)
    root = doc.documentElement
    root.setAttribute('v', value)
    root.appendChild(doc.createComment(' a comment '))
    root.appendChild(doc.createProcessingInstruction('app', 'x="1"'))
    root.appendChild(doc.createTextNode(text))
    if cdata:
        root.appendChild(doc.createCDATASection(cdata))
    for i in range(children):
        c = doc.createElement('c')
        c.setAttribute('n', str(i))
        root.appendChild(c)
    return doc
def dtd(public, system, subset):
    d = impl.createDocumentType('r', public, system)
    d.internalSubset = subset
    return d
subsets = [
    None,
    '<!ELEMENT r ANY><!ELEMENT c EMPTY>',
    '<!ELEMENT r (#PCDATA|c)*><!ATTLIST r v CDATA #IMPLIED><!ATTLIST c n CDATA #REQUIRED><!-- x --><?p y?>',
    '<!NOTATION png SYSTEM "image/png"><!ELEMENT c EMPTY>',
]
texts = ['plain', 'a < b & c > d "q" \'s\'', '\u65e5\u672c\u8a9e \u00e9 \U0001F600', ' spaced  out ']
for line in sys.stdin:
    pass
out = []
n = 0
for s in subsets:
    for public, system in [(None, None), (None, 'r.dtd'), ('-//x//r', 'http://127.0.0.1:9/r.dtd')]:
        for t in texts:
            n += 1
            doctype = None if s is None and public is None and system is None else dtd(public, system, s)
            doc = build(doctype, t, t[::-1], n % 4, ']]' if n % 3 == 0 else None)
            for enc in ['utf-8', 'utf-16']:
                data = doc.toxml(encoding=enc)
                back = minidom.parseString(data).documentElement
                text = ''.join(c.data for c in back.childNodes if c.nodeType in (c.TEXT_NODE, c.CDATA_SECTION_NODE))
                count = 1 + len(back.getElementsByTagName('c'))
                out.append('%s %d %s %s' % (binascii.hexlify(data).decode(), count,
                           binascii.hexlify(text.encode('utf-8')).decode() or '-',
                           binascii.hexlify(back.getAttribute('v').encode('utf-8')).decode() or '-'))
root = ET.Element('r', v='tree')
root.text = 'from the tree writer & co'
for i in range(3):
    ET.SubElement(root, 'c', n=str(i))
for enc in ['utf-8', 'utf-16']:
    data = ET.tostring(root, encoding=enc, xml_declaration=True)
    back = ET.fromstring(data)
    out.append('%s %d %s %s' % (binascii.hexlify(data).decode(), 1 + len(back.findall('c')),
               binascii.hexlify(back.text.encode('utf-8')).decode(), binascii.hexlify(b'tree').decode()))
print('\n'.join(out))
)PY";
    const std::vector<std::string> lines = testkit::RunPython(script, {"go"});
    ASSERT_GT(lines.size(), 90u);
    // Two digits make one byte. A dash cannot be mistaken for data, as it is no hex digit.
    auto unhex = [](const std::string& hex) {
        std::string out;
        if (hex == "-") return out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return out;
    };
    ZTXmlParser parser;
    int typed = 0;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string bytesHex, textHex, valueHex;
        int count = 0;
        fields >> bytesHex >> count >> textHex >> valueHex;
        const std::string bytes = unhex(bytesHex), text = unhex(textHex), value = unhex(valueHex);
        // UTF-16 puts a zero byte after each of these letters in little-endian order, so the word
        // is searched for in that form too. The length 13 is given because a string made from the
        // literal alone would end at its first zero.
        if (bytes.find("DOCTYPE") != std::string::npos || bytes.find(std::string("D\0O\0C\0T\0Y\0P\0E", 13)) !=
                                                              std::string::npos)
            ++typed;
        for (const SReading& r : Readings()) {
            SCOPED_TRACE(std::string(r.name) + ": " + bytes.substr(0, 160));
            SSeen seen;
            ASSERT_NO_THROW(seen = r.read(parser, bytes));
            EXPECT_EQ(seen.elements, count);
            EXPECT_EQ(seen.text, text);
            EXPECT_EQ(seen.value, value);
        }
    }
    // Of the 12 combinations of subset and identifiers one has no document type, which leaves 11
    // times 4 texts times 2 encodings: 88 typed documents.
    EXPECT_GT(typed, 60) << "the writer's document types were not in the documents";
}
