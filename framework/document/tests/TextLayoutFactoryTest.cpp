/*
 * Checks how CreateTextLayout turns a parameter set into a layout. The writing mode and the
 * switches stored in the parameters decide the chain of placements, the glyph substitution and the
 * wrapping cache, and the helpers read these back from the parameters of the finished layout. The
 * other tests cover what happens to the caller's own parameters, which mode objects are accepted,
 * what a failed typed read leaves behind, and when a layout throws its computed results away.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/tests/TextLayoutTestKit.h"
#include "framework/document/text/ZTGlyphSubstitutionVertical.h"
#include "framework/document/text/ZTTextLayoutCache.h"
#include "framework/document/text/ZTTextLayoutWithLine.h"

namespace Zantor {
namespace {

using namespace layouttest;

// The getter's answer is ignored on purpose: g starts out null, so parameters without a generator
// give null, and tests can compare against nullptr directly.
std::shared_ptr<ZTGlyphGenerator> GeneratorOf(const ZTEncyclopedia& p) {
    std::shared_ptr<ZTGlyphGenerator> g;
    P::GetGlyphGenerator(p, g);
    return g;
}

std::shared_ptr<ZTGlyphPlacement> PlacementOf(const ZTEncyclopedia& p) {
    std::shared_ptr<ZTGlyphPlacement> g;
    P::GetGlyphPlacement(p, g);
    return g;
}

// The classes of the combiner's placements, in order.
std::vector<std::string> Chain(const ZTEncyclopedia& p) {
    // Parameters whose placement is absent or of another class yield the single entry "no
    // combiner", so a wrong chain shows up as a readable mismatch instead of a null dereference.
    std::vector<std::string> out;
    auto combiner = std::dynamic_pointer_cast<ZTGlyphPlacementCombiner>(PlacementOf(p));
    if (!combiner) return {"no combiner"};
    for (const auto& placement : combiner->GetPlacements()) {
        const std::string name = typeid(*placement).name();
        // The mangled name holds the class name after its length, then the nested name's end.
        const auto at = name.find("ZTGlyphPlacement");
        // With the name "N6Zantor33ZTGlyphPlacementAdvanceHorizontalE", at is 10 and end is 43, so
        // the 17 characters from 26 on are kept: "AdvanceHorizontal". The 16 is the length of
        // "ZTGlyphPlacement". Without an 'E' in the name, end is npos and substr stops at the end
        // of the string.
        const auto end = name.rfind('E');
        out.push_back(at == std::string::npos || end < at ? name : name.substr(at + 16, end - at - 16));
    }
    return out;
}

TEST(TextLayoutFactoryTest, EachModeAndSwitchBuildsItsChainGeneratorAndLayout) {
    // The mode is held as the address of the shared mode object, because the factory recognises
    // modes by identity. withLine describes the layout inside the cache when there is one,
    // otherwise the layout itself.
    struct Case {
        const P::WritingMode* mode;
        uint32_t alternate, wrap;
        std::vector<std::string> chain;
        bool substitution, cached, withLine;
    };
    // For main text, wrap 1 inserts the wrapping step between tracking and the removal of tail
    // tracking, and also swaps AlignmentInDrawRect for Alignment. The ruby and TateChuYoko rows
    // show chains without a wrapping step even where wrap is 1. Ruby chains end in justification
    // and alignment, and TateChuYoko stops after the tail tracking, so neither has a line advance.
    // Order matters, since the vectors are compared element by element.
    const std::vector<Case> cases = {
        {&P::Horizontal(), 0, 0,
         {"AdvanceHorizontal", "TsumeHorizontal", "TrackingHorizontal", "RemoveTailTrackingHorizontal",
          "AlignmentInDrawRectHorizontal", "LineAdvanceHorizontal", "LineAdvanceRubyHorizontal"},
         false, true, true},
        {&P::Horizontal(), 1, 1,
         {"AdvanceHorizontal", "AlternateMetricsHorizontal", "TsumeHorizontal", "TrackingHorizontal",
          "WrappingHorizontal", "RemoveTailTrackingHorizontal", "AlignmentHorizontal", "LineAdvanceHorizontal",
          "LineAdvanceRubyHorizontal"},
         false, true, true},
        {&P::Vertical(), 0, 1,
         {"AdvanceVertical", "TsumeVertical", "TrackingVertical", "WrappingVertical", "RemoveTailTrackingVertical",
          "AlignmentVertical", "LineAdvanceVertical", "LineAdvanceRubyVertical"},
         true, true, false},
        {&P::Vertical(), 1, 0,
         {"AdvanceVertical", "AlternateMetricsVertical", "TsumeVertical", "TrackingVertical",
          "RemoveTailTrackingVertical", "AlignmentInDrawRectVertical", "LineAdvanceVertical",
          "LineAdvanceRubyVertical"},
         true, true, false},
        {&P::RubyVertical(), 0, 1,
         {"AdvanceVertical", "TsumeVertical", "TrackingVertical", "RemoveTailTrackingVertical",
          "RubyJustificationVertical", "AlignmentVertical"},
         true, false, false},
        {&P::RubyVertical(), 1, 0,
         {"AdvanceVertical", "AlternateMetricsVertical", "TsumeVertical", "TrackingVertical",
          "RemoveTailTrackingVertical", "RubyJustificationVertical", "AlignmentVertical"},
         true, false, false},
        // The ruby of horizontal text always takes the alternate metrics.
        {&P::RubyHorizontal(), 0, 0,
         {"AdvanceHorizontal", "AlternateMetricsHorizontal", "TsumeHorizontal", "TrackingHorizontal",
          "RemoveTailTrackingHorizontal", "RubyJustificationHorizontal", "AlignmentHorizontal"},
         false, false, false},
        {&P::RubyHorizontal(), 1, 1,
         {"AdvanceHorizontal", "AlternateMetricsHorizontal", "TsumeHorizontal", "TrackingHorizontal",
          "RemoveTailTrackingHorizontal", "RubyJustificationHorizontal", "AlignmentHorizontal"},
         false, false, false},
        {&P::TateChuYoko(), 0, 1,
         {"AdvanceHorizontal", "TsumeHorizontal", "TrackingHorizontal", "RemoveTailTrackingHorizontal"}, false,
         false, false},
        {&P::TateChuYoko(), 1, 0,
         {"AdvanceHorizontal", "AlternateMetricsHorizontal", "TsumeHorizontal", "TrackingHorizontal",
          "RemoveTailTrackingHorizontal"},
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ascii(**c.mode) + " alt " + std::to_string(c.alternate) + " wrap " +
                     std::to_string(c.wrap));
        // Both switches are written even when they are 0, so these rows test a stored zero and not
        // a missing entry.
        auto p = Parameters(*c.mode);
        P::SetAlternateMetrics(p, c.alternate);
        P::SetWrapping(p, c.wrap);
        // An edge needs width and colour; the cache is what main text gets.
        P::SetEdgeWidth(p, 2.0);
        const auto layout = CreateTextLayout(p);
        ASSERT_NE(layout, nullptr);
        const auto parameters = layout->GetParameters();
        EXPECT_EQ(Chain(parameters), c.chain);
        const auto generator = GeneratorOf(parameters);
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(std::dynamic_pointer_cast<ZTGlyphSubstitutionVertical>(generator->GetGlyphSubstitution()) != nullptr,
                  c.substitution);
        // The cast above is also null for a substitution of some other class, so this second check
        // is needed to show that horizontal modes have no substitution at all.
        EXPECT_EQ(generator->GetGlyphSubstitution() != nullptr, c.substitution);
        auto cache = std::dynamic_pointer_cast<ZTTextLayoutCache>(layout);
        EXPECT_EQ(cache != nullptr, c.cached);
        // The cache hides the class of the layout it wraps, so it is opened first; ruby and
        // TateChuYoko layouts come back bare and are examined as they are.
        const auto inner = cache ? cache->GetLayout() : layout;
        EXPECT_EQ(std::dynamic_pointer_cast<ZTTextLayoutWithLine>(inner) != nullptr, c.withLine);
        EXPECT_NE(std::dynamic_pointer_cast<ZTTextLayoutPrivate>(inner), nullptr);
    }
}

TEST(TextLayoutFactoryTest, CallersParametersStayAndEachCallMakesNewObjects) {
    auto storage = CreateGlyphStorage();
    auto p = Parameters(P::Horizontal());
    P::SetGlyphStorage(p, storage);
    // The count is taken after the storage is set, so that the growth by 2 in the result stands
    // for the generator and the placement alone.
    const size_t before = p.GetCount();
    const auto first = CreateTextLayout(p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(p.GetCount(), before);
    EXPECT_EQ(GeneratorOf(p), nullptr);
    EXPECT_EQ(PlacementOf(p), nullptr);
    const auto parameters = first->GetParameters();
    EXPECT_EQ(parameters.GetCount(), before + 2);
    ASSERT_NE(GeneratorOf(parameters), nullptr);
    EXPECT_EQ(GeneratorOf(parameters)->GetGlyphStorage(), storage);
    ASSERT_NE(PlacementOf(parameters), nullptr);
    // Again from the result's parameters: both replaced, the storage still shared.
    const auto second = CreateTextLayout(parameters);
    ASSERT_NE(second, nullptr);
    const auto again = second->GetParameters();
    // The first layout is still alive here, so its generator and placement keep their addresses
    // and unequal pointers really mean new objects.
    EXPECT_NE(GeneratorOf(again), GeneratorOf(parameters));
    EXPECT_NE(PlacementOf(again), PlacementOf(parameters));
    EXPECT_EQ(GeneratorOf(again)->GetGlyphStorage(), storage);
    // Without a glyph storage the generator has none.
    EXPECT_EQ(GeneratorOf(CreateTextLayout(Parameters(P::Horizontal()))->GetParameters())->GetGlyphStorage(), nullptr);
}

TEST(TextLayoutFactoryTest, ModesCountByIdentityOnly) {
    EnsureRegistry();
    EXPECT_EQ(CreateTextLayout(P::Create()), nullptr);
    auto withoutMode = P::Create();
    P::SetWrapping(withoutMode, 1);
    P::SetGlyphImageStorage(withoutMode, CreateGlyphImageStorage());
    EXPECT_EQ(CreateTextLayout(withoutMode), nullptr);
    // A new string object is a different mode from the shared ones whatever its text, and the
    // factory answers null for it just as it does for a missing mode.
    const auto lookalike = std::make_shared<const ZTString>("vert");
    EXPECT_EQ(CreateTextLayout(Parameters(lookalike)), nullptr);
    auto otherType = P::Create();
    P::SetWritingMode(otherType, P::Horizontal());
    // These parameters already carry a generator and a placement, which is why they serve below as
    // the base for layouts made directly with CreateTextLayoutPrivate.
    auto fromFactory = CreateTextLayout(otherType)->GetParameters();
    P::WritingMode read;
    ASSERT_TRUE(P::GetWritingMode(fromFactory, read));
    EXPECT_EQ(read, P::Horizontal());

    // A layout made directly with a look-alike counts it as vertical, as it does an absent mode.
    struct Case {
        P::WritingMode mode;
        bool vertical;
    };
    const Case cases[] = {{P::Vertical(), true},         {P::Horizontal(), false}, {P::RubyVertical(), true},
                          {P::RubyHorizontal(), false},  {P::TateChuYoko(), false}, {lookalike, true},
                          {nullptr, true}};
    for (const Case& c : cases) {
        // Each round changes the mode on a fresh copy while the horizontal chain stays in place,
        // so IsVertical has to answer from the mode and not from the placements.
        auto p = fromFactory;
        P::SetWritingMode(p, c.mode);
        EXPECT_EQ(CreateTextLayoutPrivate(p)->IsVertical(), c.vertical) << (c.mode ? Ascii(*c.mode) : "none");
    }
}

TEST(TextLayoutFactoryTest, TypedReadsAnswerOnlyTheirExactType) {
    EnsureRegistry();
    auto p = P::Create();
    // The starting values differ from those stored later, so a getter that wrote to its output on
    // failure would be noticed, and so would one that reported success without writing.
    uint32_t wrap = 77;
    double width = 3.5;
    ZTGlyphImageDrawQuality quality = kGlyphImageDrawQualityGray;
    EXPECT_FALSE(P::GetWrapping(p, wrap));
    EXPECT_FALSE(P::GetEdgeWidth(p, width));
    EXPECT_FALSE(P::GetDrawQuality(p, quality));
    EXPECT_EQ(wrap, 77u);
    EXPECT_EQ(width, 3.5);
    EXPECT_EQ(quality, kGlyphImageDrawQualityGray);
    P::SetWrapping(p, 1);
    P::SetEdgeWidth(p, 2);
    P::SetDrawQuality(p, kGlyphImageDrawQualityAuto);
    EXPECT_TRUE(P::GetWrapping(p, wrap));
    EXPECT_TRUE(P::GetEdgeWidth(p, width));
    EXPECT_TRUE(P::GetDrawQuality(p, quality));
    EXPECT_EQ(wrap, 1u);
    EXPECT_EQ(width, 2.0);
    EXPECT_EQ(quality, kGlyphImageDrawQualityAuto);
    // Each key is its own: the wrapping switch is not the alternate-metrics switch.
    uint32_t alternate = 5;
    EXPECT_FALSE(P::GetAlternateMetrics(p, alternate));
    EXPECT_EQ(alternate, 5u);
    // The edge width is set by now but the colour is not, so this read must fail and leave the
    // colour untouched.
    ZTRGBColor color(uint8_t(1), uint8_t(2), uint8_t(3));
    EXPECT_FALSE(P::GetEdgeColor(p, color));
    EXPECT_EQ(color, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
}

TEST(TextLayoutFactoryTest, FreshLayoutsAndResetsDropEveryResult) {
    auto face = placementtest::Face();
    const auto layout = CreateTextLayout(Parameters(P::Horizontal()));
    ASSERT_NE(layout, nullptr);
    // A layout that was never given a string reports an empty one, not null, so its length can be
    // read without a check.
    const auto empty = layout->GetAttributedString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLength(), 0);
    EXPECT_TRUE(layout->GetLineRanges().empty());
    EXPECT_EQ(GetTextLayoutBounds(layout), (SRect{0, 0, 0, 0}));

    const auto inner = std::dynamic_pointer_cast<ZTTextLayoutPrivate>(
        std::dynamic_pointer_cast<ZTTextLayoutCache>(layout)->GetLayout());
    // The string goes in through the cache and the positions are read from the layout inside it,
    // which shows that the setter reaches the inner layout.
    layout->SetAttributedString(Text(u"AB", face));
    const auto positions = inner->GetGlyphPositions();
    ASSERT_EQ(positions->size(), 2u);
    // Setting the very same rectangle still discards the positions. The old list is held by the
    // variable above, so the new one cannot reuse its address and the pointer comparison proves a
    // rebuild.
    layout->SetDrawRect(layout->GetDrawRect());
    const auto rebuilt = inner->GetGlyphPositions();
    EXPECT_NE(rebuilt, positions);
    EXPECT_EQ(positions->size(), 2u);  // the caller's copy stays valid
    layout->SetAttributedString(nullptr);
    EXPECT_EQ(layout->GetAttributedString()->GetLength(), 0);
    EXPECT_TRUE(inner->GetGlyphPositions()->empty());
}

} // namespace
} // namespace Zantor
