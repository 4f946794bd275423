/*
 * Resolves the GL and WGL entry points beyond OpenGL 1.1 and implements the helpers for vertex
 * arrays, texture uploads and state switches. The list in ZTGLLoaderEntries.h is expanded several
 * times, giving an enum, a table and forwarding functions that agree by position. A call to such a
 * function goes through EntryOf, which runs InitializeLoader first and so needs a current context
 * until that has succeeded once. The results sit in one process-wide Loader that is filled once
 * and read without a lock afterwards.
 */
#include "framework/gl/ZTGLCall.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/gl/ZT3DCOpenGLVertexBuffer.h"
#include "framework/gl/ZTGLOffscreen.h"

namespace Zantor::ZTGLCall {

namespace {

enum Entry {
#define X(name, pointer, result, params, args, extension, core) k_##name,
#include "framework/gl/ZTGLLoaderEntries.h"
#undef X
    kEntryCount
};

struct EntryInfo {
    const char* name;
    const char* extension;
    int core;  // major * 10 + minor; 0 when reached only through the extension
};

// Same order as Entry, because both expand the same list: one index finds an entry here and its
// pointer in Loader::entries.
const EntryInfo kEntries[] = {
#define X(name, pointer, result, params, args, extension, core) {#name, extension, core},
#include "framework/gl/ZTGLLoaderEntries.h"
#undef X
};

struct Loader {
    std::mutex lock;
    // Stored last, with release order: a thread that reads true with acquire order also sees the
    // finished extension text and pointers.
    std::atomic<bool> ready{false};
    std::string extensions;  // " name name ... " (GL and WGL)
    std::atomic<void (*)()> entries[kEntryCount] = {};
};

// Allocated once and never deleted, so GL calls made while static objects are being destroyed
// still find the table.
Loader& L() {
    static auto* l = new Loader;
    return *l;
}

// "major.minor..." at the start of a version string, as major * 10 + minor.
int VersionOf(const char* text) {
    int major = 0, minor = 0;
    // "2.1.0" gives 21 and "4.6.0" gives 46. Null or unreadable text gives 0, which meets no core
    // requirement.
    if (!text || std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

void (*EntryOf(Entry e))() {
    if (!InitializeLoader()) return nullptr;
    return L().entries[e].load(std::memory_order_acquire);
}

} // namespace

bool InitializeLoader() {
    Loader& l = L();
    if (l.ready.load(std::memory_order_acquire)) return true;
    // Nothing is recorded on this path, so a later call with a context current can still succeed.
    if (!wglGetCurrentContext()) return false;
    std::lock_guard<std::mutex> g(l.lock);
    // Another thread may have filled the table while this one waited for the lock.
    if (l.ready.load(std::memory_order_relaxed)) return true;
    const char* gl = reinterpret_cast<const char*>(::glGetString(GL_EXTENSIONS));
    const char* wgl = wglGetExtensionsStringARB(wglGetCurrentDC());
    // The spaces at both ends let a search for " name " match whole names: " GL_EXT_texture " is
    // not found in " GL_EXT_texture3D ". A null string counts as empty.
    l.extensions = " " + w32c::wgl::WithoutHiddenExtensions(std::string(gl ? gl : "") + " " + (wgl ? wgl : "")) + " ";
    const int version = VersionOf(reinterpret_cast<const char*>(::glGetString(GL_VERSION)));
    for (int i = 0; i < kEntryCount; ++i) {
        const EntryInfo& info = kEntries[i];
        const bool listed = l.extensions.find(std::string(" ") + info.extension + " ") != std::string::npos;
        // With core 15, version 21 is enough by itself, while version 14 needs the extension
        // listed. Core 0 must be ruled out first, as any version is at least 0.
        const bool core = info.core && version >= info.core;
        l.entries[i].store(listed || core ? wglGetProcAddress(info.name) : nullptr, std::memory_order_relaxed);
    }
    l.ready.store(true, std::memory_order_release);
    return true;
}

bool HasExtension(const char* name) {
    if (!InitializeLoader() || !name) return false;
    return L().extensions.find(std::string(" ") + name + " ") != std::string::npos;
}

// result() is the zero value of the return type and is also valid for void, so one body serves
// both kinds of function.
#define X(name, pointer, result, params, args, extension, core)                        \
    result name params {                                                               \
        auto f = reinterpret_cast<pointer>(EntryOf(k_##name));                         \
        return f ? f args : result();                                                  \
    }
#include "framework/gl/ZTGLLoaderEntries.h"
#undef X

bool HasCurrentContext() { return wglGetCurrentContext() != nullptr; }

void ClearErrors() { TakeErrors(); }

bool TakeErrors() {
    // GL can hold several error flags and glGetError clears one a call, so reading goes on until
    // none is left.
    bool any = false;
    while (::glGetError() != GL_NO_ERROR) any = true;
    return any;
}

bool IsFrameBufferObjectSupported() { return HasExtension("GL_ARB_framebuffer_object"); }

bool IsMultisampleFrameBufferSupported() {
    return HasExtension("GL_EXT_framebuffer_object") && HasExtension("GL_EXT_framebuffer_blit") &&
           HasExtension("GL_EXT_framebuffer_multisample");
}

bool IsShaderSupported() { return HasExtension("GL_ARB_vertex_shader") && HasExtension("GL_ARB_fragment_shader"); }

namespace {
// Both tables are indexed by attribute number, as are the cases of SetArrayPointer. Their order is
// also the order of the parts inside an interleaved vertex.
constexpr int kAttributeFloats[] = {3, 3, 2, 4};
constexpr GLenum kAttributeStates[] = {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY};
} // namespace

void SetArrayPointer(int attribute, GLsizei stride, const void* pointer) {
    switch (attribute) {
    case 0: glVertexPointer(3, GL_FLOAT, stride, pointer); break;
    case 1: glNormalPointer(GL_FLOAT, stride, pointer); break;
    case 2: glTexCoordPointer(2, GL_FLOAT, stride, pointer); break;
    case 3: glColorPointer(4, GL_FLOAT, stride, pointer); break;
    default: break;
    }
}

void SetSeparateVertexArrays(const std::vector<float>& positions, const std::vector<float>& normals,
                             const std::vector<float>& texCoords) {
    const std::vector<float>* arrays[] = {&positions, &normals, &texCoords};
    // Client arrays: a bound buffer would turn the pointers into offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int i = 0; i < 3; ++i) {
        if (arrays[i]->empty()) {
            glDisableClientState(kAttributeStates[i]);
        } else {
            glEnableClientState(kAttributeStates[i]);
            // GL keeps the address, not the floats: the vectors must stay alive and unresized
            // until drawing is done. Stride 0 means tightly packed.
            SetArrayPointer(i, 0, arrays[i]->data());
        }
    }
    // These three arrays carry no colours; a colour array left on would be read through an old
    // pointer.
    glDisableClientState(GL_COLOR_ARRAY);
}

int32_t wglShareLists(const ZTGLOffscreen* source, const ZTGLOffscreen* target) {
    if (!source || !target || !source->valid || !target->valid) return 0;
    // The leading :: reaches the WGL function, since the plain name finds this one.
    return ::wglShareLists(source->glContext, target->glContext) ? 1 : 0;
}

GLsizei GetInterleavedStride(const ZT3DIVertexBuffer& buffer) {
    GLsizei floats = 0;
    // Position, normal and texture coordinate make 3 + 3 + 2 = 8 floats, so 32 bytes.
    for (size_t a = 0; a < 4; ++a)
        if (buffer.HasAttribute(a)) floats += kAttributeFloats[a];
    return floats * GLsizei(sizeof(float));
}

void SetInterleavedVertexArrays(const ZT3DIVertexBuffer& buffer) {
    const GLsizei stride = GetInterleavedStride(buffer);
    // Bound before the pointer calls, because each of them records the buffer that is bound at
    // that moment.
    glBindBuffer(GL_ARRAY_BUFFER, buffer.GetName());
    size_t offset = 0;  // in floats
    for (size_t a = 0; a < 4; ++a) {
        if (!buffer.HasAttribute(a)) {
            glDisableClientState(kAttributeStates[a]);
            continue;
        }
        glEnableClientState(kAttributeStates[a]);
        SetArrayPointer(int(a), stride, reinterpret_cast<const void*>(offset * sizeof(float)));
        offset += size_t(kAttributeFloats[a]);
    }
}

void DisableVertexArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DisableUserPlanes() {
    for (GLenum p = GL_CLIP_PLANE0; p <= GL_CLIP_PLANE5; ++p) glDisable(p);
}

void SetTexture2DEnabled(bool flag) {
    if (flag) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
}

void UploadTextureImage(const void* pixels, const SIZE& size) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // A new texture reports 0 by 0 and takes the second branch, which gives it storage; later
    // images of the same size only replace its pixels.
    if (width == size.cx && height == size.cy)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.cx, size.cy, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.cx, size.cy, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void UploadTexturePixels(const void* pixels, const SIZE& size, bool mipmaps) {
    // The settings below would otherwise leak into later uploads; the pop at the end restores the
    // caller's.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, size.cx);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    if (mipmaps)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size.cx, size.cy, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else
        UploadTextureImage(pixels, size);
    ::glPopClientAttrib();
}

ZTString GetDefaultGLSLVersion() { return ZTString("110"); }

} // namespace Zantor::ZTGLCall
