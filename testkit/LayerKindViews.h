#pragma once
// The layer-kind views table: every kind of layer the renderer draws, each in four composite modes, at opacity
// 0, partial and full and placed at the origin and across block edges, and in every other mode of the compositor
// at partial opacity on a small canvas; every row drawn on canvases of one and two bytes a channel at 100, 50,
// 33, 25 and 12 %. Text comes plain, with an edge and through placements that
// turn, shrink and mirror it; a raster layer also comes with a picture put in without its reduced levels, plain
// and masked. What the views must agree within: the two depths, and each zoom that is a whole reduction with the
// 100 % view reduced where the mode allows.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace testkit {

enum class LayerKind {
    kRaster,
    kFill,
    kGradation,
    kText,
    kVector,
    kImageMaterial,
    kPassThroughFolder,
    kFolderWithMode,
    kAdjustment,
    kMasked,
    kClipped,
    kTextWithEdge,
    kTurnedText,
    kShrunkText,
    kMirroredText,
    kBaseLevelOnly,
    kBaseLevelOnlyMasked,
};

inline const char* LayerKindName(LayerKind kind) {
    switch (kind) {
    case LayerKind::kRaster: return "raster";
    case LayerKind::kFill: return "fill";
    case LayerKind::kGradation: return "gradation";
    case LayerKind::kText: return "text";
    case LayerKind::kVector: return "vector";
    case LayerKind::kImageMaterial: return "image material";
    case LayerKind::kPassThroughFolder: return "pass-through folder";
    case LayerKind::kFolderWithMode: return "folder with its own mode";
    case LayerKind::kAdjustment: return "adjustment";
    case LayerKind::kMasked: return "masked";
    case LayerKind::kClipped: return "clipped";
    case LayerKind::kTextWithEdge: return "text with an edge";
    case LayerKind::kTurnedText: return "text turned 30 degrees";
    case LayerKind::kShrunkText: return "text at half size";
    case LayerKind::kMirroredText: return "text mirrored top to bottom";
    case LayerKind::kBaseLevelOnly: return "picture without reduced levels";
    case LayerKind::kBaseLevelOnlyMasked: return "masked picture without reduced levels";
    }
    return "?";
}

inline const std::vector<LayerKind>& LayerKinds() {
    static const std::vector<LayerKind> kKinds = {
        LayerKind::kRaster,        LayerKind::kFill,           LayerKind::kGradation,
        LayerKind::kText,          LayerKind::kVector,         LayerKind::kImageMaterial,
        LayerKind::kPassThroughFolder, LayerKind::kFolderWithMode, LayerKind::kAdjustment,
        LayerKind::kMasked,        LayerKind::kClipped,        LayerKind::kTextWithEdge,
        LayerKind::kTurnedText,    LayerKind::kShrunkText,     LayerKind::kMirroredText,
        LayerKind::kBaseLevelOnly, LayerKind::kBaseLevelOnlyMasked,
    };
    return kKinds;
}

// The canvas: small, wider than one block of 256 and taller than one of 128 so that placements cross both.
constexpr int32_t kViewCanvasWidth = 300, kViewCanvasHeight = 200;
constexpr int32_t kViewDepths[] = {1, 2};
// The view's zooms: those its reduced levels give whole, and ones it resamples a level for.
constexpr int32_t kViewZooms[] = {100, 50, 33, 25, 12};
// Whether the zoom's view is the 100 % view reduced by a whole factor, which the table compares it with.
constexpr bool IsWholeReduction(int32_t zoom) { return 100 % zoom == 0; }
// The layer opacities, of 256.
constexpr int32_t kViewOpacities[] = {0, 150, 256};

// Where the kind's layers lie: offsets in whole cells of the smallest zoom's reduction, so that a reduced view
// and the full view reduced see the same pixels.
struct ViewPlacement {
    const char* name;
    int32_t x, y;
};
constexpr ViewPlacement kViewPlacements[] = {{"at the origin", 0, 0}, {"across block edges", 204, 96}};

// The two-byte view within this of the one-byte view, read at one byte.
constexpr int32_t kDepthViewTolerance = 2;
// A reduced view within this of the 100 % view averaged over the cells the zoom reduces: one for each halving
// level's rounding and one for the view's own.
inline int32_t ZoomViewTolerance(int32_t zoom) {
    int32_t halvings = 0;
    for (int32_t z = 100; z > zoom; z /= 2) ++halvings;
    return halvings + 1;
}

// The composite modes a kind's layer is drawn in at every opacity and placement: normal, multiply, linear burn
// and add glow.
constexpr int32_t kViewModes[] = {0, 2, 4, 12};
// The compositor's mode codes: 0 to 37 but for 28, which it has none for, and 30, a folder's passing through,
// which is a kind of its own.
constexpr int32_t kNoCompositeMode = 28, kPassThroughMode = 30;
constexpr int32_t kLastCompositeMode = 37;
constexpr bool IsCompositeMode(int32_t mode) {
    return mode >= 0 && mode <= kLastCompositeMode && mode != kNoCompositeMode && mode != kPassThroughMode;
}
// The other modes' rows: at the origin of a canvas that holds the kinds' layers only in part, since each row
// costs its drawing at both depths and every zoom; at the table's opacities and a low one, where a mode's
// rounding of a faint layer shows.
constexpr int32_t kModeRowOpacities[] = {0, 24, 150, 256};
constexpr int32_t kModeRowCanvasWidth = 128, kModeRowCanvasHeight = 96;

// Whether a reduced view in the mode is the 100 % view reduced: a reduced view composites the reduced layers,
// which in a mode that is not linear in the layer's values (one that clips, as burn and glow do) gives the
// antialiased edges another value than the full view averaged. The base is even over each reduced cell, so a
// mode linear in the layer's value over a fixed base reduces as its view.
inline bool ReducesLikeItsView(int32_t mode) { return mode == 0 || mode == 2 || mode == 8 || mode == 14 || mode == 22; }

// Whether the mode magnifies a step of the layer's values: burn and dodge divide by them, and turning toward
// opacity divides by the new alpha.
constexpr bool MagnifiesAStep(int32_t mode) {
    return mode == 3 || mode == 9 || mode == 10 || mode == 17 || mode == 31;
}
// Whether the mode, at full opacity, turns a step of the layer's colour into more than the depths' tolerance:
// linear and pin light and the like double it (3 apart, probed), colour and luminosity move every channel by
// a step of one, divide divides by it.
constexpr bool WidensAStep(int32_t mode) {
    return mode == 14 || mode == 16 || mode == 18 || mode == 19 || mode == 25 || mode == 26 || mode == 36;
}
// Whether, reduced, the kind's antialiased edges come within a step of the mode's choice (darker colour's and
// lighter colour's tie of lumas, hard mix's sum at full), probed: there the depths' reduced levels, one step
// apart, choose each its own side.
constexpr bool ChoosesOnAReducedEdge(LayerKind kind, int32_t mode) {
    return (kind == LayerKind::kTextWithEdge && (mode == 6 || mode == 20)) || (kind == LayerKind::kMirroredText && mode == 13);
}
// The pixels of such a reduced view where the depths may choose each its own side (probed: one or two).
constexpr int32_t kReducedEdgeTiesAtMost = 2;
constexpr int32_t kFullOpacity = 256;
// Whether the table compares the depths of a row at the zoom. A reduced view's levels round at each depth on
// their own, one step apart, which a magnifying mode makes more, and which a choosing mode turns into the
// other choice where it ties; and where a text's glyphs cover its edge the two-byte image holds the blend
// unrounded, whose high byte the view shows, within a step of the one-byte blend's rounding: a magnifying
// mode turns that step large even at 100 %, and one that widens a step past the tolerance at full opacity.
// The two-byte draw of the magnifying and widening modes is the one-byte kernel on the high bytes, so that
// step is all that parts the depths.
constexpr bool DepthsCompared(LayerKind kind, int32_t mode, int32_t opacity, int32_t zoom) {
    if (kind == LayerKind::kTextWithEdge && WidensAStep(mode) && opacity == kFullOpacity) return false;
    if (zoom != 100 && ChoosesOnAReducedEdge(kind, mode)) return false;
    if (!MagnifiesAStep(mode)) return true;
    return zoom == 100 && kind != LayerKind::kTextWithEdge;
}

struct LayerViewRow {
    LayerKind kind;
    int32_t opacity;
    ViewPlacement placement;
    int32_t mode;
    int32_t width = kViewCanvasWidth, height = kViewCanvasHeight;
};

// Whether the row is one of its kind's own modes (kViewModes), which are drawn at every opacity and placement.
inline bool InTheKindsOwnModes(const LayerViewRow& row) {
    return std::find(std::begin(kViewModes), std::end(kViewModes), row.mode) != std::end(kViewModes);
}

// Every row of one kind. A pass-through folder is drawn in its own mode only.
inline std::vector<LayerViewRow> LayerViewRows(LayerKind kind) {
    std::vector<LayerViewRow> rows;
    if (kind == LayerKind::kPassThroughFolder) {
        for (int32_t opacity : kViewOpacities)
            for (const ViewPlacement& placement : kViewPlacements) rows.push_back(LayerViewRow{kind, opacity, placement, 0});
        return rows;
    }
    for (int32_t mode : kViewModes)
        for (int32_t opacity : kViewOpacities)
            for (const ViewPlacement& placement : kViewPlacements)
                rows.push_back(LayerViewRow{kind, opacity, placement, mode});
    for (int32_t mode = 0; mode <= kLastCompositeMode; ++mode) {
        if (!IsCompositeMode(mode) || std::find(std::begin(kViewModes), std::end(kViewModes), mode) != std::end(kViewModes))
            continue;
        for (int32_t opacity : kModeRowOpacities)
            rows.push_back(LayerViewRow{kind, opacity, kViewPlacements[0], mode, kModeRowCanvasWidth,
                                        kModeRowCanvasHeight});
    }
    return rows;
}

} // namespace testkit
