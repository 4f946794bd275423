/*
 * Runs colour conversions over tiled images one block at a time. The public functions check their
 * arguments, settle the route and hand over to ConvertRect, which copies alpha and, on the two
 * routes from RGB, gathers a block's visible pixels as packed keys so that the colour management
 * can answer them in one call. The other routes convert pixel by pixel. ApplyColorTranslation
 * gathers in a similar way but works in place on a single image. RGB pixels lie in memory as blue,
 * green, red, while keys are packed as 0xRRGGBB.
 */
#include "framework/graphics/color/ZTColorManagedPixels.h"

#include <cstring>
#include <vector>

#include "framework/foundation/ZTColor.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/graphics/color/ZTColorTranslation.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTNarrowSamples.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

enum class Conversion { RGBToCMYK, RGBToRGB, CMYKToRGB, Channels };

// Picks the route from the pair of spaces, where 2 is RGB and 6 is CMYK. Any other pair, such as 6
// to 6, goes through Channels, which unpacks and packs by space.
Conversion ChooseConversion(const ZTColorManagement& cm) {
    const int32_t first = cm.GetFirstColorSpace(), second = cm.GetSecondColorSpace();
    if (first == 2 && second == 6) return Conversion::RGBToCMYK;
    if (first == 2 && second == 2) return Conversion::RGBToRGB;
    if (first == 6 && second == 2) return Conversion::CMYKToRGB;
    return Conversion::Channels;
}

// One block's part of the rectangle: the pixels with alpha are gathered, converted in one run, written.
struct BlockRun {
    // Destination address of each gathered pixel; colors[k], keys[k] and results[k] belong
    // together, so the first two must grow in step.
    std::vector<uint8_t*> colors;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> results;
};

// Returns false only before any pixel is written; once both locks hold it returns true even if
// some blocks were skipped.
bool ConvertRect(ZTVOffscreen* destination, ZTVOffscreen* source, ZTColorManagement& cm, const SRect& rect,
                 Conversion conversion) {
    if (!destination || !source) return false;
    if (destination->GetLayout().ChannelBytes != source->GetLayout().ChannelBytes) return false;
    ZTVOffscreenAccessor dst(destination), src(source);
    if (dst.Lock(1, rect) != 1) return false;
    if (src.Lock(0, rect) != 1) return false;
    const int32_t firstSpace = cm.GetFirstColorSpace(), secondSpace = cm.GetSecondColorSpace();
    const bool eightBit = source->GetLayout().ChannelBytes == 1;
    ZTVBlockGetter blocks(dst, rect, 1);
    SRect part;
    BlockRun run;
    while (blocks.NextBlock(part)) {
        if (part.IsEmpty()) continue;
        // The address is taken once for the part and then stepped by row and pixel strides, so the
        // part has to lie within one source block too.
        src.PixelAddress(part.left, part.top);
        const uint8_t* sAlpha = src.AlphaAddress();
        const uint8_t* sColor = src.ColorAddress();
        // A source block without data costs nothing and leaves the destination as it was.
        if (!sAlpha || !sColor || !eightBit) continue;
        dst.PixelAddress(part.left, part.top);
        uint8_t* dAlpha = dst.AlphaAddress();
        uint8_t* dColor = dst.ColorAddress();
        if (!dAlpha || !dColor) continue;
        const int32_t sRow = src.GetImageRowBytes(), sPixel = src.GetImagePixelBytes();
        const int32_t sAlphaRow = src.GetAlphaRowBytes(), sAlphaPixel = src.GetAlphaPixelBytes();
        const int32_t dRow = dst.GetImageRowBytes(), dPixel = dst.GetImagePixelBytes();
        const int32_t dAlphaRow = dst.GetAlphaRowBytes(), dAlphaPixel = dst.GetAlphaPixelBytes();
        const int32_t width = part.right - part.left, height = part.bottom - part.top;
        run.colors.clear();
        run.keys.clear();
        for (int32_t j = 0; j < height; ++j) {
            const uint8_t* sa = sAlpha + size_t(j) * size_t(sAlphaRow);
            const uint8_t* sc = sColor + size_t(j) * size_t(sRow);
            uint8_t* da = dAlpha + size_t(j) * size_t(dAlphaRow);
            uint8_t* dc = dColor + size_t(j) * size_t(dRow);
            for (int32_t i = 0; i < width; ++i, sa += sAlphaPixel, sc += sPixel, da += dAlphaPixel, dc += dPixel) {
                *da = *sa;
                // Alpha is already copied at this point, so a clear pixel becomes clear in the
                // destination while its colour bytes stay.
                if (*sa == 0) continue;
                switch (conversion) {
                case Conversion::RGBToCMYK:
                    run.colors.push_back(dc);
                    // Red sits in sc[2]: the bytes 0x30, 0x20, 0x10 give the key 0x102030.
                    run.keys.push_back(uint32_t(sc[2]) << 16 | uint32_t(sc[1]) << 8 | sc[0]);
                    break;
                case Conversion::RGBToRGB:
                    dc[0] = sc[0];
                    dc[1] = sc[1];
                    dc[2] = sc[2];
                    run.colors.push_back(dc);
                    run.keys.push_back(uint32_t(sc[2]) << 16 | uint32_t(sc[1]) << 8 | sc[0]);
                    break;
                case Conversion::CMYKToRGB:
                    // Outputs are passed as dc[2], dc[1], dc[0] because the call yields red first
                    // while blue is stored first.
                    cm.TranslateForwardCMYK8(dc[2], dc[1], dc[0], sc[0], sc[1], sc[2], sc[3]);
                    break;
                case Conversion::Channels: {
                    ZTChannel in[4], out[4];
                    UnpackColorChannels8(in, sc, firstSpace);
                    // A failed translation leaves the colour bytes of this pixel as they were,
                    // though its alpha has been copied.
                    if (cm.TranslateForward(out, in)) PackColorChannels8(dc, out, secondSpace);
                    break;
                }
                }
            }
        }
        if (run.keys.empty()) continue;
        const size_t n = run.keys.size();
        run.results.resize(n);
        if (conversion == Conversion::RGBToCMYK) {
            // The results start as the destination's present inks, cyan in the top byte, because
            // TranslateRGBToCMYK8Many leaves them alone when there is no RGB to CMYK module.
            for (size_t k = 0; k < n; ++k) {
                const uint8_t* d = run.colors[k];
                run.results[k] = uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
            }
            cm.TranslateRGBToCMYK8Many(run.results.data(), run.keys.data(), n);
            const bool tones = cm.HasToneTables();
            for (size_t k = 0; k < n; ++k) {
                uint8_t* d = run.colors[k];
                const uint32_t v = run.results[k];
                d[0] = uint8_t(v >> 24);
                d[1] = uint8_t(v >> 16);
                d[2] = uint8_t(v >> 8);
                d[3] = uint8_t(v);
                // Tone tables come after the conversion, since the batch call returns colours
                // without them.
                if (tones) cm.ApplyToneTables8(d);
            }
        } else {
            // Seeded with the source colours, so without a forward module the pixels end as plain
            // copies.
            std::memcpy(run.results.data(), run.keys.data(), n * sizeof(uint32_t));
            cm.TranslateForward8Many(run.results.data(), run.keys.data(), n);
            for (size_t k = 0; k < n; ++k) {
                uint8_t* d = run.colors[k];
                d[2] = uint8_t(run.results[k] >> 16);
                d[1] = uint8_t(run.results[k] >> 8);
                d[0] = uint8_t(run.results[k]);
            }
        }
    }
    return true;
}

} // namespace

// The route is chosen from the spaces as they stand now. The 8-bit calls do not run Update
// themselves, so a pair that has not been prepared may still lack its modules.
bool ConvertColorManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                         const std::shared_ptr<ZTColorManagement>& colorManagement, const SRect& rect) {
    if (!colorManagement) return false;
    return ConvertRect(destination, source, *colorManagement, rect, ChooseConversion(*colorManagement));
}

// The route is fixed rather than chosen: for a CMYK first profile ChooseConversion would pick CMYK
// to RGB, and this needs the opposite direction.
bool ConvertRGBToCMYKManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                             const std::shared_ptr<ZTColorManagement>& colorManagement, const SRect& rect) {
    if (!colorManagement || !colorManagement->IsRGBCMYKPair()) return false;
    return ConvertRect(destination, source, *colorManagement, rect, Conversion::RGBToCMYK);
}

bool ConvertImageColorManaged(ZTVOffscreen* destination, ZTVOffscreen* source,
                              const std::shared_ptr<ZTColorManagement>& colorManagement) {
    // Checked here as well because the bounds are read before ConvertRect sees the pointers.
    if (!destination || !source) return false;
    SRect rect = destination->GetBounds();
    rect.Intersect(source->GetBounds());
    return ConvertColorManaged(destination, source, colorManagement, rect);
}

bool ApplyColorTranslation(ZTVOffscreen* image, const std::shared_ptr<ZTColorTranslation>& translation,
                           const SRect& rect) {
    if (!image || !translation) return false;
    ZTVOffscreenAccessor access(image);
    if (access.Lock(1, rect) != 1) return false;
    // The translation maps one-byte colours: a two-byte pixel is translated by its high bytes and the channels
    // it changes are written back widened (v x 257), the others keeping their two-byte values.
    const int32_t bytes = image->GetLayout().ChannelBytes;
    if (bytes != 1 && bytes != 2) return false;
    const auto high = [bytes](const uint8_t* c) { return HighByteOfSample(c, bytes); };
    ZTVBlockGetter blocks(access, rect, 1);
    SRect part;
    std::vector<uint8_t*> colors;
    std::vector<uint32_t> values;
    while (blocks.NextBlock(part)) {
        // Blocks without data are passed over before an address is asked for, so they are left as
        // they are.
        if (part.IsEmpty() || !image->IsBlockAllocatedAt(part.left, part.top)) continue;
        access.PixelAddress(part.left, part.top);
        uint8_t* color = access.ColorAddress();
        if (!color || !access.AlphaAddress()) continue;
        const int32_t row = access.GetImageRowBytes(), pixel = access.GetImagePixelBytes();
        const int32_t width = part.right - part.left, height = part.bottom - part.top;
        colors.clear();
        values.clear();
        for (int32_t j = 0; j < height; ++j) {
            uint8_t* c = color + size_t(j) * size_t(row);
            for (int32_t i = 0; i < width; ++i, c += pixel) {
                colors.push_back(c);
                // The third sample goes into the top byte and the first into the lowest, the order
                // in which the write below takes them apart: 0xAABBCC returns CC to channel 0 and
                // AA to channel 2.
                values.push_back(uint32_t(high(c + 2 * bytes)) << 16 | uint32_t(high(c + bytes)) << 8 | high(c));
            }
        }
        // When the translation reports false the block is not written back.
        if (!translation->TranslateMany(values.data(), values.size())) continue;
        for (size_t k = 0; k < colors.size(); ++k)
            for (int32_t channel = 0; channel < 3; ++channel)
                WriteBackNarrowSample(colors[k] + channel * bytes, bytes, uint8_t(values[k] >> (8 * channel)));
    }
    return true;
}

} // namespace Zantor
