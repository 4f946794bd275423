// A layer's light-table reference list: entries filled from plain and link layers, and the merge of one
// layer's list into another's around the entry that stands for the layer itself.
#include <gtest/gtest.h>

#include "framework/document/canvas/ZTLayerLinks.h"
#include "framework/document/canvas/ZTLightTableRefers.h"
#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/document/render/ZTLightTableReferInfo.h"
#include "framework/document/tests/CanvasItemTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/SqliteTool.h"

using namespace projecttest;

namespace {

// Builds light-table entries from layers of a scratch canvas, merges the lists of two layers, and
// compares the result by field or as a short string of letters. Most expectations about a single
// entry start from Marked, whose odd values show which fields a build wrote and which it left. For
// merges, Entry makes the list items, the lists are stored as layer parameters, and Names spells
// the merged list with a capital for the entry that stands for the layer itself. The last test
// saves the canvas and reads back which layer was stored as current.
ZTUuid Uuid(uint8_t fill) {
    // Sixteen equal bytes, so two calls agree exactly when their fill does: Uuid(7) serves as a
    // link target and Uuid(9) as one that no layer here was given.
    uint8_t bytes[16];
    for (auto& b : bytes) b = fill;
    return ZTUuid(bytes, 16);
}

class LightTableRefersTest : public ProjectTest {
protected:
    // The identifier registry is created before the canvas and its root, so it exists while layers
    // are made; TearDown destroys it before the base class cleans up.
    void SetUp() override {
        ProjectTest::SetUp();
        ZTIdentifierRegistry::Create();
        canvas = NewCanvas(project, 80, 60);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
    // A placement of scale (1.5, 0.5), 30 degrees, pivot (4, 5) at (60, 70).
    static std::shared_ptr<ZTResizableImageInfo> Placement() {
        auto info = std::make_shared<ZTResizableImageInfo>();
        // The two scales differ so that swapped axes would show: an entry holds them as percent,
        // 150 and 50.
        info->ScaleX = 1.5, info->ScaleY = 0.5, info->Angle = 30;
        info->PivotX = 4, info->PivotY = 5, info->PositionX = 60, info->PositionY = 70;
        return info;
    }
    // An entry whose every value differs from what a build would store.
    static ZTLightTableReferInfo Marked() {
        // The identifier and sourceNumber stay as constructed. A test can therefore tell a build
        // that wrote only these from one that also wrote the look.
        ZTLightTableReferInfo e;
        e.SetValues(7, 8, 9);
        e.SetPlacement(SPointD{1, 2}, SPointD{3, 4});
        e.SetPending(5), e.SetVisible(6), e.SetOpacity(7), e.SetParameterValue(8), e.SetSpecialMode(9);
        e.SetColors(ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)), ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)));
        return e;
    }
    // Samples at least one value from each setter used in Marked, to show that a build left the
    // look alone.
    static void ExpectMarkedLook(const ZTLightTableReferInfo& e) {
        EXPECT_EQ(7, e.values[0]);
        EXPECT_EQ(9, e.values[2]);
        EXPECT_EQ(1, e.handlePosition.x);
        EXPECT_EQ(4, e.position.y);
        EXPECT_EQ(5, e.pending);
        EXPECT_EQ(6, e.visible);
        EXPECT_EQ(7, e.opacity);
        EXPECT_EQ(8, e.parameterValue);
        EXPECT_EQ(9, e.specialMode);
        // Guards the dereference below. A failed assertion leaves only this helper; the calling
        // test goes on.
        ASSERT_TRUE(e.mainColor && e.secondColor);
        EXPECT_EQ(ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)), *e.secondColor);
    }
    // A self value other than 0 ends up in sourceNumber and marks the entry as the one for the
    // layer that owns the list. EXPECT is used because the ASSERT macros cannot stand in a
    // function that returns a value.
    std::shared_ptr<ZTLightTableReferInfo> Entry(const std::shared_ptr<ZTLayer>& layer, int32_t self) {
        auto e = std::make_shared<ZTLightTableReferInfo>();
        EXPECT_TRUE(BuildLightTableReferInfo(*e, layer, self));
        return e;
    }
    // Spells a list in order, one letter per entry, found through the entry's second UUID. A list
    // of a and the target's own entry gives "aT"; an entry of no listed layer gives a question
    // mark.
    static std::string Names(const ZTLightTableReferList& list,
                             const std::vector<std::pair<std::shared_ptr<ZTLayer>, char>>& names) {
        std::string out;
        for (const auto& e : list) {
            char c = '?';
            for (const auto& [layer, name] : names)
                if (e->GetIdentifier().GetSecondUuid() && *e->GetIdentifier().GetSecondUuid() == layer->GetUuid())
                    c = name;
            // Shifts a small letter to its capital, 't' to 'T', when sourceNumber is not 0.
            out += e->sourceNumber ? char(c - 'a' + 'A') : c;
        }
        return out;
    }

    // Members go in reverse order, so the fixture lets go of the root and the canvas before the
    // project is destroyed.
    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;
};

} // namespace

TEST_F(LightTableRefersTest, APlainLayerGivesTheDefaultPlacementWhateverItsImageData) {
    auto layer = AddRaster(canvas, root, "p");
    // Set only to be ignored: the scale 1.5 and the angle 30 must not reach the entry, which gets
    // angle 0 and 100 percent on both axes.
    layer->SetParameter(LayerParam::kResizableImage, Placement());
    layer->SetOpacity(200);
    // Composite mode 37 arrives as specialMode 1, while the second layer below, with its mode left
    // alone, gives 0.
    layer->SetComposite(37);
    layer->SetVisible(false);
    SetLayerDrawColorEnable(layer, 3);
    SetLayerDrawColor(layer, ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)));
    layer->SetParameterUInt(LayerParam::kLinkOption, 1);  // no link form: the option does not count
    EXPECT_EQ(0u, GetLinkOption(layer));
    ZTLightTableReferInfo e = Marked();
    ASSERT_TRUE(BuildLightTableReferInfo(e, layer, 4));
    const auto id = e.GetIdentifier();
    // A layer that is no link is named by its own UUID alone, in the second place; the first is
    // for a link's target and the text for a file path.
    EXPECT_FALSE(id.GetText() || id.GetFirstUuid());
    ASSERT_TRUE(id.GetSecondUuid());
    EXPECT_EQ(layer->GetUuid(), *id.GetSecondUuid());
    EXPECT_EQ(4, e.sourceNumber);
    EXPECT_EQ(0, e.values[0]);
    EXPECT_EQ(100, e.values[1]);
    EXPECT_EQ(100, e.values[2]);
    EXPECT_EQ(0, e.handlePosition.x);
    EXPECT_EQ(0, e.position.y);
    // A default placement is stored with pending 1; the links with a placement of their own in the
    // next test give 0.
    EXPECT_EQ(1, e.pending);
    EXPECT_EQ(0, e.visible);
    EXPECT_EQ(200, e.opacity);
    EXPECT_EQ(3, e.parameterValue);
    EXPECT_EQ(1, e.specialMode);
    // The main colour alone: the second is stored as the default colour.
    ASSERT_TRUE(e.mainColor && e.secondColor);
    EXPECT_EQ(ZTRGBColor(uint8_t(10), uint8_t(20), uint8_t(30)), *e.mainColor);
    EXPECT_EQ(ZTRGBColor(), *e.secondColor);
    // Without either colour the entry keeps its own.
    auto plain = AddRaster(canvas, root, "q");
    // The colours are written as a pair or not at all, so a layer with neither leaves the marked
    // ones in place, though other fields such as specialMode are overwritten.
    ZTLightTableReferInfo kept = Marked();
    ASSERT_TRUE(BuildLightTableReferInfo(kept, plain, 0));
    EXPECT_EQ(ZTRGBColor(uint8_t(4), uint8_t(5), uint8_t(6)), *kept.secondColor);
    EXPECT_EQ(0, kept.specialMode);
    // A null layer is the case where the build returns false.
    EXPECT_FALSE(BuildLightTableReferInfo(kept, nullptr, 0));
}

// A link layer's entry has two parts that are filled separately: the identifier, from the target
// and the file path, and the look, from the placement. The cases combine them, and the last one
// has an item with no path, for which nothing is written.
TEST_F(LightTableRefersTest, LinkLayersTakeTheirTargetFileAndPlacement) {
    itemtest::Document doc(FileInRoot("docs/items.clip"));
    auto image = doc.Add<ZTCanvasItemImage>(Uuid(2));
    image->SetExternalFilePath(S("C:\\art\\cover.png"));
    auto audio = doc.Add<ZTCanvasItemAudio>(Uuid(3));
    struct Case {
        const char* name;
        bool target;
        std::shared_ptr<ZTCanvasItemBase> item;  // set: parameter 1800
        bool placement;
        const char* text;  // expected path, or null
        bool built;        // identifier written
    } cases[] = {
        {"same-canvas link with placement", true, nullptr, true, nullptr, true},
        {"item link to a file", false, image, true, "C:\\art\\cover.png", true},
        {"item-layer link without placement", true, image, false, "C:\\art\\cover.png", true},
        {"item link to no file", false, audio, true, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = AddRaster(canvas, root, "l");
        // Reads back as 2 once the layer has a target or an item, unlike the option on the plain
        // layer in the test before.
        layer->SetParameterUInt(LayerParam::kLinkOption, 2);
        if (c.target) layer->SetParameter(LayerParam::kLinkTarget, Uuid(7));
        if (c.item) layer->SetParameter(LayerParam::kLinkedItem, SCanvasItemLink{Uuid(2), c.item});
        if (c.placement) layer->SetParameter(LayerParam::kResizableImage, Placement());
        layer->SetOpacity(128);
        // Only the second colour is set, so the main one must be stored as the default colour and
        // lose its marked value.
        SetLayerSubDrawColor(layer, ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9)));
        EXPECT_EQ(2u, GetLinkOption(layer));
        ZTLightTableReferInfo e = Marked();
        // Returns true even for the item without a file, so callers cannot take the result as
        // proof that an identifier was written.
        ASSERT_TRUE(BuildLightTableReferInfo(e, layer, 1));
        const auto id = e.GetIdentifier();
        if (!c.built) {
            EXPECT_EQ(1, id.IsEqual(ZTLightTableReferIdentifier()));
            EXPECT_EQ(0, e.sourceNumber);
            ExpectMarkedLook(e);
            continue;
        }
        EXPECT_EQ(1, e.sourceNumber);
        ASSERT_TRUE(id.GetSecondUuid());
        EXPECT_EQ(layer->GetUuid(), *id.GetSecondUuid());
        // The first UUID follows the link target alone. The third case has both a target and an
        // item, and its identifier carries the UUID and the path together.
        EXPECT_EQ(c.target, bool(id.GetFirstUuid()));
        if (c.target) {
            EXPECT_EQ(Uuid(7), *id.GetFirstUuid());
        }
        ASSERT_EQ(c.text != nullptr, bool(id.GetText()));
        if (c.text) {
            EXPECT_EQ(c.text, dbtest::Narrow(*id.GetText()));
        }
        // Without a placement only the identifier and sourceNumber change. Opacity stays at the
        // marked 7 although the layer has 128.
        if (!c.placement) {
            ExpectMarkedLook(e);
            continue;
        }
        // Angle first, then the scales as percent: 1.5 becomes 150 and 0.5 becomes 50.
        EXPECT_EQ(30, e.values[0]);
        EXPECT_EQ(150, e.values[1]);
        EXPECT_EQ(50, e.values[2]);
        EXPECT_EQ(4, e.handlePosition.x);
        EXPECT_EQ(5, e.handlePosition.y);
        EXPECT_EQ(60, e.position.x);
        EXPECT_EQ(70, e.position.y);
        EXPECT_EQ(0, e.pending);
        EXPECT_EQ(1, e.visible);
        EXPECT_EQ(128, e.opacity);
        EXPECT_EQ(0, e.parameterValue);
        ASSERT_TRUE(e.mainColor && e.secondColor);
        EXPECT_EQ(ZTRGBColor(), *e.mainColor);
        EXPECT_EQ(ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9)), *e.secondColor);
    }
    EXPECT_FALSE(IsSameCanvasLayerLink(root));
}

TEST_F(LightTableRefersTest, MergeKeepsTheSourceOrderAroundAFreshSelfEntry) {
    auto target = AddRaster(canvas, root, "t");
    auto source = AddRaster(canvas, root, "s");
    std::vector<std::pair<std::shared_ptr<ZTLayer>, char>> names{{target, 't'}, {source, 's'}};
    for (char c : std::string("abcde")) names.push_back({AddRaster(canvas, root, "x"), c});
    // Finds a layer by its letter; a letter not in the table gives null.
    const auto layer = [&](char c) {
        for (const auto& [l, n] : names)
            if (n == c) return l;
        return std::shared_ptr<ZTLayer>();
    };
    // Target: a, its own entry, b. Source: c, a, its own entry, d, b, e.
    target->SetParameter(LayerParam::kLightTableRefers,
                         ZTLightTableReferList{Entry(layer('a'), 0), Entry(target, 1), Entry(layer('b'), 0)});
    ZTLightTableReferList from{Entry(layer('c'), 0), Entry(layer('a'), 0), Entry(source, 1),
                               Entry(layer('d'), 0), Entry(layer('b'), 0), Entry(layer('e'), 0)};
    source->SetParameter(LayerParam::kLightTableRefers, from);
    target->SetOpacity(77);  // the self entry is rebuilt at the merge
    // The target's other entries come first in their order, a and b. Next are the source's entries
    // ahead of its own one that the target lacks, here c, then a new entry for the target, then
    // the lacking ones from behind it, d and e. As a and b are already there they are not added
    // twice, which gives "abcTde".
    MergeLightTableRefers(target, source);
    auto merged = GetLightTableRefers(target);
    EXPECT_EQ("abcTde", Names(merged, names));
    // The target's entry was built before its opacity became 77, so this value proves that the
    // merge built a new one.
    EXPECT_EQ(77, merged[3]->opacity);
    // The copied entries change apart from the source's.
    from[0]->SetOpacity(5);
    EXPECT_EQ(256, merged[2]->opacity);
    // Merging again adds nothing new; the one self entry moves behind the entries before the source's.
    MergeLightTableRefers(target, source);
    // Now the target's others are a, b, c, d and e and the source has nothing to add on either
    // side, so the self entry ends up last.
    EXPECT_EQ("abcdeT", Names(GetLightTableRefers(target), names));
    // A null on either side leaves the stored list as it was.
    MergeLightTableRefers(nullptr, source);
    MergeLightTableRefers(target, nullptr);
    EXPECT_EQ("abcdeT", Names(GetLightTableRefers(target), names));
}

// Whether the result has a self entry depends on the source once the source has entries: one
// without it removes the target's, and one with it gives the target one. An empty or absent source
// list changes nothing.
TEST_F(LightTableRefersTest, MergeEdgeCases) {
    auto target = AddRaster(canvas, root, "t");
    auto source = AddRaster(canvas, root, "s");
    auto a = AddRaster(canvas, root, "a"), b = AddRaster(canvas, root, "b");
    std::vector<std::pair<std::shared_ptr<ZTLayer>, char>> names{{target, 't'}, {source, 's'}, {a, 'a'}, {b, 'b'}};
    const ZTLightTableReferList own{Entry(a, 0), Entry(target, 1)};
    struct Case {
        const char* name;
        bool sourceList;
        ZTLightTableReferList from;
        ZTLightTableReferList into;
        const char* want;
    } cases[] = {
        {"an empty source keeps the target, self entry included", true, {}, own, "aT"},
        {"no source list at all", false, {}, own, "aT"},
        {"a source without a self entry drops the target's", true, {Entry(b, 0), Entry(a, 0)}, own, "ab"},
        {"a self entry of the source gives the target one", true, {Entry(source, 1), Entry(b, 0)}, {Entry(a, 0)}, "aTb"},
        {"a removed target list takes the source and is stored again", true, {Entry(a, 0), Entry(source, 2), Entry(b, 0)}, {}, "aTb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The layers are shared by the cases, so the list of the case before has to go first, or
        // the case without a source list would still find one.
        source->RemoveParameter(LayerParam::kLightTableRefers);
        if (c.sourceList) source->SetParameter(LayerParam::kLightTableRefers, c.from);
        target->SetParameter(LayerParam::kLightTableRefers, c.into);
        // Setting and then removing puts the parameter into its removed state, which the next line
        // confirms before the merge has to bring it back.
        if (c.into.empty()) target->RemoveParameter(LayerParam::kLightTableRefers);
        ASSERT_EQ(c.into.empty(), target->IsParameterRemoved(LayerParam::kLightTableRefers));
        MergeLightTableRefers(target, source);
        EXPECT_EQ(c.want, Names(GetLightTableRefers(target), names));
        EXPECT_FALSE(target->IsParameterRemoved(LayerParam::kLightTableRefers));
    }
}

// The target is saved in the link's place only with option 1 and a target UUID that belongs to a
// layer of this canvas. With option 0, or with a UUID no layer has, the link itself is saved as
// current.
TEST_F(LightTableRefersTest, ACurrentLinkThatStandsForItsTargetSavesTheTargetAsCurrent) {
    const DBFile file = FileInRoot("links.clip");
    auto target = AddRaster(canvas, root, "t");
    auto link = AddRaster(canvas, root, "l");
    struct Case {
        uint32_t option;
        bool targetInCanvas;
        bool savesTarget;
    } cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
    for (const auto& c : cases) {
        link->SetParameterUInt(LayerParam::kLinkOption, c.option);
        link->SetParameter(LayerParam::kLinkTarget, c.targetInCanvas ? target->GetUuid() : Uuid(9));
        bool changed = false;
        canvas->GetLayerManager()->SetCurrentLayer(link, true, changed);
        SaveCanvas(file, project, canvas);
        const auto& want = c.savesTarget ? target : link;
        // The tool's output ends with a newline, so the expected id gets one too. The id is taken
        // after the save, from the same layer objects that were written.
        EXPECT_EQ(std::to_string(want->GetMainId()) + "\n", testkit::Sqlite3(file.host, "SELECT CanvasCurrentLayer FROM Canvas;\n"))
            << c.option << " " << c.targetInCanvas;
        // The lookup must agree with the save: it gives the target in exactly the case where the
        // target was stored.
        EXPECT_EQ(c.savesTarget, GetLinkTargetLayer(canvas, link) == target);
    }
    EXPECT_FALSE(GetLinkTargetLayer(nullptr, link));
}
