/*
 * Exercises brush styles, fill styles and the manager that lists them purely in memory, with no
 * database. Each test builds a BrushFile, creates records on its owner and compares results of
 * copying, transforming or looking them up. Records passed to a manager's FindOrAdd calls serve as
 * templates: the manager returns a listed record of its own, or an equal one it already has. The
 * manager's lists hold weak references, so a test must keep the returned pointers for as long as
 * the entries should stay alive.
 */
#include <gtest/gtest.h>

#include <functional>

#include "framework/document/brush/ZTBrushEffectorGraphData.h"
#include "framework/document/brush/ZTBrushFixedSpray.h"
#include "framework/document/brush/ZTBrushPatternImage.h"
#include "framework/document/brush/ZTBrushStyle.h"
#include "framework/document/tests/BrushTestKit.h"
#include "framework/document/vector/ZTFillStyle.h"

namespace {

using namespace Zantor;
using namespace brushtest;

// The file comes first because the other members are initialised from file.owner, and members are
// built in declaration order and destroyed in reverse. Both styles start with the same defaults,
// so a case has to introduce whatever difference it wants to test.
struct Pair {
    BrushFile file;
    std::shared_ptr<ZTBrushStyleManager> manager = ZTBrushStyleManager::Create(file.owner);
    std::shared_ptr<ZTBrushStyle> a = ZTBrushStyle::Create(file.owner);
    std::shared_ptr<ZTBrushStyle> b = ZTBrushStyle::Create(file.owner);
};

TEST(BrushStyleTest, NewStylesCarryTheDefaults) {
    BrushFile file;
    auto style = ZTBrushStyle::Create(file.owner);
    EXPECT_EQ(0xC000u, style->styleFlag);
    EXPECT_EQ(2, style->antiAlias);
    EXPECT_EQ(2, style->autoIntervalType);
    EXPECT_EQ(1.0, style->rotationRandom);
    EXPECT_EQ(1.0, style->texture.scale);
    EXPECT_EQ(0u, style->sizeEffector.GetFlags());
    EXPECT_NE(0u, style->GetMainId());
    // A style may be created without an owner. It then has main id 0 and no scheme, which is
    // enough for a template that is handed to a manager.
    auto orphan = ZTBrushStyle::Create(nullptr);
    EXPECT_EQ(0u, orphan->GetMainId());
    EXPECT_FALSE(orphan->GetScheme());
}

// Each case changes one thing on the second style and says whether the two stay equivalent.
TEST(BrushStyleTest, EquivalenceComparesWhatIsSwitchedOn) {
    // The change receives both styles so that a case can switch a feature on in each and then
    // alter one value on the second. This separates a difference in the value from a difference in
    // the switch.
    struct Case {
        const char* what;
        std::function<void(ZTBrushStyle&, ZTBrushStyle&)> change;
        bool equivalent;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&) {}, true},
        {"style flag", [](auto&, auto& b) { b.styleFlag |= 4; }, false},
        {"flow base, flow off", [](auto&, auto& b) { b.flowBase = 0.5; }, true},
        {"flow base, flow on",
         [](auto& a, auto& b) {
             // With the flag set on both sides, the 0.5 in flowBase is the only difference left.
             // The next case sets the flag on one side and fails on the flag itself.
             a.flowEffector.SetFlags(1);
             b.flowEffector.SetFlags(1);
             b.flowBase = 0.5;
         },
         false},
        {"flow on there only", [](auto&, auto& b) { b.flowEffector.SetFlags(1); }, false},
        {"interval base, automatic spacing", [](auto& a, auto& b) {
             // The effector is on, yet the 3 is ignored because autoIntervalType still has its
             // default of 2. The following case sets the type to 0 on both sides, and the same 3
             // then counts.
             a.intervalEffector.SetFlags(1);
             b.intervalEffector.SetFlags(1);
             b.intervalBase = 3;
         }, true},
        {"interval base, fixed spacing",
         [](auto& a, auto& b) {
             a.autoIntervalType = b.autoIntervalType = 0;
             a.intervalEffector.SetFlags(1);
             b.intervalEffector.SetFlags(1);
             b.intervalBase = 3;
         },
         false},
        {"blur base, kind 0", [](auto& a, auto& b) {
             a.blurEffector.SetFlags(1);
             b.blurEffector.SetFlags(1);
             b.blurBase = 0.7;
         }, true},
        {"blur base, kind 1",
         [](auto& a, auto& b) {
             a.waterColorType = b.waterColorType = 1;
             a.blurEffector.SetFlags(1);
             b.blurEffector.SetFlags(1);
             b.blurBase = 0.7;
         },
         false},
        {"texture off", [](auto&, auto& b) {
             // Three texture values differ at once, but texture.flag is still off on both styles,
             // so none of them may influence the result.
             b.texture.scale = 3;
             b.texture.rotate = 10;
             b.textureDensityBase = 0.2;
         }, true},
        {"texture on", [](auto& a, auto& b) {
             a.texture.flag = b.texture.flag = 1;
             b.texture.scale = 3;
         }, false},
        {"rotation off", [](auto&, auto& b) { b.rotationBase = 40; }, true},
        {"rotation on", [](auto& a, auto& b) {
             a.rotationEffector = b.rotationEffector = 1;
             b.rotationBase = 40;
         }, false},
        {"random rotation spread",
         [](auto& a, auto& b) {
             // 0x81 is the on bit 1 plus bit 0x80. Both styles carry it, so only the spread, 0.5
             // against the default 1.0, tells them apart.
             a.rotationEffector = b.rotationEffector = 0x81;
             b.rotationRandom = 0.5;
         },
         false},
        {"spray particle angle without spray", [](auto& a, auto& b) {
             a.rotationEffector = b.rotationEffector = 1;
             b.rotationInSprayBase = 5;
         }, true},
        {"spray particle angle with spray",
         [](auto& a, auto& b) {
             a.rotationEffector = b.rotationEffector = 1;
             a.sprayFlag = b.sprayFlag = 1;
             b.rotationInSprayBase = 5;
         },
         false},
        {"water edge blur without its bit", [](auto& a, auto& b) {
             a.waterEdgeFlag = b.waterEdgeFlag = 1;
             b.waterEdgeBlur = 2;
         }, true},
        {"water edge blur with its bit",
         [](auto& a, auto& b) {
             // 0x101 adds bit 0x100 to the plain 1 of the case before. The same blur of 2 is
             // ignored there and compared here.
             a.waterEdgeFlag = b.waterEdgeFlag = 0x101;
             b.waterEdgeBlur = 2;
         },
         false},
        {"mix colour without water colour", [](auto& a, auto& b) {
             a.mixColorEffector.SetFlags(1);
             b.mixColorEffector.SetFlags(1);
             b.mixColorBase = 0.1;
         }, true},
        {"mix colour with water colour",
         [](auto& a, auto& b) {
             a.useWaterColor = b.useWaterColor = 1;
             a.mixColorEffector.SetFlags(1);
             b.mixColorEffector.SetFlags(1);
             b.mixColorBase = 0.1;
         },
         false},
        {"composite mode", [](auto&, auto& b) { b.compositeMode = 3; }, false},
        {"hardness", [](auto&, auto& b) { b.hardness = 0.5; }, false},
    };
    for (const auto& c : cases) {
        // A fresh pair for each case keeps the flags set by one case from leaking into the next.
        Pair p;
        c.change(*p.a, *p.b);
        EXPECT_EQ(c.equivalent, p.a->IsEquivalent(*p.b)) << c.what;
        EXPECT_EQ(c.equivalent, p.a->Equals(*p.b)) << c.what;
    }
}

TEST(BrushStyleTest, CopiesTakeParametersAndImportSubRecords) {
    BrushFile source;
    auto sourceManager = ZTBrushStyleManager::Create(source.owner);
    auto style = ZTBrushStyle::Create(source.owner);
    // This replaces the default flags, so the two high bits are gone from the source. The 0xC010
    // expected below is 0x10 with 0xC000 added by the copy.
    style->styleFlag = 0x10;
    // Bit 1 is not set in 0x10, so the texture counts as off: the copy drops the flag and the
    // pattern but still takes the scale of 2.5.
    style->texture.flag = 0x10;
    style->texture.scale = 2.5;
    style->texture.pattern = ZTBrushPatternImage::Create(source.owner);
    style->sprayFlag = 3;
    auto spray = ZTBrushFixedSpray::Create(source.owner);
    spray->SetPoints({{0.5, 0.5}});
    style->fixedSpray = spray;

    BrushFile target;
    auto manager = ZTBrushStyleManager::Create(target.owner);
    auto copy = ZTBrushStyle::CreateCopy(target.owner, *style, *manager, false);
    EXPECT_EQ(0xC010u, copy->styleFlag);
    EXPECT_EQ(0u, copy->texture.flag);
    EXPECT_FALSE(copy->texture.pattern);
    EXPECT_EQ(2.5, copy->texture.scale);
    ASSERT_TRUE(copy->fixedSpray);
    EXPECT_NE(spray, copy->fixedSpray);
    // The spray was imported into the target file: it is a different object, listed by the
    // target's manager under its own id, and it arrives with one change counted.
    EXPECT_EQ(manager->FindFixedSpray(copy->fixedSpray->GetMainId()), copy->fixedSpray);
    EXPECT_EQ(1, copy->fixedSpray->GetChangeCount());

    // Passing true keeps the source's main id. Source and destination are the same file here, so
    // the spray is shared instead of imported.
    auto same = ZTBrushStyle::CreateCopy(source.owner, *style, *sourceManager, true);
    EXPECT_EQ(style->GetMainId(), same->GetMainId());
    EXPECT_EQ(spray, same->fixedSpray);
    // Going from 3 to 1 clears bit 2. The style still points to its spray, but a copy no longer
    // takes it along.
    style->sprayFlag = 1;
    auto noPattern = ZTBrushStyle::CreateCopy(source.owner, *style, *sourceManager, false);
    EXPECT_FALSE(noPattern->fixedSpray);
}

TEST(BrushStyleTest, TransformedCopies) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto round = ZTBrushStyle::Create(file.owner);
    // Null means that the transform has nothing to change, so callers must expect it. A scale of
    // 1.000000005 counts as 1, turning a round tip has no effect, and doubling does nothing while
    // neither spray nor texture is on.
    EXPECT_FALSE(ZTBrushStyle::CreateTransformedCopy(file.owner, *round, *manager, 1.000000005, 0));
    EXPECT_FALSE(ZTBrushStyle::CreateTransformedCopy(file.owner, *round, *manager, 1.0, 30));
    EXPECT_FALSE(ZTBrushStyle::CreateTransformedCopy(file.owner, *round, *manager, 2.0, 0));

    auto flat = ZTBrushStyle::Create(file.owner);
    flat->thicknessBase = 0.5;
    flat->rotationBase = 350;
    // Starting from 350, a turn of 20 gives 370 and wraps to 10, and a turn of -400 gives -50 and
    // wraps to 310. A turn of 10 stays at 360 and is not folded to 0. The -1 marks a turn too
    // small to produce a copy.
    const std::pair<double, double> turns[] = {{20, 10}, {-400, 310}, {10, 360}, {1e-9, -1}};
    for (const auto& [rotation, expected] : turns) {
        auto copy = ZTBrushStyle::CreateTransformedCopy(file.owner, *flat, *manager, 1.0, rotation);
        if (expected < 0) {
            EXPECT_FALSE(copy) << rotation;
            continue;
        }
        ASSERT_TRUE(copy) << rotation;
        EXPECT_DOUBLE_EQ(expected, copy->rotationBase) << rotation;
    }

    auto sprayed = ZTBrushStyle::Create(file.owner);
    sprayed->sprayFlag = 1;
    sprayed->texture.flag = 1;
    sprayed->spraySizeBase = 4;
    // With 0x100 set here, the turn of 90 reaches the texture and rotationBase, while
    // rotationInSprayBase stays at 0. The scale of 0.5 halves the spray size from 4 to 2.
    sprayed->rotationEffectorInSpray = 0x100;
    auto scaled = ZTBrushStyle::CreateTransformedCopy(file.owner, *sprayed, *manager, 0.5, 90);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(2.0, scaled->spraySizeBase);
    EXPECT_EQ(0.5, scaled->texture.scale);
    EXPECT_EQ(90.0, scaled->texture.rotate);
    EXPECT_EQ(90.0, scaled->rotationBase);
    EXPECT_EQ(0.0, scaled->rotationInSprayBase);

    auto tip = ZTBrushStyle::Create(file.owner);
    // 0x30 sets 0x10 and 0x20 together, and turning such a style yields no copy. Once 0x20 is
    // cleared, 0x10 alone is enough for the same turn to produce one.
    tip->styleFlag |= 0x30;
    EXPECT_FALSE(ZTBrushStyle::CreateTransformedCopy(file.owner, *tip, *manager, 1.0, 45));
    tip->styleFlag &= ~0x20u;
    EXPECT_TRUE(ZTBrushStyle::CreateTransformedCopy(file.owner, *tip, *manager, 1.0, 45));
}

TEST(BrushStyleTest, PenSetUpSharesDefaultCurves) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto pen = ZTBrushStyle::Create(file.owner);
    pen->SetUpPen(*manager, 15, 0.6, 1, true, true, true);
    EXPECT_EQ(1, pen->antiAlias);
    // 0x11 comes with a two-point curve in graph 1, while the 0x21 of the thickness effector comes
    // with a four-point curve in graph 2.
    EXPECT_EQ(0x11u, pen->sizeEffector.GetFlags());
    EXPECT_EQ(1u, pen->opacityEffector.GetFlags());
    EXPECT_EQ(1u, pen->flowEffector.GetFlags());
    EXPECT_EQ(0x21u, pen->thicknessEffector.GetFlags());
    EXPECT_EQ(0x21u, pen->rotationEffector);
    EXPECT_EQ(15.0, pen->rotationBase);
    EXPECT_EQ(0.6, pen->thicknessBase);
    ASSERT_TRUE(pen->sizeEffector.GetGraph1());
    EXPECT_EQ(2, pen->sizeEffector.GetGraph1()->GetCount());
    ASSERT_TRUE(pen->thicknessEffector.GetGraph2());
    EXPECT_EQ(4, pen->thicknessEffector.GetGraph2()->GetCount());
    EXPECT_EQ(2u, manager->GraphData().list.size());
    auto second = ZTBrushStyle::Create(file.owner);
    // The last argument decides whether rotationEffector gets 0x20 besides 1. The size curve
    // equals the first pen's, so the manager hands out the same object.
    second->SetUpPen(*manager, 15, 0.6, 1, true, true, false);
    EXPECT_EQ(pen->sizeEffector.GetGraph1(), second->sizeEffector.GetGraph1());
    EXPECT_EQ(1u, second->rotationEffector);
}

TEST(BrushStyleTest, FillStyleSettingsAndEquality) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto a = ZTFillStyle::Create(file.owner);
    auto b = ZTFillStyle::Create(file.owner);
    EXPECT_EQ(2, a->GetAntiAlias());
    EXPECT_EQ(1.0, a->GetTextureDensity());
    // GetSettings reports a density of 0 while no texture is on, although the stored value is 1.
    // After SetTexture below it reports the stored 0.75.
    EXPECT_EQ(0.0, a->GetSettings().textureDensity);
    b->SetSettings({3, 1, true, 0.25});
    // Setting the flag before the settings shows that SetSettings merges: the true adds bit 1 to 6
    // and gives 7, leaving the other bits alone.
    a->SetStyleFlag(6);
    a->SetSettings({3, 1, true, 0.75});
    EXPECT_EQ(7u, a->GetStyleFlag());
    EXPECT_EQ(0.75, a->GetTextureDensity());
    EXPECT_FALSE(a->IsEqual(*b));
    b->SetStyleFlag(7);
    EXPECT_TRUE(a->IsEqual(*b));  // the density takes no part

    SFillTextureSettings texture;
    texture.flags = 1;
    texture.scale = 2;
    texture.image = ZTBrushPatternImage::Create(file.owner);
    a->SetTexture(texture);
    // Equality is tried in both directions, because the texture is on in one style only and either
    // side could be the one that decides.
    EXPECT_FALSE(a->IsEqual(*b));
    EXPECT_FALSE(b->IsEqual(*a));
    b->SetTexture(texture);
    EXPECT_TRUE(a->IsEqual(*b));
    EXPECT_EQ(0.75, a->GetSettings().textureDensity);
    SFillTextureSettings out;
    a->GetTexture(out);
    EXPECT_EQ(texture.image, out.image);

    BrushFile other;
    auto otherManager = ZTBrushStyleManager::Create(other.owner);
    auto copy = ZTFillStyle::CreateCopy(other.owner, *a, *otherManager);
    // The density is not copied, so the new style reads 1.0 instead of 0.75. The image becomes a
    // separate record of the other file, and the styles still compare equal with two different
    // image objects.
    EXPECT_EQ(1.0, copy->GetTextureDensity());
    EXPECT_NE(texture.image, copy->Texture().image);
    EXPECT_EQ(otherManager->FindPatternImage(copy->Texture().image->GetMainId()), copy->Texture().image);
    EXPECT_TRUE(copy->IsEqual(*a));
    a->SetTexture(SFillTextureSettings{});
    auto plain = ZTFillStyle::CreateCopy(file.owner, *a, *manager);
    EXPECT_EQ(0u, plain->Texture().flags);
    EXPECT_FALSE(plain->Texture().image);
}

TEST(BrushStyleTest, ListsReuseExpiredSlotsAndFindByMainId) {
    BrushFile file;
    auto manager = ZTBrushStyleManager::Create(file.owner);
    auto spray = [](double x) {
        auto s = ZTBrushFixedSpray::Create(nullptr);
        s->SetPoints({{x, 0}});
        return s;
    };
    auto a = manager->FindOrAddFixedSpray(*spray(1));
    auto b = manager->FindOrAddFixedSpray(*spray(2));
    auto c = manager->FindOrAddFixedSpray(*spray(3));
    EXPECT_EQ(3, manager->GetChangeCount());
    // A coordinate that is off by 5e-9 counts as equal, so the existing record comes back and
    // nothing is added.
    EXPECT_EQ(a, manager->FindOrAddFixedSpray(*spray(1 + 5e-9)));
    const uint32_t gone = b->GetMainId();
    // This drops the last strong reference. The entry expires but its slot stays in the list until
    // a new record takes it, which is why the fourth spray lands at index 1 and the size remains
    // 3.
    b.reset();
    EXPECT_FALSE(manager->FindFixedSpray(gone));
    auto d = manager->FindOrAddFixedSpray(*spray(4));
    ASSERT_EQ(3u, manager->FixedSprays().list.size());
    EXPECT_EQ(d, manager->FixedSprays().list[1].lock());
    EXPECT_EQ(d, manager->FindFixedSpray(d->GetMainId()));
    EXPECT_EQ(c, manager->FindFixedSpray(c->GetMainId()));
    EXPECT_FALSE(manager->FindFixedSpray(0));
    c.reset();
    manager->PurgeExpired();
    // Four additions and one purge that removed something make 5. The second purge finds nothing
    // expired and must not count, since a change would cause needless writing at the next save.
    EXPECT_EQ(5, manager->GetChangeCount());
    ASSERT_EQ(2u, manager->FixedSprays().list.size());
    EXPECT_EQ(a, manager->FindFixedSpray(a->GetMainId()));
    EXPECT_EQ(d, manager->FindFixedSpray(d->GetMainId()));
    manager->PurgeExpired();
    EXPECT_EQ(5, manager->GetChangeCount());

    // Without a file nothing is copied.
    auto orphan = ZTBrushStyleManager::Create(nullptr);
    EXPECT_FALSE(orphan->FindOrAddFixedSpray(*spray(1)));
    EXPECT_EQ(0u, orphan->GetMainId());
}

} // namespace
