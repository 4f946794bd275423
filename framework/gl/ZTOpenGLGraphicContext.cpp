/*
 * Draws 2D lines, rectangles and images through OpenGL into a child window, by way of one context
 * record that is created with the object and freed with it. BeginDraw and EndDraw frame a whole
 * picture: viewport first, buffer swap last. In between, a drawing method opens BeginDraw2D,
 * shifts its coordinates by the origin, hands the work to a ZTGLDraw2D function and closes with
 * EndDraw2D, which pops the matrices and attributes pushed before. Initialize or InitializeShared
 * ties the record to a window.
 */
#include "framework/gl/ZTOpenGLGraphicContext.h"

#include <algorithm>

#include "framework/foundation/ZTColor.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTGLDraw2D.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTOpenGLGraphicContext::ZTOpenGLGraphicContext() : m_record(ZTGLContextCreate()) {}

ZTOpenGLGraphicContext::~ZTOpenGLGraphicContext() { ZTGLContextFree(m_record); }

void ZTOpenGLGraphicContext::BeginDraw() {
    SIZE size{};
    ZTGLContextGetClientSize(m_record, size);
    // Without this exit a failed switch would set the viewport of whatever other context is
    // current on the thread.
    if (!ZTGLContextMakeCurrent(m_record)) return;
    ZTGLCall::glViewport(0, 0, size.cx, size.cy);
    glFlush();
    ZTGLContextMakeCurrent(m_record);
}

void ZTOpenGLGraphicContext::EndDraw() {
    // Another context may have become current since BeginDraw, for instance while a second view
    // was drawing.
    ZTGLContextMakeCurrent(m_record);
    ZTGLContextSwapBuffers(m_record);
}

int32_t ZTOpenGLGraphicContext::Initialize(Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                           const SGLPixelFormat* format) {
    return ZTGLContextInitializeForChild(m_record, frameworkWindow, childId, format, nullptr);
}

int32_t ZTOpenGLGraphicContext::InitializeShared(Legacy::SPlatformWindow* frameworkWindow, int32_t childId,
                                                 const SGLPixelFormat* format, ZTOpenGLGraphicContext* sharedContext) {
    // A null sharedContext is allowed and gives a context that shares with nobody.
    return ZTGLContextInitializeForChild(m_record, frameworkWindow, childId, format,
                                         sharedContext ? sharedContext->m_record : nullptr);
}

bool ZTOpenGLGraphicContext::IsValid() const { return m_record && m_record->valid; }

// Only the GL side goes; the record stays allocated until the destructor, so Initialize can be
// called again on the same object.
int32_t ZTOpenGLGraphicContext::Release() { return ZTGLContextRelease(m_record); }

int32_t ZTOpenGLGraphicContext::MakeCurrent() { return ZTGLContextMakeCurrent(m_record); }

void ZTOpenGLGraphicContext::ReleaseCurrent() { ZTGLReleaseCurrentContext(); }

int32_t ZTOpenGLGraphicContext::MakeCurrentIfOpenGL(const std::shared_ptr<ZTGraphicContext>& graphicContext) {
    // The cast gives null for an empty pointer as well as for a context of another kind; both
    // answer 0 and leave the current context alone.
    auto* gl = dynamic_cast<ZTOpenGLGraphicContext*>(graphicContext.get());
    if (!gl) return 0;
    gl->MakeCurrent();
    return 1;
}

namespace gl = ZTGLCall;

// Needs exactly one EndDraw2D after it, as it pushes three matrices and one attribute group. Pairs
// should not be nested: GL guarantees only two entries on the projection and texture stacks.
void ZTOpenGLGraphicContext::BeginDraw2D() {
    // When this object has no valid context of its own, the drawing goes to whatever context the
    // caller made current.
    if (IsValid()) MakeCurrent();
    GLint v[4] = {};
    ::glGetIntegerv(GL_VIEWPORT, v);
    gl::glMatrixMode(GL_TEXTURE);
    ::glPushMatrix();
    ::glLoadIdentity();
    gl::glMatrixMode(GL_PROJECTION);
    ::glPushMatrix();
    ::glLoadIdentity();
    // Height is passed as the bottom and 0 as the top, which turns y downwards. For a viewport of
    // 800 x 600 at 0, 0, the point (0, 0) is the upper left corner and (800, 600) the lower right.
    gl::gluOrtho2D(0, v[2] - v[0], v[3] - v[1], 0);
    gl::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    // Must come before the changes below, since glPopAttrib brings back what was set at this
    // moment: the enable switches, the depth mask, the scissor box and the current colour.
    gl::glPushAttrib(GL_MULTISAMPLE_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    for (GLenum cap : {GL_DEPTH_TEST, GL_ALPHA_TEST, GL_CULL_FACE, GL_LIGHTING, GL_MULTISAMPLE}) gl::glDisable(cap);
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::glDepthMask(GL_FALSE);
    const SPoint origin = GetOrigin();
    const SRect clip = GetClipRect();
    const SRect c{clip.left + origin.x, clip.top + origin.y, clip.right + origin.x, clip.bottom + origin.y};
    // GL measures the scissor box from the bottom, so y is flipped. With a viewport height of 600,
    // origin (10, 20) and clip 0, 0, 100, 50, c is 10, 20, 110, 70 and the box starts at (10,
    // 530), 100 wide and 50 high. An empty or inverted clip becomes size 0; a negative size would
    // be a GL error and leave the earlier box in force.
    gl::glScissor(c.left, v[3] - c.bottom, std::max(c.right - c.left, 0), std::max(c.bottom - c.top, 0));
    gl::glEnable(GL_SCISSOR_TEST);
}

void ZTOpenGLGraphicContext::EndDraw2D() {
    gl::glMatrixMode(GL_TEXTURE);
    ::glPopMatrix();
    gl::glMatrixMode(GL_PROJECTION);
    ::glPopMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    ::glPopMatrix();
    ::glPopAttrib();
    glFlush();
}

void ZTOpenGLGraphicContext::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                                      const ZTRGBColor& color, const ZTChannel& alpha) {
    BeginDraw2D();
    // The origin goes into the modelview matrix, so the line keeps its own coordinates; EndDraw2D
    // pops the shift again. The image methods add the origin to the position instead.
    gl::glTranslated(GetOrigin().x, GetOrigin().y, 0);
    ZTGLDrawLine(x1, y1, x2, y2, width, uint8_t(color.GetRed8()), uint8_t(color.GetGreen8()),
                 uint8_t(color.GetBlue8()), uint8_t(alpha.Get8()));
    EndDraw2D();
}

void ZTOpenGLGraphicContext::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                      const ZTRGBColor& color, const ZTChannel& alpha) {
    BeginDraw2D();
    gl::glTranslated(GetOrigin().x, GetOrigin().y, 0);
    ZTGLFillRect(left, top, right, bottom, uint8_t(color.GetRed8()), uint8_t(color.GetGreen8()),
                 uint8_t(color.GetBlue8()), uint8_t(alpha.Get8()));
    EndDraw2D();
}

void ZTOpenGLGraphicContext::DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                                 int32_t width, int32_t height, int32_t, const ZTRGBColor& tint,
                                                 const ZTChannel& strength, const ZTChannel& alpha) {
    BeginDraw2D();
    ZTGLDrawImageTinted(x + GetOrigin().x, y + GetOrigin().y, source, SRect{sx, sy, sx + width, sy + height},
                        uint8_t(tint.GetRed8()), uint8_t(tint.GetGreen8()), uint8_t(tint.GetBlue8()),
                        uint8_t(strength.Get8()), uint8_t(alpha.Get8()));
    EndDraw2D();
}

void ZTOpenGLGraphicContext::DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy,
                                           int32_t width, int32_t height, const ZTChannel& alpha, int32_t mode) {
    BeginDraw2D();
    const SRect from{sx, sy, sx + width, sy + height};
    // The copy takes no alpha, so that argument counts only in the other modes, which go through
    // the tinted draw with a tint strength of 0.
    if (mode == 1)
        ZTGLCopyImage(x + GetOrigin().x, y + GetOrigin().y, source, from);
    else
        ZTGLDrawImageTinted(x + GetOrigin().x, y + GetOrigin().y, source, from, 0, 0, 0, 0, uint8_t(alpha.Get8()));
    EndDraw2D();
}

void ZTOpenGLGraphicContext::DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t, int32_t, ZTVOffscreen& source,
                                                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t,
                                                       const ZTRGBColor& tint, const ZTChannel& strength,
                                                       const ZTChannel& alpha) {
    // The source size also serves as the drawn size, and 0 fills the mode that DrawOffscreenTinted
    // does not read.
    DrawOffscreenTinted(x, y, source, sx, sy, sw, sh, 0, tint, strength, alpha);
}

void ZTOpenGLGraphicContext::DrawMask(int32_t x, int32_t y, ZTVOffscreen& mask, int32_t sx, int32_t sy, int32_t width,
                                      int32_t height, int32_t, const ZTRGBColor& color, const ZTChannel& alpha) {
    BeginDraw2D();
    ZTGLDrawImageMask(x + GetOrigin().x, y + GetOrigin().y, mask, SRect{sx, sy, sx + width, sy + height},
                      uint8_t(color.GetRed8()), uint8_t(color.GetGreen8()), uint8_t(color.GetBlue8()),
                      uint8_t(alpha.Get8()));
    EndDraw2D();
}

} // namespace Zantor
