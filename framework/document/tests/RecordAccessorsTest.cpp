// The plain value accessors of the effect, fill, text object and 3D model records: their defaults, the
// state word's one-shot clearing of a pending pass, frames of negative size, the little-endian reader and
// the model flags the 3D manager's id lists go by.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/document/3d/ZT3DManager.h"
#include "framework/document/3d/ZT3DModelInfo.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMonochromeFillInfo.h"
#include "framework/document/text/ZTTextObject.h"

using namespace Zantor;

namespace {

// Exercises small record classes on bare objects, with no canvas, database or registry set up.
// Defaults are checked through tables of named readers: Check calls each one at once, which
// matters because the lambdas hold the records by reference. Readers return double so that whole
// numbers and fractions fit one table. The remaining tests write a value, read it back and
// compare, and Model supplies the 3D entries for the flag and list test. No state passes from one
// test to the next.
struct SCase {
    const char* name;
    std::function<double()> read;
    double expected;
};

// The comparison is exact, which works because the expected defaults are whole numbers that a
// double holds without rounding. A mismatch is reported by name and the remaining cases still run.
void Check(const std::vector<SCase>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.read(), c.expected) << c.name;
}

// Sets the fields directly. The handle is the number the manager's lists give out for this model.
std::shared_ptr<ZT3DModelInfo> Model(uint32_t visible, uint32_t locked, int32_t handle) {
    auto m = ZT3DModelInfo::Create(nullptr, 0);
    m->visibleFlag = visible;
    m->editLockFlag = locked;
    m->engineHandle = handle;
    return m;
}

} // namespace

TEST(RecordAccessorsTest, EffectRecordDefaultsAndTheEdgeInForce) {
    ZTLayerEffectInfo fresh;
    // As read from a stored form that ends before the trailing flag.
    ZTLayerEffectInfo edgeOnly;
    // Writing the field alone does not put the edge in force; going through SetEdgeEnabled, as the
    // next record does, is what makes IsEdgeInForce answer 1.
    edgeOnly.edgeEnabled = 1;
    ZTLayerEffectInfo edgeAndTrailing;
    edgeAndTrailing.SetEdgeEnabled(1);
    Check({
        {"edge width", [&] { return fresh.GetEdgeWidth(); }, 3.0},
        {"tone resolution", [&] { return fresh.GetToneResolution(); }, 300.0},
        {"screening type", [&] { return fresh.GetToneScreeningType(); }, 1},
        {"tone line", [&] { return fresh.GetToneLine(); }, 60.0},
        {"tone mode", [&] { return fresh.GetToneMode(); }, 0},
        {"tone angle", [&] { return fresh.GetToneAngle(); }, 45},
        {"noise size", [&] { return fresh.GetToneNoiseSize(); }, 30},
        {"noise DW", [&] { return fresh.GetToneNoiseDW(); }, 0},
        {"apply opacity", [&] { return fresh.GetApplyOpacity(); }, 1},
        {"fresh edge in force", [&] { return fresh.IsEdgeInForce(); }, 0},
        {"edge on without the trailing flag", [&] { return edgeOnly.IsEdgeInForce(); }, 0},
        {"edge on with the trailing flag", [&] { return edgeAndTrailing.IsEdgeInForce(); }, 1},
    });
}

// SetStateWord answers true when the word is 0 and a pass is pending. With 3 pending and the words
// 2, 0, 0, the 2 leaves the 3 alone, the first 0 drops it straight to 0 and answers true, and the
// second 0 finds nothing left and answers false.
TEST(RecordAccessorsTest, AZeroStateWordClearsAPendingPassExactlyOnce) {
    const struct {
        int32_t pending;
        std::vector<int32_t> words;
        std::vector<bool> answers;
        int32_t pendingAfter;
    } cases[] = {
        {1, {5, 7}, {false, false}, 1},
        {1, {0, 0}, {true, false}, 0},
        {3, {2, 0, 0}, {false, true, false}, 0},
        {0, {0, 4}, {false, false}, 0},
    };
    for (const auto& c : cases) {
        ZTLayerEffectInfo info;
        info.edgeDeferred = c.pending;
        for (size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(info.SetStateWord(c.words[i]), c.answers[i]) << c.pending << " call " << i;
            // The word is stored whatever the answer was, including a zero that cleared nothing.
            EXPECT_EQ(info.timeEdgePass, c.words[i]);
        }
        EXPECT_EQ(info.edgeDeferred, c.pendingAfter) << c.pending;
    }
}

TEST(RecordAccessorsTest, FillColourIsCopiedInAndOut) {
    ZTMonochromeFillInfo fill;
    ZTRGBColor colour = fill.GetColor();
    EXPECT_EQ(colour.GetRed8(), 255);
    EXPECT_EQ(colour.GetBlue8(), 255);
    fill.SetColor(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    // Changes the local colour after the record got its own. If the two shared storage, the green
    // read next would be 2 instead of 20.
    colour.SetRGB8(1, 2, 3);
    EXPECT_EQ(fill.GetColor().GetGreen8(), 20) << "the copy handed out is the caller's own";
    EXPECT_EQ(fill.color.GetRed8(), 10);
}

TEST(RecordAccessorsTest, TextObjectDefaultsFramesAndFlags) {
    ZTTextObject fresh;
    const SRect none = fresh.GetFrame();
    Check({
        {"left", [&] { return none.left; }, 0},
        {"right", [&] { return none.right; }, 0},
        {"bottom", [&] { return none.bottom; }, 0},
        {"item index", [&] { return fresh.GetFrameLink(); }, -1},
        {"setting code", [&] { return fresh.GetEngineMode(); }, -1},
        {"box fill", [&] { return fresh.GetBackground(); }, 0},
        {"type code", [&] { return fresh.GetTypeCode(); }, 1},
        {"value", [&] { return fresh.GetValuePair().value; }, 1.0},
        {"count", [&] { return fresh.GetValuePair().count; }, 0},
        {"text size", [&] { return fresh.GetScale(); }, 1.0},
        {"state flags", [&] { return fresh.GetTextFlags(); }, 0},
    });

    // Frames of negative size are kept as given.
    const SRect frames[] = {{10, 20, 4, 50}, {10, 20, 30, 5}, {-5, -6, -9, -10}, {3, 4, 3, 4}};
    // Width and height are plain differences that keep their sign. The first frame measures 4 - 10
    // = -6 by 30, the second 20 by -15, and the last 0 by 0, so code that uses the layout size has
    // to cope with negative and zero values.
    for (const SRect& r : frames) {
        ZTTextObject object;
        object.SetFrame(r);
        EXPECT_EQ(object.GetFrame(), r) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_EQ(object.GetLayoutSize().width, r.right - r.left);
        EXPECT_EQ(object.GetLayoutSize().height, r.bottom - r.top);
        // The origin stays at left even when right is smaller: 10 for the first frame, not 4.
        EXPECT_EQ(object.GetFrameOrigin().x, r.left);
    }

    ZTTextObject object;
    object.SetTextFlags(0x21);
    // A flag is added by reading the word, setting the bit and writing the whole word back, which
    // keeps the 0x21 set before.
    object.SetTextFlags(object.GetTextFlags() | 0x10000000u);
    EXPECT_EQ(object.GetTextFlags(), 0x10000021u);
    object.SetTypeCode(2);
    // These values differ from the defaults 1.0 and 0, as type code 2 differs from 1, so a member
    // that Assign left out would show up in the copy.
    object.SetValuePair(STextValuePair{2.5, 7});
    ZTTextObject copy;
    copy.Assign(object);
    EXPECT_EQ(copy.GetTypeCode(), 2);
    EXPECT_EQ(copy.GetValuePair().value, 2.5);
    EXPECT_EQ(copy.GetValuePair().count, 7);
    copy.SetContentSize(SSize{40, 12});
    EXPECT_EQ(copy.GetContentSize().width, 40);
}

TEST(RecordAccessorsTest, LittleEndianWordsAnywhereInMemory) {
    // The lowest address holds the lowest byte, so 01 02 03 04 reads as 0x04030201. Offsets 0 and
    // 1 cannot both lie on a four-byte boundary, so the reader must not depend on alignment. The
    // read at offset 5 ends exactly at the last of the nine bytes.
    const uint8_t bytes[] = {0xAA, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ReadUInt32LE(bytes + 1), 0x04030201u);
    EXPECT_EQ(ReadUInt32LE(bytes + 1), 67305985u);
    EXPECT_EQ(ReadUInt32LE(bytes + 5), 0xFFFFFFFFu);
    EXPECT_EQ(ReadUInt32LE(bytes), 0x030201AAu) << "unaligned";
}

// IsModelVisible hands back the flag's own value, so 2 stays 2 and callers should test for nonzero
// instead of comparing with 1. IsModelEditable gives 1 or 0: the model must be visible and its
// lock 0, and a lock of 5 counts the same as 1.
TEST(RecordAccessorsTest, ModelFlagsAndTheIdListsTheyPick) {
    const struct {
        uint32_t visible, locked;
        int32_t shown, editable;
    } cases[] = {{1, 0, 1, 1}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 2, 1}, {2, 5, 2, 0}};
    for (const auto& c : cases) {
        auto m = Model(c.visible, c.locked, 1);
        EXPECT_EQ(m->IsModelVisible(), c.shown) << c.visible << " " << c.locked;
        EXPECT_EQ(m->IsModelEditable(), c.editable) << c.visible << " " << c.locked;
    }
    // A model made without setting any flags starts out visible and unlocked.
    auto fresh = ZT3DModelInfo::Create(nullptr, 0);
    EXPECT_EQ(fresh->IsModelVisible(), 1);
    EXPECT_EQ(fresh->IsModelEditable(), 1);

    auto manager = ZT3DManager::Create(nullptr, 0);
    ASSERT_TRUE(manager);
    // The lists start with stale entries to show that each call replaces the contents instead of
    // appending.
    std::vector<int32_t> visible{9, 9}, editable{8};
    manager->ListVisibleModels(visible);
    manager->ListEditableModels(editable);
    EXPECT_TRUE(visible.empty() && editable.empty()) << "an empty list empties what was given";
    manager->models = {nullptr, nullptr};
    visible = {9};
    manager->ListVisibleModels(visible);
    EXPECT_TRUE(visible.empty()) << "absent entries add nothing";
    // Handles 3 and 7 are visible and unlocked and land in both lists. Handle 5 is locked, so it
    // is listed as visible but not as editable, and 6 is hidden and appears in neither. The model
    // with handle -1 is left out of both although its flags would admit it. The results keep the
    // order of the models.
    manager->models = {Model(1, 0, 3), Model(2, 0, -1), nullptr, Model(2, 1, 5), Model(0, 0, 6), Model(1, 0, 7)};
    manager->ListVisibleModels(visible);
    manager->ListEditableModels(editable);
    EXPECT_EQ(visible, (std::vector<int32_t>{3, 5, 7}));
    EXPECT_EQ(editable, (std::vector<int32_t>{3, 7}));
}
