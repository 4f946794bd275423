// The one-field questions and changes of a layer's effect record, with and without a record.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/StoredSizes.h"

using namespace projecttest;

namespace {

// The length unit of millimetres.
constexpr int32_t kMillimetreUnit = 2;

// Fixture whose layers all sit on one small canvas of one project, both built when a test first
// asks for a layer. Tests can therefore hold several layers side by side, for example one with a
// record and one without.
class LayerEffectAccessorsTest : public ProjectTest {
protected:
    // The null checks make only the first call build the project and the 100 by 100 canvas; later
    // calls add another layer to the same canvas. The project has to come first because the canvas
    // is made from it.
    std::shared_ptr<ZTLayer> NewLayer() {
        if (!project) project = std::make_unique<Project>();
        if (!canvas) canvas = NewCanvas(*project, 100, 100);
        return ZTLayer::Create(canvas);
    }
    // Drops the canvas before the project it was made from, and both before the base class takes
    // down its own set-up.
    void TearDown() override {
        canvas.reset();
        project.reset();
        ProjectTest::TearDown();
    }
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
};

} // namespace

// Two separate things are asked here: whether a record is stored, and whether the layer counts as
// having an effect. The second also needs kLayerEffectValue to be set, so a stored record alone
// answers false.
TEST_F(LayerEffectAccessorsTest, PresenceTests) {
    auto layer = NewLayer();
    EXPECT_FALSE(HasLayerEffect(layer));
    EXPECT_FALSE(GetLayerEffectInfo(layer));
    // A null layer gets the same answers as a layer with no record.
    EXPECT_FALSE(HasLayerEffect(nullptr));
    EXPECT_FALSE(GetLayerEffectInfo(nullptr));
    auto info = std::make_shared<ZTLayerEffectInfo>();
    layer->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, info);
    EXPECT_FALSE(HasLayerEffect(layer)) << "a record without the attached switch";
    EXPECT_EQ(GetLayerEffectInfo(layer), info);
    // Setters look for the record and not for the switch, so the change lands although
    // HasLayerEffect is still false. The layer shares the record with info, which is why the
    // rounded 43 can be read through the local pointer.
    SetLayerToneDensity(layer, 42.6);
    EXPECT_EQ(info->toneDensity, 43) << "the record is still changed";
    layer->SetParameterUInt(LayerParam::kLayerEffectValue, 1);
    EXPECT_TRUE(HasLayerEffect(layer));
    // Another type under 300 counts as no record; storing a record again clears the removal mark.
    layer->SetParameterInt(LayerParam::kLayerEffect, 5);
    EXPECT_FALSE(GetLayerEffectInfo(layer));
    std::shared_ptr<ZTLayerEffectInfo> out;
    // The typed getter reports failure too while the key holds an integer, so a caller must test
    // the result before using out.
    EXPECT_FALSE(layer->GetParameterLayerEffectInfo(LayerParam::kLayerEffect, out));
    layer->RemoveParameter(LayerParam::kLayerEffect);
    EXPECT_TRUE(layer->IsParameterRemoved(LayerParam::kLayerEffect));
    layer->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, info);
    EXPECT_FALSE(layer->IsParameterRemoved(LayerParam::kLayerEffect));
    EXPECT_TRUE(layer->GetParameterLayerEffectInfo(LayerParam::kLayerEffect, out));
    EXPECT_EQ(out, info);
}

// By the table, an effect is on when edge, line, tone or texture is set; the water switch alone
// counts for nothing. The passes are needed for line, for tone, or for edge together with water. A
// solid edge or a texture is thus enabled without needing a pass. kLayerEffectValue is never set
// here, so neither answer waits for it.
TEST_F(LayerEffectAccessorsTest, WhichEffectsAreOnAndWhichNeedThePasses) {
    auto layer = NewLayer();
    auto info = std::make_shared<ZTLayerEffectInfo>();
    layer->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, info);
    const struct {
        const char* what;
        int32_t edge, water, line, tone, texture;
        bool enabled, pass;
    } cases[] = {
        {"nothing", 0, 0, 0, 0, 0, false, false},      {"solid edge", 1, 0, 0, 0, 0, true, false},
        {"watercolour edge", 1, 1, 0, 0, 0, true, true}, {"water switch alone", 0, 1, 0, 0, 0, false, false},
        {"line", 0, 0, 1, 0, 0, true, true},           {"tone", 0, 0, 0, 1, 0, true, true},
        {"texture only", 0, 0, 0, 0, 1, true, false},  {"all", 1, 1, 1, 1, 1, true, true},
    };
    for (const auto& c : cases) {
        // Each row writes all five switches, so nothing carries over from the row before in the
        // shared record.
        info->edgeEnabled = c.edge;
        info->waterEdge = c.water;
        info->lineEnabled = c.line;
        info->toneEnabled = c.tone;
        info->textureEnabled = c.texture;
        EXPECT_EQ(HasEnabledLayerEffect(layer), c.enabled) << c.what;
        EXPECT_EQ(NeedsLayerEffectPass(layer), c.pass) << c.what;
    }
    EXPECT_FALSE(HasEnabledLayerEffect(NewLayer()));
    EXPECT_FALSE(NeedsLayerEffectPass(NewLayer()));
    info->edgeEnabled = 1;
    info->edgePreviewColor = 1;
    EXPECT_EQ(GetLayerEdgeUsesPreviewColor(layer), 1);
    // The preview colour switch stays 1 in the record, yet the answer drops to 0 because it counts
    // only while the edge is on.
    info->edgeEnabled = 0;
    EXPECT_EQ(GetLayerEdgeUsesPreviewColor(layer), 0);
}

TEST_F(LayerEffectAccessorsTest, GettersAndSettersWithAndWithoutRecord) {
    auto with = NewLayer();
    auto without = NewLayer();
    auto info = std::make_shared<ZTLayerEffectInfo>();
    with->SetParameterLayerEffectInfo(LayerParam::kLayerEffect, info);
    info->edgeEnabled = 1;
    info->edgeWidth = 2.5;
    info->lineEnabled = 1;
    info->toneEnabled = 1;
    info->toneResolution = 600.0;
    info->toneDotKind = 3;
    info->toneAreaKind = 2;
    info->toneDensity = 35;
    info->toneLine = 65.5;
    info->toneAngle = 30;
    info->toneSettingA = 40;
    info->toneSettingB = 7;
    // A stored 0 must still be answered with true: the result of a try-get says whether there is a
    // record, not whether the field is set.
    info->applyOpacity = 0;
    info->textureEnabled = 1;
    info->effectUsesMask = 1;
    // Try-gets: the field, or false with out untouched.
    const struct {
        const char* what;
        // Getters that hand out an int32_t are wrapped to fit this double signature. The wrapper
        // copies v only on success, since v has no value before that.
        std::function<bool(const std::shared_ptr<ZTLayer>&, double&)> get;
        double value;
    } gets[] = {
        {"edge", [](auto& l, double& o) { int32_t v; bool r = GetLayerEdgeEnabled(l, v); if (r) o = v; return r; }, 1},
        {"edge width", GetLayerEdgeWidth, 2.5},
        {"line", [](auto& l, double& o) { int32_t v; bool r = GetLayerLineEnabled(l, v); if (r) o = v; return r; }, 1},
        {"tone", [](auto& l, double& o) { int32_t v; bool r = GetLayerToneEnabled(l, v); if (r) o = v; return r; }, 1},
        {"resolution", GetLayerToneResolution, 600},
        {"dot", [](auto& l, double& o) { int32_t v; bool r = GetLayerToneDotKind(l, v); if (r) o = v; return r; }, 3},
        {"area", [](auto& l, double& o) { int32_t v; bool r = GetLayerToneAreaKind(l, v); if (r) o = v; return r; }, 2},
        {"density", GetLayerToneDensity, 35},
        {"line count", GetLayerToneLine, 65.5},
        {"angle", GetLayerToneAngle, 30},
        {"setting a", GetLayerToneSettingA, 40},
        {"setting b", GetLayerToneSettingB, 7},
        {"opacity", [](auto& l, double& o) { int32_t v; bool r = GetLayerApplyOpacity(l, v); if (r) o = v; return r; }, 0},
        {"texture", [](auto& l, double& o) { int32_t v; bool r = GetLayerTextureEnabled(l, v); if (r) o = v; return r; }, 1},
    };
    for (const auto& g : gets) {
        // No row expects -99, so an out that was never written shows up. It is set again before
        // the second call because the first has overwritten it.
        double out = -99;
        EXPECT_TRUE(g.get(with, out)) << g.what;
        EXPECT_EQ(out, g.value) << g.what;
        out = -99;
        EXPECT_FALSE(g.get(without, out)) << g.what;
        EXPECT_EQ(out, -99) << g.what << " left alone";
    }
    // The mask question returns its value directly, so a missing record reads the same as a mask
    // that is off.
    EXPECT_EQ(GetLayerEffectUsesMask(with), 1);
    EXPECT_EQ(GetLayerEffectUsesMask(without), 0);

    // Sets: rounded where the field is an integer; nothing at all without a record.
    const struct {
        const char* what;
        std::function<void(const std::shared_ptr<ZTLayer>&)> set;
        // Reads the record itself and not the matching getter, so a setter is checked on its own.
        // Halves round away from zero: 12.5 gives 13, -14.5 gives -15 and 0.5 gives 1, while 99.4
        // gives 99. The line count is no integer and keeps 44.25. For unit 3 the edge width is
        // length times resolution, so 0.5 at 72 gives 36.
        std::function<bool()> took;
    } sets[] = {
        {"density", [](auto& l) { SetLayerToneDensity(l, 12.5); }, [&] { return info->toneDensity == 13; }},
        {"line", [](auto& l) { SetLayerToneLine(l, 44.25); }, [&] { return info->toneLine == 44.25; }},
        {"angle", [](auto& l) { SetLayerToneAngle(l, -14.5); }, [&] { return info->toneAngle == -15; }},
        {"offset", [](auto& l) { SetLayerToneOffset(l, 4, -6); },
         [&] { return info->toneOffsetX == 4 && info->toneOffsetY == -6; }},
        {"setting a", [](auto& l) { SetLayerToneSettingA(l, 99.4); }, [&] { return info->toneSettingA == 99; }},
        {"setting b", [](auto& l) { SetLayerToneSettingB(l, 0.5); }, [&] { return info->toneSettingB == 1; }},
        {"opacity", [](auto& l) { SetLayerApplyOpacity(l, 1); }, [&] { return info->applyOpacity == 1; }},
        {"draft", [](auto& l) { SetLayerEffectDraftOutput(l, 2); }, [&] { return info->GetDraftOutput() == 2; }},
        {"texture", [](auto& l) { SetLayerTextureEnabled(l, 0); }, [&] { return info->textureEnabled == 0; }},
        {"strength", [](auto& l) { SetLayerTextureStrength(l, 70); }, [&] { return info->textureStrength == 70; }},
        {"base", [](auto& l) { SetLayerTextureBase(l, ZTChannel(uint8_t(9))); },
         [&] { return info->textureBase.Get8() == 9; }},
        {"mask", [](auto& l) { SetLayerEffectUsesMask(l, 0); }, [&] { return info->effectUsesMask == 0; }},
        {"edge colour", [](auto& l) { SetLayerEdgeColor(l, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3))); },
         [&] { return info->edgeColor.GetRed8() == 1 && info->edgeColor.GetBlue8() == 3; }},
        {"edge width", [](auto& l) { SetLayerEdgeWidth(l, 0.5, 3, 72.0); }, [&] { return info->edgeWidth == 36.0; }},
    };
    for (const auto& s : sets) {
        s.set(without);
        // A setter must not create a record on a layer that has none.
        EXPECT_FALSE(GetLayerEffectInfo(without)) << s.what;
        s.set(with);
        EXPECT_TRUE(s.took()) << s.what;
    }
    // A heavy user's largest edge at a page's resolution is taken as it is.
    for (const testkit::PageLength& length : testkit::LargestPageLengths()) {
        // True means the width was stored uncut, so the widest edge must be no less than any of
        // these lengths in pixels. The comparison below allows a tiny difference for the
        // floating-point conversion from millimetres.
        EXPECT_TRUE(SetLayerEdgeWidth(with, length.millimetres, kMillimetreUnit, length.dpi)) << length.what;
        EXPECT_NEAR(info->edgeWidth, length.Pixels(), 1e-9) << length.what;
    }
    // A length past the widest edge at the resolution is taken as the widest and answered as cut.
    EXPECT_TRUE(SetLayerEdgeWidth(with, 0.2, 3, 1200.0)) << "240 px";
    EXPECT_FALSE(SetLayerEdgeWidth(with, 1.0, 3, 1200.0)) << "1,200 px";
    // Has to be read before the next call, which writes another width. The two calls above place
    // the limit from 240 up to, but not including, 1,200 px.
    EXPECT_EQ(info->edgeWidth, ZTLayerEffectInfo::kMostEdgeWidth);
    EXPECT_FALSE(SetLayerEdgeWidth(with, -0.2, 3, 1200.0)) << "a negative length, taken as 0";
    // NaN compares false with every bound, so a plain range comparison would not catch it.
    EXPECT_FALSE(SetLayerEdgeWidth(with, std::numeric_limits<double>::quiet_NaN(), 3, 1200.0)) << "no number";
    // The same length was accepted above with a record, so false here comes from the missing
    // record. A caller can't tell from false alone whether the width was cut or not stored at all.
    EXPECT_FALSE(SetLayerEdgeWidth(without, 0.2, 3, 1200.0)) << "no record";
    // These calls have nothing to answer; the test asks only that they return normally without a
    // record, and for the tone area also without a layer.
    InvalidateLayerEffectForToneArea(without);
    InvalidateLayerEffectForMask(without);
    InvalidateLayerEffectForToneArea(nullptr);
}
