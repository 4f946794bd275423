#pragma once
// Pictures of the user interface and the resource reader's services that make them.
#include <cstdint>
#include <map>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTChannel;
class ZTGraphicContext;
class ZTRGBColor;
class ZTResource;
class ZTVOffscreen;

// A picture: a rectangle (the source) of a shared image, with optional variants of the same picture at
// whole-number scales, each a full piece in its own image's pixels. Copies share the image and the
// variant pieces; nothing in a piece changes its image. Used on the UI thread.
class ZTPiece {
public:
    ZTPiece() = default;
    // The whole image; all zeros without one.
    explicit ZTPiece(const std::shared_ptr<ZTVOffscreen>& image);
    // An empty rectangle takes the whole image; another is cut to the image's bounds.
    ZTPiece(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect);
    ZTPiece(const ZTPiece&) = default;
    ZTPiece& operator=(const ZTPiece&) = default;
    virtual ~ZTPiece() = default;

    void Assign(const ZTPiece& other);
    void Clear();

    const std::shared_ptr<ZTVOffscreen>& GetImage() const noexcept { return m_image; }
    const SRect& GetRect() const noexcept { return m_rect; }
    int32_t GetWidth() const noexcept { return m_rect.right - m_rect.left; }
    int32_t GetHeight() const noexcept { return m_rect.bottom - m_rect.top; }

    // A shared copy of the piece under the scale, replacing an existing one.
    void AddVariant(int32_t scale, const ZTPiece& piece);
    const std::map<int32_t, std::shared_ptr<ZTPiece>>& GetVariants() const noexcept { return m_variants; }
    // The variant of the smallest scale not below the asked one, else the piece itself; answers the scale
    // of what out holds (1 for the piece itself).
    int32_t PickVariant(ZTPiece& out, int32_t scale) const;

    // A part given in the piece's own coordinates (0, 0 the source's top-left) drawn at (x, y) of the
    // context: 1:1 on a context of whole scale 1, else from the variant that fits the whole scale, so that
    // a context scaled by m draws the m-times variant pixel for pixel.
    void Draw(ZTGraphicContext& context, int32_t x, int32_t y, int32_t partLeft, int32_t partTop, int32_t partWidth,
              int32_t partHeight, int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength,
              const ZTChannel& alpha) const;
    // The part copied 1:1 into the target at (x, y); a colour part into an alpha-only target becomes its mask.
    void DrawPart(ZTVOffscreen& target, int32_t x, int32_t y, int32_t partLeft, int32_t partTop, int32_t partWidth,
                  int32_t partHeight) const;
    // The part resized to width x height at (x, y): replacing the target's pixels, or, with the composite
    // flag, composited over them with the opacity (8.8 fixed point, 256 opaque).
    void DrawScaled(const std::shared_ptr<ZTVOffscreen>& target, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t partLeft, int32_t partTop, int32_t partWidth, int32_t partHeight, int32_t composite,
                    int32_t opacity) const;

private:
    // The part moved into image pixels and cut to the source; false when nothing is left.
    bool PartInImage(int32_t partLeft, int32_t partTop, int32_t partWidth, int32_t partHeight, SRect& out) const;

    std::shared_ptr<ZTVOffscreen> m_image;
    SRect m_rect{0, 0, 0, 0};
    std::map<int32_t, std::shared_ptr<ZTPiece>> m_variants;
};

// The picture of a resource id, prepared for the screen scale, copied into out. An empty package pointer
// throws ZTException code 2.
void GetResourcePiece(ZTPiece& out, uint32_t id, std::shared_ptr<ZTResource> package);
// The framework package's picture of the id; an empty picture when the package has none.
ZTPiece GetFrameworkPicture(uint32_t id);

// Gives the resource reader its image decoder, picture maker and picture scaler; part of the framework's
// start-up.
void InstallResourceImageServices();

} // namespace Zantor
