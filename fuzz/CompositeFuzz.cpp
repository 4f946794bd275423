// Both compositing engines under settings a document supplies: any mode code and opacity, raw colour-type
// records and thresholds, colours, layouts and depths of both images, grouping, a mask, the inverted
// entry; directly on block planes and through the tiled-image compositing with rectangles within
// +-1024 pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/raster/ZTBlockRender.h"
#include "framework/raster/ZTCompositeGray.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTVOffscreen.h"
#include "fuzz/FuzzImages.h"
#include "fuzz/FuzzInput.h"

using namespace Zantor;

namespace {

// Turns one input into a single compositing run; no pixels are compared, so only a crash counts as
// a finding. The first byte picks the route: 0 and 1 connect an engine straight to small filled
// planes, 2 and 3 composite two whole images. Each side's order code fixes how many colour bytes a
// pixel has, and from that follow the plane strides and whether a colour pointer is given at all.
int32_t Values(int32_t order) { return order & 0x60 ? 4 : order & 0x10 ? 1 : 0; }

// Planes of one block piece: 24 x 6 pixels in rows of 32.
struct Planes {
    // Colour storage has room for four bytes a pixel, 768 in all, whatever the order; values tells
    // how many of them count.
    std::vector<uint8_t> alpha, color;
    int32_t values;
    Planes(int32_t order, uint8_t seed) : alpha(32 * 6), color(size_t(32 * 6 * 4)), values(Values(order)) {
        for (size_t k = 0; k < alpha.size(); ++k) alpha[k] = uint8_t(k * 29 + seed);
        for (size_t k = 0; k < color.size(); ++k) color[k] = uint8_t(k * 53 + seed * 3);
    }
    // Null tells an engine that the side has alpha alone: order 1 has 0 values, 17 has 1, 33 and
    // 65 have 4.
    uint8_t* C() { return values ? color.data() : nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InitializeSwapMemory();
    if (!ready || size < 4) return 0;
    Input in{data, size};
    static const int32_t orders[] = {1, 17, 33, 65};
    // Separate declarators are evaluated left to right, so an input decodes the same way
    // everywhere; reads placed inside call arguments would have no fixed order. layout packs four
    // two-bit choices: 0xB6 gives dorder 33, sorder 17, then depths 4 and 2 on the image routes.
    const uint8_t op = in.Take<uint8_t>() % 4, layout = in.Take<uint8_t>();
    const int32_t mode = in.Take<int8_t>(), opacity = in.Take<int16_t>(), lock = in.Take<uint8_t>() & 1;
    const int32_t dorder = orders[layout & 3], sorder = orders[(layout >> 2) & 3];
    if (op < 2) {
        auto dImage = MakeImage(dorder, 1, 8, 8, 1), sImage = MakeImage(sorder, 1, 8, 8, 2);
        Planes dst(dorder, layout), src(sorder, uint8_t(layout * 7)), mask(1, uint8_t(layout * 13));
        const uint8_t flags = in.Take<uint8_t>();
        // The width byte is consumed only when bit 0 is clear, so that bit also shifts every later
        // field by one byte.
        const int32_t width = (flags & 1) ? 24 : 1 + in.Take<uint8_t>() % 24;
        if (op == 0) {
            ZTBlockRender r;
            r.Setup(dImage.get(), sImage.get(), opacity, mode, lock);
            r.destinationAlpha = dst.alpha.data(), r.destinationColor = dst.C();
            // The row stride stays 32 for a plane without colour, while the pixel stride becomes
            // 0.
            r.destinationAlphaRowStride = 32, r.destinationColorRowStride = 32 * std::max(dst.values, 1);
            r.destinationColorPixelStride = dst.values;
            r.sourceAlpha = (flags & 0x40) ? nullptr : src.alpha.data(), r.sourceColor = src.C();
            r.sourceAlphaRowStride = 32, r.sourceColorRowStride = 32 * std::max(src.values, 1);
            r.sourceColorPixelStride = src.values;
            if (flags & 2) r.maskAlpha = mask.alpha.data(), r.maskAlphaRowStride = 32;
            r.width = width, r.height = 6;
            // Grouping is asked for only on whole groups of eight: widths 8, 16 and 24 qualify, 20
            // does not.
            r.groupedByEight = (flags & 4) && width % 8 == 0;
            const uint32_t c1 = in.Take<uint32_t>(), c2 = in.Take<uint32_t>();
            if (flags & 8) r.SetColor(c1, c1 << 8, c1 << 16);
            if (flags & 16) r.SetSubColor(c2, c2 << 8, c2 << 16);
            SBlockRenderColorType record;
            std::memcpy(&record, in.p, std::min(in.n, sizeof record));
            in.Take<SBlockRenderColorType>();
            r.SetColorType(record);
            // The engine's contract: modes 30 and 37 with a colour read four-byte source pixels.
            const bool fourByteOnly = mode == 30 || (mode == 37 && r.colorSet);
            // Bit 0x40 removed the source alpha above, so such an input runs the inverted entry or
            // nothing. Mode 30 with a one-byte source also runs nothing unless bit 0x20 is set.
            if ((flags & 0x20) && r.destinationAlpha)
                r.RenderInverted();
            else if (r.sourceAlpha && (!fourByteOnly || src.values == 4))
                r.SelectKernel();
        } else {
            ZTCompositeGray g;
            g.Setup(dImage.get(), sImage.get(), opacity, mode, lock);
            g.destinationAlpha = dst.alpha.data(), g.destinationGray = dst.C();
            g.sourceAlpha = src.alpha.data(), g.sourceGray = src.C();
            g.destinationAlphaStride = g.sourceAlphaStride = 32;
            g.destinationGrayStride = 32 * std::max(dst.values, 1), g.sourceGrayStride = 32 * std::max(src.values, 1);
            g.SetSize(width, 6);
            if (flags & 8) g.SetColor(in.Take<uint32_t>());
            g.Run();
        }
        return 0;
    }
    static const int32_t depths[] = {1, 1, 2, 4};
    auto dst = MakeImage(dorder, depths[(layout >> 4) & 3], 300, 270, layout);
    auto src = MakeImage(sorder, depths[(layout >> 6) & 3], 280, 260, uint8_t(layout + 1));
    const int32_t dx = in.Coordinate(), dy = in.Coordinate(), w = in.Coordinate(), h = in.Coordinate();
    const int32_t sx = in.Coordinate(), sy = in.Coordinate();
    const uint32_t c = in.Take<uint32_t>();
    // One number serves as both flags and colours: c = 6 clears the first flag, sets the second
    // and makes the second colour 48, 6, 0.
    if (op == 2)
        ZTVOffscreen::CompositeBlocks(dst.get(), dx, dy, w, h, src.get(), sx, sy, mode, opacity, lock, c & 1,
                                      SVColorValue{c, c << 8, c << 16}, c & 2, SVColorValue{c << 3, c, c >> 5});
    else
        ZTVOffscreen::CompositeGray(dst.get(), dx, dy, w, h, src.get(), sx, sy, mode, opacity, lock, c & 1, c);
    return 0;
}
