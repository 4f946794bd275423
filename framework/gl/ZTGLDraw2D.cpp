/*
 * Draws lines, rectangles and raster images with immediate-mode GL in whole-pixel coordinates. For
 * an image, ZTGLFitImageRect trims the source to the viewport, ForEachBlock locks the image and
 * walks it in blocks, and a callback uploads the block to a temporary texture and draws it as a
 * quad. The tinted and mask versions build their pixels in a scratch buffer first, while
 * ZTGLCopyImage uploads straight from the image's memory. The trimming takes drawing coordinates
 * to be viewport pixels, so the caller's projection has to match. After drawing, the image
 * functions leave texturing and blending off.
 */
#include "framework/gl/ZTGLDraw2D.h"

#include <algorithm>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLTexture.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

void SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t opacity) { gl::glColor4ub(red, green, blue, opacity); }

// Sets the bound texture, so it follows the bind. Nearest filtering keeps pixels unblended at
// one-to-one size, and clamping stops an edge from picking up texels of the opposite side.
void SetNearestClamp() {
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

SRect Moved(const SRect& r, int32_t dx, int32_t dy) { return SRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Visits the corners in the same order as ZTGLDrawTexturedQuad, with float vertices instead of
// integer ones.
void QuadFloat(const SRect& r, const SRectD& uv) {
    gl::glBegin(GL_QUADS);
    gl::glTexCoord2d(uv.left, uv.top);
    gl::glVertex2f(float(r.left), float(r.top));
    gl::glTexCoord2d(uv.right, uv.top);
    gl::glVertex2f(float(r.right), float(r.top));
    gl::glTexCoord2d(uv.right, uv.bottom);
    gl::glVertex2f(float(r.right), float(r.bottom));
    gl::glTexCoord2d(uv.left, uv.bottom);
    gl::glVertex2f(float(r.left), float(r.bottom));
    ::glEnd();
}

// A block's scratch pixels into a new texture of its size, left bound; the client pixel-store state is pushed
// for the caller to pop. False (nothing pushed) when the texture cannot be made.
bool UploadScratch(ZTOpenGLTexture& texture, int32_t w, int32_t h, GLenum format, const uint8_t* pixels) {
    // Fails before the push on purpose of balance: the callers return on false without popping,
    // and unmatched pushes would fill GL's small client attribute stack.
    if (!texture.Allocate(0, 0, w, h, GL_RGBA)) return false;
    ::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl::glBindTexture(GL_TEXTURE_2D, texture.GetName());
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Scratch rows are w pixels of 4 bytes without gaps, so alignment 4 adds no padding.
    gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    gl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
    return true;
}

// 8-bit colour images take their three colour bytes, 8-bit gray images their one; others are not drawn.
enum class Layout { Color, Gray, None };

Layout LayoutOf(const ZTVOffscreen& image) {
    if (image.GetChannelDepth() != 1) return Layout::None;
    // Bits 4 to 6 of the channel order choose the layout: 0x24 gives 0x20, colour; 0x12 gives
    // 0x10, gray; 0x30 gives None.
    const int32_t kind = image.GetChannelOrder() & 0x70;
    return kind == 0x20 ? Layout::Color : kind == 0x10 ? Layout::Gray : Layout::None;
}

// Walks the blocks of the fitted source rectangle: each call gets the block's rectangle and the accessor
// at its first pixel.
template <class Visit>
void ForEachBlock(ZTVOffscreen& image, const SRect& source, Visit visit) {
    ZTVOffscreenAccessor accessor(&image);
    // Any result but 1 ends the walk before the first visit, and Unlock is not called.
    if (accessor.Lock(0, source) != 1) return;
    ZTVBlockGetter blocks(accessor, 1);
    SRect r{0, 0, 0, 0};
    while (blocks.NextBlock(r)) {
        // Passes over an empty block, or one without a pixel address, and goes on with the next. A
        // return inside visit likewise skips just that block, so Unlock is still reached.
        if (r.right <= r.left || r.bottom <= r.top || !accessor.PixelAddress(r.left, r.top)) continue;
        visit(r, accessor);
    }
    accessor.Unlock();
}

} // namespace

void ZTGLDrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint8_t red, uint8_t green,
                  uint8_t blue, uint8_t opacity) {
    // Old colour and width are read before glBegin, as GL allows no queries between glBegin and
    // glEnd.
    GLfloat color[4], lineWidth = 1;
    ::glGetFloatv(GL_CURRENT_COLOR, color);
    ::glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    gl::glLineWidth(GLfloat(width));
    SetColor(red, green, blue, opacity);
    // Moves the line towards smaller x and y by half its width: width 3 gives h = 1, so (10, 10)
    // to (20, 10) is drawn from (9, 9) to (19, 9). Width 1 gives no shift.
    const int32_t h = width / 2;
    gl::glBegin(GL_LINES);
    gl::glVertex2i(x0 - h, y0 - h);
    gl::glVertex2i(x1 - h, y1 - h);
    ::glEnd();
    gl::glLineWidth(lineWidth);
    gl::glColor4fv(color);
}

void ZTGLFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t red, uint8_t green, uint8_t blue,
                  uint8_t opacity) {
    GLfloat color[4];
    ::glGetFloatv(GL_CURRENT_COLOR, color);
    // Whether these corners count as front or back depends on the projection, so with culling on
    // the rectangle could vanish. The old setting is put back at the end.
    const bool culling = gl::glIsEnabled(GL_CULL_FACE);
    gl::glDisable(GL_CULL_FACE);
    SetColor(red, green, blue, opacity);
    gl::glBegin(GL_QUADS);
    gl::glVertex2i(left, top);
    gl::glVertex2i(left, bottom);
    gl::glVertex2i(right, bottom);
    gl::glVertex2i(right, top);
    ::glEnd();
    if (culling) gl::glEnable(GL_CULL_FACE);
    gl::glColor4fv(color);
}

// Takes the wanted source rectangle and the place (x, y) of its top left corner. On true, source
// is trimmed and destination is its place on screen, of the same size; on false neither is
// changed.
bool ZTGLFitImageRect(int32_t x, int32_t y, SRect& source, SRect& destination) {
    GLint v[4] = {};
    ::glGetIntegerv(GL_VIEWPORT, v);
    // The viewport moved into source coordinates. With viewport 0, 0, 100, 80, place (90, 0) and
    // source 0, 0, 50, 50 it becomes -90, 0, 10, 80; the source is cut to 0, 0, 10, 50 and lands
    // on 90, 0, 100, 50. Because of the two minimums, the left and top sides are never cut.
    const SRect visible = Moved(SRect{std::min(x, v[0]), std::min(y, v[1]), v[2], v[3]}, source.left - x, source.top - y);
    SRect cut{std::max(source.left, visible.left), std::max(source.top, visible.top),
              std::min(source.right, visible.right), std::min(source.bottom, visible.bottom)};
    if (cut.right <= cut.left || cut.bottom <= cut.top) return false;
    destination = Moved(cut, x - source.left, y - source.top);
    source = cut;
    return true;
}

// Interpolation gives source0 * source2 + source1 * (1 - source2). Colour thus becomes texture *
// keep + tint * (1 - keep): with keep 0.8, texture red 1 and tint red 0 the result is 0.8. Alpha
// becomes texture alpha * opacity. The setup stays in the texture environment until the caller
// restores it.
void ZTGLSetTintCombine(float keep, float opacity, float tintRed, float tintGreen, float tintBlue) {
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
    gl::glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_INTERPOLATE);
    const GLenum sources[][2] = {{GL_SOURCE0_RGB, GL_SOURCE0_ALPHA}, {GL_SOURCE1_RGB, GL_SOURCE1_ALPHA},
                                 {GL_SOURCE2_RGB, GL_SOURCE2_ALPHA}};
    const GLenum operands[][2] = {{GL_OPERAND0_RGB, GL_OPERAND0_ALPHA}, {GL_OPERAND1_RGB, GL_OPERAND1_ALPHA},
                                  {GL_OPERAND2_RGB, GL_OPERAND2_ALPHA}};
    const GLint from[] = {GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT};
    for (int i = 0; i < 3; ++i) {
        gl::glTexEnvi(GL_TEXTURE_ENV, sources[i][0], from[i]);
        gl::glTexEnvi(GL_TEXTURE_ENV, sources[i][1], from[i]);
        // Has to be set for the third source too: its default colour operand is GL_SRC_ALPHA,
        // which would weigh the colours by opacity instead of keep.
        gl::glTexEnvi(GL_TEXTURE_ENV, operands[i][0], GL_SRC_COLOR);
        gl::glTexEnvi(GL_TEXTURE_ENV, operands[i][1], GL_SRC_ALPHA);
    }
    const GLfloat constant[] = {keep, keep, keep, opacity};
    gl::glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    // The tint travels as the current colour. Its alpha must be 0, so that the second term adds
    // nothing to the alpha.
    gl::glColor4f(tintRed, tintGreen, tintBlue, 0.0f);
}

// Leaves binding, enabling and the texture environment to the caller, and pairs the uv corners
// with the same corners of the rectangle.
void ZTGLDrawTexturedQuad(const SRect& r, const SRectD& uv) {
    gl::glBegin(GL_QUADS);
    gl::glTexCoord2d(uv.left, uv.top);
    gl::glVertex2i(r.left, r.top);
    gl::glTexCoord2d(uv.right, uv.top);
    gl::glVertex2i(r.right, r.top);
    gl::glTexCoord2d(uv.right, uv.bottom);
    gl::glVertex2i(r.right, r.bottom);
    gl::glTexCoord2d(uv.left, uv.bottom);
    gl::glVertex2i(r.left, r.bottom);
    ::glEnd();
}

// Takes the colour, colour mask and culling as they are set. Its corners run the opposite way
// round to those of ZTGLFillRect, which switches culling off itself.
void ZTGLDrawQuad(const SRect& r) {
    gl::glBegin(GL_QUADS);
    gl::glVertex2i(r.left, r.top);
    gl::glVertex2i(r.right, r.top);
    gl::glVertex2i(r.right, r.bottom);
    gl::glVertex2i(r.left, r.bottom);
    ::glEnd();
}

// Mixes the image with a tint and blends the result over the target. weight 0 keeps the image's
// colours and 255 replaces them by the tint; opacity scales the image's own alpha, and at 0
// nothing is touched. Afterwards the alpha test is off and all colour channels are writable,
// whatever was set before.
void ZTGLDrawImageTinted(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source, uint8_t tintRed,
                         uint8_t tintGreen, uint8_t tintBlue, uint8_t weight, uint8_t opacity) {
    if (opacity == 0) return;
    const Layout layout = LayoutOf(image);
    SRect from = source, to{};
    if (layout == Layout::None || !ZTGLFitImageRect(x, y, from, to)) return;
    std::vector<uint8_t> scratch;
    // One texture serves every block of its size: blocks of the same size only replace its pixels.
    ZTOpenGLTexture texture;
    ForEachBlock(image, from, [&](const SRect& r, ZTVOffscreenAccessor& a) {
        const uint8_t* color = a.ColorAddress();
        const uint8_t* alpha = a.AlphaAddress();
        // This version needs both planes; a block that lacks colour or alpha is skipped.
        if (!color || !alpha) return;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        const int32_t colorStep = a.GetImagePixelBytes(), alphaStep = a.GetAlphaPixelBytes();
        // Widened before multiplying, so that a large block does not overflow 32 bits. The buffer
        // is reused from block to block.
        scratch.resize(size_t(w) * size_t(h) * 4);
        uint8_t* d = scratch.data();
        for (int32_t row = 0; row < h; ++row, color += a.GetImageRowBytes(), alpha += a.GetAlphaRowBytes())
            for (int32_t col = 0; col < w; ++col, d += 4) {
                const uint8_t* c = color + col * colorStep;
                if (layout == Layout::Color) {
                    d[0] = c[2], d[1] = c[1], d[2] = c[0];  // stored blue, green, red
                } else {
                    d[0] = d[1] = d[2] = c[0];
                }
                d[3] = alpha[col * alphaStep];
            }
        if (!UploadScratch(texture, w, h, GL_RGBA, scratch.data())) return;
        gl::glDisable(GL_ALPHA_TEST);
        gl::glEnable(GL_TEXTURE_2D);
        SetNearestClamp();
        // from and to have the same size, so one shift serves every block: with from.left 20 and
        // to.left 100, a block starting at 84 is drawn at 164.
        const SRect block = Moved(r, to.left - from.left, to.top - from.top);
        // Saves the texture environment before the combine setup, so that later drawing does not
        // inherit it.
        gl::glPushAttrib(GL_TEXTURE_BIT);
        ZTGLSetTintCombine(1.0f - weight / 255.0f, opacity / 255.0f, tintRed / 255.0f, tintGreen / 255.0f,
                           tintBlue / 255.0f);
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ZTGLDrawTexturedQuad(block, texture.GetTexCoordRect());
        // Off before the alpha quad, which then writes its value directly.
        gl::glDisable(GL_BLEND);
        ::glPopAttrib();
        // Popping the texture group enables and binds the block's texture again: the alpha quad must not be
        // textured.
        gl::glDisable(GL_TEXTURE_2D);
        gl::glBindTexture(GL_TEXTURE_2D, 0);
        // Every drawn block leaves full alpha (1) in the target.
        gl::glColor4f(1, 1, 1, 1);
        // Only alpha is written, so the colours just drawn stay as they are.
        gl::glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        ZTGLDrawQuad(block);
        gl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        ::glPopClientAttrib();
    });
}

// Paints one flat colour through the image's alpha plane. The colour plane is not read, so any
// channel order will do as long as the channels are 8 bits deep.
void ZTGLDrawImageMask(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source, uint8_t red, uint8_t green,
                       uint8_t blue, uint8_t opacity) {
    if (opacity == 0 || image.GetChannelDepth() != 1) return;
    SRect from = source, to{};
    if (!ZTGLFitImageRect(x, y, from, to)) return;
    std::vector<uint8_t> scratch;
    // One texture serves every block of its size: blocks of the same size only replace its pixels.
    ZTOpenGLTexture texture;
    ForEachBlock(image, from, [&](const SRect& r, ZTVOffscreenAccessor& a) {
        const uint8_t* alpha = a.AlphaAddress();
        if (!alpha) return;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        scratch.resize(size_t(w) * size_t(h) * 4);
        uint8_t* d = scratch.data();
        for (int32_t row = 0; row < h; ++row, alpha += a.GetAlphaRowBytes())
            for (int32_t col = 0; col < w; ++col, d += 4) {
                // Blue first, to match the GL_BGRA upload below.
                d[0] = blue, d[1] = green, d[2] = red;
                // Computed in int and rounded down: alpha 200 with opacity 128 gives 25600 / 255 =
                // 100. Full opacity leaves the alpha unchanged.
                d[3] = uint8_t(alpha[col * a.GetAlphaPixelBytes()] * opacity / 255);
            }
        if (!UploadScratch(texture, w, h, GL_BGRA, scratch.data())) return;
        gl::glEnable(GL_TEXTURE_2D);
        SetNearestClamp();
        // Modulating with the white set next passes the texture through unchanged, as opacity is
        // already in its alpha.
        gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl::glColor4f(1, 1, 1, 1);
        gl::glEnable(GL_BLEND);
        gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        QuadFloat(Moved(r, to.left - from.left, to.top - from.top), texture.GetTexCoordRect());
        ::glPopClientAttrib();
        gl::glBindTexture(GL_TEXTURE_2D, 0);
        gl::glDisable(GL_TEXTURE_2D);
        gl::glDisable(GL_BLEND);
    });
}

// Puts the pixels on the target as they are: no tint, no opacity, and the alpha plane is not
// looked at.
void ZTGLCopyImage(int32_t x, int32_t y, ZTVOffscreen& image, const SRect& source) {
    const Layout layout = LayoutOf(image);
    if (layout == Layout::None) return;
    SRect from = source, to{};
    if (!ZTGLFitImageRect(x, y, from, to)) return;
    // Gray pixels go in as luminance so that they stay gray. A copy is opaque: the fourth colour byte is
    // padding, which blending would take for alpha.
    const GLenum format = layout == Layout::Gray ? GL_LUMINANCE : GL_BGRA;
    gl::glDisable(GL_BLEND);
    ::glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // One push and pop surround the whole walk here, unlike the two functions above, so a callback
    // may return early without upsetting the balance.
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl::glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    // One texture serves every block of its size: blocks of the same size only replace its pixels.
    ZTOpenGLTexture texture;
    ForEachBlock(image, from, [&](const SRect& r, ZTVOffscreenAccessor& a) {
        const uint8_t* color = a.ColorAddress();
        if (!color) return;
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        if (!texture.Allocate(0, 0, w, h, GL_RGBA)) return;
        gl::glBindTexture(GL_TEXTURE_2D, texture.GetName());
        // The block is read in place, so GL must know the full image row in pixels to reach the
        // next one: 4096 bytes a row at 4 bytes a pixel give 1024, however narrow the block is.
        gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, a.GetImageRowBytes() / a.GetImagePixelBytes());
        gl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, color);
        SetNearestClamp();
        // The texture replaces the current colour, so whatever colour is set has no effect on the
        // copy.
        gl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gl::glEnable(GL_TEXTURE_2D);
        QuadFloat(Moved(r, to.left - from.left, to.top - from.top), texture.GetTexCoordRect());
    });
    // The texture object is still alive here; it is unbound before it goes out of scope.
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    gl::glDisable(GL_TEXTURE_2D);
    ::glPopClientAttrib();
}

} // namespace Zantor
