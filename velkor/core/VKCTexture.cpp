/*
 * Gives textures their shared image data and answers whether two images hold the same content. A
 * texture copy keeps pointing at the same image object, and a new image goes through the shared
 * store before the texture's listeners are told. The image object reads its offscreen on demand
 * and answers zero sizes, no bytes or an empty pointer when it has none. The hashes come in a
 * sparse and a full form, while the equality test picks a block or a pixel comparison from the two
 * memory layouts.
 */
#include "velkor/core/VKCTexture.h"

#include <algorithm>
#include <cstring>

#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "framework/raster/ZTVOffscreenRGBA.h"
#include "velkor/core/VKCPixelReader.h"
#include "velkor/core/VKCTextureImage.h"
#include "velkor/core/VKIFlyweightDataT.h"
#include "velkor/core/VKUHash.h"

namespace Velkor {

std::shared_ptr<VKITexture> VKCTexture::Clone() const {
    auto copy = std::make_shared<VKCTexture>(m_image);
    copy->m_name = VKDName(m_name.GetText(0));
    copy->m_operation = m_operation;
    copy->m_wrap[0] = m_wrap[0];
    copy->m_wrap[1] = m_wrap[1];
    return copy;
}

std::shared_ptr<Zantor::ZTVOffscreen> VKCTexture::CopyImage() const { return m_image ? m_image->CopyImage() : nullptr; }

// The image is replaced before the signal fires, so a slot that reads the texture already sees the
// new one. The signal fires even when the image is the same as before.
void VKCTexture::SetImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    m_image = GetSharedData(image);
    m_changed();
}

std::shared_ptr<Zantor::ZTVOffscreen> VKCTextureImage::CopyImage() const {
    return m_image ? Zantor::ZTVOffscreen::Clone(m_image) : nullptr;
}

int32_t VKCTextureImage::GetWidth() const { return m_image ? m_image->GetWidth() : 0; }

int32_t VKCTextureImage::GetHeight() const { return m_image ? m_image->GetHeight() : 0; }

std::vector<uint8_t> VKCTextureImage::GetPixelBytes() const {
    std::vector<uint8_t> bytes;
    // A failed read may leave something in the buffer, so it is cleared: callers get either a full
    // read or no bytes.
    if (!Zantor::ReadOffscreenRGBA(m_image, bytes)) bytes.clear();
    return bytes;
}

bool VKCTextureImage::HasTransparentPixel() const {
    const uint8_t known = m_transparency.load(std::memory_order_acquire);
    if (known != kUnknown) return known == kTransparent;
    // Two threads may both get here before an answer is stored; each works on its own bytes and
    // stores its own result, so no lock is needed. With no bytes the loop does not run and the
    // stored answer is opaque.
    const std::vector<uint8_t> bytes = GetPixelBytes();
    bool transparent = false;
    // Only a fully transparent pixel counts (an alpha byte below 0.9 of one step is 0).
    for (size_t i = 3; i < bytes.size(); i += 4)
        if (bytes[i] == 0) {
            transparent = true;
            break;
        }
    m_transparency.store(transparent ? kTransparent : kOpaque, std::memory_order_release);
    return transparent;
}

namespace {

constexpr int32_t kTextureSampleStep = 10;

// The size is not mixed into the hash. With step 10 a 25 by 12 image is sampled at x 0, 10, 20 and
// y 0, 10, six pixels in all, so images that differ only between those points hash alike and still
// need an equality test.
uint32_t HashTexturePixels(const std::shared_ptr<Zantor::ZTVOffscreen>& image, int32_t step) {
    if (!image) return 0;
    VKCPixelReader reader(image);
    uint32_t s = 0;
    for (int32_t y = 0; y < image->GetHeight(); y += step)
        for (int32_t x = 0; x < image->GetWidth(); x += step)
            for (uint8_t b : reader.GetPixel(x, y)) s = HashCombine(s, b);
    return s;
}

} // namespace

uint32_t HashTextureImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    return HashTexturePixels(image, kTextureSampleStep);
}

uint32_t HashWholeTextureImage(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    return HashTexturePixels(image, 1);
}

bool EqualTextureImages(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b) {
    // An empty image equals nothing, not even another empty one.
    if (!a || !b) return false;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    // Blocks line up only when both layouts have the same block width and height; otherwise the
    // same pixels lie at different offsets and must be read one by one.
    if (a->GetLayout().HorizontalBlockWide == b->GetLayout().HorizontalBlockWide &&
        a->GetLayout().VerticalBlockWide == b->GetLayout().VerticalBlockWide)
        return CompareImageBlocks(a, b);
    return CompareImagePixels(a, b);
}

// Walks the blocks of the first image only, so sizes and block layouts must already match, as
// EqualTextureImages makes sure.
bool CompareImageBlocks(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b) {
    if (!a || !b) return false;
    Zantor::ZTVOffscreenAccessor ra(a.get()), rb(b.get());
    if (ra.LockAll(0) != 1 || rb.LockAll(0) != 1) return false;
    // Clamped before the cast: a negative count turned into size_t would become a huge length for
    // memcmp.
    const size_t colorBytes = size_t(std::max(ra.GetImagePixelBytes(), 0));
    const size_t alphaBytes = size_t(std::max(ra.GetAlphaPixelBytes(), 0));
    if (colorBytes != size_t(std::max(rb.GetImagePixelBytes(), 0)) ||
        alphaBytes != size_t(std::max(rb.GetAlphaPixelBytes(), 0)))
        return false;
    Zantor::ZTVBlockGetter blocks(ra, 1);
    Zantor::SRect r{0, 0, 0, 0};
    while (blocks.NextBlock(r)) {
        const bool heldA = a->IsBlockAllocatedAt(r.left, r.top) && ra.PixelAddress(r.left, r.top);
        const bool heldB = b->IsBlockAllocatedAt(r.left, r.top) && rb.PixelAddress(r.left, r.top);
        const uint8_t* ca = heldA ? ra.ColorAddress() : nullptr;
        const uint8_t* aa = heldA ? ra.AlphaAddress() : nullptr;
        const uint8_t* cb = heldB ? rb.ColorAddress() : nullptr;
        const uint8_t* ab = heldB ? rb.AlphaAddress() : nullptr;
        if (!ca) {
            // Two absent blocks are equal; an absent block never equals a held one, zeros or not.
            if (aa || cb || ab) return false;
            continue;
        }
        if (!cb || !aa || !ab) return false;
        const size_t w = size_t(r.right - r.left);
        // Each image advances by its own row stride, and only the block's own width is compared. A
        // block 64 pixels wide with 4 colour bytes compares 256 bytes a row, whatever lies beyond
        // them.
        for (int32_t y = r.top; y < r.bottom; ++y) {
            if (std::memcmp(ca, cb, w * colorBytes) != 0 || std::memcmp(aa, ab, w * alphaBytes) != 0) return false;
            ca += ra.GetImageRowBytes();
            cb += rb.GetImageRowBytes();
            aa += ra.GetAlphaRowBytes();
            ab += rb.GetAlphaRowBytes();
        }
    }
    return true;
}

bool CompareImagePixels(const std::shared_ptr<Zantor::ZTVOffscreen>& a, const std::shared_ptr<Zantor::ZTVOffscreen>& b) {
    if (!a || !b) return false;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    VKCPixelReader ra(a), rb(b);
    for (int32_t y = 0; y < a->GetHeight(); ++y)
        for (int32_t x = 0; x < a->GetWidth(); ++x)
            if (ra.GetPixel(x, y) != rb.GetPixel(x, y)) return false;
    return true;
}

} // namespace Velkor
