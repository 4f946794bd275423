/*
 * Declares wrappers that carry the names of the library functions they forward to, the loader's
 * functions, and helpers built on both. The wrappers come from one macro and add nothing to the
 * call, except glFlush and glFinish, which also copy the drawing to a bitmap. Callers normally
 * test a feature with the support queries, then set up arrays or textures, draw, and switch the
 * arrays off again. The helpers act on the current context and on whatever texture or buffer is
 * bound in it, so the order of calls matters.
 */
#pragma once
// All OpenGL, GLU and WGL work of the framework goes through these forwarding functions. Entry points
// beyond OpenGL 1.1 come from the extension loader: one the driver lacks does nothing and returns 0.
#include "win32compat/Windows.h"
#include "win32compat/wgl/Wgl.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {
// Forward declarations are enough, as the functions below take both types by reference or pointer.
class ZT3DIVertexBuffer;
struct ZTGLOffscreen;
}

namespace Zantor::ZTGLCall {

// params and args bring their own parentheses. The leading :: reaches the library function;
// without it the wrapper would call itself without end.
#define ZTGL_DIRECT(result, name, params, args) \
    inline result name params { return ::name args; }
// Names and parameters equal the global ones, so scope decides which is called: a plain glBegin
// inside this namespace is the wrapper, while elsewhere in Zantor it is the library's unless
// qualified. Some 1.1 functions are not in this list, glEnd and glPopAttrib among them, and are
// called with a leading ::.
ZTGL_DIRECT(void, glBegin, (GLenum mode), (mode))
ZTGL_DIRECT(void, glVertex2f, (GLfloat x, GLfloat y), (x, y))
ZTGL_DIRECT(void, glVertex2i, (GLint x, GLint y), (x, y))
ZTGL_DIRECT(void, glVertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZTGL_DIRECT(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZTGL_DIRECT(void, glVertex3fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glVertex4fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glNormal3fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glTexCoord2d, (GLdouble s, GLdouble t), (s, t))
ZTGL_DIRECT(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t))
ZTGL_DIRECT(void, glTexCoord2fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glColor3d, (GLdouble r, GLdouble g, GLdouble b), (r, g, b))
ZTGL_DIRECT(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b))
ZTGL_DIRECT(void, glColor3fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
ZTGL_DIRECT(void, glColor4fv, (const GLfloat* v), (v))
ZTGL_DIRECT(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a))
ZTGL_DIRECT(GLuint, glGenLists, (GLsizei range), (range))
ZTGL_DIRECT(void, glNewList, (GLuint list, GLenum mode), (list, mode))
ZTGL_DIRECT(void, glCallList, (GLuint list), (list))
ZTGL_DIRECT(void, glDeleteLists, (GLuint list, GLsizei range), (list, range))
ZTGL_DIRECT(void, glEnableClientState, (GLenum array), (array))
ZTGL_DIRECT(void, glDisableClientState, (GLenum array), (array))
ZTGL_DIRECT(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p))
ZTGL_DIRECT(void, glNormalPointer, (GLenum type, GLsizei stride, const void* p), (type, stride, p))
ZTGL_DIRECT(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p))
ZTGL_DIRECT(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* p), (size, type, stride, p))
ZTGL_DIRECT(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
ZTGL_DIRECT(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices), (mode, count, type, indices))
ZTGL_DIRECT(void, glMatrixMode, (GLenum mode), (mode))
ZTGL_DIRECT(void, glLoadMatrixf, (const GLfloat* m), (m))
ZTGL_DIRECT(void, glMultMatrixf, (const GLfloat* m), (m))
ZTGL_DIRECT(void, glLoadIdentity, (), ())
ZTGL_DIRECT(void, glPushMatrix, (), ())
ZTGL_DIRECT(void, glPopMatrix, (), ())
ZTGL_DIRECT(void, glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z))
ZTGL_DIRECT(void, glScaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZTGL_DIRECT(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZTGL_DIRECT(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z))
ZTGL_DIRECT(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZTGL_DIRECT(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
ZTGL_DIRECT(void, gluOrtho2D, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top), (left, right, bottom, top))
ZTGL_DIRECT(void, glEnable, (GLenum cap), (cap))
ZTGL_DIRECT(void, glDisable, (GLenum cap), (cap))
ZTGL_DIRECT(GLboolean, glIsEnabled, (GLenum cap), (cap))
ZTGL_DIRECT(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref))
ZTGL_DIRECT(void, glBlendFunc, (GLenum s, GLenum d), (s, d))
ZTGL_DIRECT(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))
ZTGL_DIRECT(void, glCullFace, (GLenum mode), (mode))
ZTGL_DIRECT(void, glDepthFunc, (GLenum func), (func))
ZTGL_DIRECT(void, glDepthMask, (GLboolean flag), (flag))
ZTGL_DIRECT(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
ZTGL_DIRECT(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
ZTGL_DIRECT(void, glLogicOp, (GLenum op), (op))
ZTGL_DIRECT(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
ZTGL_DIRECT(void, glShadeModel, (GLenum mode), (mode))
ZTGL_DIRECT(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode))
ZTGL_DIRECT(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units))
ZTGL_DIRECT(void, glPolygonStipple, (const GLubyte* mask), (mask))
ZTGL_DIRECT(void, glLineStipple, (GLint factor, GLushort pattern), (factor, pattern))
ZTGL_DIRECT(void, glLineWidth, (GLfloat width), (width))
ZTGL_DIRECT(void, glPointSize, (GLfloat size), (size))
ZTGL_DIRECT(void, glClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation))
ZTGL_DIRECT(void, glClear, (GLbitfield mask), (mask))
ZTGL_DIRECT(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a))
ZTGL_DIRECT(void, glClearDepth, (GLclampd depth), (depth))
ZTGL_DIRECT(void, glClearStencil, (GLint s), (s))
ZTGL_DIRECT(void, glLightf, (GLenum light, GLenum name, GLfloat value), (light, name, value))
ZTGL_DIRECT(void, glLightfv, (GLenum light, GLenum name, const GLfloat* values), (light, name, values))
ZTGL_DIRECT(void, glLightModelfv, (GLenum name, const GLfloat* values), (name, values))
ZTGL_DIRECT(void, glLightModeli, (GLenum name, GLint value), (name, value))
ZTGL_DIRECT(void, glMaterialf, (GLenum face, GLenum name, GLfloat value), (face, name, value))
ZTGL_DIRECT(void, glMaterialfv, (GLenum face, GLenum name, const GLfloat* values), (face, name, values))
ZTGL_DIRECT(void, glGetBooleanv, (GLenum name, GLboolean* values), (name, values))
ZTGL_DIRECT(void, glGetFloatv, (GLenum name, GLfloat* values), (name, values))
ZTGL_DIRECT(void, glGetIntegerv, (GLenum name, GLint* values), (name, values))
ZTGL_DIRECT(void, glPushAttrib, (GLbitfield mask), (mask))
ZTGL_DIRECT(void, glPushClientAttrib, (GLbitfield mask), (mask))
ZTGL_DIRECT(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures))
ZTGL_DIRECT(void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
ZTGL_DIRECT(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
ZTGL_DIRECT(GLboolean, glIsTexture, (GLuint texture), (texture))
ZTGL_DIRECT(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels), (target, level, internalFormat, width, height, border, format, type, pixels))
ZTGL_DIRECT(void, glTexSubImage2D, (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels), (target, level, x, y, width, height, format, type, pixels))
ZTGL_DIRECT(void, glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
ZTGL_DIRECT(void, glTexParameterfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))
ZTGL_DIRECT(void, glTexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))
ZTGL_DIRECT(void, glTexEnvfv, (GLenum target, GLenum name, const GLfloat* values), (target, name, values))
ZTGL_DIRECT(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum name, GLint* value), (target, level, name, value))
ZTGL_DIRECT(void, glPixelStorei, (GLenum name, GLint value), (name, value))
ZTGL_DIRECT(GLint, gluBuild2DMipmaps, (GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type, const void* data), (target, components, width, height, format, type, data))
ZTGL_DIRECT(GLint, gluScaleImage, (GLenum format, GLint wIn, GLint hIn, GLenum typeIn, const void* dataIn, GLint wOut, GLint hOut, GLenum typeOut, void* dataOut), (format, wIn, hIn, typeIn, dataIn, wOut, hOut, typeOut, dataOut))
ZTGL_DIRECT(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels), (x, y, width, height, format, type, pixels))
#undef ZTGL_DIRECT

// Also bring a memory context's bitmap up to date with what GL drew for it.
inline void glFlush() {
    ::glFlush();
    // Comes after the flush, so that commands still queued are handed on before the bitmap is
    // brought up to date.
    w32c::wgl::CopyDrawingToBitmap();
}
// Unlike glFlush, waits until GL has completed the commands before the copy starts, which costs
// more time.
inline void glFinish() {
    ::glFinish();
    w32c::wgl::CopyDrawingToBitmap();
}

// The loader members.
#define X(name, pointer, result, params, args, extension, core) result name params;
#include "framework/gl/ZTGLLoaderEntries.h"
#undef X

// Initialises the extension loader in the current context when it has not succeeded yet; false while no
// context is current.
bool InitializeLoader();
// Whether the current loader state lists an extension (GL or WGL); false before initialisation.
bool HasExtension(const char* name);

// Whether a GL context is current on the calling thread: without one every call here does nothing.
bool HasCurrentContext();
// Empties GL's error flags; TakeErrors also answers whether any was set.
void ClearErrors();
// Reading empties the flags, so the answer covers what happened since they were last emptied. To
// check one piece of work, call ClearErrors before it and TakeErrors after it.
bool TakeErrors();

// This query and the next two go by extension names, not by the GL version, and answer false as
// long as the loader has not been initialised.
bool IsFrameBufferObjectSupported();
// Needs three EXT extensions: the frame buffer object, multisampled storage for it, and the blit
// that resolves the samples. A driver that lists only the ARB name passes the query above and
// fails this one.
bool IsMultisampleFrameBufferSupported();
// Asks for vertex and fragment shaders together; either one alone gives false.
bool IsShaderSupported();

// attribute is 0 for position (3 floats), 1 for normal (3), 2 for texture coordinate (2) and 3 for
// colour (4); any other number does nothing. pointer is a memory address while no array buffer is
// bound and a byte offset while one is. Enabling the array is left to the caller.
void SetArrayPointer(int attribute, GLsizei stride, const void* pointer);
// Three separate arrays: positions (3 floats), normals (3) and texture coordinates (2) a vertex.
void SetSeparateVertexArrays(const std::vector<float>& positions, const std::vector<float>& normals,
                             const std::vector<float>& texCoords);
// Shares the source offscreen context's display lists with the target's when both are valid; 1 when done.
int32_t wglShareLists(const ZTGLOffscreen* source, const ZTGLOffscreen* target);
// One interleaved buffer: bytes a vertex, and its arrays bound at their offsets.
GLsizei GetInterleavedStride(const ZT3DIVertexBuffer& buffer);
// Absent attributes take no room and have their arrays switched off. With position, normal and
// colour the offsets are 0, 12 and 24 bytes and the stride is 40. The buffer stays bound
// afterwards, so call DisableVertexArrays when drawing is done.
void SetInterleavedVertexArrays(const ZT3DIVertexBuffer& buffer);
// Undoes either array setup. Unbinding the buffer matters as much as switching the arrays off:
// later client pointers would otherwise be taken as offsets into it.
void DisableVertexArrays();
// Switches off the six clip planes that every OpenGL implementation has; their equations stay
// stored.
void DisableUserPlanes();
// Affects the active texture unit only.
void SetTexture2DEnabled(bool flag);
// Fills level 0 of the bound 2D texture with RGBA bytes, reusing its storage when the size is
// unchanged. It reads pixels under the current unpack settings, so call it directly only when
// those fit the data; UploadTexturePixels sets them itself.
void UploadTextureImage(const void* pixels, const SIZE& size);
// Takes tightly packed RGBA rows, size.cx * 4 bytes each, for the bound 2D texture and keeps the
// caller's pixel-store settings. With mipmaps GLU builds the whole chain of levels; without them
// only level 0 is written, so a mipmapping minification filter would find the texture incomplete
// unless the other levels exist.
void UploadTexturePixels(const void* pixels, const SIZE& size, bool mipmaps);
// The number as a #version line writes it: "110" stands for GLSL 1.10.
ZTString GetDefaultGLSLVersion();

} // namespace Zantor::ZTGLCall
