/*
 * Opens an image for reading by locking it through an accessor, then fetches pixels one at a time.
 */
#include "velkor/core/VKCPixelReader.h"

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Velkor {

VKCPixelReader::VKCPixelReader() = default;

VKCPixelReader::~VKCPixelReader() { Release(); }

bool VKCPixelReader::Open(const std::shared_ptr<Zantor::ZTVOffscreen>& image) {
    Release();
    m_image = image;
    if (!image) return false;
    m_accessor = std::make_unique<Zantor::ZTVOffscreenAccessor>(image.get());
    m_readable = image->GetChannelDepth() == 1 && image->GetChannelOrder() == 33 && m_accessor->LockAll(0) == 1;
    return m_readable;
}

void VKCPixelReader::Release() {
    // The accessor was built on the image's raw pointer, so it goes before the image does.
    m_accessor.reset();
    m_image.reset();
    m_readable = false;
}

int32_t VKCPixelReader::GetWidth() const noexcept { return m_image ? m_image->GetWidth() : 0; }

int32_t VKCPixelReader::GetHeight() const noexcept { return m_image ? m_image->GetHeight() : 0; }

std::array<uint8_t, 4> VKCPixelReader::GetPixel(int32_t x, int32_t y) {
    // The order matters: m_readable implies an image, and PixelAddress selects the pixel whose
    // addresses are read below.
    if (!m_readable || x < 0 || y < 0 || x >= m_image->GetWidth() || y >= m_image->GetHeight() ||
        !m_image->IsBlockAllocatedAt(x, y) || !m_accessor->PixelAddress(x, y))
        return {0, 0, 0, 0};
    const uint8_t* c = m_accessor->ColorAddress();
    const uint8_t* a = m_accessor->AlphaAddress();
    if (!c || !a) return {0, 0, 0, 0};
    // Colour bytes lie in reverse order: 10, 20, 30 with alpha 255 gives {30, 20, 10, 255}.
    return {c[2], c[1], c[0], a[0]};
}

} // namespace Velkor
