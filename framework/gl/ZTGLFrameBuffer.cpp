/*
 * Builds GL frame buffers from a colour and a depth render buffer, one kind plain and one
 * multisampled, and copies the second into the first. The plain one is made in three steps,
 * Create, CreateRenderBuffers and Attach, while the multisampled one does it all in a single
 * Create. A failed GL step ends in Delete, so an object is left either usable or zeroed. GL errors
 * are cleared before a group of calls and taken after it, so an older error is not blamed on the
 * group. The context that owns the names has to be current.
 */
#include "framework/gl/ZTGLFrameBuffer.h"

#include <algorithm>

#include "framework/gl/ZTGLCall.h"

namespace Zantor {

namespace gl = ZTGLCall;

namespace {

// A zero name is skipped and every name is zeroed afterwards, so this serves half-built objects
// and repeated calls. With no names left it makes no GL call at all.
void DeleteNames(uint32_t& frameBuffer, uint32_t& colorBuffer, uint32_t& depthBuffer) {
    if (frameBuffer) gl::glDeleteFramebuffersEXT(1, &frameBuffer);
    if (colorBuffer) gl::glDeleteRenderbuffersEXT(1, &colorBuffer);
    if (depthBuffer) gl::glDeleteRenderbuffersEXT(1, &depthBuffer);
    frameBuffer = colorBuffer = depthBuffer = 0;
}

// Format and attachment point must be chosen from the same stencil value: the packed 24+8 format
// goes to the combined depth-stencil point, the plain 24-bit one to depth alone.
GLenum DepthFormat(int32_t stencil) { return stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24; }
GLenum DepthAttachment(int32_t stencil) { return stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT_EXT; }

// Samples 0 makes a plain render buffer.
uint32_t RenderBuffer(GLenum format, int32_t width, int32_t height, int32_t samples) {
    GLuint name = 0;
    gl::glGenRenderbuffersEXT(1, &name);
    // Storage is given to whichever render buffer is bound, so the new name is bound first. It
    // stays bound on return; the callers bind 0 once both buffers are made.
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, name);
    if (samples > 0)
        gl::glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, format, width, height);
    else
        gl::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    return name;
}

// False when the frame buffer cannot be drawn into (an empty render buffer, for one): GL reports that
// only through its status, never as an error.
bool AttachTo(uint32_t frameBuffer, uint32_t colorBuffer, uint32_t depthBuffer, int32_t stencil) {
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colorBuffer);
    gl::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, DepthAttachment(stencil), GL_RENDERBUFFER_EXT, depthBuffer);
    return gl::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
}

} // namespace

ZTOpenGLFrameBuffer::~ZTOpenGLFrameBuffer() { Delete(); }

void ZTOpenGLFrameBuffer::Delete() {
    DeleteNames(m_frameBuffer, m_colorBuffer, m_depthBuffer);
    m_width = m_height = m_stencil = 0;
}

int32_t ZTOpenGLFrameBuffer::Create() {
    Delete();
    if (!gl::IsFrameBufferObjectSupported()) return 0;
    gl::ClearErrors();
    gl::glGenFramebuffersEXT(1, &m_frameBuffer);
    // The errors are asked for first, so they are taken whether or not a name came back.
    if (gl::TakeErrors() || !m_frameBuffer) {
        Delete();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLFrameBuffer::CreateRenderBuffers(int32_t width, int32_t height, int32_t stencil) {
    gl::ClearErrors();
    m_colorBuffer = RenderBuffer(GL_RGBA, width, height, 0);
    m_depthBuffer = RenderBuffer(DepthFormat(stencil), width, height, 0);
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    if (gl::TakeErrors()) {
        Delete();
        return 0;
    }
    // Size and stencil are recorded only on success; after a failure Delete has left them 0.
    // Attach later reads m_stencil to pick the attachment point.
    m_width = width;
    m_height = height;
    m_stencil = stencil;
    return 1;
}

int32_t ZTOpenGLFrameBuffer::Attach() {
    if (!m_frameBuffer) return 0;
    gl::ClearErrors();
    // The status is read while the frame buffer is bound, before 0 is bound again. An incomplete
    // one costs the whole object, render buffers included.
    const bool complete = AttachTo(m_frameBuffer, m_colorBuffer, m_depthBuffer, m_stencil);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (gl::TakeErrors() || !complete) {
        Delete();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLFrameBuffer::Bind() {
    // Without this test a missing frame buffer would bind name 0, the context's own drawing
    // surface, and drawing would land there.
    if (!m_frameBuffer) return 0;
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_frameBuffer);
    return 1;
}

int32_t ZTOpenGLFrameBuffer::Unbind() {
    if (!m_frameBuffer) return 0;
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return 1;
}

int32_t ZTGLFrameBufferRecord::Create(int32_t w, int32_t h, int32_t samples, int32_t stencil) {
    Delete();
    if (!gl::IsMultisampleFrameBufferSupported()) return 0;
    GLint maximum = 0;
    ::glGetIntegerv(GL_MAX_SAMPLES_EXT, &maximum);
    // With 4 asked and a maximum of 2, 2 samples are used; with a maximum of 0 RenderBuffer makes
    // plain storage.
    samples = std::min(samples, int32_t(maximum));
    gl::ClearErrors();
    colorBuffer = RenderBuffer(GL_RGBA, w, h, samples);
    depthBuffer = RenderBuffer(DepthFormat(stencil), w, h, samples);
    gl::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gl::glGenFramebuffersEXT(1, &frameBuffer);
    const bool complete = AttachTo(frameBuffer, colorBuffer, depthBuffer, stencil);
    width = w;
    height = h;
    if (gl::TakeErrors() || !complete) {
        Delete();
        return 0;
    }
    return 1;
}

void ZTGLFrameBufferRecord::Delete() {
    DeleteNames(frameBuffer, colorBuffer, depthBuffer);
    width = height = 0;
}

void ZTGLFrameBufferRecord::Unbind() { gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0); }

int32_t ZTGLFrameBufferRecord::ResolveInto(ZTOpenGLFrameBuffer& target) {
    if (!frameBuffer || !target.GetFrameBuffer()) return 0;
    gl::ClearErrors();
    // Binding 0 to the common target resets reading and drawing together; then the two are set
    // apart, multisampled source for reading and plain target for drawing.
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, frameBuffer);
    gl::glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, target.GetFrameBuffer());
    // Both rectangles are the record's own size because a multisample blit cannot scale, so the
    // target has to be made with the same size. A blit that includes depth must use GL_NEAREST,
    // and the depth formats must match.
    gl::glBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                             GL_NEAREST);
    gl::glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    gl::glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
    return gl::TakeErrors() ? 0 : 1;
}

} // namespace Zantor
