#pragma once
// PNG files made with libpng's writer for the decoder's tests.
#include <png.h>

#include <cstdint>
#include <vector>

namespace pngtest {

// rows: width x height samples of the colour type, bit depth 8 or 16 (16-bit samples big-endian, as in
// the file), or packed rows for depths below 8. palette/trns only for palette images; a pHYs chunk when
// physUnit is 0 or more.
inline std::vector<uint8_t> Encode(int width, int height, int colorType, int bitDepth, const std::vector<uint8_t>& samples,
                                   const std::vector<png_color>& palette = {}, const std::vector<uint8_t>& trns = {},
                                   int physUnit = -1, png_uint_32 physPerUnit = 0) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    if (physUnit >= 0) png_set_pHYs(png, info, physPerUnit, physPerUnit, physUnit);
    png_write_info(png, info);
    const size_t rowBytes = samples.size() / size_t(height);
    for (int y = 0; y < height; ++y) png_write_row(png, samples.data() + rowBytes * size_t(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A width x height RGBA image of one colour.
inline std::vector<uint8_t> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    std::vector<uint8_t> s;
    for (int i = 0; i < width * height; ++i) s.insert(s.end(), {r, g, b, a});
    return Encode(width, height, PNG_COLOR_TYPE_RGBA, 8, s);
}

} // namespace pngtest
