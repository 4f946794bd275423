#pragma once
// A picture: a rectangle of a shared image. Copies share the image.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTResource;
class ZTVOffscreen;

class ZTPiece {
public:
    ZTPiece() = default;
    ZTPiece(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) : m_image(image), m_rect(rect) {}
    ZTPiece(const ZTPiece&) = default;
    ZTPiece& operator=(const ZTPiece&) = default;
    virtual ~ZTPiece() = default;

    const std::shared_ptr<ZTVOffscreen>& GetImage() const noexcept { return m_image; }
    const SRect& GetRect() const noexcept { return m_rect; }
    // 0 for an empty piece.
    int32_t GetWidth() const noexcept { return m_image ? m_rect.right - m_rect.left : 0; }
    int32_t GetHeight() const noexcept { return m_image ? m_rect.bottom - m_rect.top : 0; }

private:
    std::shared_ptr<ZTVOffscreen> m_image;
    SRect m_rect{0, 0, 0, 0};
};

// The picture of a resource id, prepared for the screen scale, copied into out. An empty package pointer
// throws ZTException code 2.
void GetResourcePiece(ZTPiece& out, uint32_t id, std::shared_ptr<ZTResource> package);

// Gives the resource reader its image decoder, picture maker and picture scaler; part of the framework's
// start-up.
void InstallResourceImageServices();

} // namespace Zantor
