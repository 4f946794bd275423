// The layer effect kind end to end: a project whose layers carry edge, watercolour edge, tone, texture and
// line effects saved, opened again with the render operations installed from their stored code and
// rendered alike with 1, 2 and 8 workers; stored operation codes installed one by one; the tone output
// mode reset on load; the line effect's drawing-mipmap entry; the plug-in entries.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerEffectUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/parameters/ZTResizableImageDraw.h"
#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/tests/EffectLayersTestKit.h"
#include "framework/document/tests/LayerKindTestKit.h"
#include "framework/document/tests/RenderTestKit.h"
#include "framework/foundation/ZTParallelLoop.h"

using namespace projecttest;

namespace {

// Canvas size for the fixture. The disc in Art sits at its centre, (150, 100), and the rectangles
// where materials are placed below lie inside it.
constexpr int32_t kW = 300, kH = 200;

// Fixture shared by the tests: it registers what a project with layer effects needs, builds layers
// with known pixels and renders the canvas. Tests that reopen a project either reassign canvas and
// root to the opened one or look its layers up through ChildOf.
class LayerEffectFactoryTest : public LayerKindFileTest {
protected:
    LayerEffectFactoryTest() : LayerKindFileTest("effects.clip", kW, kH) {}
    // Hook of the base fixture. Both the common parameters and the effect utility are registered
    // here, so opening a project can find the effect operations by their stored codes.
    void RegisterKinds() override {
        RegisterCommonParameterFactory(0);
        RegisterLayerEffectUtility(0, 0);
    }
    // Line art: bars and a disc, opaque, in a colour of the seed.
    std::shared_ptr<ZTLayer> Art(const char* name, uint32_t seed) {
        // The seed shifts the bars and sets the disc's size and colour, so layers of different
        // seeds differ. Seed 1 gives columns 54..59 (54 + 17 = 71, remainder 0), rows 42..45 and a
        // disc of squared radius below 290.
        auto layer = AddRaster(canvas, root, name, kW, kH);
        rendertest::Paint(*layer->GetRenderOffscreen(), [&](int32_t x, int32_t y, int32_t c) -> uint32_t {
            const bool on = ((x + int32_t(seed) * 17) % 71 < 6) || ((y + int32_t(seed) * 11) % 53 < 4) ||
                            (x - 150) * (x - 150) + (y - 100) * (y - 100) < int32_t(200 + seed * 90);
            // Channel 0 is alpha, 1 to 3 are colour. The colour is written under transparent
            // pixels as well; for seed 1 it is 100, 140, 180, and for seed 4 the sums 280, 320,
            // 360 wrap to 24, 64, 104.
            if (c == 0) return on ? 255u : 0u;
            return (seed * 60 + uint32_t(c) * 40) % 256;
        });
        return layer;
    }
    // Draws the fixture's current canvas and fails the test if nothing was drawn, so that two
    // empty planes cannot pass for an equal pair.
    testkit::Plane Render() {
        bool drawn = false;
        auto plane = rendertest::DrawCanvas(canvas, &drawn);
        EXPECT_TRUE(drawn);
        return plane;
    }
    // Marks the render mipmap of each layer under the root and its edge, line and tone caches as
    // out of date. Without this a second Render could reuse what the first computed, and a
    // comparison between the two would prove little.
    void Stale() {
        ZTLayerIterator it(canvas->GetLayerManager()->GetRoot());
        std::shared_ptr<ZTLayer> layer;
        while (it.Next(layer)) {
            if (auto m = layer->GetRenderMipmap()) m->InvalidateLevels(!layer->IsFolder());
            // A layer may have no effect record, and a record holds a cache just for effects that
            // are switched on, hence both null checks.
            if (auto info = GetLayerEffectInfo(layer))
                for (const auto& cache : {info->edgeCache, info->lineCache, info->toneCache})
                    if (cache) cache->InvalidateLevels(false);
        }
    }
    // The dark opaque base becomes child 0, so the effect layers start at child 1. Tests that look
    // children up by index rely on this order.
    void BuildEffects() {
        auto base = AddRaster(canvas, root, "base", kW, kH);
        rendertest::Paint(*base->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 20u; });
        AddEffectLayers([&](const char* name, uint32_t seed) { return Art(name, seed); });
    }
};

} // namespace

TEST_F(LayerEffectFactoryTest, EffectProjectSavedReopenedAndRenderedAlike) {
    BuildEffects();
    // Reference picture, taken before anything is saved. In the check below, row 5 of column 61
    // lies two pixels right of the bar and on no horizontal bar, so without the edge the base's 20
    // would show there.
    const auto before = Render();
    // The white edge shows beside the edge layer's bar at x = 54..59 over the dark base.
    EXPECT_GT(before.At(5, 61)[0], 200) << "edge drawn";
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    // From here the fixture's canvas and root are those of the reopened project, because Stale and
    // Render work on these members.
    canvas = opened.canvas;
    root = canvas->GetLayerManager()->GetRoot();
    for (int32_t i = 1; i <= 4; ++i) {
        auto layer = ChildOf(canvas, i);
        SCOPED_TRACE(i);
        ASSERT_TRUE(layer);
        EXPECT_TRUE(HasLayerEffect(layer));
        // The operations are compared by function address: loading has to turn the stored codes
        // back into exactly these functions, not merely into something non-null.
        EXPECT_EQ(GetLayerEffectRender(layer), &LayerEffectRender);
        EXPECT_EQ(GetLayerEffectLayerRender(layer), &LayerEffectLayerRender);
        EXPECT_EQ(GetLayerEffectReferArea(layer), &LayerEffectReferArea);
    }
    // The caches are rebuilt on load for the effects that are on: edge on child 1, tone on child
    // 2, line on child 3.
    EXPECT_TRUE(GetLayerEffectInfo(ChildOf(canvas, 1))->edgeCache);
    EXPECT_TRUE(GetLayerEffectInfo(ChildOf(canvas, 2))->toneCache);
    EXPECT_TRUE(GetLayerEffectInfo(ChildOf(canvas, 3))->lineCache);
    std::vector<testkit::Plane> views;
    for (int32_t workers : {1, 2, 8}) {
        // Stale has to follow each change of the worker count, otherwise the 2 and 8 worker passes
        // could show pixels computed by the single worker.
        ZTParallelLoop::SetWorkerCount(workers);
        Stale();
        views.push_back(Render());
    }
    // The count is set through a static call and would otherwise stay at 8 for later tests in the
    // same process.
    ZTParallelLoop::SetWorkerCount(0);
    // Compared byte for byte. The first view is held against the picture from before the save, and
    // the other two against the first, so all four agree.
    EXPECT_TRUE(views[0].bytes == before.bytes) << "reopened project renders as saved";
    EXPECT_TRUE(views[0].bytes == views[1].bytes) << "2 workers";
    EXPECT_TRUE(views[0].bytes == views[2].bytes) << "8 workers";
}

// An edge drawn around the layer as its mask shows it is recomputed when the mask moves, is shown or hidden,
// and when the opacity or the preview colour changes: each change marks the edge cache stale, and the view
// after it equals the one a reopened project renders afresh.
TEST_F(LayerEffectFactoryTest, EdgeThroughTheMaskFollowsTheMaskAsAFreshProjectWould) {
    auto base = AddRaster(canvas, root, "base", kW, kH);
    rendertest::Paint(*base->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 20u; });
    // With seed 1 the bars at x = 54..59 and 125..130 cross the mask's visible area, and the disc
    // around (150, 100) is cut by its right side at x = 150. Moving the mask therefore changes
    // which outlines the edge follows.
    auto edge = Art("edge", 1);
    // Kept inside the canvas through every move, so that opening the project has nothing to fit.
    auto mask = rendertest::MakeImage(200, 140, 1, 1);
    rendertest::Paint(*mask, [](int32_t x, int32_t y, int32_t) { return x >= 50 && x < 150 && y >= 30 && y < 110 ? 255u : 0u; });
    edge->SetMaskOffscreen(mask, true);
    edge->SetMasking(true);
    edge->SetMaskShown(true);
    // Set before the effect is attached: the assertion after AttachLayerEffect expects the new
    // record to have effectUsesMask at 1, which the rest of the test depends on.
    edge->SetParameterInt(LayerParam::kEffectRangeType, 1);
    ASSERT_TRUE(AttachLayerEffect(edge));
    ASSERT_EQ(GetLayerEffectInfo(edge)->effectUsesMask, 1);
    SetLayerEdgeEnabled(edge, 1);
    GetLayerEffectInfo(edge)->SetEdgeWidth(3.0);
    // Fills the edge cache. The loop below looks for a clean cache turning stale, so it must start
    // from a clean one, as the assertion after the helper confirms.
    Render();
    // True when the whole of level 0 is up to date; one stale part is enough to make it false.
    const auto edgeCacheClean = [&] {
        const auto level = GetLayerEffectInfo(edge)->edgeCache->GetLevel(0);
        const SRect all = level->GetBounds();
        return level->IsRectClean(all.left, all.top, all.right, all.bottom);
    };
    ASSERT_TRUE(edgeCacheClean());
    SPreviewRenderColorType preview;
    preview.index = 1;
    // The changes are applied in this order to the same layer and add up. "mask shown again" is a
    // real change because the step before it hid the mask.
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"mask moved", [&] { edge->MoveMaskOffset(40, 25); }},
        {"mask offscreen placed", [&] { edge->SetMaskOffscreenOffset(30, -20); }},
        {"mask hidden", [&] { edge->SetMaskShown(false); }},
        {"mask shown again", [&] { edge->SetMaskShown(true); }},
        {"opacity", [&] { edge->SetOpacity(160); }},
        {"preview colour", [&] { SetLayerPreviewColorType(edge, preview); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change();
        // Checked before the notifications below and before any rendering, so the setter itself
        // must have marked the cache.
        EXPECT_FALSE(edgeCacheClean()) << "the edge cache is marked for recomputation";
        // What an edit tells besides: the layer changed (so that a save writes it) and the composite over it.
        edge->NotifyChanged();
        edge->InvalidateParentComposite();
        // Recomputes the edge and so leaves the cache clean for the next change in the list.
        const auto changed = Render();
        SaveCanvas(file, *project, canvas);
        // The reopened project has no caches from this session, so its picture shows what the
        // current settings should give. A difference means the live canvas kept old edge pixels.
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        const auto fresh = rendertest::DrawCanvas(opened.canvas, nullptr);
        EXPECT_TRUE(changed.bytes == fresh.bytes) << "the edge drawn from a stale cache";
    }
}

// An effect project opened and saved without an edit, twenty times over, writes the bytes it was opened
// from: the effect caches hold no stored place of their own, so neither the file nor the id counters move.
TEST_F(LayerEffectFactoryTest, OpeningAndSavingWithoutAnEditWritesTheSameBytes) {
    BuildEffects();
    SaveCanvas(file, *project, canvas);
    // Lets go of the fixture's canvas and root, so that the cycles below work on layers loaded
    // from the file.
    canvas.reset();
    root.reset();
    // Reads the whole file in binary mode, without newline translation, so that each byte counts.
    const auto bytes = [&] {
        std::ifstream in(file.host, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // Joins each table's name and highest index into one line of text, so a single string
    // comparison covers all the counters.
    const std::string counters = "SELECT group_concat(TableName || '=' || MaxIndex, ' ') FROM ElemScheme;\n";
    // The baseline is the file after the first save, since the claim concerns opening and saving
    // again, not the first write.
    const std::string first = bytes(), firstCounters = Ask(counters);
    // Each cycle opens what the previous one wrote but is compared with the first bytes, so a
    // small drift cannot hide by happening one step at a time.
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        {
            // The inner scope destroys the opened project before the file is read again below.
            OpenedProject opened(file, 3);
            ASSERT_TRUE(opened.canvas);
            // Makes sure the effect really was loaded and its cache created; unchanged bytes would
            // mean little if no cache had been made.
            ASSERT_TRUE(GetLayerEffectInfo(ChildOf(opened.canvas, 1))->edgeCache);
            opened.Save();
        }
        EXPECT_EQ(Ask(counters), firstCounters);
        // Compared with == inside ASSERT_TRUE so that a failure does not print two binary files,
        // and the first differing cycle ends the test.
        ASSERT_TRUE(bytes() == first) << "the file's bytes changed";
    }
}

// Saves one complete effect layer and three with a different part taken away, then checks which
// parts come back. The order of creation gives the child indices 0 to 3 used in the table, as this
// test has no base layer.
TEST_F(LayerEffectFactoryTest, StoredCodesInstallTheirOperations) {
    auto all = Art("all", 1);
    AttachLayerEffect(all);
    auto noRender = Art("norender", 2);
    AttachLayerEffect(noRender);
    // Clears just the render operation and its code; the layer render and offscreen fix operations
    // stay and must come back.
    SetLayerEffectRender(noRender, nullptr, 0);
    auto detached = Art("detached", 3);
    AttachLayerEffect(detached);
    // A value of 0 means no effect attached: after reopening, the parameter is absent and no
    // operation is installed, although the record is still read.
    detached->SetParameterUInt(LayerParam::kLayerEffectValue, 0);
    auto bare = Art("bare", 4);
    AttachLayerEffect(bare);
    // The opposite case: the record goes but the value stays, so the operations are installed on a
    // layer without a record.
    bare->RemoveParameter(LayerParam::kLayerEffect);
    SaveCanvas(file, *project, canvas);
    OpenedProject opened(file, 3);
    ASSERT_TRUE(opened.canvas);
    struct Case {
        int32_t index;
        // record is the effect info, attached the presence of the effect value, render the render
        // operation. layerRender also stands for the offscreen fix, which comes and goes with it
        // in these cases.
        bool record, attached, render, layerRender;
    } cases[] = {
        {0, true, true, true, true},
        {1, true, true, false, true},
        {2, true, false, false, false},
        {3, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto layer = ChildOf(opened.canvas, c.index);
        ASSERT_TRUE(layer);
        EXPECT_EQ(bool(GetLayerEffectInfo(layer)), c.record);
        EXPECT_EQ(layer->HasParameter(LayerParam::kLayerEffectValue), c.attached);
        EXPECT_EQ(GetLayerEffectRender(layer) != nullptr, c.render);
        EXPECT_EQ(GetLayerEffectLayerRender(layer) != nullptr, c.layerRender);
        EXPECT_EQ(GetLayerEffectOffscreenFix(layer) != nullptr, c.layerRender);
        // An effect counts as present when both the record and the value are there, so "detached"
        // and "bare" each fail on one half.
        EXPECT_EQ(HasLayerEffect(layer), c.record && c.attached);
    }
    // Without a record the operations answer neutrally.
    auto bareRead = ChildOf(opened.canvas, 3);
    // With no record the reference area comes back unchanged as {1, 2, 30, 40}, while the update
    // rectangle becomes empty.
    const SRect r{1, 2, 30, 40};
    EXPECT_EQ(LayerEffectReferArea(bareRead, r, 0), r);
    EXPECT_EQ(LayerEffectSetUpdateRect(bareRead, r), (SRect{0, 0, 0, 0}));
}

// Both layers are saved with output mode 1, but loading resets it just where tone is switched on.
// The untoned layer keeps its 1 and a change count of 0, so opening does not make it look edited.
TEST_F(LayerEffectFactoryTest, LoadResetsToneOutputModeAndMarksTheLayerChanged) {
    auto toned = Art("toned", 1);
    AttachLayerEffect(toned);
    SetLayerToneEnabled(toned, 1, 300.0);
    // Written straight into the record, after tone is switched on, so that the saved file holds a
    // mode for the load to reset.
    GetLayerEffectInfo(toned)->toneOutputMode = 1;
    auto untoned = Art("untoned", 2);
    AttachLayerEffect(untoned);
    GetLayerEffectInfo(untoned)->toneOutputMode = 1;
    SaveCanvas(file, *project, canvas);
    {
        OpenedProject opened(file, 3);
        ASSERT_TRUE(opened.canvas);
        auto t = ChildOf(opened.canvas, 0), u = ChildOf(opened.canvas, 1);
        EXPECT_EQ(GetLayerEffectInfo(t)->toneOutputMode, 0);
        EXPECT_GT(t->GetChangeCount(), 0u);
        EXPECT_EQ(GetLayerEffectInfo(u)->toneOutputMode, 1);
        EXPECT_EQ(u->GetChangeCount(), 0u);
        opened.Save();
    }
    // Written back as changed: the stored record has mode 0 too.
    EXPECT_NE(Ask("SELECT count(*) FROM Layer WHERE LayerEffectInfo IS NOT NULL;"), "0\n");
    OpenedProject again(file, 3);
    EXPECT_EQ(GetLayerEffectInfo(ChildOf(again.canvas, 0))->toneOutputMode, 0);
}

// Walks the line effect's entry, kept under key 1, through on and off. Switching on gives flag 1
// with index 2, switching off clears the flag but keeps the entry and its index, and repeating
// either changes nothing.
TEST_F(LayerEffectFactoryTest, LineUpperMipmapEntryRules) {
    auto layer = Art("line", 1);
    AttachLayerEffect(layer);
    struct Step {
        uint32_t on;
        bool present;
        tagDrawUpperMipmapInfo entry;
    } steps[] = {
        {1, true, {1, 2}}, {1, true, {1, 2}}, {0, true, {0, 2}}, {1, true, {1, 2}}, {0, true, {0, 2}}, {0, true, {0, 2}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        SetLayerLineUpperMipmap(layer, steps[i].on);
        tagDrawUpperMipmapInfo entry;
        ASSERT_EQ(GetLayerDrawUpperMipmapEntry(layer, 1, entry), steps[i].present);
        EXPECT_EQ(entry, steps[i].entry);
        EXPECT_EQ(IsLayerDrawUpperMipmapInUse(layer), steps[i].entry.flag == 1);
    }
    // A kept index survives switching on again.
    SetLayerDrawUpperMipmapEntry(layer, 1, tagDrawUpperMipmapInfo{0, 1});
    // With index 1 stored beforehand, switching on yields {1, 1}: the 2 seen in the steps is what
    // a new entry starts with and does not overwrite an existing index.
    SetLayerLineUpperMipmap(layer, 1);
    tagDrawUpperMipmapInfo entry;
    GetLayerDrawUpperMipmapEntry(layer, 1, entry);
    EXPECT_EQ(entry, (tagDrawUpperMipmapInfo{1, 1}));
    // Off on a layer without an entry: nothing.
    auto plain = Art("plain", 2);
    SetLayerLineUpperMipmap(plain, 0);
    EXPECT_FALSE(GetLayerDrawUpperMipmapEntry(plain, 1, entry));
}

TEST_F(LayerEffectFactoryTest, SwitchesKeepTheLayerFlags) {
    auto layer = Art("flags", 1);
    AttachLayerEffect(layer);
    // The attribute bit expected to follow the edge switch: set while the edge is on, cleared when
    // it goes off.
    constexpr uint32_t kReferArea = 0x100;
    // Any non-zero value should count as on. The later call with 1 must therefore see no change
    // from 5 and keep the same cache object.
    SetLayerEdgeEnabled(layer, 5);
    EXPECT_TRUE(layer->TestAttributeFlags(kReferArea));
    const auto cache = GetLayerEffectInfo(layer)->edgeCache;
    ASSERT_TRUE(cache);
    SetLayerEdgeEnabled(layer, 1);
    EXPECT_EQ(GetLayerEffectInfo(layer)->edgeCache, cache) << "already on: nothing";
    SetLayerEdgeEnabled(layer, 0);
    EXPECT_FALSE(layer->TestAttributeFlags(kReferArea));
    EXPECT_FALSE(GetLayerEffectInfo(layer)->edgeCache);
    // Tone resolution: within 1e-8 nothing, beyond it stored.
    SetLayerToneEnabled(layer, 1, 300.0);
    EXPECT_TRUE(HasLayerFlag1521(layer));
    // 5e-9 is below the 1e-8 tolerance, so the stored 300.0 stays exactly as it was; the 2e-8 step
    // that follows is beyond it and is stored.
    SetLayerToneEnabled(layer, 1, 300.0 + 5e-9);
    EXPECT_EQ(GetLayerEffectInfo(layer)->toneResolution, 300.0);
    SetLayerToneEnabled(layer, 1, 300.0 + 2e-8);
    EXPECT_EQ(GetLayerEffectInfo(layer)->toneResolution, 300.0 + 2e-8);
    SetLayerToneEnabled(layer, 0, 300.0);
    EXPECT_FALSE(HasLayerFlag1521(layer));
}

// Calls the effect through the function table given to plug-ins. AttachLayerEffect is not called
// here: the edge entry has to attach the effect itself before setting its values.
TEST_F(LayerEffectFactoryTest, PlugInEntriesAttachAndSet) {
    auto layer = Art("plugin", 1);
    // Zero-initialised, so the check after registration proves that the three entries were filled
    // in.
    SLayerFunctionsForPlugIn table{};
    ZTLayerEffectUtility(0, 0).RegisterLayerOperations(&table);
    ASSERT_TRUE(table.LayerEffectEntries[0] && table.LayerEffectEntries[1] && table.LayerEffectEntries[2]);
    using Edge = void (*)(ZTWrapLayer*, uint32_t, double, int32_t, double, uint32_t, uint32_t, uint32_t);
    using Texture = void (*)(ZTWrapLayer*, uint32_t, double);
    auto handle = std::make_unique<ZTWrapLayer>(layer, canvas);
    // The table's entries are cast to the signature they are called with, so these aliases must
    // match the registered functions exactly; the compiler cannot check this. The checks below tie
    // 2.0 to the edge width and the first full-scale value to red.
    reinterpret_cast<Edge>(table.LayerEffectEntries[0])(handle.get(), 1, 2.0, 0, 350.0, 0xFFFFFFFFu, 0, 0);
    EXPECT_TRUE(HasLayerEffect(layer));
    EXPECT_EQ(GetLayerEffectRender(layer), &LayerEffectRender);
    EXPECT_EQ(GetLayerEffectInfo(layer)->edgeEnabled, 1);
    EXPECT_EQ(GetLayerEffectInfo(layer)->edgeWidth, 2.0);
    EXPECT_EQ(GetLayerEffectInfo(layer)->edgeColor.GetRed(), 0xFFFFFFFFu);
    const struct {
        double strength;
        int32_t stored;
    } textures[] = {{0.006, 1}, {0.004, 0}, {0.5, 50}};
    // The strength is stored as a rounded percentage: 0.006 gives 0.6 and becomes 1, 0.004 gives
    // 0.4 and becomes 0, 0.5 becomes 50.
    for (const auto& t : textures) {
        reinterpret_cast<Texture>(table.LayerEffectEntries[2])(handle.get(), 1, t.strength);
        EXPECT_EQ(GetLayerEffectInfo(layer)->textureStrength, t.stored) << t.strength;
    }
    // A null handle must be tolerated; returning without a crash is the whole check.
    reinterpret_cast<Edge>(table.LayerEffectEntries[0])(nullptr, 1, 2.0, 0, 350.0, 0, 0, 0);
}

// The texture base of an image material is its image's mean darkness (the level the texture pass reads), as
// a full-scale channel; a material with vectors and any other layer keep the middle level.
TEST_F(LayerEffectFactoryTest, MaterialTextureBaseIsTheMeanLevelOfItsImage) {
    constexpr int32_t w = 90, h = 50;
    const auto value = [](int32_t x, int32_t y, int32_t c) { return rendertest::PatternValue(7, x, y, c, x < 60); };
    auto image = rendertest::MakeImage(w, h, 1, 33);
    rendertest::Paint(*image, value);
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint64_t a = value(x, y, 0);
            // Darkness is 255 minus the integer mean of the three colours, then weighted by alpha
            // with integer division. Alpha 128 over a colour of 55 gives 200, then 128 * 200 / 255
            // = 100. The truncation matters, as the result is compared exactly.
            const uint64_t k = 255 - (value(x, y, 1) + value(x, y, 2) + value(x, y, 3)) / 3;
            sum += a == 0 ? 0 : a == 255 ? k : a * k / 255;
        }
    // Divides by all pixels, so transparent ones count as no darkness and pull the mean down. The
    // result lies in 0..1.
    const double mean = double(sum) / (255.0 * w * h);
    // Scales to the full 32-bit range and rounds to nearest. A mean of 1 gives 4294967295.5, which
    // truncates to 4294967295 and still fits.
    const auto expected = uint32_t(int64_t(mean * 4294967295.0 + 0.50000001));
    using Texture = void (*)(ZTWrapLayer*, uint32_t, double);
    SLayerFunctionsForPlugIn table{};
    ZTLayerEffectUtility(0, 0).RegisterLayerOperations(&table);
    const auto texture = reinterpret_cast<Texture>(table.LayerEffectEntries[2]);
    // Switches texture on through the plug-in entry and returns the base it left in the record.
    // The layer must already have its effect attached or get it from the entry, since the record
    // is read without a check.
    const auto baseAfterTexture = [&](const std::shared_ptr<ZTLayer>& layer) {
        auto handle = std::make_unique<ZTWrapLayer>(layer, canvas);
        texture(handle.get(), 1, 0.3);
        return GetLayerEffectInfo(layer)->textureBase.Get32();
    };
    auto material = CreateResizableImageLayer(canvas, kW, kH, image, SRect{10, 10, 10 + w, 10 + h}, 0, kW, kH);
    ASSERT_TRUE(material && root->AppendChild(material));
    AttachLayerEffect(material);
    EXPECT_EQ(baseAfterTexture(material), expected) << "mean " << mean;
    // Guards the test itself: if the pattern's mean happened to equal the middle level, the
    // comparison above could not tell the two cases apart.
    EXPECT_NE(expected, ZTChannel(uint8_t(128)).Get32());
    auto withVectors = CreateResizableImageLayer(canvas, kW, kH, image, SRect{10, 10, 10 + w, 10 + h}, 0, kW, kH);
    ASSERT_TRUE(withVectors && root->AppendChild(withVectors));
    // The one difference from the first material, so the middle level found below is due to this
    // parameter.
    withVectors->SetParameterUInt(LayerParam::kVectorData, 1);
    AttachLayerEffect(withVectors);
    EXPECT_EQ(baseAfterTexture(withVectors), ZTChannel(uint8_t(128)).Get32());
    auto plain = Art("plain", 1);
    AttachLayerEffect(plain);
    EXPECT_EQ(baseAfterTexture(plain), ZTChannel(uint8_t(128)).Get32());
}

TEST_F(LayerEffectFactoryTest, ToneLayerShowsItsImageAreaWhenAsked) {
    auto base = AddRaster(canvas, root, "base", kW, kH);
    rendertest::Paint(*base->GetRenderOffscreen(), [](int32_t, int32_t, int32_t c) { return c == 0 ? 255u : 230u; });
    auto tone = Art("tone", 2);
    AttachLayerEffect(tone);
    SetLayerToneEnabled(tone, 1, 150.0);
    const auto plain = Render();
    ASSERT_TRUE(SetLayerShowImageArea(tone, 1));
    // Recomputes everything before the second picture, so that it reflects the new setting and not
    // caches from the first.
    Stale();
    const auto shown = Render();
    EXPECT_FALSE(plain.bytes == shown.bytes) << "the image-area overlay drawn over the toned layer";
}

// The line effect of an image material stays inside its outline and off its sides.
TEST_F(LayerEffectFactoryTest, MaterialLineEffectStaysInsideItsOutline) {
    // A black checkerboard of 6-pixel squares, alternately opaque and clear, gives outlines all
    // over the image, including right up to its sides where stray lines would appear.
    auto image = rendertest::MakeImage(100, 60, 1, 33);
    rendertest::Paint(*image, [](int32_t x, int32_t y, int32_t c) -> uint32_t {
        if (c == 0) return ((x / 6 + y / 6) % 2) ? 255u : 0u;
        return 0u;
    });
    // Exactly the image's 100 by 60 size, so the material is placed without scaling.
    const SRect placed{60, 40, 160, 100};
    auto layer = CreateResizableImageLayer(canvas, kW, kH, image, placed, 0, kW, kH);
    ASSERT_TRUE(layer && root->AppendChild(layer));
    // The material's own pixels are drawn first, because the line effect takes its outlines from
    // the layer's render mipmap passed below.
    ZTLayerRender::RenderWholeLayer(layer, nullptr);
    AttachLayerEffect(layer);
    // The flag is set directly in the record, so UpdateLayerLineCache has to be called by hand to
    // create the line cache and the mipmap entry checked next.
    GetLayerEffectInfo(layer)->lineEnabled = 1;
    UpdateLayerLineCache(layer);
    tagDrawUpperMipmapInfo entry;
    ASSERT_TRUE(GetLayerDrawUpperMipmapEntry(layer, 1, entry));
    EXPECT_EQ(entry, (tagDrawUpperMipmapInfo{1, 2}));
    // Computed two levels up (the entry's index) and brought down to the shown level 0.
    for (int32_t level : {0}) {
        // Discards any lines already held, so the pixels examined come from the LayerEffectRender
        // call that follows.
        GetLayerEffectInfo(layer)->lineCache->InvalidateLevels(false);
        LayerEffectRender(layer, layer->GetRenderMipmap(), SRect{0, 0, kW >> level, kH >> level}, level, 0,
                          SEffectRenderMipmapSet{});
        auto lines = GetLayerEffectInfo(layer)->lineCache->GetLevel(level);
        int32_t outside = 0, sides = 0, inside = 0;
        const int32_t s = level;
        for (int32_t y = 0; y < (kH >> s); ++y)
            for (int32_t x = 0; x < (kW >> s); ++x) {
                const uint32_t a = rendertest::ReadPixel(*lines, x, y).alpha;
                if (!a) continue;
                const int32_t X = x << s, Y = y << s;
                // Sorts each drawn pixel by position. The sides are the columns 60..62 and
                // 158..159 and the rows 40..42 and 98..99; the material's own boundary must not be
                // traced as a line there.
                if (X < placed.left || X >= placed.right || Y < placed.top || Y >= placed.bottom) ++outside;
                else if (level == 0 && (X < placed.left + 3 || Y < placed.top + 3 || X > placed.right - 3 || Y > placed.bottom - 3))
                    ++sides;
                else ++inside;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(sides, 0);
        // Without this an empty cache would satisfy the two zero counts above.
        EXPECT_GT(inside, 0) << "lines drawn inside";
    }
}

// A new image material shows through the renderer without being drawn by hand, in the image's colours.
TEST_F(LayerEffectFactoryTest, ANewImageMaterialShowsThroughTheRenderer) {
    // Opaque, with colours that change at each pixel, so a shift by one column or row would show.
    // The largest sum, 99 + 59 + 150 = 308, wraps to 52.
    auto image = rendertest::MakeImage(100, 60, 1, 33);
    rendertest::Paint(*image, [](int32_t x, int32_t y, int32_t c) -> uint32_t { return c == 0 ? 255u : uint32_t(x + y + c * 50) % 256; });
    auto layer = CreateResizableImageLayer(canvas, kW, kH, image, SRect{60, 40, 160, 100}, 0, kW, kH);
    ASSERT_TRUE(layer && root->AppendChild(layer));
    const auto shown = Render();
    int32_t covered = 0, differ = 0;
    for (int32_t y = 40; y < 100; ++y)
        for (int32_t x = 60; x < 160; ++x) {
            // At takes the row first, then the column. Alpha is the fourth byte here, while the
            // paint callback has it as channel 0.
            const uint8_t* p = shown.At(y, x);
            covered += p[3] == 255;
            // Colour byte c matches paint channel c + 1, hence the added 1: the pixel at (60, 40)
            // should read 50, 100, 150. A difference of one level is accepted as rounding.
            for (int32_t c = 0; c < 3; ++c) differ += std::abs(int32_t(p[c]) - (x - 60 + y - 40 + (c + 1) * 50) % 256) > 1;
        }
    EXPECT_EQ(covered, 100 * 60) << "the placed image is shown";
    EXPECT_EQ(differ, 0) << "in the image's colours";
}
