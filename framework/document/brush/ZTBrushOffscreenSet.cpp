/*
 * Holds the images for drawing one object and decides which scratch images can be reused. The
 * target is set first, because PrepareImages takes size and layout from it. FinishRect wipes what
 * the stroke left behind, and ReleaseImages lets go of the images handed in.
 */
#include "framework/document/brush/ZTBrushOffscreenSet.h"

#include "framework/graphics/text/ZTBitmap1Bit.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTBrushOffscreenSet::~ZTBrushOffscreenSet() = default;

void ZTBrushOffscreenSet::SetMask(const std::shared_ptr<ZTVOffscreen>& image, int32_t originX, int32_t originY) {
    m_mask = image;
    m_maskX = originX;
    m_maskY = originY;
}

// The origins are filled in even when there is no mask, and then hold whatever was last set.
const std::shared_ptr<ZTVOffscreen>& ZTBrushOffscreenSet::GetMask(int32_t& originX, int32_t& originY) const {
    originX = m_maskX;
    originY = m_maskY;
    return m_mask;
}

const std::shared_ptr<ZTBitmap1Bit>& ZTBrushOffscreenSet::GetSelection(int32_t& originX, int32_t& originY) const {
    originX = m_selectionX;
    originY = m_selectionY;
    return m_selection;
}

void ZTBrushOffscreenSet::PrepareImages(int32_t needsWork, int32_t deep, int32_t edge) {
    // Without a target the size is 0 by 0, so larger scratch images from an earlier object are
    // dropped.
    const int32_t width = m_target ? m_target->GetWidth() : 0;
    const int32_t height = m_target ? m_target->GetHeight() : 0;
    if (m_strokeMask && (m_strokeMask->GetWidth() != width || m_strokeMask->GetHeight() != height)) m_strokeMask.reset();
    if (!m_strokeMask) {
        auto mask = ZTVOffscreen::Create();
        mask->InitAlpha(width, height, 2);
        m_strokeMask = mask;
    }
    if (needsWork) {
        // Depth and channel order both belong to the reuse test. Going from a normal work image at
        // depth 1 to a deep one at depth 2 makes a new image even when the size is unchanged.
        const int32_t depth = deep ? 2 : (m_target ? m_target->GetChannelDepth() : 1);
        const int32_t order = deep ? (m_target ? m_target->GetChannelOrder() : 33) : 33;
        if (m_work && (m_work->GetWidth() != width || m_work->GetHeight() != height ||
                       m_work->GetChannelDepth() != depth || m_work->GetChannelOrder() != order))
            m_work.reset();
        if (!m_work) {
            auto work = ZTVOffscreen::Create();
            work->InitKind(width, height, depth, order);
            m_work = work;
        }
    } else {
        m_work.reset();
    }
    if (edge && m_strokeMask) {
        // Has to follow the work image step, since GetColorImage falls back to the work image and
        // the edge image copies its channel order.
        const auto& color = GetColorImage();
        const int32_t order = color ? color->GetChannelOrder() : 1;
        if (m_edge && (m_edge->GetWidth() != m_strokeMask->GetWidth() ||
                       m_edge->GetHeight() != m_strokeMask->GetHeight() || m_edge->GetChannelOrder() != order))
            m_edge.reset();
        if (!m_edge) {
            auto image = ZTVOffscreen::Create();
            image->InitKind(m_strokeMask->GetWidth(), m_strokeMask->GetHeight(), 1, order);
            m_edge = image;
        }
    } else {
        m_edge.reset();
    }
}

void ZTBrushOffscreenSet::FinishRect(const SRect& rect) {
    // Only this rectangle is cleared, so it must cover all that the stroke drew; pixels outside it
    // would show up in the next stroke.
    if (m_strokeMask) ZTVOffscreen::ClearRect(m_strokeMask.get(), rect);
    if (m_edge) ZTVOffscreen::ClearRect(m_edge.get(), rect);
    // The work image ignores the rectangle and gives up all its blocks, but only while no
    // rectangle on it is open.
    if (m_work && !m_work->HasOpenRects())
        for (int32_t i = 0, n = m_work->GetBlockCount(); i < n; ++i) m_work->DiscardBlock(i);
}

void ZTBrushOffscreenSet::ReleaseImages() {
    m_target.reset();
    m_base.reset();
    m_mask.reset();
    m_selection.reset();
    m_color.reset();
}

} // namespace Zantor
