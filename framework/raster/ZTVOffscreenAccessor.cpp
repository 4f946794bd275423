/*
 * Opens a rectangle of a tiled image, steps a cursor through its pixels and closes it again. A
 * successful Lock or LockAll comes first, and its stored mode goes with every later cursor move.
 * Unlock ends the access, also from the destructor.
 */
#include "framework/raster/ZTVOffscreenAccessor.h"

#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTVOffscreenAccessor::ZTVOffscreenAccessor(ZTVOffscreen* image) : m_image(image), m_cursor(image) {}

ZTVOffscreenAccessor::~ZTVOffscreenAccessor() { Unlock(); }

int32_t ZTVOffscreenAccessor::Lock(int32_t mode, const SRect& rect) {
    if (!m_image) return 0;
    if (m_open) Unlock();
    const int32_t answer = m_image->OpenRect(this, mode, rect.left, rect.top, rect.right, rect.bottom);
    // On failure the accessor stays closed, and an earlier rectangle is already gone.
    if (answer != 1) return answer;
    m_openRect = rect;
    m_blockRect = ZTVOffscreen::BlockAlignedRect(rect);
    m_open = 1;
    m_mode = mode;
    return 1;
}

int32_t ZTVOffscreenAccessor::LockAll(int32_t mode) {
    if (!m_image) return 0;
    if (m_open) Unlock();
    const int32_t answer = m_image->OpenAll(this, mode);
    if (answer != 1) return answer;
    m_openRect = ZTVOffscreen::BlockAlignedRect(m_image->GetBounds());
    m_blockRect = m_openRect;
    m_open = answer;
    m_mode = mode;
    return 1;
}

void ZTVOffscreenAccessor::Unlock() {
    if (m_image && m_open) {
        // The cursor moves off before the rectangles close, while m_mode still holds the opening
        // mode.
        m_cursor.MoveTo(m_image, -1, -1, m_mode);
        m_image->CloseRects(this);
        m_open = 0;
    }
    m_mode = 0;
    if (!m_discard.empty()) {
        if (m_image)
            for (int32_t index : m_discard) m_image->DiscardBlock(index);
        m_discard.clear();
    }
}

int32_t ZTVOffscreenAccessor::PixelAddress(int32_t x, int32_t y) {
    // Right and bottom are exclusive: with blocks spanning 0 to 64, x = 63 passes, but 64 turns
    // both coordinates into -1.
    if (x < m_blockRect.left || x >= m_blockRect.right || y < m_blockRect.top || y >= m_blockRect.bottom) x = y = -1;
    return m_cursor.MoveTo(m_image, x, y, m_mode);
}

void ZTVOffscreenAccessor::NextPixel() { m_cursor.NextPixel(m_image, m_mode); }

void ZTVOffscreenAccessor::DiscardOnClose(int32_t index) { m_discard.push_back(index); }

void ZTVOffscreenAccessor::DiscardOnCloseAt(int32_t x, int32_t y) {
    // Resolved to an index now, dropped only in Unlock.
    if (m_image) m_discard.push_back(m_image->BlockIndexAt(x, y));
}

} // namespace Zantor
