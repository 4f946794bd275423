/*
 * Crops, picks and draws pictures that are rectangles of shared images, and supplies the resource
 * reader's functions for decoding, wrapping and scaling them. Each drawing method first moves the
 * requested part from piece coordinates into image pixels and cuts it to the source rectangle, so
 * that a neighbouring picture in the same image is not drawn along. Draw alone looks at the scale
 * variants; DrawPart and DrawScaled use the piece's own image.
 */
#include "framework/graphics/ZTPiece.h"

#include <cmath>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

std::shared_ptr<ZTPiece> MakePiece(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) {
    return std::make_shared<ZTPiece>(image, rect);
}

// The scaled copy of a picture's rectangle. A rectangle that leaves its image is refused: its size comes
// from the package and would decide how large an image is made.
std::shared_ptr<ZTVOffscreen> StretchPicture(const std::shared_ptr<ZTVOffscreen>& source, const SRect& rect,
                                             int32_t width, int32_t height) {
    // The tests run before an image is created, and source comes first because the later ones call
    // it. For a 64 x 64 source, a rect of 32, 0, 96, 32 fails on 96 > 64.
    if (!source || rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > source->GetWidth() ||
        rect.bottom > source->GetHeight() || width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<ZTVOffscreen> scaled = ZTVOffscreen::Create();
    scaled->InitKind(width, height, source->GetChannelDepth(), source->GetChannelOrder());
    if (!StretchOffscreen(scaled, SRect{0, 0, width, height}, source, rect, 0)) return nullptr;
    return scaled;
}

std::shared_ptr<ZTVOffscreen> ReadResourceImage(ZTImportStream& stream, int64_t position, int32_t count,
                                                const ZTString& codec) {
    return ReadImageData(stream, position, count, codec, false, 0, false, 0, true, nullptr);
}

} // namespace

ZTPiece::ZTPiece(const std::shared_ptr<ZTVOffscreen>& image) : m_image(image) {
    if (image) m_rect = image->GetBounds();
}

ZTPiece::ZTPiece(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect) : m_image(image) {
    const SRect bounds = image ? image->GetBounds() : SRect{0, 0, 0, 0};
    if (rect.IsEmpty()) {
        m_rect = bounds;
        return;
    }
    m_rect = rect;
    // A rect of 80, 40, 120, 60 on a 100 x 50 image is cut to 80, 40, 100, 50.
    m_rect.Intersect(bounds);
}

void ZTPiece::Assign(const ZTPiece& other) {
    if (this != &other) *this = other;
}

void ZTPiece::Clear() {
    m_image.reset();
    m_rect = SRect{0, 0, 0, 0};
    m_variants.clear();
}

void ZTPiece::AddVariant(int32_t scale, const ZTPiece& piece) { m_variants[scale] = std::make_shared<ZTPiece>(piece); }

int32_t ZTPiece::PickVariant(ZTPiece& out, int32_t scale) const {
    // Finds the first key not below the scale. With variants at 2 and 4, asking for 3 gives the
    // piece under 4 and answers 4; asking for 5 finds none, so the piece itself is used with 1,
    // although 4 would be nearer.
    const auto it = m_variants.lower_bound(scale);
    if (it == m_variants.end()) {
        out.Assign(*this);
        return 1;
    }
    out.Assign(*it->second);
    return it->first;
}

bool ZTPiece::PartInImage(int32_t l, int32_t t, int32_t w, int32_t h, SRect& out) const {
    // With a source of 10, 20, 42, 52, the part 4, 4, 40, 8 becomes 14, 24, 54, 32 and is then cut
    // to 14, 24, 42, 32.
    out = SRect{l + m_rect.left, t + m_rect.top, l + m_rect.left + w, t + m_rect.top + h};
    return out.Intersect(m_rect);
}

void ZTPiece::Draw(ZTGraphicContext& context, int32_t x, int32_t y, int32_t l, int32_t t, int32_t w, int32_t h,
                   int32_t mode, const ZTRGBColor& tint, const ZTChannel& strength, const ZTChannel& alpha) const {
    if (!m_image) return;
    const int32_t n = FloorWithTolerance(context.GetScale());
    SRect r;
    // At whole scale 1 the variants are not consulted, not even one stored under 1.
    if (n == 1) {
        if (PartInImage(l, t, w, h, r))
            context.DrawOffscreenTinted(x, y, *m_image, r.left, r.top, r.right - r.left, r.bottom - r.top, mode, tint,
                                        strength, alpha);
        return;
    }
    ZTPiece picked;
    const int32_t m = PickVariant(picked, n);
    // A variant is a piece of its own and may have been stored without an image, so the test at
    // the top does not cover it.
    if (!picked.m_image) return;
    const SRect& s = picked.m_rect;
    // The part is given at scale 1 and must be multiplied to reach the variant's pixels. With m =
    // 2 and s starting at 0, 0, the part 3, 0, 5, 4 becomes 6, 0, 16, 8.
    r = SRect{s.left + l * m, s.top + t * m, s.left + (l + w) * m, s.top + (t + h) * m};
    if (!r.Intersect(s)) return;
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    // The cut may leave a size that m does not divide. Rounding up turns 15 variant pixels at m =
    // 2 into a width of 8, where truncation would give 7 and squeeze them.
    const auto dw = int32_t(std::ceil(double(rw) / m)), dh = int32_t(std::ceil(double(rh) / m));
    context.DrawOffscreenTintedScaled(x, y, dw, dh, *picked.m_image, r.left, r.top, rw, rh, mode, tint, strength,
                                      alpha);
}

void ZTPiece::DrawPart(ZTVOffscreen& target, int32_t x, int32_t y, int32_t l, int32_t t, int32_t w, int32_t h) const {
    SRect r;
    if (!m_image || !PartInImage(l, t, w, h, r)) return;
    ZTVOffscreen::CopyRect(&target, x, y, r.right - r.left, r.bottom - r.top, m_image.get(), r.left, r.top, 1);
}

void ZTPiece::DrawScaled(const std::shared_ptr<ZTVOffscreen>& target, int32_t x, int32_t y, int32_t width,
                         int32_t height, int32_t l, int32_t t, int32_t w, int32_t h, int32_t composite,
                         int32_t opacity) const {
    SRect r;
    if (!m_image || !target || !PartInImage(l, t, w, h, r) || width <= 0 || height <= 0) return;
    if (!composite) {
        ZTVOffscreen::StretchCopyIsolated(target, SRect{x, y, x + width, y + height}, m_image, r, 0);
        return;
    }
    // Composite takes one width and height for both images, so the resizing has to be finished
    // first, in a temporary image of the same kind as the source.
    auto resized = ZTVOffscreen::Create();
    resized->InitLike(width, height, *m_image);
    ZTVOffscreen::StretchCopyIsolated(resized, resized->GetBounds(), m_image, r, 0);
    ZTVOffscreen::Composite(target.get(), x, y, width, height, resized.get(), 0, 0, 0, opacity, 0);
}

ZTPiece GetFrameworkPicture(uint32_t id) {
    ZTPiece piece;
    // A ZTException, including the one for an absent package, ends here. GetResourcePiece assigns
    // its result only after LoadPiece has returned, so piece is still empty then.
    try {
        GetResourcePiece(piece, id, GetFrameworkResource());
    } catch (const ZTException&) {
    }
    return piece;
}

void GetResourcePiece(ZTPiece& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    if (!package) throw ZTException(2, "", 0, "");
    out = *package->LoadPiece(id);
}

void InstallResourceImageServices() {
    SResourceImageServices services;
    services.readImage = &ReadResourceImage;
    services.makePiece = &MakePiece;
    services.stretchImage = &StretchPicture;
    SetResourceImageServices(services);
}

} // namespace Zantor
