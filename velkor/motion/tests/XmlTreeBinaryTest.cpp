// Motion-document element tree and its binary encoding: accessors, the byte-exact bodies, the CRC
// against Python's zlib, the read side's checks and hostile data refused without large allocations.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileStream.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"
#include "velkor/motion/tests/MotionTreeTestKit.h"
#include "testkit/PythonOracle.h"
#include "velkor/motion/N3DMotionData.h"

using namespace Velkor;
using namespace motiontest;
using Zantor::ZTString;
using Tree = VKCXmlTreeBinary;

namespace {

// Gives the code of the exception a read ends in. A result of -1 means that nothing was thrown,
// whether the read returned true or false.
int16_t ReadFailureCode(const std::vector<uint8_t>& bytes) {
    Tree tree;
    try {
        tree.Read(StreamOf(bytes), Tree::Signature);
    } catch (const Zantor::ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

// The "a" document of the byte-exact case: the fixed table, "a", and one bare node.
std::vector<uint8_t> SmallestBody() {
    Body b;
    // The fixed table takes the indexes 0 to 21, so the first text added has 22. The four numbers
    // are the node: its name, type 0 for no value, no attributes and no children.
    b.StandardTable({"a"}).I32(22).I32(0).I32(0).I32(0);
    return b.bytes;
}

// The writer refuses the tree for the memory its read would take.
void ExpectRefusedForItsReadMemory(const Tree& tree) {
    try {
        WriteTree(tree);
        ADD_FAILURE() << "written";
    } catch (const Zantor::ZTException& e) {
        // Code 2 is also what the writer gives for a tree without a root or a value without a
        // type, so the message is checked too, to be sure that the memory bound was the reason.
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << e.what();
    }
}

} // namespace

TEST(VelkorXmlTree, NewObjectAndAccessorDefaults) {
    const Tree::Object o;
    EXPECT_EQ(o.type, Tree::None);
    // Quaternions are given with the scalar first here, so (1, 0, 0, 0) is the rotation that
    // changes nothing.
    EXPECT_EQ(o.quatValue, Imath::Quatf(1, 0, 0, 0));
    EXPECT_EQ(o.GetMatrix44Value(), Imath::M44f());
    EXPECT_EQ(o.byteValue + o.sbyteValue + o.uint16Value + o.int16Value + o.uint32Value + o.int32Value, 0);
    EXPECT_EQ(o.singleValue, 0.0f);
    EXPECT_EQ(o.doubleValue, 0.0);
    EXPECT_EQ(o.GetStringValue().GetLength(), 0);
    EXPECT_TRUE(o.GetStringArray().empty() && o.GetSingleArray().empty() && o.GetQuatArray().empty() &&
                o.GetMatrix44Array().empty());

    // Only the low eight bits stay: 300 - 256 = 44.
    EXPECT_EQ(Tree::CreateByteObject(300)->byteValue, 44);
    // GetReal doesn't convert from whole numbers: an object holding the integer 7 answers 0.
    EXPECT_EQ(Tree::CreateInt32Object(7)->GetReal(), 0.0);
    // The float is widened as it is. 0.1f isn't the double 0.1, so a caller comparing with a
    // double literal gets a mismatch, which the next check pins down.
    EXPECT_EQ(Tree::CreateSingleObject(0.1f)->GetReal(), double(0.1f));
    EXPECT_NE(Tree::CreateSingleObject(0.1f)->GetReal(), 0.1);
    EXPECT_EQ(Tree::CreateDoubleObject(0.1)->GetReal(), 0.1);
    // Asking for text never formats a number: any object that isn't text answers with the empty
    // one.
    EXPECT_EQ(Tree::CreateSingleObject(2.0f)->GetString().GetLength(), 0);
    EXPECT_EQ(Utf8(Tree::CreateStringObject(ZTString("s"))->GetString()), "s");
    // A value of another kind answers with the identity rotation, so a caller can't tell a wrong
    // kind from a real identity without looking at the type.
    EXPECT_EQ(Tree::CreateFloat3Object(1, 2, 3)->GetQuat(), Imath::Quatd(1, 0, 0, 0));
    EXPECT_EQ(Tree::CreateQuatObject(0.5f, 0.5f, 0.5f, 0.5f)->GetQuat(), Imath::Quatd(0.5, 0.5, 0.5, 0.5));
    // The variable is filled beforehand to show that a getter of the wrong kind leaves the
    // caller's value alone. Two components aren't widened to three, and below, three aren't cut
    // down to two.
    Imath::V3d three(7, 8, 9);
    Tree::CreateFloat2Object(1, 2)->GetFloat3(three);
    EXPECT_EQ(three, Imath::V3d(7, 8, 9));
    Tree::CreateFloat3Object(1, 2, 3)->GetFloat3(three);
    EXPECT_EQ(three, Imath::V3d(1, 2, 3));
    Imath::V2d two(5, 6);
    Tree::CreateFloat3Object(1, 2, 3)->GetFloat2(two);
    EXPECT_EQ(two, Imath::V2d(5, 6));
    Tree::CreateFloat2Object(1.5f, 2.5f)->GetFloat2(two);
    EXPECT_EQ(two, Imath::V2d(1.5, 2.5));

    Tree::Object set;
    // The setter also sets the type, so the value and its kind can't get out of step by this
    // route. Filling a plain field directly doesn't do that, and the caller then has to set the
    // type.
    set.SetSingleArray({1.0f});
    EXPECT_EQ(set.type, Tree::SingleArray);
    EXPECT_EQ(set.GetSingleArray().size(), 1u);
    // A value holds one wide kind: the text replaces the array.
    set.SetString(ZTString("x"));
    EXPECT_EQ(set.type, Tree::String);
    EXPECT_EQ(Utf8(set.GetString()), "x");
    EXPECT_TRUE(set.GetSingleArray().empty());
}

TEST(VelkorXmlTree, NodesKeepOrderAndShareValues) {
    Tree::Node node(ZTString("n"));
    // A node accepts the same attribute name twice and keeps both entries. The lookup answers with
    // the one added first, and it tells upper from lower case.
    node.AddAttribute(ZTString("k"), ZTString("first"));
    node.AddAttribute(ZTString("k"), ZTString("second"));
    EXPECT_EQ(Utf8(node.FindAttribute(ZTString("k"))->GetValue()), "first");
    EXPECT_EQ(node.FindAttribute(ZTString("K")), nullptr);
    node.AddChild(ZTString("c"));
    // The node keeps the pointer and not a copy: the later change to 2 is seen through the child.
    // An object placed under several nodes is therefore changed for all of them.
    auto value = Tree::CreateSingleObject(1.0f);
    auto second = node.AddValueChild(ZTString("c"), value);
    ASSERT_EQ(node.children.size(), 2u);
    // The returned pointer is the child just added at the end. Children of the same name don't
    // replace one another.
    EXPECT_EQ(node.children[1], second);
    value->singleValue = 2.0f;
    EXPECT_EQ(node.children[1]->value->singleValue, 2.0f);
    EXPECT_EQ(node.children[0]->value, nullptr);
}

TEST(VelkorXmlTree, SamePointWithinAMillionth) {
    // The two distances, 0.0000005 and 0.000002, lie on either side of the bound, a millionth.
    EXPECT_TRUE(N3DMotionData::IsSamePoint(Imath::V3f(0, 0, 0), Imath::V3f(0, 0, 0.0000005f)));
    EXPECT_FALSE(N3DMotionData::IsSamePoint(Imath::V3f(0, 0, 0), Imath::V3f(0, 0, 0.000002f)));
    // Far below the square root of the smallest float the careful length still sees the difference.
    EXPECT_TRUE(N3DMotionData::IsSamePoint(Imath::V3f(1e-30f, 0, 0), Imath::V3f(0, 0, 0)));
    EXPECT_EQ(Utf8(N3DMotionData::GetSoftwareVersion()), "2.0.0");
}

TEST(VelkorXmlTree, ByteExactBodiesAndCrcAgainstZlib) {
    Tree small;
    small.root = std::make_shared<Tree::Node>(ZTString("a"));
    const std::vector<uint8_t> smallBytes = WriteTree(small);
    const std::vector<uint8_t> smallBody = SmallestBody();
    // 182 bytes are 164 for the count and the fixed texts, 2 for "a" with its length, and 16 for
    // the node's four numbers.
    ASSERT_EQ(smallBody.size(), 182u);
    ASSERT_EQ(smallBytes.size(), 198u);
    // The body starts after a header of 16 bytes: eight characters of signature, four of tag, and
    // the four bytes of the CRC.
    EXPECT_EQ(std::vector<uint8_t>(smallBytes.begin() + 16, smallBytes.end()), smallBody);
    EXPECT_EQ(std::string(smallBytes.begin(), smallBytes.begin() + 12), "cmt 0100binc");

    Tree doc;
    doc.root = std::make_shared<Tree::Node>(ZTString("doc"));
    doc.root->AddAttribute(ZTString("version"), ZTString("1.0.0"));
    doc.root->AddValueChild(ZTString("x"), Tree::CreateSingleObject(1.5f));
    const std::vector<uint8_t> docBytes = WriteTree(doc);
    Body expected;
    // The added texts follow the fixed table in the order given: "doc" is 22, "version" 23,
    // "1.0.0" 24 and "x" 25.
    expected.StandardTable({"doc", "version", "1.0.0", "x"});
    // The root: name 22, no value, one attribute made of the indexes 23 and 24, then one child.
    expected.I32(22).I32(0).I32(1).I32(23).I32(24).I32(1);
    // The child: name 25, type 7 for Single, the float 1.5 with its low byte first, no attributes
    // and no children. Value, attributes and children come in this order for every node.
    expected.I32(25).I32(7).Raw({0x00, 0x00, 0xC0, 0x3F}).I32(0).I32(0);
    ASSERT_EQ(expected.bytes.size(), 228u);
    EXPECT_EQ(std::vector<uint8_t>(docBytes.begin() + 16, docBytes.end()), expected.bytes);

    // The script prints one CRC for each line of hexadecimal digits it is given. The two bodies
    // are followed by two controls with known results, so that an error in the script itself would
    // be noticed.
    const auto crcs = testkit::RunPython(R"PY(
import sys, zlib
for line in sys.stdin:
    print('%08x' % zlib.crc32(bytes.fromhex(line.strip())))
)PY",
                                         {testkit::Hex(smallBody.data(), smallBody.size()),
                                          testkit::Hex(expected.bytes.data(), expected.bytes.size()),
                                          testkit::Hex("123456789", 9), ""});
    ASSERT_EQ(crcs.size(), 4u);
    // The CRC lies in bytes 12 to 15 with its low byte first, so the bytes are printed from the
    // last to the first to match Python's digits.
    const auto storedCrc = [](const std::vector<uint8_t>& bytes) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", bytes[15], bytes[14], bytes[13], bytes[12]);
        return std::string(hex);
    };
    EXPECT_EQ(storedCrc(smallBytes), crcs[0]);
    EXPECT_EQ(storedCrc(docBytes), crcs[1]);
    // This is the standard check value of CRC-32 for the digits 1 to 9, and the CRC of no bytes is
    // zero.
    EXPECT_EQ(crcs[2], "cbf43926");
    EXPECT_EQ(crcs[3], "00000000");
}

TEST(VelkorXmlTree, TextLengthsAreLeb128) {
    // The length counts UTF-8 bytes and not characters: the single accented letter has length 2.
    // Each length byte carries seven bits, the lowest first, with the top bit set when more
    // follow. 200 is 72 + 128, stored as C8 01; 127 is the last to fit in one byte, and 16384 the
    // first to need three.
    struct Case {
        std::u16string text;
        std::vector<uint8_t> stored;
    } cases[] = {
        {u"\u00e9", {0x02, 0xC3, 0xA9}},
        {u"", {0x00}},
        {std::u16string(127, u'b'), {0x7F}},
        {std::u16string(128, u'b'), {0x80, 0x01}},
        {std::u16string(200, u'b'), {0xC8, 0x01}},
        {std::u16string(16384, u'b'), {0x80, 0x80, 0x01}},
    };
    for (const auto& c : cases) {
        Tree tree;
        tree.root = std::make_shared<Tree::Node>(ZTString(c.text));
        const std::vector<uint8_t> bytes = WriteTree(tree);
        // The text is the table's 23rd entry, where "a" stands in the smallest body (before its 16-byte node).
        const size_t at = 16 + SmallestBody().size() - 16 - 2;
        // Guards the range taken below, which would otherwise run past the end if the writer came
        // out short.
        ASSERT_GE(bytes.size(), at + c.stored.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + c.stored.size())),
                  c.stored)
            << c.text.size();
        Tree back;
        // Reading back shows that the reader takes the length in the same way, not only that the
        // writer stores it.
        ASSERT_TRUE(back.Read(StreamOf(bytes), Tree::Signature));
        EXPECT_TRUE(back.root->name.GetView() == c.text);
    }
}

TEST(VelkorXmlTree, FirstAppearanceOrderStoresEachTextOnce) {
    Tree tree;
    tree.root = std::make_shared<Tree::Node>(ZTString("r"));
    tree.root->AddAttribute(ZTString("k"), ZTString("shared"));
    tree.root->AddChild(ZTString("shared"));
    tree.root->AddValueChild(ZTString("Single"), Tree::CreateStringObject(ZTString("k")));
    Body expected;
    // "shared" is an attribute's value and a child's name but gets one entry, 24. "k" is 23 both
    // as a name and as a value. "Single" is already in the fixed table, so it isn't added at all.
    expected.StandardTable({"r", "k", "shared"});
    expected.I32(22).I32(0).I32(1).I32(23).I32(24).I32(2);
    expected.I32(24).I32(0).I32(0).I32(0);
    // The second child is named by the fixed entry 7, "Single", yet its type is 9, String, with
    // the text 23. A type's name serves as an ordinary text too.
    expected.I32(7).I32(9).I32(23).I32(0).I32(0);
    const std::vector<uint8_t> bytes = WriteTree(tree);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), expected.bytes);
}

TEST(VelkorXmlTree, EveryTypeRoundTrips) {
    Tree tree;
    tree.root = std::make_shared<Tree::Node>(ZTString("all"));
    // Appends one child whose object the given function has filled. The calls must stay in the
    // order of the type numbers, because the check below expects child t to have type t.
    const auto add = [&](auto fill) {
        auto o = std::make_shared<Tree::Object>();
        fill(*o);
        tree.root->AddValueChild(ZTString("v"), o);
    };
    add([](Tree::Object& o) { o.byteValue = 200, o.type = Tree::Byte; });
    add([](Tree::Object& o) { o.sbyteValue = -100, o.type = Tree::SByte; });
    add([](Tree::Object& o) { o.uint16Value = 65000, o.type = Tree::UInt16; });
    add([](Tree::Object& o) { o.int16Value = -30000, o.type = Tree::Int16; });
    add([](Tree::Object& o) { o.uint32Value = 4000000000u, o.type = Tree::UInt32; });
    add([](Tree::Object& o) { o.int32Value = -2000000000, o.type = Tree::Int32; });
    // Negative zero equals zero in a comparison, so the check looks at the sign bit to see that
    // the exact float came back.
    add([](Tree::Object& o) { o.singleValue = -0.0f, o.type = Tree::Single; });
    add([](Tree::Object& o) { o.doubleValue = 1.0 / 3.0, o.type = Tree::Double; });
    add([](Tree::Object& o) { o.SetString(ZTString(u"\u65e5\u672c")); });
    add([](Tree::Object& o) { o.float2Value = Imath::V2f(1, 2), o.type = Tree::Float2; });
    add([](Tree::Object& o) { o.float3Value = Imath::V3f(1, 2, 3), o.type = Tree::Float3; });
    add([](Tree::Object& o) { o.SetQuat(0.5f, -0.5f, 0.25f, 1.0f); });
    add([](Tree::Object& o) {
        float m[16];
        for (int i = 0; i < 16; ++i) m[i] = float(i) + 0.5f;
        o.SetMatrix44(m);
    });
    add([](Tree::Object& o) { o.SetSingleArray({1.5f, -2.5f}); });
    add([](Tree::Object& o) { o.SetByteArray({0, 255}); });
    add([](Tree::Object& o) { o.SetInt32Array({-1, 7}); });
    // The array is filled through a reference here, and the type is then set by hand. The empty
    // text as last item must come back as an item and not vanish.
    add([](Tree::Object& o) { o.EditStringArray() = {ZTString("p"), ZTString()}, o.type = Tree::StringArray; });
    add([](Tree::Object& o) { o.SetFloat2Array({Imath::V2f(1, 2), Imath::V2f(3, 4)}); });
    add([](Tree::Object& o) { o.SetFloat3Array({Imath::V3f(1, 2, 3)}); });
    add([](Tree::Object& o) { o.SetQuatArray({Imath::Quatf(1, 2, 3, 4)}); });
    add([](Tree::Object& o) {
        Imath::M44f m;
        m[3][0] = 9.0f;
        o.SetMatrix44Array({m, Imath::M44f()});
    });
    const std::vector<uint8_t> bytes = WriteTree(tree);
    Tree back;
    ASSERT_TRUE(back.Read(StreamOf(bytes), Tree::Signature));
    // A new type without a line above makes this count fail, so the round trip can't silently miss
    // it.
    ASSERT_EQ(back.root->children.size(), size_t(Tree::TypeCount));
    for (int32_t t = 0; t < Tree::TypeCount; ++t) {
        const Tree::Object& a = *tree.root->children[size_t(t)]->value;
        const Tree::Object& b = *back.root->children[size_t(t)]->value;
        EXPECT_EQ(b.type, t);
        // All the fields are compared for every type, also those the type doesn't use. They must
        // still hold their defaults, so a value read into the wrong field is caught.
        EXPECT_EQ(a.byteValue, b.byteValue);
        EXPECT_EQ(a.sbyteValue, b.sbyteValue);
        EXPECT_EQ(a.uint16Value, b.uint16Value);
        EXPECT_EQ(a.int16Value, b.int16Value);
        EXPECT_EQ(a.uint32Value, b.uint32Value);
        EXPECT_EQ(a.int32Value, b.int32Value);
        EXPECT_EQ(std::signbit(a.singleValue), std::signbit(b.singleValue));
        EXPECT_EQ(a.doubleValue, b.doubleValue);
        EXPECT_TRUE(ZTString::IsEqual(a.GetStringValue(), b.GetStringValue()));
        EXPECT_EQ(a.float2Value, b.float2Value);
        EXPECT_EQ(a.float3Value, b.float3Value);
        EXPECT_EQ(a.quatValue, b.quatValue);
        EXPECT_EQ(a.GetMatrix44Value(), b.GetMatrix44Value());
        EXPECT_EQ(a.GetSingleArray(), b.GetSingleArray());
        EXPECT_EQ(a.GetByteArray(), b.GetByteArray());
        EXPECT_EQ(a.GetInt32Array(), b.GetInt32Array());
        EXPECT_EQ(a.GetFloat2Array(), b.GetFloat2Array());
        EXPECT_EQ(a.GetFloat3Array(), b.GetFloat3Array());
        EXPECT_EQ(a.GetQuatArray(), b.GetQuatArray());
        EXPECT_EQ(a.GetMatrix44Array(), b.GetMatrix44Array());
        // The sizes must agree before the items are compared by index.
        ASSERT_EQ(a.GetStringArray().size(), b.GetStringArray().size());
        for (size_t i = 0; i < a.GetStringArray().size(); ++i)
            EXPECT_TRUE(ZTString::IsEqual(a.GetStringArray()[i], b.GetStringArray()[i]));
    }
    // The quaternion goes out scalar last.
    Tree identity;
    identity.root = std::make_shared<Tree::Node>(ZTString("q"));
    identity.root->value = Tree::CreateQuatObject(1, 0, 0, 0);
    const std::vector<uint8_t> q = WriteTree(identity);
    Body payload;
    payload.F32(0).F32(0).F32(0).F32(1);
    // Steps over the header, the table and the node's name and type to the first byte of the
    // value. The smallest body can serve as the measure because "q" is as long as "a".
    const size_t at = 16 + SmallestBody().size() - 16 + 4 + 4;
    EXPECT_EQ(std::vector<uint8_t>(q.begin() + long(at), q.begin() + long(at + 16)), payload.bytes);
}

TEST(VelkorXmlTree, TagsCrcAndSignature) {
    const std::vector<uint8_t> body = SmallestBody();
    // The same body in both forms: the first with a CRC in its header, the second with the tag
    // that goes without one.
    const std::vector<uint8_t> binc = Framed(body), bin = Framed(body, false);
    for (const auto* bytes : {&binc, &bin}) {
        Tree tree;
        ASSERT_TRUE(tree.Read(StreamOf(*bytes), Tree::Signature));
        EXPECT_EQ(Utf8(tree.root->name), "a");
        EXPECT_EQ(tree.root->value, nullptr);
        // Both positions are found by looking the names up in the table that was read: "null" is
        // its first entry and the last type's name sits at 21.
        EXPECT_EQ(tree.nullIndex, 0);
        EXPECT_EQ(tree.typeNameIndex[size_t(Tree::Matrix44Array)], 21);
    }
    // Every body byte and the stored CRC are checked; the previous root stays.
    for (size_t at : {size_t(12), size_t(16), size_t(100), binc.size() - 1}) {
        std::vector<uint8_t> changed = binc;
        // One bit is changed in turn in the stored CRC, in the first byte of the body, in its
        // middle and in its last byte.
        changed[at] ^= 0x01;
        Tree tree;
        tree.root = std::make_shared<Tree::Node>(ZTString("before"));
        // A wrong CRC gives false and no exception, unlike a body whose content is malformed.
        EXPECT_FALSE(tree.Read(StreamOf(changed), Tree::Signature)) << at;
        EXPECT_EQ(Utf8(tree.root->name), "before");
    }
    struct Case {
        std::vector<uint8_t> bytes;
        const char* signature;
        const char* what;
    } refused[] = {
        {binc, "cmt 0101", "another signature"},
        {binc, "cmt 010", "a shorter signature"},
        {{}, Tree::Signature, "no bytes"},
        {std::vector<uint8_t>(binc.begin(), binc.begin() + 15), Tree::Signature, "shorter than the header"},
    };
    // None of these gets as far as the body, so the answer is false for each. A signature that is
    // merely the beginning of the right one doesn't match either.
    for (auto& c : refused) {
        Tree tree;
        EXPECT_FALSE(tree.Read(StreamOf(c.bytes), c.signature)) << c.what;
    }
    std::vector<uint8_t> otherTag = binc;
    // Byte 11 is the last character of the tag, so the signature before it is still right and only
    // the tag is unknown.
    otherTag[11] = 'x';
    Tree tree;
    EXPECT_FALSE(tree.Read(StreamOf(otherTag), Tree::Signature));
    // Text up to the first zero: bytes after it do not count.
    std::vector<uint8_t> shortSignature = bin;
    // The zero after "cmt" ends the stored text, so it equals the short signature in spite of the
    // four characters behind it.
    std::memcpy(shortSignature.data(), "cmt\0zzzz", 8);
    EXPECT_TRUE(tree.Read(StreamOf(shortSignature), "cmt"));
    // A header alone passes the check of an empty body, then the body ends at once.
    const std::vector<uint8_t> headerOnly = Framed({});
    EXPECT_EQ(headerOnly.size(), 16u);
    // The CRC of nothing is zero, so the header is accepted. The body then lacks even the count of
    // its texts, which is the running out of bytes that code 1 stands for.
    EXPECT_EQ(ReadFailureCode(headerOnly), 1);
}

TEST(VelkorXmlTree, ReadingTheFormsLooserCorners) {
    // An attribute value of -1 is empty; non-positive array counts read nothing; the "null" position
    // means no value, wherever the table holds it.
    Body b;
    // This table isn't in the usual order: "Single[]" is 0, "r" 1, "k" 2, "null" 3 and "String[]"
    // 4. A reader that took 0 for "no value" without looking would go wrong on the very first
    // node.
    b.I32(5).Text("Single[]").Text("r").Text("k").Text("null").Text("String[]");
    // The root: name 1, type 3 for no value, then two attributes, 2 with 2 and -1 with -1, and
    // three children.
    b.I32(1).I32(3).I32(2).I32(2).I32(2).I32(-1).I32(-1).I32(3);
    b.I32(2).I32(0).I32(0).I32(0).I32(0);
    // The count of -5 is followed directly by the numbers of attributes and children; no items are
    // skipped for it.
    b.I32(2).I32(4).I32(-5).I32(0).I32(0);
    b.I32(2).I32(3).I32(0).I32(0);
    Tree tree;
    ASSERT_TRUE(tree.Read(StreamOf(Framed(b.bytes)), Tree::Signature));
    EXPECT_EQ(tree.nullIndex, 3);
    EXPECT_EQ(tree.typeNameIndex[size_t(Tree::SingleArray)], 0);
    // A type whose name isn't in the table gets -1. That is no error as long as no node uses the
    // type.
    EXPECT_EQ(tree.typeNameIndex[size_t(Tree::Byte)], -1);
    const auto& root = *tree.root;
    ASSERT_EQ(root.attributes.size(), 2u);
    EXPECT_EQ(Utf8(root.attributes[0]->GetValue()), "k");
    // For an attribute both the name and the value may be -1. The name of a node may not, as the
    // next test shows.
    EXPECT_EQ(root.attributes[1]->name.GetLength(), 0);
    EXPECT_EQ(root.attributes[1]->value.GetLength(), 0);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0]->value->type, Tree::SingleArray);
    EXPECT_TRUE(root.children[0]->value->GetSingleArray().empty());
    EXPECT_EQ(root.children[1]->value->type, Tree::StringArray);
    EXPECT_TRUE(root.children[1]->value->GetStringArray().empty());
    EXPECT_EQ(root.children[2]->value, nullptr);
}

// Two codes are told apart: 1 when the bytes run out or a text can't be decoded, and 100 when the
// bytes are there but say something the form doesn't allow.
TEST(VelkorXmlTree, HostileFormsAreRefusedBeforeAllocating) {
    const auto node = [](Body& b, int32_t name, int32_t type) -> Body& { return b.I32(name).I32(type); };
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        int16_t code;
    };
    std::vector<Case> cases;
    {
        Body b;
        b.I32(0x7FFFFFFF).Text("a");
        cases.push_back({"string count beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        b.I32(-1);
        cases.push_back({"negative string count", b.bytes, 100});
    }
    {
        Body b;
        // Five bytes that all announce another one are already more than a 32-bit length needs.
        b.I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
        cases.push_back({"six LEB128 bytes", b.bytes, 100});
    }
    {
        Body b;
        // The fifth byte adds its bits from position 28 on: 8 * 2^28 = 2^31, one more than the
        // largest signed 32-bit number.
        b.I32(1).Raw({0x80, 0x80, 0x80, 0x80, 0x08});
        cases.push_back({"length of 2^31", b.bytes, 100});
    }
    {
        Body b;
        // This is 2^31 - 1, the largest length allowed, so it passes the test of the number itself
        // and must be stopped by comparing it with the one byte that follows.
        b.I32(1).Raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'});
        cases.push_back({"length beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        // The length is right, but FF doesn't occur in UTF-8.
        b.I32(1).Raw({0x01, 0xFF});
        cases.push_back({"malformed UTF-8", b.bytes, 1});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, 22, 14).I32(0x7FFFFFFF);
        cases.push_back({"Single[] count beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // With 64 bytes to a matrix this count makes 2^34 bytes, which is 0 in 32 bits.
        // Multiplying in 32 bits would let it pass as needing nothing.
        node(b, 22, 21).I32(0x10000000).I32(0).I32(0);
        cases.push_back({"Matrix44[] count beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, 22, 0).I32(0x7FFFFFFF);
        cases.push_back({"attribute count beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // One complete child follows, so the count has to be compared with the bytes left and not
        // found out by failing on the first child.
        node(b, 22, 0).I32(0).I32(0x7FFFFFFF).I32(22).I32(0).I32(0).I32(0);
        cases.push_back({"child count beyond the bytes", b.bytes, 1});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // Each of the 300 nodes announces one child, and the node after the loop is the innermost.
        // All the bytes are in order; the depth alone is the reason for the refusal.
        for (int i = 0; i < 300; ++i) node(b, 22, 0).I32(0).I32(1);
        node(b, 22, 0).I32(0).I32(0);
        cases.push_back({"nesting deeper than 256", b.bytes, 100});
    }
    {
        Body b;
        // "Unknown" is 23, a valid place in the table, but the text there isn't the name of a
        // type.
        b.StandardTable({"r", "Unknown"});
        node(b, 22, 23).I32(0).I32(0);
        cases.push_back({"a type index naming no type", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, 22, 500).I32(0).I32(0);
        cases.push_back({"a type index outside the table", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // The table ends at 22, so 23 is the first index past it.
        node(b, 23, 0).I32(0).I32(0);
        cases.push_back({"a name index outside the table", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, -1, 0).I32(0).I32(0);
        cases.push_back({"a name index of -1", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // -1 is the only negative index the form gives a meaning, so -2 is refused.
        node(b, 22, 9).I32(-2).I32(0).I32(0);
        cases.push_back({"a String value index of -2", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, 22, 0).I32(1).I32(22).I32(23).I32(0);
        cases.push_back({"an attribute value index outside the table", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        // The first item is valid, so each item has to be checked and not just the first.
        node(b, 22, 17).I32(2).I32(22).I32(99).I32(0).I32(0);
        cases.push_back({"a String[] item outside the table", b.bytes, 100});
    }
    {
        Body b;
        b.StandardTable({"r"});
        node(b, 22, 14).I32(2).F32(1.0f);
        cases.push_back({"an array cut short", b.bytes, 1});
    }
    for (const auto& c : cases) {
        Tree tree;
        // A root set beforehand must still be there after the exception: the new tree may replace
        // it only once it has been read completely.
        tree.root = std::make_shared<Tree::Node>(ZTString("before"));
        try {
            tree.Read(StreamOf(Framed(c.body)), Tree::Signature);
            // Returning at all is the failure here, whichever value comes back. Any exception of
            // another kind, such as a failed allocation after a huge count, is reported by the
            // second handler.
            ADD_FAILURE() << c.what << ": read";
        } catch (const Zantor::ZTException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
        EXPECT_EQ(Utf8(tree.root->name), "before") << c.what;
    }
}

// A tree that would take more memory than any written document is refused before it is built, however
// few bytes it comes in: just past the bound in attributes, and in children each holding a byte.
TEST(VelkorXmlTree, ATreePastTheMemoryBoundIsRefused) {
    // Each part at least its pointer and itself, however the reader lays them.
    const uint64_t slot = sizeof(std::shared_ptr<Tree::Node>);
    // The divisor is the least one attribute can take: its pointer and itself. Dividing the bound
    // by it and adding one gives a number that is over the bound even if the reader counted
    // nothing else.
    const uint64_t attributes = Tree::MaximumReadMemory / (slot + sizeof(Tree::Attribute)) + 1;
    const uint64_t children = Tree::MaximumReadMemory / (slot + sizeof(Tree::Node) + sizeof(Tree::Object)) + 1;
    Body many, deep;
    many.StandardTable({"r"}).I32(22).I32(0).I32(int32_t(attributes));
    // An attribute is eight bytes in the body, two indexes, and grows to a whole object when read.
    // That is how a body within bounds can make a tree beyond them.
    for (uint64_t i = 0; i < attributes; ++i) many.I32(22).I32(22);
    many.I32(0);
    deep.StandardTable({"r"}).I32(22).I32(0).I32(0).I32(int32_t(children));
    // One child is 17 bytes: name, type 1 for Byte, the byte itself, no attributes and no
    // children. Read, it is a pointer, a node and an object.
    for (uint64_t i = 0; i < children; ++i) deep.I32(22).I32(1).Raw({7}).I32(0).I32(0);
    for (const auto& [what, body] : {std::pair<const char*, const Body*>{"attributes", &many}, {"children", &deep}}) {
        Tree tree;
        tree.root = std::make_shared<Tree::Node>(ZTString("before"));
        try {
            tree.Read(StreamOf(Framed(body->bytes)), Tree::Signature);
            ADD_FAILURE() << what << ": read";
        } catch (const Zantor::ZTException& e) {
            // Other refusals give code 100 as well, so the message has to name memory. The counts
            // agree with the bytes present, and the bound is all that is left to object to.
            EXPECT_EQ(e.GetCode(), 100) << what;
            EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << what << ": " << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << what << ": " << e.what();
        }
        EXPECT_EQ(Utf8(tree.root->name), "before") << what;
    }
}

// A matrix value lies apart from its object and is counted with it: a tree whose matrices would carry its
// read past the bound is not written, though the same count of scalar values would be.
TEST(VelkorXmlTree, MatrixValuesCountTowardsTheMemoryBound) {
    // The bulk of the bound in text arrays shared between nodes (counted once per node, cheap to hold),
    // then matrix values that pass the bound only with their matrices counted.
    constexpr uint64_t kArrays = 16;
    constexpr uint64_t kMatrices = 100000;
    const uint64_t perMatrixNode = sizeof(std::shared_ptr<Tree::Node>) + sizeof(Tree::Node) + sizeof(Tree::Object);
    // Each matrix node is allowed for with half of its matrix. Without the matrices the tree would
    // therefore stay 100000 * 32 bytes below the bound, and with them it goes about as far above
    // it, so small differences in the count don't decide the result.
    const uint64_t bulk = Tree::MaximumReadMemory - kMatrices * (perMatrixNode + sizeof(Imath::M44f) / 2);
    const size_t entries = size_t(bulk / (kArrays * sizeof(ZTString)));
    Tree tree;
    tree.root = std::make_shared<Tree::Node>(ZTString("r"));
    // The writer counts the array again for each node that holds it, as a reader would build it
    // anew each time, while the test itself keeps it in memory once.
    const auto texts = Tree::CreateStringArrayObject(std::vector<ZTString>(entries, ZTString("t")));
    for (uint64_t i = 0; i < kArrays; ++i) tree.root->AddValueChild(ZTString("a"), texts);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    auto matrix = std::make_shared<Tree::Object>();
    matrix->SetMatrix44(identity);
    // The same object is hung under every node, so here too the tree is cheap to hold and dear to
    // read back.
    for (uint64_t i = 0; i < kMatrices; ++i) tree.root->AddValueChild(ZTString("m"), matrix);
    ExpectRefusedForItsReadMemory(tree);
}

// Every small part read takes the allocator's least block, not its own bytes: a tree of many nodes each
// holding a one-byte array, whose read would pass the bound only with those blocks counted, is not written.
TEST(VelkorXmlTree, SmallPartsCountTheBlocksTheyTake) {
    constexpr uint64_t kArrays = 16;
    constexpr uint64_t kTiny = 200000;
    const uint64_t slot = sizeof(std::shared_ptr<Tree::Node>);
    // Each tiny node at least its slot, itself, its value and its byte; its byte's block is larger by far.
    const uint64_t perTinyNode = slot + sizeof(Tree::Node) + sizeof(Tree::Object) + 1 + 16;
    const uint64_t bulk = Tree::MaximumReadMemory - kTiny * perTinyNode;
    const size_t entries = size_t(bulk / (kArrays * sizeof(ZTString)));
    Tree tree;
    tree.root = std::make_shared<Tree::Node>(ZTString("r"));
    const auto texts = Tree::CreateStringArrayObject(std::vector<ZTString>(entries, ZTString("t")));
    for (uint64_t i = 0; i < kArrays; ++i) tree.root->AddValueChild(ZTString("a"), texts);
    // One byte is the smallest array that needs a block of its own, which makes the share of the
    // allocator's overhead as large as it gets.
    const auto oneByte = Tree::CreateByteArrayObject({7});
    for (uint64_t i = 0; i < kTiny; ++i) tree.root->AddValueChild(ZTString("b"), oneByte);
    ExpectRefusedForItsReadMemory(tree);
}

// A read tree's memory follows its body, whatever its parts: each kind of part many times over, read back
// at most 15 times the body's bytes (the allocator's own count, mapped blocks included).
TEST(VelkorXmlTree, AReadTreeTakesAtMostFifteenTimesItsBody) {
    constexpr int kParts = 20000;
    constexpr double kMostTimesTheBody = 15.0;
    const ZTString name("Name"), text("t_hara");
    // Each case repeats a single kind of part, so that a costly kind can't hide behind cheaper
    // ones in a mixed tree.
    const struct Case {
        const char* what;
        std::function<void(Tree::Node&)> add;
    } cases[] = {
        {"attributes", [&](Tree::Node& r) { r.AddAttribute(name, text); }},
        {"bare children", [&](Tree::Node& r) { r.AddChild(name); }},
        {"three-float values", [&](Tree::Node& r) { r.AddFloat3Child(name, 1, 2, 3); }},
        {"single values", [&](Tree::Node& r) { r.AddValueChild(name, Tree::CreateSingleObject(1.0f)); }},
        {"text values", [&](Tree::Node& r) { r.AddValueChild(name, Tree::CreateStringObject(text)); }},
        {"key arrays",
         [&](Tree::Node& r) { r.AddValueChild(name, Tree::CreateSingleArrayObject(std::vector<float>(16, 1.0f))); }},
    };
    // Large blocks are mapped separately and appear in hblkhd and not in uordblks, so the two are
    // added. A big array or list of children would otherwise be missed.
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    for (const Case& c : cases) {
        Tree tree;
        tree.root = std::make_shared<Tree::Node>(ZTString("r"));
        for (int i = 0; i < kParts; ++i) c.add(*tree.root);
        const std::vector<uint8_t> bytes = WriteTree(tree);
        const auto stream = StreamOf(bytes);
        // Taken after the tree, its bytes and the stream have been made, so that the difference is
        // due to the read alone.
        const size_t before = heapInUse();
        Tree back;
        ASSERT_TRUE(back.Read(stream, Tree::Signature)) << c.what;
        // The tree read back has to be alive at this point. The divisor is all the bytes written,
        // the 16 of the header among them, which hardly matter with 20000 parts.
        const double times = double(heapInUse() - before) / double(bytes.size());
        EXPECT_LE(times, kMostTimesTheBody) << c.what << ": " << times << " times the body";
    }
}

TEST(VelkorXmlTree, AShorterTreeWrittenOverALongerOneReadsBack) {
    const ZTString path(w32c::ToWindowsPath(testkit::CurrentPrefix() + "/tree.bin"));
    // The file object lives only inside the function, so the first writing has let go of the file
    // before the second opens it.
    const auto write = [&](int32_t children) {
        Tree tree;
        tree.root = std::make_shared<Tree::Node>(ZTString("r"));
        for (int32_t i = 0; i < children; ++i) tree.root->AddValueChild(ZTString("c"), Tree::CreateInt32Object(i));
        // Opened as a user's existing document is: kept, not emptied.
        auto file = std::make_shared<Zantor::ZTFileStream>(path, Zantor::ZTFileHandle::kOpenAlways,
                                                           Zantor::ZTFileHandle::kWrite, 0);
        tree.Write(file, Tree::Signature);
    };
    write(50);
    // The second tree is much shorter, so bytes of the first could be left behind it. The CRC
    // covers the body, and the read below must succeed and find two children.
    write(2);
    auto file = std::make_shared<Zantor::ZTFileStream>(path, Zantor::ZTFileHandle::kOpenExisting,
                                                       Zantor::ZTFileHandle::kRead, 0);
    Tree back;
    ASSERT_TRUE(back.Read(file, Tree::Signature));
    ASSERT_TRUE(back.root);
    EXPECT_EQ(back.root->children.size(), 2u);
}

TEST(VelkorXmlTree, WriteRefusesWhatItCannotStore) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> build;
        int16_t code;
    } cases[] = {
        {"no root", [](Tree&) {}, 2},
        {"a value without a type",
         [](Tree& t) {
             // A new object has the type None, for which the table has no name, so there is
             // nothing that could be stored as its type.
             t.root = std::make_shared<Tree::Node>(ZTString("r"));
             t.root->AddValueChild(ZTString("v"), std::make_shared<Tree::Object>());
         },
         2},
        {"a type past the table",
         [](Tree& t) {
             t.root = std::make_shared<Tree::Node>(ZTString("r"));
             t.root->value = std::make_shared<Tree::Object>();
             // One past the last type: the writer has to check the range before it uses the number
             // to look up the name.
             t.root->value->type = Tree::TypeCount;
         },
         2},
        {"an unpaired surrogate",
         [](Tree& t) {
             // The high half of a pair with no low half after it has no UTF-8 form. The length is
             // passed along because the array has no terminating zero.
             const char16_t lone[] = {u'a', char16_t(0xD800)};
             t.root = std::make_shared<Tree::Node>(ZTString(lone, 2));
         },
         1},
        // One child of a megabyte, shared so that it is stored 1,100 times: read back, each is its own.
        {"more than a reader may take in memory",
         [](Tree& t) {
             t.root = std::make_shared<Tree::Node>(ZTString("r"));
             auto child = std::make_shared<Tree::Node>(ZTString("c"));
             child->value = Tree::CreateByteArrayObject(std::vector<uint8_t>(1 << 20, 7));
             // The count is derived from the bound, so the case stays valid if the bound changes:
             // its megabytes alone are 76 more than the bound allows. The child is pushed in
             // directly to share the node, not just its value.
             for (uint64_t i = 0; i < Tree::MaximumReadMemory / (1 << 20) + 76; ++i) t.root->children.push_back(child);
         },
         2},
    };
    for (const auto& c : cases) {
        Tree tree;
        c.build(tree);
        auto stream = std::make_shared<Zantor::ZTDataStream>();
        try {
            tree.Write(stream, Tree::Signature);
            ADD_FAILURE() << c.what << ": written";
        } catch (const Zantor::ZTException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << c.what;
        }
        // Nothing may have been written when the refusal comes, so every check, the one for memory
        // included, has to be done before the first byte goes out. A file being overwritten then
        // keeps its old content.
        EXPECT_EQ(stream->GetSize(), 0) << c.what;
    }
}
