#pragma once
// The images one object is drawn with: the layer it goes into, an optional mask, and the stroke's scratch
// images (stroke mask, work image, edge image), which are made on demand and kept for the next object
// while their size and layout still fit.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBitmap1Bit;
class ZTVOffscreen;

class ZTBrushOffscreenSet {
public:
    virtual ~ZTBrushOffscreenSet();

    void SetTarget(const std::shared_ptr<ZTVOffscreen>& image) { m_target = image; }
    void SetMask(const std::shared_ptr<ZTVOffscreen>& image, int32_t originX, int32_t originY);
    void SetRect(const SRect& rect) { m_rect = rect; }
    const SRect& GetRect() const { return m_rect; }

    const std::shared_ptr<ZTVOffscreen>& GetTarget() const { return m_target; }
    const std::shared_ptr<ZTVOffscreen>& GetBaseImage() const { return m_base; }
    const std::shared_ptr<ZTVOffscreen>& GetStrokeMask() const { return m_strokeMask; }
    const std::shared_ptr<ZTVOffscreen>& GetWorkImage() const { return m_work; }
    const std::shared_ptr<ZTVOffscreen>& GetEdgeImage() const { return m_edge; }
    const std::shared_ptr<ZTVOffscreen>& GetMask(int32_t& originX, int32_t& originY) const;
    const std::shared_ptr<ZTBitmap1Bit>& GetSelection(int32_t& originX, int32_t& originY) const;
    // Dabs go only where its bits are set (origin in image space); dropped with the images.
    void SetSelection(const std::shared_ptr<ZTBitmap1Bit>& bits, int32_t originX, int32_t originY) {
        m_selection = bits;
        m_selectionX = originX;
        m_selectionY = originY;
    }
    // The colour image when one is set, else the work image.
    const std::shared_ptr<ZTVOffscreen>& GetColorImage() const { return m_color ? m_color : m_work; }

    // deep: the work image has 16 bits a channel (colour mixing) and the target's channel order.
    void PrepareImages(int32_t needsWork, int32_t deep, int32_t edge);
    // The next stroke starts from an empty mask without a new allocation.
    void FinishRect(const SRect& rect);
    // Drops the images handed in; the scratch images stay.
    void ReleaseImages();

private:
    std::shared_ptr<ZTVOffscreen> m_target;
    std::shared_ptr<ZTVOffscreen> m_base;
    std::shared_ptr<ZTVOffscreen> m_strokeMask;
    std::shared_ptr<ZTVOffscreen> m_work;
    std::shared_ptr<ZTVOffscreen> m_edge;
    std::shared_ptr<ZTVOffscreen> m_color;
    std::shared_ptr<ZTVOffscreen> m_mask;
    int32_t m_maskX = 0;
    int32_t m_maskY = 0;
    SRect m_rect{0, 0, 0, 0};
    std::shared_ptr<ZTBitmap1Bit> m_selection;
    int32_t m_selectionX = 0;
    int32_t m_selectionY = 0;
};

} // namespace Zantor
