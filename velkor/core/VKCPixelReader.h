#pragma once
// Reads single pixels of an 8-bit colour image as red, green, blue, alpha through an accessor over the
// whole image that keeps the current block; zeros where the image holds no block and outside it.
#include <array>
#include <cstdint>
#include <memory>

namespace Zantor {
class ZTVOffscreen;
class ZTVOffscreenAccessor;
} // namespace Zantor

namespace Velkor {

class VKCPixelReader {
public:
    VKCPixelReader();
    explicit VKCPixelReader(const std::shared_ptr<Zantor::ZTVOffscreen>& image) : VKCPixelReader() { Open(image); }
    ~VKCPixelReader();
    VKCPixelReader(const VKCPixelReader&) = delete;
    VKCPixelReader& operator=(const VKCPixelReader&) = delete;

    // False when the image cannot be read (then every pixel reads as zeros).
    bool Open(const std::shared_ptr<Zantor::ZTVOffscreen>& image);
    void Release();
    int32_t GetWidth() const noexcept;
    int32_t GetHeight() const noexcept;
    std::array<uint8_t, 4> GetPixel(int32_t x, int32_t y);

private:
    std::shared_ptr<Zantor::ZTVOffscreen> m_image;
    std::unique_ptr<Zantor::ZTVOffscreenAccessor> m_accessor;
    bool m_readable = false;
};

} // namespace Velkor
