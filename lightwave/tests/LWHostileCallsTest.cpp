/*
 * Calls the operations table and the byte reader with arguments that don't fit: bad indices,
 * overlong names, negative sizes, a missing layer and reads past the end. The first test is a
 * table of named lambdas, each run on a small scene of its own and answering true when the refusal
 * is the expected one. The other two work without a layer and on a five-byte body. Most refusals
 * are an error code, -1 or a null pointer, but some operations with nothing to do answer LW_OK,
 * and the tests pin down which.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWPath.h"
#include "lightwave/tests/LWTestContext.h"

using lwtest::Context;

namespace {

// Calls with indices past their counts, texts past their fields and reads past a body: each answers
// its failure code and touches nothing it does not own (the sanitizer build checks the second part).
TEST(LWHostileCalls, AreAnsweredWithoutTouchingForeignMemory) {
    // Far longer than the name fields, which the checks below show to hold 255 characters.
    const std::string longText(5000, 'x');
    // Has 700 characters of two bytes each, 1400 bytes in all. A cut at 255 bytes would split a
    // pair, which is what the expected length of 254 is about.
    const std::string longJapanese = [] {
        std::string s;
        for (int i = 0; i < 700; ++i) s += "\x95\x5C";
        return s;
    }();
    struct Call {
        // Printed when the case fails, since the loop gives no other hint of which entry it was.
        const char* what;
        std::function<bool(Context&)> run;  // true when the answer is the expected failure
    };
    // Each entry meets the scene built in the loop below: one layer, points 0 to 2 and polygon 0
    // with surface "s". Indices 3 and -1 are therefore the nearest ones outside the points. Clips,
    // envelopes and vertex maps don't exist until an entry adds them.
    const std::vector<Call> calls = {
        {"select layer past the count", [](Context& c) { return c.ops().LayerSelect(c.get(), 7) == LW_ERROR_PARAM; }},
        {"point past the count", [](Context& c) { return c.ops().PointGet(c.get(), 3) == nullptr; }},
        {"negative point", [](Context& c) { return c.ops().PointGet(c.get(), -1) == nullptr; }},
        {"polygon past the count", [](Context& c) { return c.ops().PolygonGet(c.get(), 2) == nullptr; }},
        {"normal of a missing polygon",
         [](Context& c) {
             double n[3];
             return c.ops().PolygonGetNormal(c.get(), 5, n) == LW_ERROR_PARAM;
         }},
        {"polygon naming missing points",
         [](Context& c) {
             // PolygonAdd accepts the polygon although points 99 and -4 don't exist, so the later
             // steps have to cope with such indices. The normal, the edges, the point links and
             // the sort all answer LW_OK. The array n starts unset, so PolygonGetNormal has to
             // write the 0 itself.
             const int32_t pts[3] = {0, 99, -4};
             const int32_t p = c.ops().PolygonAdd(c.get(), 3, pts, nullptr);
             double n[3];
             return p >= 0 && c.ops().PolygonGetNormal(c.get(), p, n) == LW_OK && n[2] == 0 &&
                    c.ops().EdgesBuild(c.get()) == LW_OK && c.ops().PointLinksBuild(c.get()) == LW_OK &&
                    c.ops().PolygonsSortBySurface(c.get()) == LW_OK;
         }},
        {"texture node of a missing polygon",
         [](Context& c) { return c.ops().PolygonSelectTextureNode(c.get(), 9, 1, 0) == nullptr &&
                                 c.ops().PolygonFindTextureNode(c.get(), -1, 1, 0) == nullptr; }},
        {"set points of a missing polygon",
         [](Context& c) { return c.ops().PolygonSetPoints(c.get(), 9, 1, nullptr) == LW_ERROR_PARAM; }},
        {"vertex map value of a missing point",
         [](Context& c) {
             // VMapSet takes the map's index, while VMapGet takes the map that VMapFind returns.
             // Both have to check the point against the layer's three points.
             const int32_t m = c.ops().VMapAdd(c.get(), LWId('T', 'X', 'U', 'V'), "uv", 2);
             const float v[2] = {1, 2};
             return c.ops().VMapSet(c.get(), m, 3, v) == LW_ERROR_PARAM &&
                    c.ops().VMapSet(c.get(), m, -1, v) == LW_ERROR_PARAM &&
                    c.ops().VMapGet(c.get(), c.ops().VMapFind(c.get(), LWId('T', 'X', 'U', 'V'), "uv"), 5000) == nullptr;
         }},
        {"vertex map past the count", [](Context& c) { return c.ops().VMapSet(c.get(), 40, 0, nullptr) == LW_ERROR_PARAM; }},
        {"vertex map delete, clear, rename past the count",
         [](Context& c) {
             // No map has been added at this point, so even index 0 is past the count for
             // VMadDelete.
             return c.ops().VMapDelete(c.get(), 3) == LW_ERROR_PARAM && c.ops().VMapClear(c.get(), -1) == LW_ERROR_PARAM &&
                    c.ops().VMapRename(c.get(), 3, "x") == LW_ERROR_PARAM && c.ops().VMadDelete(c.get(), 0) == LW_ERROR_PARAM &&
                    c.ops().VMadClear(c.get(), 2) == LW_ERROR_PARAM;
         }},
        {"negative dimension", [](Context& c) { return c.ops().VMapAdd(c.get(), 1, "d", -3) == -1 && c.ops().VMadAdd(c.get(), 1, "d", -1) == -1; }},
        {"discontinuous value of a missing point or polygon",
         [](Context& c) {
             // The first call pairs missing point 3 with polygon 0, the second pairs point 0 with
             // missing polygon 2. Each has one bad index only, so both checks are needed to pass.
             const int32_t m = c.ops().VMadAdd(c.get(), LWId('T', 'X', 'U', 'V'), "uv", 2);
             const float v[2] = {1, 2};
             return c.ops().VMadSet(c.get(), m, 3, 0, v) == LW_ERROR_PARAM &&
                    c.ops().VMadSet(c.get(), m, 0, 2, v) == LW_ERROR_PARAM;
         }},
        {"polygon tag of a missing polygon",
         [](Context& c) {
             // Setting a tag on a missing polygon gives null, but a copy that involves missing
             // polygon 7 still counts as success.
             return c.ops().PTagSetPolygon(c.get(), 2, LWID_SURF, "x") == nullptr &&
                    c.ops().PTagSetPolygon(c.get(), -1, LWID_SURF, "x") == nullptr &&
                    c.ops().PTagCopyPolygon(c.get(), 0, 7) == LW_OK && c.ops().PTagGet(c.get(), 4) == nullptr;
         }},
        {"tag of a polygon past a table",
         [](Context& c) {
             // The null test on t makes the entry fail if there is no surface table, so the two
             // lookups can't pass for want of one.
             LWPTag* t = c.ops().PTagNext(c.get(), nullptr, LWID_SURF);
             return t && c.ops().PTagOfPolygon(c.get(), t, 100000) == nullptr && c.ops().PTagOfPolygon(c.get(), t, -2) == nullptr;
         }},
        {"names past their fields",
         [&](Context& c) {
             // Names too long for their field are shortened, not refused. The 5000 single-byte
             // characters keep 255, and the two-byte ones keep 254, so that no half character is
             // left at the end. SurfaceFind is then given the full text and must still find the
             // shortened surface, so the lookup has to allow for the cut.
             const int32_t tag = c.ops().TagAdd(c.get(), longText.c_str(), 0);
             const char* surface = c.ops().SurfaceAdd(c.get(), longJapanese.c_str());
             c.ops().LayerAdd(c.get(), longText.c_str());
             c.ops().VMapAdd(c.get(), 1, longText.c_str(), 1);
             c.ops().ClipAdd(c.get(), 1);
             c.ops().ClipSetName(c.get(), 0, longJapanese.c_str());
             return strlen(c.ops().TagGet(c.get(), tag)->name) == 255 && strlen(surface) == 254 &&
                    strlen(c.ops().ClipGet(c.get(), 0)->name) == 254 &&
                    c.ops().SurfaceFind(c.get(), longJapanese.c_str()) != nullptr;
         }},
        {"clip and envelope past the end",
         [](Context& c) {
             // Nothing has been added, so position 0 is already past the end of the envelopes.
             return c.ops().ClipSetData(c.get(), 3, 4, "abcd") == LW_ERROR_PARAM &&
                    c.ops().EnvelopeSetData(c.get(), 0, 4, "abcd") == LW_ERROR_PARAM &&
                    c.ops().ClipSetName(c.get(), -1, "x") == LW_ERROR_PARAM && c.ops().ClipGet(c.get(), -3) == nullptr;
         }},
        {"negative data sizes",
         [](Context& c) {
             // A clip and an envelope are added first so that position 0 exists and the negative
             // size is the only reason left for refusing.
             c.ops().ClipAdd(c.get(), 1);
             c.ops().EnvelopeAdd(c.get(), 1);
             c.ops().SurfaceAdd(c.get(), "s");
             return c.ops().ClipSetData(c.get(), 0, -4, "abcd") == LW_ERROR_PARAM &&
                    c.ops().EnvelopeSetData(c.get(), 0, -1, "a") == LW_ERROR_PARAM &&
                    c.ops().SurfaceSetData(c.get(), "s", -2, "a") == LW_ERROR_PARAM;
         }},
        {"edge past the count", [](Context& c) { return c.ops().EdgeGet(c.get(), 0) == nullptr; }},
        {"per-vertex indices of the wrong count",
         [](Context& c) {
             // The polygon has three vertices, so counts of 1 and 9 are both wrong. The count must
             // be refused before the null index array is read.
             return c.ops().PolygonSetNormalIndices(c.get(), 0, 1, nullptr) == LW_ERROR_PARAM &&
                    c.ops().PolygonSetColourIndices(c.get(), 0, 9, nullptr) == LW_ERROR_PARAM;
         }},
        {"parent name into a small buffer",
         [](Context& c) {
             // The buffer takes three characters and the terminator, so the name comes back as "a
             // l". A shortened answer is still reported as LW_OK.
             c.ops().LayerAdd(c.get(), "a long parent name")->number = 4;
             c.ops().LayerAdd(c.get(), "child");
             c.ops().LayerSetParentByName(c.get(), "a long parent name");
             char small[4];
             return c.ops().LayerGetParentName(c.get(), small, sizeof small) == LW_OK && std::string(small) == "a l";
         }},
    };
    for (const auto& call : calls) {
        // A new context for each entry keeps maps, clips and layers added by one entry from
        // changing the indices another relies on.
        Context c;
        // The layer has to come first: without one, adding a point answers -1, as the next test
        // shows.
        c.ops().LayerAdd(c.get(), "");
        c.Point(0, 0, 0);
        c.Point(1, 0, 0);
        c.Point(0, 1, 0);
        c.Polygon({0, 1, 2}, "s");
        EXPECT_TRUE(call.run(c)) << call.what;
    }
}

// Three kinds of answer are fixed here. Adding gives -1, counting gives 0, and building edges or
// links or choosing a polygon kind gives LW_ERROR_PARAM. Sorting and freeing find nothing to do
// and answer LW_OK.
TEST(LWHostileCalls, OperationsWithoutALayerAnswerNothing) {
    Context c;
    const double p[3] = {0, 0, 0};
    const int32_t pts[1] = {0};
    EXPECT_EQ(c.ops().PointAdd(c.get(), p), -1);
    EXPECT_EQ(c.ops().PolygonAdd(c.get(), 1, pts, "s"), -1);
    EXPECT_EQ(c.ops().PointCount(c.get()), 0);
    EXPECT_EQ(c.ops().PolygonCount(c.get()), 0);
    EXPECT_EQ(c.ops().VMapAdd(c.get(), 1, "x", 1), -1);
    EXPECT_EQ(c.ops().PTagAdd(c.get(), 1), -1);
    EXPECT_EQ(c.ops().EdgesBuild(c.get()), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().LayerSelectPolygonKind(c.get(), LWID_FACE), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().PointLinksBuild(c.get()), LW_ERROR_PARAM);
    EXPECT_EQ(c.ops().PolygonsSortBySurface(c.get()), LW_OK);
    EXPECT_EQ(c.ops().LayerFreeAll(c.get()), LW_OK);
}

// Reading past a body in every element type stays inside the buffer.
TEST(LWHostileCalls, ReadsPastABodyStayInsideIt) {
    std::vector<uint8_t> body(5, 0xFF);  // a VX that announces four bytes, at the very end
    LWMemCursor c;
    LWMemInit(&c, body.data(), 5);
    // Leaves one byte, 0xFF, which marks the long form of a VX. That form needs four bytes, so the
    // read runs over the end.
    LWMemSkip(4, &c);
    int32_t index = 1;
    LWMemReadVX(&index, &c);
    EXPECT_EQ(c.overrun, 1u);
    // The cursor stays usable after the overrun. Further reads still fill their targets, with
    // zeros or an empty text, so a caller that doesn't check overrun at each step gets no leftover
    // memory.
    float v[3];
    LWMemReadVEC12(v, 1, &c);
    // Four characters and the terminator.
    char id[5];
    LWMemReadID4(id, &c);
    EXPECT_STREQ(id, "");
    char text[8];
    LWMemReadS0(text, sizeof text, &c);
    EXPECT_STREQ(text, "");
    uint8_t bytes[16];
    // Answers the number asked for, not the number found. The last byte being 0 shows that the
    // unread rest was filled in.
    EXPECT_EQ(LWMemReadBytes(bytes, 16, &c), 16);
    EXPECT_EQ(bytes[15], 0);
    // Huge counts do not overflow the limit check.
    LWMemInit(&c, body.data(), 5);
    // The first read fills this with four 0xFF bytes, so a 0 after the second read proves that the
    // failed read wrote to it.
    uint32_t one;
    LWMemReadU4(&one, 1, &c);
    LWMemSkip(0x7FFFFFF0, &c);
    LWMemReadU4(&one, 1, &c);
    EXPECT_EQ(one, 0u);
}

} // namespace
