// The transform blit, the affine copies and the scaled copy under settings a document supplies: raw
// doubles for matrices and scales (NaN, infinities and huge values included), rectangles, filters,
// tiling flags and flips, over images with an absent block. Rectangles stay within +-1024 pixels and
// area footprints within 16 source pixels so that one input runs in bounded time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/raster/SVOffscreenStretchParam.h"
#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "framework/raster/ZTTransformBlt.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "fuzz/FuzzImages.h"
#include "fuzz/FuzzInput.h"

using namespace Zantor;

// Turns one input into one kind of operation: the first byte picks a transform blit, an affine
// copy, or a stretch followed by ReducePow2, and the second picks the layout both images share.
// The other settings are read in sequence from the same input, so moving a read changes what saved
// inputs mean. No pixels are compared, so a fault shows only as a crash, a hang or a sanitizer
// report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = InitializeSwapMemory();
    if (!ready || size < 2) return 0;
    Input in{data, size};
    const uint8_t op = in.Take<uint8_t>() % 3, layoutByte = in.Take<uint8_t>();
    static const int32_t orders[] = {33, 17, 1, 65};
    static const int32_t depths[] = {1, 2, 4};
    // For the two copies, a layoutByte of 6 gives order 1 (6 & 3 = 2) and 2 bytes (6 >> 2 = 1).
    const int32_t order = op == 0 ? 33 : orders[layoutByte & 3], bytes = op == 0 ? 1 : depths[(layoutByte >> 2) % 3];
    auto src = MakeImage(order, bytes, 300, 270, layoutByte);
    auto dst = MakeImage(order, bytes, 280, 260, uint8_t(layoutByte + 1));
    if (op == 0) {
        double m[6];
        for (double& v : m) v = in.Take<double>();
        double scale = in.Take<double>();
        TransformBltOptions options;
        // When fewer bytes remain than the struct holds, its tail keeps what the declaration gave
        // it.
        std::memcpy(&options, in.p, std::min<size_t>(in.n, sizeof options));
        in.Take<TransformBltOptions>();
        const uint8_t flags = in.Take<uint8_t>();
        const int32_t filter = flags & 3, block = (flags >> 2) & 3;
        // Zero, negative and NaN scales fail this test and go through unchanged.
        if (filter == 3 && scale > 0 && scale < 1.0 / 16) scale = 1.0 / 16;
        SRect rect = in.Rect();
        const int32_t bx = (block & 1) * 256, by = (block >> 1) * 256;
        // Sizes run from 0 to 256, so the divisors below are at least 1 and the placed rectangle
        // stays within one 256-pixel square: a width of 200 leaves ix 0 to 56.
        const int32_t w = std::abs(rect.right - rect.left) % 257, h = std::abs(rect.bottom - rect.top) % 257;
        const int32_t ix = in.Take<uint8_t>() % (257 - w), iy = in.Take<uint8_t>() % (257 - h);
        rect.right = rect.left + w;
        rect.bottom = rect.top + h;
        // Cancels the rectangle's own position, so that the locked area starts at bx + ix, by + iy
        // wherever rect lies.
        const SPoint offset{bx + ix - rect.left, by + iy - rect.top};
        ZTVOffscreenAccessor da(dst.get()), sa(src.get());
        SRect dr = rect;
        dr.Offset(offset.x, offset.y);
        if (da.Lock(1, dr) != 1 || sa.LockAll(0) != 1) return 0;
        TransformBlt(&da, &rect, &offset, &sa, m, scale, (flags & 0x10) ? &options : nullptr, filter, (flags >> 5) & 1,
                     (flags >> 6) & 1, flags >> 7, in.Take<uint8_t>() & 1);
    } else if (op == 1) {
        SVOffscreenAffineParam p;
        p.dst = dst;
        p.src = src;
        p.srcRect = in.Rect();
        for (double& v : p.matrix) v = in.Take<double>();
        p.dstRect = in.Rect();
        p.filter = in.Take<uint8_t>() % 4;
        // Bit 7 only picks the entry point; the mask drops it, so 0xB1 passes 0x31.
        const uint8_t tiling = in.Take<uint8_t>();
        if (tiling & 0x80)
            ZTVOffscreen::AffineCopyWithKernel(p, tiling & 0x33);
        else
            ZTVOffscreen::AffineCopy(p);
    } else {
        SVOffscreenStretchParam p;
        p.dst = dst;
        p.src = src;
        p.dstRect = in.Rect();
        p.srcRect = in.Rect();
        p.limitRect = in.Rect();
        // One byte gives the filter and both flips: 24 means filter 4 with both set.
        const uint8_t f = in.Take<uint8_t>();
        p.filter = f % 5;
        p.tiling = in.Take<uint8_t>() & 0x33;
        p.flipX = (f >> 3) & 1;
        p.flipY = (f >> 4) & 1;
        ZTVOffscreen::StretchCopy(p);
        // Read in its own statement because the order in which arguments are evaluated is
        // unspecified, and the rectangle must follow it.
        const double scale = in.Take<double>();
        ZTVOffscreen::ReducePow2(dst.get(), in.Rect(), src.get(), scale);
    }
    return 0;
}
