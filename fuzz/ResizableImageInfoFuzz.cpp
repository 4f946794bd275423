// Image-material placement records from any bytes: a blob that cannot be a record throws the stream's
// code 1 and nothing else; an accepted one writes back, reads again to the same bytes, and draws a small
// image through its path (scaled, affine, perspective or mesh) without touching anything outside.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/document/canvas/ZTResizableImageInfo.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "fuzz/FuzzKit.h"

using namespace Zantor;

namespace {

bool SameBytes(const ZTData& a, const ZTData& b) {
    return a.GetSize() == b.GetSize() && std::memcmp(a.GetBytes(), b.GetBytes(), size_t(a.GetSize())) == 0;
}

std::shared_ptr<ZTVOffscreen> SmallImage(int32_t w, int32_t h) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(w, h, 1);
    ZTVOffscreenAccessor accessor(image.get());
    if (accessor.Lock(1, image->GetBounds()) != 1) return image;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (accessor.PixelAddress(x, y)) accessor.SetPixel(255, uint32_t(x * 7), uint32_t(y * 5), uint32_t(x ^ y));
    return image;
}

void WriteSeed(const std::string& folder, const char* name, const ZTResizableImageInfo& record) {
    const auto data = record.WriteData();
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) std::exit(1);
    std::fwrite(data->GetBytes(), 1, size_t(data->GetSize()), f);
    std::fclose(f);
}

// A record of each kind as the layer kind makes and edits them.
void WriteSeeds(const std::string& folder) {
    auto moved = ZTResizableImageInfo::Create(0, 24, 16, 12, 9);
    WriteSeed(folder, "moved", *moved);
    auto turned = ZTResizableImageInfo::Create(0, 24, 16, 12, 9);
    turned->SetScale(1.5, -0.75);
    turned->SetAngle(33);
    turned->SetTiling(1);
    WriteSeed(folder, "turned", *turned);
    auto corners = ZTResizableImageInfo::Create(2, 24, 16, 12, 9);
    corners->Points[1].x += 5;
    corners->Distorted = 1;
    WriteSeed(folder, "corners", *corners);
    auto mesh = ZTResizableImageInfo::Create(3, 24, 16, 12, 9);
    mesh->Points[5].y -= 4;
    WriteSeed(folder, "mesh", *mesh);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    std::shared_ptr<ZTResizableImageInfo> record;
    try {
        record = ZTResizableImageInfo::ReadData(ZTData(data, int32_t(size)));
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    const auto written = record->WriteData();
    const auto again = ZTResizableImageInfo::ReadData(*written);
    if (!SameBytes(*written, *again->WriteData())) __builtin_trap();

    // Only records whose image is small get drawn: the draw's cost follows the placed size.
    const SRect bounds = record->GetBounds();
    if (record->Width <= 0 || record->Height <= 0 || record->Width > 64 || record->Height > 64) return 0;
    if (int64_t(bounds.right) - bounds.left > 4096 || int64_t(bounds.bottom) - bounds.top > 4096) return 0;
    if (int64_t(record->Columns) * record->Rows > 256) return 0;
    auto source = SmallImage(record->Width, record->Height);
    auto destination = ZTVOffscreen::Create();
    destination->InitColor(48, 40, 1);
    SResizableRenderRequest request;
    request.Destination = destination;
    request.Source = source;
    request.DestOriginX = bounds.left;
    request.DestOriginY = bounds.top;
    request.UpdateRect = destination->GetBounds();
    record->Render(request);
    return 0;
}
