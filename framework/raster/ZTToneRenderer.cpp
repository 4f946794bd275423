/*
 * Draws a tone by walking the target's blocks and handing them one at a time to a short-lived
 * drawer, which refreshes stale screen tables and then writes the pixels. The tables sit in work
 * data that outlasts the drawer, so the first block of a walk pays for building them and later
 * blocks reuse them. View scales with a cache level use an entry kept between calls; other scales
 * use a temporary one and first narrow the area to blocks that hold data. Changed settings just
 * mark the cached entries dirty, and the rebuild waits for the next block drawn at that level.
 */
#include "framework/raster/ZTToneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/raster/ZTToneShapes.h"
#include "framework/raster/ZTToneWriter.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// Draws every block of target within area; a block that cannot be opened ends the walk.
void DrawBlocks(const ZTTone& tone, ZTVOffscreen* source, ZTVOffscreen& target, const SRect& area,
                SToneDrawParam& param, ZTToneWorkData& work, int32_t* cellVectorOut) {
    ZTVOffscreenAccessor targetAccess(&target), sourceAccess(source);
    ZTVBlockGetter blocks(&target, area, 1);
    for (SRect piece; blocks.NextBlock(piece);) {
        if (!targetAccess.Lock(1, piece)) break;
        ZTVOffscreenAccessor* sourceOpen = nullptr;
        if (source) {
            SRect onSource = piece;
            if (onSource.Intersect(source->GetBounds())) {
                if (!sourceAccess.Lock(0, onSource)) break;
            } else {
                // The accessor is still passed on for a block outside the source, so the previous
                // block's lock has to go first; otherwise the drawing could find that block's
                // pixels here.
                sourceAccess.Unlock();
            }
            sourceOpen = &sourceAccess;
        }
        param.blockRect = piece;
        // The result is ignored: when the tables cannot be built, the work data stays dirty and
        // the next block tries again.
        ZTToneDraw(tone, param, &work).Draw(sourceOpen, targetAccess, cellVectorOut);
    }
    targetAccess.Unlock();
    sourceAccess.Unlock();
}

// The blocks of target within area that hold data, as one rectangle.
SRect UsedArea(ZTVOffscreen& target, const SRect& area) {
    SRect used{0, 0, 0, 0};
    ZTVOffscreenAccessor access(&target);
    ZTVBlockGetter blocks(&target, area, 1);
    const bool colourPlane = (target.GetChannelOrder() & 0x70) != 0;
    for (SRect piece; blocks.NextBlock(piece);) {
        if (!access.Lock(1, piece)) break;
        // The result is a bounding rectangle, so empty blocks lying between two filled ones come
        // along.
        if (access.PixelAddress(piece.left, piece.top) && (!colourPlane || access.ColorAddress())) used.Union(piece);
    }
    access.Unlock();
    if (!used.Intersect(area)) return SRect{0, 0, 0, 0};
    return used;
}

} // namespace

int32_t ZTToneDraw::Draw(ZTVOffscreenAccessor* source, ZTVOffscreenAccessor& target, int32_t* cellVectorOut) {
    if (!m_work) return 0;
    ZTToneWorkData& work = *m_work;
    // One cache level can serve several scales: 1.0 and 2.0 both map to level 0 but need tables
    // for 100 and 200 percent, so the dirty flag alone does not tell whether the tables fit.
    if (work.dirty || work.builtWith.scalePercent != m_param->scalePercent ||
        work.builtWith.bilevelOutput != m_param->bilevelOutput)
        work.Clear();
    if (work.dirty && !Build()) {
        work.dirty = true;
        return 0;
    }
    DrawToneBlock(*m_tone, *m_param, work, source, target);
    if (cellVectorOut) {
        // The threshold kind reports the vector of its assembled supercell: cell (6, 2) with
        // supercell 3 gives (18, 6). The other kinds in the range report the single cell, and
        // kinds outside it leave the caller's array untouched.
        const int32_t m = work.drawKind == kToneThresholds ? work.supercell : 1;
        if (work.drawKind >= kToneHardMask && work.drawKind <= kToneSpot) {
            cellVectorOut[0] = work.cellA * m;
            cellVectorOut[1] = work.cellB * m;
        }
    }
    work.dirty = false;
    return 1;
}

bool ZTToneDraw::Build() {
    ZTToneWorkData& work = *m_work;
    // Has to stay first: the draw kind, period and angle below are read from the work data after
    // this call. The layout goes into the cell by address, so the shape builders also see what
    // BuildCellTables leaves there.
    if (!work.BuildGeometry(*m_tone, *m_param)) return false;
    const SToneShapeCell cell{&work.layout, work.period, work.effectiveAngle};
    const int32_t type = work.screeningType;
    switch (work.drawKind) {
    case kToneHardMask:
        return work.BuildCellTables(work.cellA, work.cellB) &&
               BuildToneCoverage(cell, type, work.density / 100.0, work.coverage);
    case kToneSmoothMask:
        return work.BuildCellTables(work.cellA, work.cellB) &&
               BuildToneSmoothCoverage(cell, type, work.density / 100.0, work.coverage);
    case kToneThresholds: {
        std::vector<int32_t> one;
        try {
            return work.BuildCellTables(work.cellA, work.cellB) && BuildToneThresholds(cell, type, one) &&
                   work.AssembleSupercell(one, work.supercell);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    case kToneSpot:
        return work.BuildCellTables(work.cellA, work.cellB) && BuildToneSpotSizes(type, work.period, work.spotSize) &&
               work.BuildSpotPositions();
    default:
        return true;
    }
}

void ZTToneRenderer::SetToneSettings(int32_t densitySource, int32_t displayMode, int32_t screeningType,
                                     int32_t followViewScale, double resolution, int32_t density,
                                     int32_t densityMultiplier, int32_t useDensityMultiplier, double lineCount,
                                     int32_t angle, int32_t noiseSize, int32_t noiseStretch) {
    bool changed = false;
    // Compares with the value about to be stored, so clamped fields settle: density 150 over a
    // stored 100 becomes 100 and is no change.
    auto store = [&changed](auto& field, auto value) {
        if (!(field == value)) changed = true;
        field = value;
    };
    store(m_tone.densitySource, densitySource);
    store(m_tone.displayMode, displayMode);
    store(m_tone.screeningType, screeningType);
    store(m_tone.followViewScale, followViewScale);
    store(m_tone.resolution, BoundToneResolution(resolution));
    store(m_tone.density, std::clamp(density, 0, 100));
    // Compared before clamping: a value out of range counts as a change even when it clamps to the same.
    if (densityMultiplier != m_tone.densityMultiplier) changed = true;
    m_tone.densityMultiplier = std::clamp(densityMultiplier, 0, 256);
    store(m_tone.useDensityMultiplier, useDensityMultiplier);
    store(m_tone.lineCount, std::clamp(lineCount, 5.0, 85.0));
    store(m_tone.angle, std::clamp(angle, 0, 359));
    store(m_tone.noiseSize, std::clamp(noiseSize, 10, 1000));
    store(m_tone.noiseStretch, std::clamp(noiseStretch, 0, 1000));
    if (changed)
        for (ZTToneWorkData& work : m_work) work.dirty = true;
}

// Exact comparison works because the halvings are powers of two, which a double holds without
// rounding: 0.25 gives level 2, while 0.3 gives -1 and goes uncached.
int32_t ZTToneRenderer::ViewLevel(double scale) noexcept {
    if (scale >= 1.0) return 0;
    static constexpr double kHalvings[] = {0.5, 0.25, 0.125, 0.0625, 0.03125};
    for (int32_t i = 0; i < 5; ++i)
        if (scale == kHalvings[i]) return i + 1;
    return -1;
}

void ZTToneRenderer::Render(const std::shared_ptr<ZTVOffscreen>& source, const std::shared_ptr<ZTVOffscreen>& target,
                            const SRect& area, double scale, double originX, double originY, int32_t bilevelOutput,
                            int32_t outputMode, int32_t orderedDither, int32_t* cellVectorOut) {
    // The screen's period and the grain are measured through the scale: without one there is no screen.
    if (!target || !(scale > 0.0)) return;
    SToneDrawParam param;
    param.originX = originX;
    param.originY = originY;
    param.scalePercent = scale * 100.0;
    // Folded to two values so that different non-zero flags, say 1 and 3, do not look like a
    // change to the builtWith test and force a rebuild.
    param.bilevelOutput = bilevelOutput ? 2 : 0;
    param.outputMode = outputMode;
    param.orderedDither = orderedDither;
    ZTVOffscreen* sourceImage = source.get();
    const int32_t level = ViewLevel(scale);
    if (level >= 0) {
        DrawBlocks(m_tone, sourceImage, *target, area, param, m_work[size_t(level)], cellVectorOut);
        return;
    }
    // Tables for these scales serve a single call, so the area is narrowed first and a target
    // without data costs no build.
    const SRect drawn = UsedArea(*target, area);
    if (drawn.IsEmpty()) return;
    ZTToneWorkData once;
    DrawBlocks(m_tone, sourceImage, *target, drawn, param, once, cellVectorOut);
}

} // namespace Zantor
