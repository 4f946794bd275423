#pragma once
// What an offscreen graphic context keeps between BeginDraw and EndDraw: the target, held alive, and the
// GDI+ pixel format its colour bytes would be drawn with.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTVOffscreen;

struct ZTVOffscreenDrawRecord {
    static constexpr uint32_t kFormatArgb = 0x0026200A;
    static constexpr uint32_t kFormatRgb = 0x00022009;

    std::shared_ptr<ZTVOffscreen> target;
    uint32_t pixelFormat = kFormatRgb;
};

// Throws ZTException 400 (no message text) if the record cannot be made.
ZTVOffscreenDrawRecord* NewOffscreenDrawRecord(const std::shared_ptr<ZTVOffscreen>& target);
// Null does nothing.
void FreeOffscreenDrawRecord(ZTVOffscreenDrawRecord* record) noexcept;

} // namespace Zantor
