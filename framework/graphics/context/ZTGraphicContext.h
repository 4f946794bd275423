/*
 * Declares the drawing interface that callers use through a base reference and concrete contexts
 * override. A caller sets origin and clip, then issues operations in local coordinates; the
 * higher-level ones break down into calls on the same object, so overriding a primitive such as
 * FillRect or DrawMask also changes what is built on it. Meshes are passed as one vertex list plus
 * primitives that refer to it by index. ZTGraphicContextState saves origin and clip around a
 * nested drawing, and the non-virtual ClipBlit and brightness curve are there for overrides to
 * use.
 */
#pragma once
// The abstract drawing surface of the framework. It keeps the state every context shares (origin, clip
// rectangle in local coordinates, brightness curve) and builds shapes, bevels, gradients and text out of a
// few primitives (FillRect, DrawPixel, FrameRect, DrawLine, DrawMask) that concrete contexts supply.
// Target pixel = local coordinate + origin; rectangles are half-open; colours and alphas are used as their
// 8-bit values. The virtual operations keep their order: later contexts rely on it.
#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// Both types appear here by reference alone, so a declaration is enough and users of the header do
// not pull in their definitions.
class ZTFont;
class ZTVOffscreen;

// Members have no defaults, so a segment has to be filled in completely before it goes into
// DrawLines.
struct SLineSegment {
    int32_t x1, y1, x2, y2;
};

struct SLineSegmentD {
    double x1, y1, x2, y2;
};

// Primitives refer to vertices by index, so triangles meeting at a corner can share one position,
// colour and alpha.
struct SMeshVertex {
    int32_t x = 0;
    int32_t y = 0;
    ZTRGBColor color;
    ZTChannel alpha;
};

// Positions in the vertex list given to DrawGradientMesh, which have to be below its size.
struct SMeshPair {
    size_t first, second;
};

struct SMeshTriple {
    size_t first, second, third;
};

// Alternative 0 an index pair (line kinds), 1 an index triple (Gouraud triangles).
using SMeshPrimitive = std::variant<SMeshPair, SMeshTriple>;

// Alignment word: bits 0-1 horizontal (2 centre, 3 right, else left), bits 2-3 vertical (8 middle,
// 12 bottom, else top).
inline constexpr uint32_t kAlignCenter = 2;
// Right is 3, which includes the centre bit, so the field has to be compared as a whole, as in
// (align & 3) == kAlignCenter; testing for the bit alone would take right for centre.
inline constexpr uint32_t kAlignRight = 3;
inline constexpr uint32_t kAlignMiddle = 8;
// Contains the kAlignMiddle bit in the same way. One word holds both fields: kAlignRight |
// kAlignMiddle is 11, and a 40 by 20 item in a 100 by 50 box at (0, 0) goes to (60, 15).
inline constexpr uint32_t kAlignBottom = 12;

// The state is private, so a derived context reads and changes it through the accessors, and one
// that overrides a setter has to call the base version for the stored value to stay current.
class ZTGraphicContext {
public:
    // Starts with origin (0, 0), an empty clip, brightness 0 and the identity curve; a clip has to
    // be set before ClipBlit lets anything through.
    ZTGraphicContext();
    virtual ~ZTGraphicContext();

    // Moves the clip along so that it keeps its target pixels.
    virtual void SetOrigin(const SPoint& origin);
    virtual SPoint GetOrigin() const;
    // Stored as given.
    virtual void SetClipRect(const SRect& clip);
    // The rectangle is relative to the origin at the time of the call, so a copy kept across a
    // change of origin stands for other target pixels.
    virtual SRect GetClipRect() const;
    virtual double GetScale() const;
    // Clamped to -255..255; the curve is remade on a change.
    virtual void SetBrightness(int32_t brightness);
    // Gives the clamped value, so after SetBrightness(400) it is 255.
    virtual int32_t GetBrightness() const;
    virtual void BeginDraw();
    virtual void EndDraw();
    virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const ZTRGBColor& color,
                          const ZTChannel& alpha);
    virtual void DrawLinesD(const std::vector<SLineSegmentD>& segments, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void DrawLines(const std::vector<SLineSegment>& segments, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, int32_t width, const ZTRGBColor& color, const ZTChannel& alpha);
    // The base version is a one-by-one FillRect, so it works as soon as FillRect is overridden.
    virtual void DrawPixel(int32_t x, int32_t y, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t thickness,
                           const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void DrawBevel(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count, int32_t raised,
                           const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void DrawButtonFace(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t rings,
                                int32_t pressed, int32_t strong, int32_t vertical, const ZTRGBColor& color,
                                const ZTChannel& alpha);
    virtual void FrameRoundedRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                  const ZTChannel& alpha);
    virtual void DrawShadedEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dim,
                                   int32_t strong, int32_t outline, const ZTRGBColor& color,
                                   const ZTRGBColor& outlineColor, const ZTChannel& alpha);
    virtual void DrawFadingBevel(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t count,
                                 int32_t raised, int32_t strong, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void DrawGradientBox(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t pressed,
                                 int32_t strong, int32_t vertical, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FrameRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius,
                                const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void DrawBevelRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius,
                                    int32_t raised, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FillRoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t radius,
                               const ZTRGBColor& color, const ZTChannel& alpha);
    // The base FrameRect can pass sides whose top value exceeds their bottom, for example 2 and 1
    // for height 3 and thickness 2, so an override has to accept empty and inverted rectangles.
    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                          const ZTChannel& alpha);
    virtual void FrameCircle(int32_t cx, int32_t cy, int32_t radius, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FillCircle(int32_t cx, int32_t cy, int32_t diameter, const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FrameRotatedEllipse(int32_t cx, int32_t cy, int32_t radius, double ratio, double degrees,
                                     const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void FillPolygon(const std::vector<SPoint>& points, const ZTRGBColor& color, const ZTChannel& alpha,
                             const SRect* limit, int32_t exclusiveRight);
    // (x, y) is the top-left corner of the text box.
    virtual void DrawText(int32_t x, int32_t y, const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                          const ZTChannel& alpha);
    // The clip is narrowed to the box while drawing and then put back, so text larger than the box
    // is cut. Bit 0 of flags takes effect only when the text is wider than the box.
    virtual void DrawTextInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTString& text,
                                const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                                const ZTChannel& alpha);
    // 1 when the text fitted.
    virtual int32_t DrawTextFitted(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTString& text,
                                   const ZTFont& font, uint32_t align, uint32_t flags, const ZTRGBColor& color,
                                   const ZTChannel& alpha);
    // Aligns the mask by its size, crops it to the box and draws what is left, if anything. shrink
    // reaches DrawMask as 0 or 1: 1 when it is non-zero and the mask exceeds the box.
    virtual void DrawMaskAligned(int32_t left, int32_t top, int32_t right, int32_t bottom, ZTVOffscreen& mask,
                                 uint32_t align, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha);
    // The size used for alignment is the mask size times scale, truncated: 33 at 0.5 counts as 16.
    // A scale of 0.0 selects the unscaled form.
    virtual void DrawMaskAlignedScaled(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale,
                                       ZTVOffscreen& mask, uint32_t align, int32_t shrink, const ZTRGBColor& color,
                                       const ZTChannel& alpha);
    virtual void DrawTextMasked(int32_t x, int32_t y, const ZTString& text, const ZTFont& font,
                                const ZTRGBColor& color, const ZTChannel& alpha);
    // length > 0 replaces the size along the writing direction.
    virtual void DrawTextRun(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                             const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                             const ZTChannel& alpha);
    // clip is in the same local coordinates as x and y and limits what is rasterized; the base
    // version neither reads nor changes the context's own clip.
    virtual void DrawTextRunClipped(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                                    const ZTString& text, const ZTFont& font, const ZTRGBColor& color,
                                    const ZTChannel& alpha, const SRect& clip);
    virtual void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                     int32_t width, int32_t height, int32_t mode, const ZTRGBColor& tint,
                                     const ZTChannel& strength, const ZTChannel& alpha);
    virtual void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t width,
                               int32_t height, const ZTChannel& alpha, int32_t mode);
    virtual void DrawOffscreenColored(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                      int32_t width, int32_t height, const ZTChannel& alpha, const ZTRGBColor& color,
                                      int32_t mode);
    virtual void DrawPatternThroughMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                        int32_t width, int32_t height, ZTVOffscreen& pattern);
    virtual void DrawMaskColored(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                                 int32_t height, const ZTRGBColor& color, int32_t mode);
    virtual void DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source,
                                           int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t mode,
                                           const ZTRGBColor& tint, const ZTChannel& strength,
                                           const ZTChannel& alpha);
    virtual void DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                     int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha, int32_t mode);
    // Checked indexing: a bad index or a primitive of the other kind throws.
    virtual void DrawGradientMesh(const std::vector<SMeshVertex>& vertices,
                                  const std::vector<SMeshPrimitive>& primitives, int32_t kind);
    virtual void DrawInnerShadow(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                 const ZTChannel& alpha);
    virtual void DrawRoundedInnerShadow(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        const ZTRGBColor& color, const ZTChannel& alpha);
    virtual void ShadeEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                              const ZTChannel& alpha);
    virtual void FillEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                             const ZTChannel& alpha);
    virtual void DrawCheckMark(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                               const ZTChannel& alpha);
    virtual void FillTriangleUp(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                const ZTChannel& alpha);
    virtual void FillTriangleDown(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                  const ZTChannel& alpha);
    virtual void FillTriangleLeft(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                  const ZTChannel& alpha);
    virtual void FillTriangleRight(int32_t left, int32_t top, int32_t right, int32_t bottom, const ZTRGBColor& color,
                                   const ZTChannel& alpha);
    virtual void DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source,
                                            int32_t sx, int32_t sy, int32_t sw, int32_t sh, const ZTChannel& alpha,
                                            const ZTRGBColor& color, int32_t mode);
    virtual void DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask,
                                              int32_t sx, int32_t sy, int32_t sw, int32_t sh, ZTVOffscreen& pattern);
    virtual void DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& mask, int32_t sx,
                                       int32_t sy, int32_t sw, int32_t sh, const ZTRGBColor& color, int32_t mode);
    // The base text methods and unscaled mask placement end in this call. They pass local
    // coordinates and do not apply the context's clip to them, so an override has to add the
    // origin and clip, for which ClipBlit is available.
    virtual void DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                          int32_t height, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha);
    // From PlaceMask, sx, sy, width and height come in scaled pixels. A mask 40 wide at scale 2,
    // left-aligned in a box 50 wide, arrives with sx 0 and width 50 out of 80.
    virtual void DrawMaskScaled(int32_t x, int32_t y, double scale, ZTVOffscreen& mask, int32_t sx, int32_t sy,
                                int32_t width, int32_t height, int32_t shrink, const ZTRGBColor& color,
                                const ZTChannel& alpha);

    // Clips a blit to the clip and both images; the destination comes back in target pixels. The out
    // rectangles are untouched when the destination misses the clip.
    bool ClipBlit(int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t targetWidth,
                  int32_t targetHeight, int32_t sourceWidth, int32_t sourceHeight, SRect& destination,
                  SRect& source);
    // Antialiased fill between two edges given in 8.8 fixed point, rows first..last inclusive.
    void FillEdgePair(const SPoint edge1[2], const SPoint edge2[2], int32_t firstRow, int32_t lastRow,
                      const ZTRGBColor& color, const ZTChannel& alpha);

    // Refers to the member itself, so a held reference shows later SetBrightness changes and is
    // good while the context lives.
    const std::array<uint8_t, 256>& GetBrightnessCurve() const noexcept { return m_curve; }

private:
    // The placement of both mask alignments; scale 0 for the unscaled form.
    void PlaceMask(int32_t left, int32_t top, int32_t right, int32_t bottom, double scale, ZTVOffscreen& mask,
                   uint32_t align, int32_t shrink, const ZTRGBColor& color, const ZTChannel& alpha);

    SPoint m_origin{0, 0};
    SRect m_clip{0, 0, 0, 0};
    // Has to stay in step with m_curve: SetBrightness returns early when the value is unchanged
    // and then trusts the curve already there.
    int32_t m_brightness = 0;
    std::array<uint8_t, 256> m_curve;
};

// Puts a context's origin and clip back after drawing a child: origin first, then clip.
struct ZTGraphicContextState {
    // Borrowed, not owned, so the context has to outlive the last Restore. It is null until Save,
    // which makes an early Restore do nothing.
    ZTGraphicContext* context = nullptr;
    SPoint origin{0, 0};
    // Relative to the saved origin, so the two are meaningful just as a pair.
    SRect clip{0, 0, 0, 0};

    // Overwrites what was saved before; nested drawings need one object each.
    void Save(ZTGraphicContext& target);
    // There is no destructor to do this, so each path out of the child's drawing has to call it.
    // The saved values stay, so a second call sets them again.
    void Restore();
};

} // namespace Zantor
