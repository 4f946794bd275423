// The records that tell the compositor which light-table layers and onion skins to draw around a layer,
// and the keys of light-table references.
#include <gtest/gtest.h>

#include "framework/document/render/ZTLightTableReferInfo.h"
#include "framework/document/render/ZTLightTableRenderInfo.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

class LightTableRenderInfoTest : public ProjectTest {};

// Joins the names in list order without separators, so one string comparison checks which layers
// came out and in what order. The names collected in these tests are one letter long, which keeps
// the result unambiguous; an empty list gives an empty string.
std::string Names(const ZTLayerList& layers) {
    std::string out;
    for (const auto& l : layers) out += dbtest::Narrow(l->GetName());
    return out;
}

ZTUuid Uuid(uint8_t fill) {
    uint8_t bytes[16];
    for (auto& b : bytes) b = fill;
    return ZTUuid(bytes, 16);
}

} // namespace

TEST_F(LightTableRenderInfoTest, LayerRecordListsItsLayersForItsOwnerAndSide) {
    Project project;
    auto canvas = NewCanvas(project, 50, 50);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto owner = AddRaster(canvas, root, "O");
    auto other = AddRaster(canvas, root, "X");
    ZTLightTableRenderInfoOnLayer record;
    record.ownerLayer = owner;
    // The stored side is a number while CollectLayers is asked with a bool. The value 5 must match
    // true, so any comparison has to be by zero or nonzero and not by equality with 1.
    record.above = 5;
    // These are the strong references that keep the listed layers alive. The record must not hold
    // its own, otherwise the reset below would leave "b" in the result.
    std::vector<std::shared_ptr<ZTLayer>> keep;
    for (const char* name : {"a", "b", "c"}) {
        keep.push_back(ZTLayer::Create(canvas));
        keep.back()->SetName(S(name));
        record.layers.push_back(keep.back());
    }
    keep[1].reset();  // deleted: skipped, the others stay in order
    // The cases are the matching owner and side, the right owner with the wrong side, a layer that
    // is not the owner, and no layer at all. Only the first may collect anything; a null layer
    // matches nothing.
    struct Case {
        std::shared_ptr<ZTLayer> layer;
        bool above;
        const char* want;
    } cases[] = {{owner, true, "ac"}, {owner, false, ""}, {other, true, ""}, {nullptr, true, ""}};
    for (const auto& c : cases) {
        ZTLayerList out;
        record.CollectLayers(out, c.layer, c.above);
        EXPECT_EQ(c.want, Names(out)) << c.above;
    }
    // Indexes -1 and 3 lie outside the three entries, while 1 is in range but its layer is gone.
    // All give null, and a dead entry keeps its slot, so index 2 still yields "c" and does not
    // shift to 1.
    EXPECT_FALSE(record.GetLayerAt(-1));
    EXPECT_FALSE(record.GetLayerAt(3));
    EXPECT_FALSE(record.GetLayerAt(1));
    EXPECT_EQ(keep[2], record.GetLayerAt(2));
}

TEST_F(LightTableRenderInfoTest, CanvasRecordMatchesEntriesByTargetAndSide) {
    Project project;
    auto canvas = NewCanvas(project, 50, 50);
    auto root = canvas->GetLayerManager()->GetRoot();
    auto t1 = AddRaster(canvas, root, "T"), t2 = AddRaster(canvas, root, "U");
    auto a = AddRaster(canvas, root, "a"), b = AddRaster(canvas, root, "b"), c = AddRaster(canvas, root, "c");
    auto gone = ZTLayer::Create(canvas);
    ZTLightTableRenderInfoOnCanvas record;
    // Each entry reads target, side, light layer. For t1 below, entries 0, 3 and 4 match; entry 3
    // has lost its layer, so "ab" remains. For t1 above, entry 2 matches since its side 2 is
    // nonzero. Entry 1 belongs to t2 and appears in neither list.
    record.entries = {{t1, 0, a}, {t2, 0, b}, {t1, 2, c}, {t1, 0, gone}, {t1, 0, b}};
    gone.reset();
    ZTLayerList under, over, none;
    record.CollectLayers(under, t1, false);
    record.CollectLayers(over, t1, true);
    record.CollectLayers(none, c, false);
    EXPECT_EQ("ab", Names(under));
    EXPECT_EQ("c", Names(over));
    EXPECT_TRUE(none.empty());
    // The outputs start with values that are wrong for every call below, so the checks prove that
    // GetEntry writes all three. The side comes back as stored, 2, and is not reduced to 1.
    std::shared_ptr<ZTLayer> light = a, target = a;
    int32_t above = 9;
    record.GetEntry(2, light, target, above);
    EXPECT_EQ(c, light);
    EXPECT_EQ(t1, target);
    EXPECT_EQ(2, above);
    // With five entries, 5 is the first index past the end. An index out of range clears the
    // outputs, so values of the previous call can't be mistaken for an entry.
    for (int32_t index : {-1, 5}) {
        record.GetEntry(index, light, target, above);
        EXPECT_FALSE(light || target);
        EXPECT_EQ(0, above);
    }
}

TEST_F(LightTableRenderInfoTest, OnionSkinTintAndOpacity) {
    ZTOnionSkinInfo skin;
    EXPECT_FALSE(skin.LockLayer());
    // A zero switch gives 0 whatever the mode is. With any nonzero switch, -1 included, mode 0
    // gives 2 and the other modes tried give 1.
    struct Case {
        int32_t enabled, mode, want;
    } cases[] = {{0, 0, 0}, {0, 7, 0}, {1, 7, 1}, {1, 0, 2}, {-1, 1, 1}};
    for (const auto& c : cases) {
        skin.tintEnabled = c.enabled, skin.tintMode = c.mode;
        EXPECT_EQ(c.want, skin.GetTintMode()) << c.enabled << ' ' << c.mode;
    }
    // Opacity 256 is the full value, so the two opacities multiply and divide by 256: 128 * 256 /
    // 256 = 128, and 128 * 128 / 256 = 64.
    skin.opacity = 128;
    EXPECT_EQ(128, skin.EffectiveOpacity(256));
    EXPECT_EQ(64, skin.EffectiveOpacity(128));
    skin.color = ZTRGBColor(1u, 2u, 3u);
    EXPECT_EQ(2u, skin.GetColor().GetGreen());
}

TEST(LightTableReferInfoTest, IdentifiersCompareEveryPart) {
    ZTLightTableReferIdentifier empty, text, full, otherSecond;
    EXPECT_EQ(1, empty.IsEqual(ZTLightTableReferIdentifier()));
    text.SetText(ZTString("page 3"));
    // Checked in both directions, because a comparison that looks only at the parts present on one
    // side would pass one of them.
    EXPECT_EQ(0, text.IsEqual(empty));
    EXPECT_EQ(0, empty.IsEqual(text));
    full.SetText(ZTString("page 3"));
    full.SetFirstUuid(Uuid(1));
    full.SetSecondUuid(Uuid(2));
    otherSecond = full;
    EXPECT_EQ(1, otherSecond.IsEqual(full));
    otherSecond.SetSecondUuid(Uuid(3));
    EXPECT_EQ(0, otherSecond.IsEqual(full));
    otherSecond.SetSecondUuid(std::nullopt);
    EXPECT_EQ(0, otherSecond.IsEqual(full));
    // The second UUID is put back along with the new text, so the text is the only difference left
    // and must be enough on its own.
    otherSecond.SetText(ZTString("page 4"));
    otherSecond.SetSecondUuid(Uuid(2));
    EXPECT_EQ(0, otherSecond.IsEqual(full));
}

TEST(LightTableReferInfoTest, DefaultsAndOptionalAssignment) {
    ZTLightTableReferInfo info;
    EXPECT_EQ(1, info.pending);
    EXPECT_EQ(1, info.visible);
    EXPECT_EQ(256, info.opacity);
    EXPECT_EQ(0, info.sourceNumber);
    EXPECT_TRUE(info.referenceUuid.IsEqual(Uuid(0)));
    EXPECT_FALSE(info.mainColor || info.secondColor);
    info.SetIdentifier(ZTString("x"), Uuid(4), Uuid(5));
    EXPECT_EQ(0, info.GetIdentifier().IsEqual(ZTLightTableReferIdentifier()));
    // An absent value clears the part that was set before; it does not mean "leave unchanged". The
    // identifier therefore equals a default one again.
    info.SetIdentifier(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(1, info.GetIdentifier().IsEqual(ZTLightTableReferIdentifier()));
    info.SetColors(ZTRGBColor(7u, 7u, 7u), std::nullopt);
    ASSERT_TRUE(info.mainColor);
    EXPECT_FALSE(info.secondColor);
    info.SetColors(std::nullopt, std::nullopt);
    EXPECT_FALSE(info.mainColor);
    // Clearing colours that are already absent is a separate path from clearing a set one, and has
    // to leave both absent.
    info.SetColors(std::nullopt, std::nullopt);
    EXPECT_FALSE(info.mainColor || info.secondColor);
    info.SetReferenceUuid(Uuid(9));
    EXPECT_TRUE(info.referenceUuid.IsEqual(Uuid(9)));
}
