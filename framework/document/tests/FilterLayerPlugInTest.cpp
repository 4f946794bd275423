// The plug-in table of adjustment layers: creation through a folder handle, each settings entry called
// through its slot as a plug-in does (rounding, low 16 bits, the curves' point counts, the colour
// balance's fields), entries refusing a layer of another kind, and the table published in the layer table.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTFilterLayerPlugIn.h"
#include "framework/document/parameters/ZTFilterLayerUtility.h"
#include "framework/document/parameters/ZTGradationFillPlugIn.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/render/ZTAdjustmentSettings.h"
#include "framework/document/render/ZTFilterLayerInfo.h"
#include "framework/document/render/ZTGradation.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

// Each test starts with a 120 by 80 canvas, a folder handle on its root and the table of entries.
// Layers come from New, and SettingsOf reads what an entry stored straight from the layer's
// record, not back through the table.
class FilterLayerPlugInTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // An existing registry is kept, but TearDown destroys whichever one is there, so it does
        // not outlast the test.
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterCommonParameterFactory(0);
        RegisterFilterLayerUtility(0);
        canvas = NewCanvas(project, 120, 80);
        folder = new ZTWrapLayer(canvas->GetLayerManager()->GetRoot(), canvas);
        table = GetFilterFunctions();
    }
    void TearDown() override {
        // Handles go while the project and canvas are still in place, and the folder handle goes
        // after those made under it.
        for (ZTWrapLayer* h : made) ReleaseWrapper(h);
        ReleaseWrapper(folder);
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
    ZTWrapLayer* New(int32_t kind) {
        // Index -1 is accepted here, unlike one past the end, and so is a null name of length 0.
        // Only non-null handles are recorded, so TearDown does not pass a failed creation to
        // ReleaseWrapper.
        ZTWrapLayer* h = table->CreateAdjustmentLayer(folder, -1, kind, nullptr, 0);
        if (h) made.push_back(h);
        return h;
    }
    template <class T>
    T SettingsOf(ZTWrapLayer* handle) {
        // EXPECT_TRUE lets the test go on, so after a failed read the caller compares against a
        // value-initialised T.
        T out{};
        const auto record = GetFilterLayerInfo(PlugInLayerOf(handle));
        EXPECT_TRUE(record && record->GetSettings(out) == 1);
        return out;
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    ZTWrapLayer* folder = nullptr;
    SFilterFunctionsForPlugIn* table = nullptr;
    std::vector<ZTWrapLayer*> made;
};

} // namespace

TEST_F(FilterLayerPlugInTest, TableLayoutAndPublication) {
    // Plug-ins see an array of pointer-sized slots: the size first, then nine entries. With 8-byte
    // pointers the size is 80. Adding or moving an entry shifts what slots 1 to 9 hold.
    EXPECT_EQ(table->size, 10 * sizeof(void*));
    void* const* slots = reinterpret_cast<void* const*>(table);
    for (int32_t i = 1; i <= 9; ++i) EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(slots[1], reinterpret_cast<void*>(table->CreateAdjustmentLayer));
    EXPECT_EQ(slots[9], reinterpret_cast<void*>(table->SetGradientMap));
    EXPECT_EQ(table, GetFilterFunctions());
    SLayerFunctionsForPlugIn layerTable;
    BuildLayerFunctionsForPlugIn(layerTable);
    EXPECT_EQ(layerTable.FilterFunctions, static_cast<void*>(table));
    EXPECT_EQ(layerTable.FilterLookupFunctions, static_cast<void*>(GetGradationFunctions()));
}

TEST_F(FilterLayerPlugInTest, CreationKindsPlacesAndNames) {
    struct Case {
        // Kinds 1, 8 and 10 are kept as asked. For 11, 0 and -3 a layer is still made, but its
        // kind reads back as 0, so a non-null handle does not tell that the kind was accepted.
        int32_t kind, want;
    } kinds[] = {{1, 1}, {8, 8}, {10, 10}, {11, 0}, {0, 0}, {-3, 0}};
    for (const auto& c : kinds) {
        ZTWrapLayer* h = New(c.kind);
        ASSERT_NE(h, nullptr) << c.kind;
        const auto layer = PlugInLayerOf(h);
        EXPECT_EQ(GetFilterLayerKind(layer), c.want) << c.kind;
        EXPECT_TRUE(IsFilterLayer(layer));
        EXPECT_TRUE(layer->TestTypeFlags(LayerBits::kTypeFilter));
        ASSERT_TRUE(layer->GetRenderOffscreen());
        EXPECT_EQ(layer->GetRenderOffscreen()->GetWidth(), 120);
        EXPECT_EQ(layer->GetRenderOffscreen()->GetChannelOrder(), 33);
    }
    auto root = canvas->GetLayerManager()->GetRoot();
    const char16_t name[] = u"Levels two";
    // Length 6 takes just the first six characters, so the text "Levels two" names the layer
    // Levels. Index 0 puts it in front of the layers made in the loop.
    ZTWrapLayer* first = table->CreateAdjustmentLayer(folder, 0, 2, name, 6);
    ASSERT_NE(first, nullptr);
    made.push_back(first);
    EXPECT_EQ(root->GetChildAt(0), PlugInLayerOf(first));
    EXPECT_EQ(ZTString::Compare(PlugInLayerOf(first)->GetName(), ZTString("Levels")), 0);
    // No folder, a negative name length or an index past the end: nothing is made.
    const int32_t count = root->GetChildCount();
    EXPECT_EQ(table->CreateAdjustmentLayer(first, -1, 2, nullptr, 0), nullptr);
    EXPECT_EQ(table->CreateAdjustmentLayer(folder, -1, 2, name, -1), nullptr);
    EXPECT_EQ(table->CreateAdjustmentLayer(folder, 99, 2, nullptr, 0), nullptr);
    EXPECT_EQ(table->CreateAdjustmentLayer(nullptr, -1, 2, nullptr, 0), nullptr);
    // The unchanged count shows that a refused call leaves no half-made layer in the tree.
    EXPECT_EQ(root->GetChildCount(), count);
}

TEST_F(FilterLayerPlugInTest, SettingsThroughTheEntries) {
    ZTWrapLayer* bc = New(1);
    // Both fractions are scaled to percent: 0.125 becomes 12.5 and then 13, and -0.335 becomes
    // -33.5 and then -34.
    table->SetBrightnessContrast(bc, 0.125, -0.335);
    const auto b = SettingsOf<SAdjustmentBrightnessAndContrast>(bc);
    EXPECT_EQ(b.brightness, 13);  // 12.5 rounds away from zero
    EXPECT_EQ(b.contrast, -34);
    ZTWrapLayer* hsv = New(4);
    // Hue is scaled by 180 and the other two by 100: -0.5 gives -90, 0.255 gives 25.5 and then 26,
    // and 1.0 gives 100.
    table->SetHueSaturationValue(hsv, -0.5, 0.255, 1.0);
    const auto v = SettingsOf<SAdjustmentHSV>(hsv);
    EXPECT_EQ(v.hue, -90);
    EXPECT_EQ(v.saturation, 26);
    EXPECT_EQ(v.value, 100);
    ZTWrapLayer* poster = New(7);
    EXPECT_NE(table->SetPosterize(poster, 5), 0);
    EXPECT_EQ(SettingsOf<SAdjustmentPosterize>(poster).levelCount, 5);
    ZTWrapLayer* threshold = New(8);
    EXPECT_NE(table->SetThreshold(threshold, 200), 0);
    EXPECT_EQ(SettingsOf<SAdjustmentThreshold>(threshold).threshold, 200);
    // An entry for another kind leaves the layer as it was.
    EXPECT_EQ(table->SetThreshold(poster, 9), 0);
    EXPECT_EQ(SettingsOf<SAdjustmentPosterize>(poster).levelCount, 5);
    // A null handle is answered with 0, the same result as a layer of the wrong kind.
    EXPECT_EQ(table->SetPosterize(nullptr, 3), 0);

    ZTWrapLayer* levels = New(2);
    int32_t entries[32][5];
    // Each value has a non-zero high half, so the check fails unless just the low 16 bits are
    // stored. For i = 2 and k = 3 it is 0x40000 + 13, and 13 must come back.
    for (int32_t i = 0; i < 32; ++i)
        for (int32_t k = 0; k < 5; ++k) entries[i][k] = 0x10000 * (k + 1) + i * 5 + k;
    EXPECT_NE(table->SetLevels(levels, entries), 0);
    const auto l = SettingsOf<SToneLevels>(levels);
    for (int32_t i = 0; i < 32; ++i)
        for (int32_t k = 0; k < 5; ++k) ASSERT_EQ(l.entries[i][k], uint16_t(i * 5 + k)) << i << "," << k;

    ZTWrapLayer* curves = New(3);
    static SPlugInToneCurve given[32];
    std::memset(given, 0, sizeof(given));
    given[0].count = 3;  // three points replace the master curve
    given[0].points[0][0] = 0, given[0].points[0][1] = 0x10000 + 7;
    given[0].points[1][0] = 30000, given[0].points[1][1] = 20000;
    given[0].points[2][0] = 65535, given[0].points[2][1] = 65535;
    given[1].count = 1;   // one point: the default curve
    given[2].count = 40;  // cut to 32
    // Only 32 points are filled although the count says 40. The last one is 31 * 2000 = 62000,
    // which still fits in 16 bits.
    for (int32_t i = 0; i < 32; ++i) given[2].points[i][0] = given[2].points[i][1] = i * 2000;
    table->SetToneCurves(curves, given);
    // The one-point curve is compared with what ResetToneCurves yields, so the test holds whatever
    // the default is.
    SToneCurves defaults;
    ResetToneCurves(defaults);
    const auto t = SettingsOf<SToneCurves>(curves);
    EXPECT_EQ(t.curves[0].count, 3);
    EXPECT_EQ(t.curves[0].points[0][1], 7);
    EXPECT_EQ(t.curves[0].points[1][0], 30000);
    EXPECT_EQ(t.curves[1].count, defaults.curves[1].count);
    EXPECT_EQ(std::memcmp(t.curves[1].points, defaults.curves[1].points, sizeof(t.curves[1].points)), 0);
    EXPECT_EQ(t.curves[2].count, 32);
    EXPECT_EQ(t.curves[2].points[31][0], 62000);

    ZTWrapLayer* balance = New(5);
    // The nine values fill three fields in turn: shadows take 1, 2, 3, midtones -4, -5, -6 and
    // highlights 7, 8, 9. No luminosity flag is passed, yet it reads back as 1.
    const int32_t nine[9] = {1, 2, 3, -4, -5, -6, 7, 8, 9};
    EXPECT_NE(table->SetColorBalance(balance, nine), 0);
    const auto c = SettingsOf<SAdjustmentColorBalance>(balance);
    EXPECT_EQ(c.preserveLuminosity, 1);
    EXPECT_EQ(c.shadows[2], 3);
    EXPECT_EQ(c.midtones[0], -4);
    EXPECT_EQ(c.highlights[2], 9);

    // The gradient map takes a copy of the gradation built through the gradation table.
    auto* gradations = GetGradationFunctions();
    ZTWrapGradation* g = gradations->CreateGradation();
    EXPECT_EQ(gradations->SetGradationNode(g, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0.0, 0, nullptr), 1);
    EXPECT_EQ(gradations->SetGradationNode(g, 1, 0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 1.0, 0, nullptr), 1);
    ZTWrapLayer* map = New(9);
    EXPECT_NE(table->SetGradientMap(map, g), 0);
    const auto m = SettingsOf<SAdjustmentGradientMap>(map);
    ASSERT_TRUE(m.gradation);
    EXPECT_EQ(m.gradation->GetNodeCount(), 2);
    // Different addresses prove the copy, so releasing g afterwards leaves the layer's gradation
    // alone.
    EXPECT_NE(m.gradation.get(), g->GetGradation().get());
    EXPECT_EQ(table->SetGradientMap(map, nullptr), 0);
    gradations->Release(g);
}

TEST_F(FilterLayerPlugInTest, SettingsReachTheRecordsTables) {
    // A threshold set through the table thresholds the pixels the record is applied to.
    ZTWrapLayer* threshold = New(8);
    ASSERT_NE(table->SetThreshold(threshold, 100), 0);
    const auto record = GetFilterLayerInfo(PlugInLayerOf(threshold));
    auto source = ZTVOffscreen::Create();
    source->InitKind(2, 1, 1, 33);
    {
        // The braces end this writing accessor before the same image is locked again for reading.
        ZTVOffscreenAccessor a(source.get());
        ASSERT_EQ(a.Lock(1, source->GetBounds()), 1);
        a.PixelAddress(0, 0);
        a.SetPixel(255, 90, 90, 90);
        a.PixelAddress(1, 0);
        a.SetPixel(255, 110, 110, 110);
    }
    auto out = ZTVOffscreen::Create();
    out->InitKind(2, 1, 1, 33);
    ZTVOffscreenAccessor read(source.get()), write(out.get());
    ASSERT_EQ(read.Lock(0, source->GetBounds()), 1);
    ASSERT_EQ(write.Lock(1, out->GetBounds()), 1);
    ASSERT_TRUE(ApplyFilterLayerInfo(record, write, out->GetBounds(), read));
    ASSERT_TRUE(write.PixelAddress(0, 0));
    // One colour byte is enough because the input is gray, and it is copied out before the
    // accessor moves on. Against the threshold 100, gray 90 must turn to 0 and 110 to 255.
    const uint8_t dark = write.ColorAddress()[0];
    ASSERT_TRUE(write.PixelAddress(1, 0));
    const uint8_t light = write.ColorAddress()[0];
    EXPECT_EQ(dark, 0);
    EXPECT_EQ(light, 255);
}
