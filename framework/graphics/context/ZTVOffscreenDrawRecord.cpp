/*
 * Makes and frees the record an offscreen context holds while drawing; the caller owns the raw
 * pointer and gives it back to FreeOffscreenDrawRecord.
 */
#include "framework/graphics/context/ZTVOffscreenDrawRecord.h"

#include <new>

#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTVOffscreenDrawRecord* NewOffscreenDrawRecord(const std::shared_ptr<ZTVOffscreen>& target) {
    // The nothrow form returns null on failure, so callers see ZTException instead of
    // std::bad_alloc.
    auto* record = new (std::nothrow) ZTVOffscreenDrawRecord;
    if (!record) throw ZTException(400, "", 0, "");
    record->target = target;
    // A null target is accepted and gets the RGB format.
    record->pixelFormat =
        target && target->KeepsAlpha() ? ZTVOffscreenDrawRecord::kFormatArgb : ZTVOffscreenDrawRecord::kFormatRgb;
    return record;
}

void FreeOffscreenDrawRecord(ZTVOffscreenDrawRecord* record) noexcept { delete record; }

} // namespace Zantor
