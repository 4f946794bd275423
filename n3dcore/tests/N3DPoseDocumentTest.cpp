/*
 * Tests how poses are saved as XML and what a refused or failed save leaves behind. Scene nodes
 * are captured into a pose, the pose is written, and the file is read back by the program's own
 * parser or by a Python script that compares names, identifiers and numbers. Failing saves are
 * aimed at a path that already holds a file: its content and the folder's listing must be the same
 * afterwards. The lower-level element writers are also called directly, for joint details and for
 * trees deeper than a file may hold.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "n3dcore/scene/N3DPoseDocument.h"
#include "n3dcore/tests/N3DDeepChain.h"
#include "testkit/NonFiniteFloats.h"
#include "testkit/PythonOracle.h"

using namespace N3DCore;
using filetest::Content;
using filetest::P;
using filetest::Put;
using filetest::U8;
using Imath::Quatf;
using Imath::V3f;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using Zantor::ZTString;

namespace {

// The code under test takes Windows paths, while the standard file functions and the Python script
// need the path on the host.
std::string Unix(const ZTString& path) { return w32c::ToUnixPath(path.GetView(), false); }

// Scene nodes owned here, linked into a tree for the pose to capture.
struct Scene {
    std::vector<std::unique_ptr<N3DNode>> nodes;
    // A null parent makes the node a root. Otherwise the parent must already have been added,
    // which the destructor relies on.
    N3DNode* Add(N3DNode* parent, const ZTString& name, int32_t id) {
        nodes.push_back(std::make_unique<N3DNode>());
        N3DNode* n = nodes.back().get();
        n->SetName(N3DString(name));
        n->id = id;
        if (parent) parent->AddChild(n);
        return n;
    }
    // Parents are created before their children, so going backwards unlinks children first. When
    // the vector then frees the nodes, none is still linked to another.
    ~Scene() {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            if (N3DNode* parent = (*it)->GetParent()) parent->RemoveChild(it->get());
        }
    }
};

// Tests that care whether an attribute exists ask hasAttribute or count the attributes, rather
// than rely on the text returned here.
std::string Attr(const DOMElement* e, const char* name) {
    std::string out;
    Zantor::GetXmlAttributeNarrow(e, name, out);
    return out;
}

// Looks at direct children only, so nested nodes are not mixed with those of the level above. The
// type is checked before the cast because the text between elements is a child too.
std::vector<const DOMElement*> Children(const DOMElement* e, const char16_t* name) {
    std::vector<const DOMElement*> out;
    for (const xercesc::DOMNode* c = e->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
            std::u16string_view(c->getNodeName()) == std::u16string_view(name))
            out.push_back(static_cast<const DOMElement*>(c));
    }
    return out;
}

// The names in a folder, side files included.
std::vector<std::string> Listing(const ZTString& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(Unix(folder))) out.push_back(entry.path().filename());
    // A directory is listed in no particular order; sorting lets two listings be compared as they
    // are.
    std::sort(out.begin(), out.end());
    return out;
}

class N3DPoseDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Zantor::InitializeXml());
        Zantor::CreateFolderTree(P(R"(C:\poses)"));
    }
    // Gives null when the file cannot be parsed, so tests assert the result before use. They also
    // release the document once they have read it.
    DOMDocument* Parse(const ZTString& path) { return parser.ParseFile(path); }
    // An earlier file at the path a failed save must leave alone; the folder's names with it.
    std::vector<std::string> PutEarlierFile(const ZTString& path) {
        Put(path, "earlier pose\n");
        return Listing(P(R"(C:\poses)"));
    }
    Zantor::ZTXmlParser parser;
};

TEST_F(N3DPoseDocumentTest, ThePartsOfADocument) {
    Scene scene;
    N3DNode* hip = scene.Add(nullptr, P("hip"), -1);
    // The name contains the characters that have a meaning in XML markup, both kinds of quotes
    // among them. It must come back from the parser exactly as it was given.
    N3DNode* knee = scene.Add(hip, P("k<n>&\"e'e"), 7);
    hip->SetTranslation(V3f(0.1f, 0, 0));
    knee->SetRotation(Quatf(0.5f, 0.5f, -0.5f, 0.5f));
    // The large and the small factor are printed with an exponent, so the text checked below
    // covers that notation as well as plain numbers.
    knee->SetScale(V3f(2, 1e10f, 1e-5f));
    N3DPose pose;
    // With true the children are captured along with the node. The copies belong to the pose, and
    // changing them leaves the scene as it is.
    CPoseNode* top = pose.AddNode(hip, true);
    // Capturing keeps no identifiers (the scene's are its own); a pose node's is written as it stands.
    ASSERT_EQ(top->GetChildren().size(), 1u);
    EXPECT_EQ(top->GetChildren()[0]->id, -1);
    top->GetChildren()[0]->id = 7;
    pose.aliasName = P("walk");
    pose.searchTags = {P("a"), P("b")};
    const ZTString path = P(R"(C:\poses\p.xml)");
    ASSERT_TRUE(WritePoseFile(&pose, path));
    const std::string bytes = Content(path);
    // Finding the text at position 0 means that the file starts with the XML declaration and
    // nothing stands before it.
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << bytes;

    DOMDocument* doc = Parse(path);
    ASSERT_NE(doc, nullptr);
    const DOMElement* root = doc->getDocumentElement();
    // The library's strings are UTF-16 and end in zero, so the length is measured before
    // converting.
    EXPECT_EQ(U8(ZTString(root->getTagName(), int32_t(xercesc::XMLString::stringLen(root->getTagName())))),
              "dorudidurizidaz");
    EXPECT_EQ(Attr(root, "version"), "1.0.0");
    const auto infos = Children(root, u"info");
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(Attr(infos[0], "tool"), "Vandrel Posmark 1.0");
    EXPECT_TRUE(infos[0]->hasAttribute(u"author") && infos[0]->hasAttribute(u"comment"));
    const auto poses = Children(root, u"pose");
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(Attr(poses[0], "alias_name"), "walk");
    EXPECT_EQ(Attr(poses[0], "search_tags"), "a b");
    EXPECT_EQ(Attr(poses[0], "version"), "1.0.0");
    EXPECT_TRUE(Children(poses[0], u"Skirt").empty());
    const auto roots = Children(poses[0], u"node");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(Attr(roots[0], "id"), "-1");
    // Nine significant digits show the float nearest to 0.1, which is 0.100000001, and so allow it
    // to be read back without loss.
    EXPECT_EQ(Attr(roots[0], "trans"), "0.100000001 0 0");
    // This is the rotation of an unturned node, so the real part comes first and the vector part
    // follows.
    EXPECT_EQ(Attr(roots[0], "rotquat"), "1 0 0 0");
    EXPECT_EQ(Attr(roots[0], "scale"), "1 1 1");
    EXPECT_FALSE(roots[0]->hasAttribute(u"rotstiffness"));  // no joint details in a saved pose
    const auto kids = Children(roots[0], u"node");
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(Attr(kids[0], "name"), "k<n>&\"e'e");
    EXPECT_EQ(Attr(kids[0], "id"), "7");
    EXPECT_EQ(Attr(kids[0], "rotquat"), "0.5 0.5 -0.5 0.5");
    EXPECT_EQ(Attr(kids[0], "scale"), "2 1e+10 9.99999975e-06");
    doc->release();

    // The library lists attributes by name; the file shows them in that order.
    EXPECT_NE(bytes.find("author=\"\" comment=\"\" tool="), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("id=\"-1\" name=\"hip\" rotquat="), std::string::npos) << bytes;
}

TEST_F(N3DPoseDocumentTest, JointDetailsSkirtAndAnEmptyPose) {
    Scene scene;
    N3DNode* arm = scene.Add(nullptr, P("arm"), 3);
    arm->isskeleton = true;
    N3DPose pose;
    // With false the node is captured without its children; this one has none.
    pose.AddNode(arm, false);
    // Points and vectors belong together by index. Each pair becomes one line of the Skirt text,
    // the point first.
    pose.skirtPoints = {V3f(1, 2, 3), V3f(0.1f, -0.5f, 0)};
    pose.skirtVectors = {V3f(0, 0, 1), V3f(4, 5, 6)};
    DOMElement* root = CreatePoseDocument();
    ASSERT_NE(root, nullptr);
    WritePoseElement(root, &pose, true);
    // Null arguments must leave the document unchanged. The single pose and single node counted
    // after parsing prove it, as an extra element would raise the count.
    WritePoseElement(root, nullptr, true);  // skipped
    WritePoseNodeElement(nullptr, arm, true, true);
    const ZTString path = P(R"(C:\poses\details.xml)");
    ASSERT_TRUE(XmlSaveDocument(root->getOwnerDocument(), path));

    DOMDocument* doc = Parse(path);
    ASSERT_NE(doc, nullptr);
    const auto poses = Children(doc->getDocumentElement(), u"pose");
    ASSERT_EQ(poses.size(), 1u);
    EXPECT_EQ(Attr(poses[0], "search_tags"), "");
    const auto nodes = Children(poses[0], u"node");
    ASSERT_EQ(nodes.size(), 1u);
    const DOMElement* n = nodes[0];
    // The details checked here, apart from the skeleton flag set above, are the defaults of a new
    // node: a stiffness of 0.33, and angle limits of minus and plus pi.
    EXPECT_EQ(Attr(n, "rotstiffness"), "0.330000013");
    EXPECT_EQ(Attr(n, "anglelimitx"), "-3.14159274 3.14159274");
    EXPECT_EQ(Attr(n, "isskeleton"), "1");
    EXPECT_EQ(Attr(n, "isik"), "0");
    EXPECT_EQ(Attr(n, "isdraw"), "1");
    EXPECT_EQ(Attr(n, "initialrotquat"), "1 0 0 0");
    EXPECT_EQ(Attr(n, "anglereferencetype"), std::to_string(arm->anglereferencetype));
    // The total catches an attribute that was added or lost without being named in the checks
    // above.
    EXPECT_EQ(n->getAttributes()->getLength(), 31u);
    const auto skirts = Children(poses[0], u"Skirt");
    ASSERT_EQ(skirts.size(), 1u);
    std::string text;
    ASSERT_TRUE(Zantor::GetXmlElementTextNarrow(skirts[0], text));
    EXPECT_EQ(text, "1 2 3 0 0 1 \n0.100000001 -0.5 0 4 5 6 \n");
    doc->release();

    N3DPose empty;
    // This goes to the path of the file just read, so it also covers a successful save over an
    // existing file.
    ASSERT_TRUE(WritePoseFile(&empty, path));
    doc = Parse(path);
    ASSERT_NE(doc, nullptr);
    const auto emptyPoses = Children(doc->getDocumentElement(), u"pose");
    ASSERT_EQ(emptyPoses.size(), 1u);
    EXPECT_EQ(emptyPoses[0]->getFirstChild() == nullptr || Children(emptyPoses[0], u"node").empty(), true);
    // The three are the alias name, the search tags and the version. They are written even when
    // the pose has nothing in it.
    EXPECT_EQ(emptyPoses[0]->getAttributes()->getLength(), 3u);
    EXPECT_TRUE(Children(emptyPoses[0], u"Skirt").empty());
    doc->release();
}

TEST(N3DPoseDocument, FloatsAsANineDigitStreamWritesThem) {
    std::mt19937 random(11);
    // Among the fixed values, 123456789 is stored as 123456792 and still fits nine digits, while
    // 1e9 needs a tenth and switches to an exponent. Negative zero must keep its sign, and the
    // last ones are the smallest and largest magnitudes and the infinities.
    std::vector<float> values = {1.0f, 0.1f, 0.33f, -3.14159265f, 0.0f, -0.0f, 1e-4f, 9.99999e-5f, 123456789.0f,
                                 1e9f, 1e-45f, 3.4028235e38f, INFINITY, -INFINITY};
    // Random bit patterns spread over all exponents, which random values from a range would not.
    // The seed is fixed, so a failure comes back on the next run.
    for (int i = 0; i < 2000; ++i) {
        const uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isfinite(f)) values.push_back(f);
    }
    for (float v : values) {
        // The expected text comes from a real stream, so AppendFloat9 has to follow its rules for
        // trailing zeros and exponents as well as its digits.
        std::ostringstream stream;
        SetStreamPrecision9(stream);
        stream << v;
        std::string text;
        AppendFloat9(text, v);
        EXPECT_EQ(text, stream.str()) << v;
    }
}

// Writes a pose over an existing file in a child whose files may not grow past a few bytes.
TEST_F(N3DPoseDocumentTest, AFailedSaveLeavesTheEarlierFile) {
    const ZTString folder = P(R"(C:\poses)");
    const ZTString path = P(R"(C:\poses\keep.xml)");
    const auto before = PutEarlierFile(path);
    Scene scene;
    N3DNode* top = scene.Add(nullptr, P("top"), 1);
    N3DNode* deep = top;
    // The chain starts at 1 because top is the first level. It ends with exactly as many levels as
    // a document may have, so one more node is too many.
    for (int i = 1; i < kMaxPoseDocumentDepth; ++i) deep = scene.Add(deep, P("d"), i);

    struct Case {
        const char* what;
        std::u16string name;
        bool tooDeep;
    };
    // XML 1.0 has no way to write these characters, not even escaped, so a name with one of them
    // must be refused before the earlier file is touched.
    const Case cases[] = {
        {"control character", u"a\x01", false}, {"lone surrogate", u"\xd800", false},
        {"U+FFFF", u"\xffff", false},          {"U+FFFE", u"x\xfffe", false},
        {"too deep", u"ok", true},
    };
    for (const Case& c : cases) {
        // The extra node goes below the deepest one and makes the tree one level too deep, while
        // its name is harmless.
        N3DNode* extra = c.tooDeep ? scene.Add(deep, P("last"), 0) : nullptr;
        if (!c.tooDeep) deep->SetName(N3DString(ZTString(c.name.data(), int32_t(c.name.size()))));
        N3DPose pose;
        pose.AddNode(top, true);
        EXPECT_FALSE(WritePoseFile(&pose, path)) << c.what;
        EXPECT_TRUE(Content(path) == "earlier pose\n") << c.what;
        EXPECT_EQ(Listing(folder), before) << c.what;
        if (extra) deep->RemoveChild(extra);
        // Both changes are undone, so the next case fails for its own reason and the chain is
        // valid again for the saves further down.
        deep->SetName(N3DString("d"));
    }
    {
        N3DPose alias;
        // The tab is a legal character, so the refusal has to come from the second tag. Searching
        // only the alias or only the first tag would miss it.
        alias.aliasName = P("tab\tok");
        alias.searchTags = {P("x"), ZTString(u"\x02", 1)};
        EXPECT_FALSE(WritePoseFile(&alias, path));
        EXPECT_TRUE(Content(path) == "earlier pose\n");
    }
    // A save into a missing folder must fail without creating the folder on the way.
    EXPECT_FALSE(WritePoseFile(nullptr, P(R"(C:\poses\missing\p.xml)")));
    EXPECT_FALSE(Zantor::PathExists(P(R"(C:\poses\missing)")));

    // A full disk: the child's files may not grow past 64 bytes, so the side file cannot be completed.
    N3DPose big;
    big.AddNode(top, true);
    const std::string unixFolder = Unix(folder);
    // A file size limit holds for the whole process, and once the hard limit is lowered an
    // ordinary process cannot raise it again. A child takes it, so the test program itself stays
    // unlimited.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error, which is the path the save has to handle.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is 0 when the save failed as it should. _exit leaves at once, so the child
        // does not run the exit handlers or flush the buffers it inherited from the test program.
        _exit(WritePoseFile(&big, path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success on a full disk";
    EXPECT_TRUE(Content(path) == "earlier pose\n");
    EXPECT_EQ(Listing(folder), before);

    // The deepest tree allowed is written.
    ASSERT_TRUE(WritePoseFile(&big, path));
    DOMDocument* doc = Parse(path);
    ASSERT_NE(doc, nullptr);
    doc->release();
    // The file was replaced under its own name and no side file remains, so the listing is the
    // same even after success.
    EXPECT_EQ(Listing(folder), before);
}

TEST_F(N3DPoseDocumentTest, OtherThreadsParseWhilePosesAreSaved) {
    Put(P(R"(C:\poses\other.xml)"), "<a><b c=\"1\"/><b c=\"2\"/></a>");
    Scene scene;
    N3DNode* top = scene.Add(nullptr, P("top"), 1);
    for (int i = 0; i < 20; ++i) scene.Add(top, P("c"), i);
    std::atomic<bool> stop{false};
    std::atomic<int> parsed{0};
    // The reader has a parser of its own, as the two threads share the XML library but no parser.
    // Each document is released at once, so the loop does not pile them up.
    std::thread reader([&] {
        Zantor::ZTXmlParser own;
        while (!stop) {
            DOMDocument* doc = own.ParseFile(P(R"(C:\poses\other.xml)"));
            if (doc) {
                ++parsed;
                doc->release();
            }
        }
    });
    int saved = 0;
    for (int i = 0; i < 40; ++i) {
        N3DPose pose;
        pose.AddNode(top, true);
        saved += WritePoseFile(&pose, P(R"(C:\poses\t.xml)")) ? 1 : 0;
    }
    // The flag ends the loop after the current round, and the join makes sure that the count is
    // final before it is read.
    stop = true;
    reader.join();
    EXPECT_EQ(saved, 40);
    // Without this the test would also pass if the reader had never parsed a document.
    EXPECT_GT(parsed.load(), 0);
    DOMDocument* doc = Parse(P(R"(C:\poses\t.xml)"));
    ASSERT_NE(doc, nullptr);
    doc->release();
}

// Checks the files independently of the C++ code. Each file line gives a path and its alias, and
// the lines after it describe that file's nodes in document order. Texts arrive as hex, so tabs
// and line breaks inside a name cannot break the line format, and floats as their bytes, so that
// Python does its own rounding to nine digits. The first line printed is the verdict of xmllint,
// followed by one per alias and per node.
const char* const kReadBack = R"PY(
import subprocess, struct, sys
import xml.etree.ElementTree as ET
import numpy as np
lines = [l.rstrip('\n') for l in sys.stdin]
files = [l.split('\t')[1] for l in lines if l.startswith('file\t')]
lint = subprocess.run(['xmllint', '--noout'] + files, capture_output=True, text=True)
print('lint', lint.returncode, lint.stderr.replace('\n', ' | ')[:400])
def f9(h):
    return '%.9g' % np.float32(struct.unpack('<f', bytes.fromhex(h))[0])
nodes = []
for l in lines:
    p = l.split('\t')
    if p[0] == 'file':
        nodes = [n for n in ET.parse(p[1]).getroot().iter('node')]
        pose = ET.parse(p[1]).getroot().find('pose')
        want = bytes.fromhex(p[2]).decode('utf-8') if p[2] else ''
        print('alias', 'ok' if pose.get('alias_name') == want else 'bad %r' % pose.get('alias_name'))
        i = 0
        continue
    n = nodes[i]; i += 1
    name = bytes.fromhex(p[0]).decode('utf-8') if p[0] else ''
    bad = []
    if n.get('name') != name: bad.append('name %r != %r' % (n.get('name'), name))
    if n.get('id') != p[1]: bad.append('id')
    fl = p[2].split(',')
    for attr, part in (('trans', fl[0:3]), ('rotquat', fl[3:7]), ('scale', fl[7:10])):
        want = ' '.join(f9(h) for h in part)
        if n.get(attr) != want: bad.append('%s %s != %s' % (attr, n.get(attr), want))
    print('node', 'ok' if not bad else '; '.join(bad))
)PY";

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Gives the bytes in memory order. The script unpacks them as little-endian, so 1.0 is sent as
// 0000803f.
std::string FloatHex(float f) {
    unsigned char b[4];
    std::memcpy(b, &f, 4);
    return Hex(std::string(reinterpret_cast<char*>(b), 4));
}

TEST_F(N3DPoseDocumentTest, XmllintAcceptsAndPythonReadsBackEqual) {
    std::mt19937 random(5);
    // Besides markup and whitespace there are characters of two and three UTF-8 bytes, and a
    // surrogate pair as the last two units, which takes four.
    const std::u16string alphabet = u"aZ9 _<>&\"'\t\n\r\x00e9\x4e2d\xfffd\xd83d\xde00";
    auto randomText = [&] {
        std::u16string s;
        const int length = int(random() % 8);
        for (int i = 0; i < length; ++i) {
            // The last unit is left out of the draw, so the low surrogate is never picked alone.
            // The high one brings its partner along, and the text stays valid.
            const size_t k = random() % (alphabet.size() - 1);
            if (alphabet[k] == 0xd83d) s += u"\xd83d\xde00";
            else if (alphabet[k] != 0xde00) s += alphabet[k];
        }
        return ZTString(s.data(), int32_t(s.size()));
    };
    auto randomFloat = [&] {
        for (;;) {
            const uint32_t bits = random();
            float f;
            std::memcpy(&f, &bits, 4);
            // A third of the numbers are arbitrary finite bit patterns. The others are multiples
            // of 1/64 between -15.625 and 15.625, which print as short decimals.
            if (std::isfinite(f)) return (random() % 3 == 0) ? f : float(int(random() % 2001) - 1000) / 64.0f;
        }
    };
    std::vector<std::string> lines;
    std::vector<Scene> scenes(8);
    int expectedNodes = 0;
    for (int f = 0; f < 8; ++f) {
        Scene& scene = scenes[size_t(f)];
        N3DPose pose;
        pose.aliasName = randomText();
        const int count = 1 + int(random() % 12);
        std::vector<N3DNode*> made;
        for (int i = 0; i < count; ++i) {
            // The parent is drawn from nodes made earlier, so no cycle can arise. About a quarter
            // of the nodes become further roots.
            N3DNode* parent = made.empty() || random() % 4 == 0 ? nullptr : made[random() % made.size()];
            N3DNode* n = scene.Add(parent, randomText(), int32_t(random()));
            n->trans = V3f(randomFloat(), randomFloat(), randomFloat());
            n->rotquat = Quatf(randomFloat(), randomFloat(), randomFloat(), randomFloat());
            n->scale = V3f(randomFloat(), randomFloat(), randomFloat());
            made.push_back(n);
        }
        for (N3DNode* n : made) {
            // Only roots are added, because capturing a root brings its whole subtree; adding the
            // others would write them twice.
            if (!n->GetParent()) pose.AddNode(n, true);
        }
        std::vector<N3DNode*> all(pose.GetRoots().begin(), pose.GetRoots().end());
        // The list grows while it is walked, so it is read by index. Identifiers are given to the
        // pose's nodes, since capturing does not take them over from the scene.
        for (size_t k = 0; k < all.size(); ++k) {
            all[k]->id = int32_t(random());
            all.insert(all.end(), all[k]->GetChildren().begin(), all[k]->GetChildren().end());
        }
        const ZTString path = P(R"(C:\poses\r)" + std::to_string(f) + ".xml");
        ASSERT_TRUE(WritePoseFile(&pose, path));
        lines.push_back("file\t" + Unix(path) + "\t" + Hex(U8(pose.aliasName)));
        // Document order: each pose tree depth first, children in order.
        std::vector<const N3DNode*> stack;
        // The last pushed is the first taken, so roots and children go on the stack in reverse.
        // The nodes then come out in the order in which the script meets them in the file.
        for (auto it = pose.GetRoots().rbegin(); it != pose.GetRoots().rend(); ++it) stack.push_back(*it);
        while (!stack.empty()) {
            const N3DNode* n = stack.back();
            stack.pop_back();
            // The order must be that of the script: three numbers of translation, the rotation
            // with its real part first, then the scale.
            const float fl[10] = {n->trans.x, n->trans.y, n->trans.z, n->rotquat.r, n->rotquat.v.x,
                                  n->rotquat.v.y, n->rotquat.v.z, n->scale.x, n->scale.y, n->scale.z};
            std::string floats;
            for (int k = 0; k < 10; ++k) floats += (k ? "," : "") + FloatHex(fl[k]);
            lines.push_back(Hex(U8(n->name.GetString())) + "\t" + std::to_string(n->id) + "\t" + floats);
            ++expectedNodes;
            for (auto it = n->GetChildren().rbegin(); it != n->GetChildren().rend(); ++it) stack.push_back(*it);
        }
    }
    const auto answer = testkit::RunPython(kReadBack, lines);
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[0].rfind("lint 0", 0), 0u) << answer[0];
    int nodes = 0, aliases = 0;
    for (size_t i = 1; i < answer.size(); ++i) {
        if (answer[i].rfind("node", 0) == 0) ++nodes;
        if (answer[i].rfind("alias", 0) == 0) ++aliases;
        EXPECT_TRUE(answer[i] == "node ok" || answer[i] == "alias ok") << answer[i];
    }
    // The counts catch a script that stopped early, since the lines it did print could all be
    // good.
    EXPECT_EQ(nodes, expectedNodes);
    EXPECT_EQ(aliases, 8);
}

TEST_F(N3DPoseDocumentTest, ANumberThatIsNotFiniteIsRefusedAndTheEarlierFileKept) {
    const ZTString folder = P(R"(C:\poses)");
    const ZTString path = P(R"(C:\poses\keep.xml)");
    const auto before = PutEarlierFile(path);
    Scene scene;
    N3DNode* hip = scene.Add(nullptr, P("hip"), 1);
    scene.Add(hip, P("knee"), 2);
    // Each written number in turn: the nine of the knee's transform, then one of a skirt point and of its
    // vector.
    for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats()) {
        for (int place = 0; place < 12; ++place) {
            // A new pose for each place keeps the bad numbers apart, so every refusal is due to a
            // single one.
            N3DPose pose;
            pose.AddNode(hip, true);
            pose.skirtPoints = {V3f(1, 2, 3)};
            pose.skirtVectors = {V3f(0, 1, 0)};
            N3DNode* knee = pose.GetRoots()[0]->GetChildren()[0];
            // Places 0 to 9 are the translation, rotation and scale of the pose's knee, 10 and 11
            // lie in the skirt. Pointers let one loop reach them all.
            float* numbers[12] = {&knee->trans.x, &knee->trans.y, &knee->trans.z, &knee->rotquat.r,
                                  &knee->rotquat.v.x, &knee->rotquat.v.y, &knee->rotquat.v.z, &knee->scale.x,
                                  &knee->scale.y, &knee->scale.z, &pose.skirtPoints[0].y, &pose.skirtVectors[0].z};
            *numbers[place] = bad.value;
            // The check in advance and the writer must agree, so a caller can ask first and rely
            // on the answer.
            EXPECT_FALSE(CanWritePoseDocument(&pose, false)) << bad.what << " at " << place;
            EXPECT_FALSE(WritePoseFile(&pose, path)) << bad.what << " at " << place;
            EXPECT_TRUE(Content(path) == "earlier pose\n") << bad.what << " at " << place;
            EXPECT_EQ(Listing(folder), before) << bad.what << " at " << place;
        }
    }
    // The joint details are checked when they are to be written, and only then.
    for (const testkit::NonFiniteFloat& bad : testkit::NonFiniteFloats()) {
        N3DPose pose;
        pose.AddNode(hip, true);
        N3DNode* knee = pose.GetRoots()[0]->GetChildren()[0];
        float* details[] = {&knee->initialrotquat.v.y, &knee->rotstiffness, &knee->decmaxratio.z,
                            &knee->angledecminy.second, &knee->anglelimitz.first};
        for (float* d : details) {
            // The value is put back after each round, so the next detail is tested alone. The
            // check after the loop confirms that nothing bad was left behind.
            const float kept = *d;
            *d = bad.value;
            EXPECT_TRUE(CanWritePoseDocument(&pose, false)) << bad.what;
            EXPECT_FALSE(CanWritePoseDocument(&pose, true)) << bad.what;
            *d = kept;
        }
        EXPECT_TRUE(CanWritePoseDocument(&pose, true));
    }
    // The pose saved once its numbers are finite again.
    N3DPose good;
    good.AddNode(hip, true);
    // The same path is used again, which shows that the refusals did not block it for a valid
    // pose.
    ASSERT_TRUE(WritePoseFile(&good, path));
    EXPECT_FALSE(Content(path) == "earlier pose\n");
}

// The numbers at the ends of the single-precision range, as Python's float32 gives them, are finite and
// written as they are.
TEST_F(N3DPoseDocumentTest, TheEdgesOfTheFloatRangeAreWrittenAndReadBack) {
    // Python supplies the values as bytes, so no decimal constant in C++ could round them first.
    // Among them are the largest and the smallest normal numbers, subnormal ones and negative
    // zero.
    const auto edges = testkit::RunPython(R"PY(
import struct
import numpy as np
f = np.finfo(np.float32)
for v in (f.max, -f.max, f.tiny, -f.tiny, np.nextafter(np.float32(0), np.float32(1)), np.float32(-0.0),
          np.nextafter(f.max, np.float32(0)), np.float32(1) + f.eps, np.float32(1e-40)):
    print(struct.pack('<f', np.float32(v)).hex())
)PY",
                                          {});
    ASSERT_EQ(edges.size(), 9u);
    std::vector<float> values;
    for (const std::string& h : edges) {
        const auto b = testkit::FromHex(h);
        ASSERT_EQ(b.size(), 4u);
        float f;
        std::memcpy(&f, b.data(), 4);
        values.push_back(f);
    }
    Scene scene;
    std::vector<N3DNode*> nodes;
    for (int i = 0; i < 3; ++i) {
        nodes.push_back(scene.Add(i ? nodes.back() : nullptr, P("n" + std::to_string(i)), i));
        float fl[10];
        // Nine values fill ten places, so the list wraps. The nodes start at 0, 10 % 9 = 1 and 20
        // % 9 = 2, which puts a value at a different place in each node.
        for (int k = 0; k < 10; ++k) fl[k] = values[size_t(i * 10 + k) % values.size()];
        nodes.back()->trans = V3f(fl[0], fl[1], fl[2]);
        nodes.back()->rotquat = Quatf(fl[3], fl[4], fl[5], fl[6]);
        nodes.back()->scale = V3f(fl[7], fl[8], fl[9]);
    }
    N3DPose pose;
    pose.AddNode(nodes[0], true);
    const ZTString path = P(R"(C:\poses\edges.xml)");
    ASSERT_TRUE(WritePoseFile(&pose, path));
    // The pose has no alias, so the field after the last tab is left empty, which the script reads
    // as an empty text.
    std::vector<std::string> lines{"file\t" + Unix(path) + "\t"};
    // Each node has at most one child, so following the first child visits them in document order.
    for (const N3DNode* n = pose.GetRoots()[0]; n; n = n->GetChildren().empty() ? nullptr : n->GetChildren()[0]) {
        const float fl[10] = {n->trans.x, n->trans.y, n->trans.z, n->rotquat.r, n->rotquat.v.x,
                              n->rotquat.v.y, n->rotquat.v.z, n->scale.x, n->scale.y, n->scale.z};
        std::string floats;
        for (int k = 0; k < 10; ++k) floats += (k ? "," : "") + FloatHex(fl[k]);
        lines.push_back(Hex(U8(n->name.GetString())) + "\t" + std::to_string(n->id) + "\t" + floats);
    }
    const auto answer = testkit::RunPython(kReadBack, lines);
    // One line from xmllint, one for the alias and three for the nodes.
    ASSERT_EQ(answer.size(), 5u);
    EXPECT_EQ(answer[0].rfind("lint 0", 0), 0u) << answer[0];
    for (size_t i = 1; i < answer.size(); ++i) EXPECT_TRUE(answer[i] == "node ok" || answer[i] == "alias ok") << answer[i];
}

} // namespace

// The elements of a pose as deep as a chain may be nest level by level, written without a call per
// level; the file writer itself still refuses such a tree.
TEST_F(N3DPoseDocumentTest, APoseDeeperThanTheStackIsWrittenAsElements) {
    // The top node is a local variable and the chain hangs below it; the pose then captures its
    // own copy of the whole depth.
    N3DNode top;
    N3DNode* leaf = n3ddeepchain::HangChain(&top);
    leaf->SetName(N3DString("leaf"));
    N3DPose pose;
    ASSERT_NE(pose.AddNode(&top, true), nullptr);
    DOMElement* root = CreatePoseDocument();
    ASSERT_NE(root, nullptr);
    // The depth limit belongs to saving a file. Called directly, the element writer has to cope
    // with any depth the chain reaches.
    WritePoseElement(root, &pose, false);
    const auto poses = Children(root, u"pose");
    ASSERT_EQ(poses.size(), 1u);
    const DOMElement* e = poses[0];
    int depth = 0;
    // Goes down one level per round in a loop, so the test does not need the deep stack either. It
    // ends at the element that has no node below it.
    for (std::vector<const DOMElement*> nodes; !(nodes = Children(e, u"node")).empty(); ++depth) {
        ASSERT_EQ(nodes.size(), 1u) << depth;
        e = nodes[0];
    }
    // The chain has kDepth nodes and the top adds one, so a level dropped or doubled changes the
    // sum.
    EXPECT_EQ(depth, n3ddeepchain::kDepth + 1);
    EXPECT_EQ(Attr(e, "name"), "leaf");
    // This document was built here and not parsed, and it is released through its owner once the
    // elements are no longer needed.
    root->getOwnerDocument()->release();
}
