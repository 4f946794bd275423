/*
 * Exercises the GL call layer against live contexts by making calls through it and then reading
 * the resulting state, pixels or return values, often with direct GL queries. The tests that need
 * a context make their own, either a PbufferContext or, for the last one, a WGL context on a
 * memory bitmap. Loader behaviour depends on what happened earlier in the process, so the case
 * without a context has to come before any other, and the old-driver case runs in a child process.
 * That child sends back one line of values, which the parent compares.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "testkit/ChildProcess.h"
#include "win32compat/testing/TestSettings.h"

namespace {

namespace gl = Zantor::ZTGLCall;
using Zantor::ZTString;

// Every extension the loader members come through.
const char kAllLoaderExtensions[] =
    "GL_ARB_vertex_buffer_object GL_EXT_blend_func_separate GL_EXT_blend_minmax GL_EXT_blend_equation_separate "
    "GL_ARB_multitexture GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit "
    "GL_ARB_shader_objects GL_ARB_framebuffer_object GL_ARB_vertex_shader GL_ARB_fragment_shader";

// In a GL 1.1 driver with every extension hidden: what the loader members answer.
QV_CHILD_MAIN(GLCallOldDriver) {
    gltest::PbufferContext context;
    // Nothing is sent on this path, and the exit code differs from the 0 the parent expects.
    if (!context.Ok()) return 2;
    // Starting values that a call doing nothing leaves in place. Zeros here could not be told from
    // names that were cleared.
    GLuint names[2] = {77, 78};
    gl::glGenFramebuffersEXT(2, names);
    const GLuint shader = gl::glCreateShader(GL_VERTEX_SHADER);
    const GLboolean isBuffer = gl::glIsBuffer(1);
    char line[200];
    // The order matters to the parent, which matches the text: version, the two names, the shader,
    // the buffer answer, then the three support flags.
    std::snprintf(line, sizeof line, "%s %u %u %u %d %d %d %d", ::glGetString(GL_VERSION), names[0], names[1],
                  shader, int(isBuffer), int(gl::IsShaderSupported()), int(gl::IsFrameBufferObjectSupported()),
                  int(gl::IsMultisampleFrameBufferSupported()));
    testkit::ChildSend(line);
    return 0;
}

// Runs first in a fresh process: nothing is current yet.
TEST(ZTGLCallTest, WithoutAContextLoaderMembersAnswerZeroAndALaterCallStillInitialises) {
    gltest::PinSoftwareRenderer();
    // These calls fail for want of a current context, and they come first on purpose. The same
    // calls succeed further down, which shows that an early failure is not remembered as the final
    // answer.
    EXPECT_FALSE(gl::InitializeLoader());
    EXPECT_EQ(gl::glCreateShader(GL_VERTEX_SHADER), 0u);
    EXPECT_EQ(gl::glCreateProgram(), 0u);
    EXPECT_FALSE(gl::IsShaderSupported());
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    const GLuint shader = gl::glCreateShader(GL_VERTEX_SHADER);
    EXPECT_NE(shader, 0u);
    EXPECT_TRUE(gl::IsShaderSupported());
    EXPECT_TRUE(gl::IsFrameBufferObjectSupported());
    EXPECT_TRUE(gl::IsMultisampleFrameBufferSupported());
    gl::glDeleteShader(shader);
}

TEST(ZTGLCallTest, AnOldDriverWithNoExtensionsGetsHarmlessNoOps) {
    std::string line;
    {
        // The settings are declared before the child in the same block, so they are in place when
        // it starts and, as destructors run in reverse order, outlive it.
        w32c::testsettings::ScopedSetting version("MESA_GL_VERSION_OVERRIDE", "1.1");
        w32c::testsettings::ScopedSetting hide("QUILVANE_GL_HIDDEN_EXTENSIONS", kAllLoaderExtensions);
        testkit::ChildProcess child("GLCallOldDriver");
        ASSERT_TRUE(child.Receive(line));
        EXPECT_EQ(child.Wait(), 0);
    }
    // The trailing space makes this exactly version 1.1, not a longer number that begins the same
    // way.
    EXPECT_EQ(line.substr(0, 4), "1.1 ") << line;
    // 77 and 78 came back untouched. The five zeros are the shader name, the buffer answer and the
    // shader, framebuffer and multisample support flags.
    EXPECT_NE(line.find(" 77 78 0 0 0 0 0"), std::string::npos) << line;
}

TEST(ZTGLCallTest, ForwardingMembersLeaveTheStateDirectCallsLeave) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    gl::glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLfloat clear[4] = {};
    ::glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.25f);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    // One forwarded call, the state it should change and the value expected there. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Case {
        void (*set)();
        GLenum query;
        GLint expected;
    };
    // Each expected value differs from what the state holds before its row runs, so a call that
    // did nothing would fail. The two Separate rows query the alpha half, whose arguments differ
    // from the colour half, so swapped or dropped arguments show up too.
    const Case cases[] = {
        {[] { gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }, GL_BLEND_SRC, GL_SRC_ALPHA},
        {[] { gl::glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_DST_ALPHA, GL_ONE); }, GL_BLEND_SRC_ALPHA, GL_DST_ALPHA},
        {[] { gl::glBlendEquation(GL_MAX); }, GL_BLEND_EQUATION_RGB, GL_MAX},
        {[] { gl::glBlendEquationSeparate(GL_FUNC_ADD, GL_MIN); }, GL_BLEND_EQUATION_ALPHA, GL_MIN},
        {[] { gl::glActiveTexture(GL_TEXTURE1); }, GL_ACTIVE_TEXTURE, GL_TEXTURE1},
        {[] { gl::glDepthFunc(GL_GEQUAL); }, GL_DEPTH_FUNC, GL_GEQUAL},
        {[] { gl::glStencilFunc(GL_EQUAL, 3, 0xFF); }, GL_STENCIL_REF, 3},
        {[] { gl::glMatrixMode(GL_TEXTURE); }, GL_MATRIX_MODE, GL_TEXTURE},
        {[] { gl::glShadeModel(GL_FLAT); }, GL_SHADE_MODEL, GL_FLAT},
        {[] { gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 2); }, GL_UNPACK_ALIGNMENT, 2},
        {[] { gl::glEnable(GL_CULL_FACE); }, GL_CULL_FACE, 1},
        {[] { gl::glViewport(1, 2, 3, 4); }, GL_VIEWPORT, 1},
    };
    for (const Case& c : cases) {
        c.set();
        // GL_VIEWPORT writes four integers, so a single one would be overrun. Only the first is
        // compared, which for the viewport is x.
        GLint value[4] = {};
        ::glGetIntegerv(c.query, value);
        EXPECT_EQ(value[0], c.expected) << std::hex << c.query;
    }
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    GLuint buffer = 0;
    gl::glGenBuffers(1, &buffer);
    gl::glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const float data[4] = {1, 2, 3, 4};
    gl::glBufferData(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    EXPECT_TRUE(gl::glIsBuffer(buffer));
    GLint size = 0;
    ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &size);
    // The variable holds the name of the bound buffer at this point, not a size.
    EXPECT_EQ(GLuint(size), buffer);
    // Besides switching the arrays off, this unbinds the array buffer. Otherwise a later
    // client-memory pointer would be taken as an offset into it.
    gl::DisableVertexArrays();
    ::glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &size);
    EXPECT_EQ(size, 0);
    gl::glDeleteBuffers(1, &buffer);
    EXPECT_FALSE(gl::glIsBuffer(buffer));
    GLuint fbo = 0;
    gl::glGenFramebuffersEXT(1, &fbo);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    GLint bound = 0;
    ::glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(GLuint(bound), fbo);
    gl::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl::glDeleteFramebuffersEXT(1, &fbo);
}

TEST(ZTGLCallTest, ShadersCompileLinkAndTakeUniformsThroughTheLoader) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    // A fragment shader alone is enough here, since in this GLSL version fixed-function vertex
    // processing stands in for the missing vertex shader.
    const char* source = "#version 110\nuniform vec4 tint;\nvoid main() { gl_FragColor = tint; }\n";
    const GLuint shader = gl::glCreateShader(GL_FRAGMENT_SHADER);
    gl::glShaderSource(shader, 1, &source, nullptr);
    gl::glCompileShader(shader);
    GLint ok = 0;
    gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    ASSERT_EQ(ok, GL_TRUE);
    const GLuint program = gl::glCreateProgram();
    gl::glAttachShader(program, shader);
    gl::glLinkProgram(program);
    gl::glGetProgramiv(program, GL_LINK_STATUS, &ok);
    ASSERT_EQ(ok, GL_TRUE);
    EXPECT_TRUE(gl::glIsProgram(program));
    gl::glUseProgram(program);
    const GLint tint = gl::glGetUniformLocation(program, "tint");
    // GL gives -1 for a uniform that is not active. The shader writes tint to its output, so it
    // must have a location.
    ASSERT_GE(tint, 0);
    // glUniform4f acts on the program in use, so it has to follow glUseProgram.
    gl::glUniform4f(tint, 0.0f, 1.0f, 0.0f, 1.0f);
    gl::glClear(GL_COLOR_BUFFER_BIT);
    gl::glBegin(GL_QUADS);
    // The matrices of a fresh context are identity, so these corners from -1 to 1 cover the whole
    // viewport, including the pixel read below.
    gl::glVertex2f(-1, -1);
    gl::glVertex2f(1, -1);
    gl::glVertex2f(1, 1);
    gl::glVertex2f(-1, 1);
    ::glEnd();
    unsigned char px[4] = {};
    gl::glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    // The clear colour was left at its default black, so full green can only come from the
    // uniform.
    EXPECT_EQ(px[1], 255);
    gl::glUseProgram(0);
    gl::glDeleteProgram(program);
    gl::glDeleteShader(shader);
    EXPECT_TRUE(ZTString::IsEqual(gl::GetDefaultGLSLVersion(), ZTString("110")));
}

TEST(ZTGLCallTest, UtilityFunctionsLeaveTheArrayAndTextureStateTheyName) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    // Three vertices: nine position floats and six texture coordinates. The empty normals vector
    // stands for an attribute that is absent, and its array must end up disabled.
    const std::vector<float> positions(9, 0.5f), normals, texCoords(6, 0.25f);
    gl::SetSeparateVertexArrays(positions, normals, texCoords);
    EXPECT_TRUE(::glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(::glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(::glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_FALSE(::glIsEnabled(GL_COLOR_ARRAY));
    void* pointer = nullptr;
    ::glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    // GL holds the address of the vector's own storage, so the vector must outlive any draw that
    // uses it.
    EXPECT_EQ(pointer, positions.data());
    GLint value = 0;
    ::glGetIntegerv(GL_TEXTURE_COORD_ARRAY_SIZE, &value);
    EXPECT_EQ(value, 2);
    // Index 3 is the colour array, with four components per vertex. Size and stride are queried
    // without drawing, so the small offset is not read as memory.
    gl::SetArrayPointer(3, 20, reinterpret_cast<const void*>(12));
    ::glGetIntegerv(GL_COLOR_ARRAY_SIZE, &value);
    EXPECT_EQ(value, 4);
    ::glGetIntegerv(GL_COLOR_ARRAY_STRIDE, &value);
    EXPECT_EQ(value, 20);
    gl::DisableVertexArrays();
    for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY})
        EXPECT_FALSE(::glIsEnabled(a));
    // The six plane constants are consecutive, so a loop can walk them. All are enabled first so
    // that turning them off is visible.
    for (GLenum p = GL_CLIP_PLANE0; p <= GL_CLIP_PLANE5; ++p) ::glEnable(p);
    gl::DisableUserPlanes();
    for (GLenum p = GL_CLIP_PLANE0; p <= GL_CLIP_PLANE5; ++p) EXPECT_FALSE(::glIsEnabled(p));
    gl::SetTexture2DEnabled(true);
    EXPECT_TRUE(::glIsEnabled(GL_TEXTURE_2D));
    gl::SetTexture2DEnabled(false);
    EXPECT_FALSE(::glIsEnabled(GL_TEXTURE_2D));

    // Uploads: same size replaces the level; one dimension off defines a new one. Rows are tightly packed.
    GLuint texture = 0;
    gl::glGenTextures(1, &texture);
    gl::glBindTexture(GL_TEXTURE_2D, texture);
    std::vector<unsigned char> pixels(3 * 2 * 4, 0x40);
    gl::UploadTexturePixels(pixels.data(), SIZE{3, 2}, false);
    // Same width as the level before it and one row more, so a size test that looked at the width
    // alone would wrongly replace instead of define.
    std::vector<unsigned char> other(3 * 3 * 4, 0x80);
    gl::UploadTextureImage(other.data(), SIZE{3, 3});
    GLint w = 0, h = 0;
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    ::glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 4);  // the pixel-store state came back
    std::vector<unsigned char> mip(4 * 4 * 4, 0xC0);
    // True asks for mipmaps: level 0 is 4 wide, level 1 is 2 and level 2 is 1.
    gl::UploadTexturePixels(mip.data(), SIZE{4, 4}, true);
    ::glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 1);  // GLU built the chain down to 1 x 1
    // A row is 4 * 4 = 16 bytes, a multiple of the default pack alignment of 4, so the image reads
    // back without padding and compares byte for byte.
    std::vector<unsigned char> back(4 * 4 * 4);
    ::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, mip);
    gl::glDeleteTextures(1, &texture);
}

TEST(ZTGLCallTest, GLUWorksInAnEGLContext) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    // A 2 x 2 image scaled to one pixel averages its four.
    const unsigned char in[16] = {0, 10, 20, 255, 100, 30, 60, 255, 200, 50, 100, 255, 40, 70, 140, 255};
    unsigned char out[4] = {};
    ASSERT_EQ(gl::gluScaleImage(GL_RGBA, 2, 2, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, out), 0);
    // Each channel is averaged by itself. Red is (0 + 100 + 200 + 40) / 4 = 85, green (10 + 30 +
    // 50 + 70) / 4 = 40 and blue (20 + 60 + 100 + 140) / 4 = 80.
    EXPECT_EQ(out[0], 85);
    EXPECT_EQ(out[1], 40);
    EXPECT_EQ(out[2], 80);
    EXPECT_EQ(out[3], 255);
    // The projection GLU sets up maps the corners of its rectangle to the viewport's.
    ::glViewport(0, 0, 16, 16);
    ::glMatrixMode(GL_PROJECTION);
    ::glLoadIdentity();
    // gluOrtho2D multiplies the current matrix, so the identity has to be loaded first and the
    // projection selected.
    gl::gluOrtho2D(0, 8, 0, 4);
    GLdouble model[16], projection[16];
    GLint viewport[4];
    ::glGetDoublev(GL_MODELVIEW_MATRIX, model);
    ::glGetDoublev(GL_PROJECTION_MATRIX, projection);
    ::glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble x = 0, y = 0, z = 0;
    // (8, 4) is the upper right corner of the rectangle and becomes (1, 1) in normalised
    // coordinates. The viewport maps that to (1 + 1) / 2 * 16 = 16 on both axes.
    ASSERT_EQ(gluProject(8, 4, 0, model, projection, viewport, &x, &y, &z), GL_TRUE);
    EXPECT_DOUBLE_EQ(x, 16);
    EXPECT_DOUBLE_EQ(y, 16);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ZTGLCallTest, FlushAndFinishBringAMemoryContextsBitmapUpToDate) {
    gltest::PinSoftwareRenderer();
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    // A new memory DC holds a 1 x 1 monochrome bitmap, so the real one must be selected before the
    // pixel format is chosen for it.
    HGDIOBJ previous = SelectObject(dc, bitmap);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 32;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC rc = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, rc));
    const uint32_t* bits = static_cast<const uint32_t*>(p);
    gl::glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    gl::glClear(GL_COLOR_BUFFER_BIT);
    gl::glFlush();
    // Read as a 32-bit integer, a pixel is alpha, red, green, blue from the top byte down, so
    // opaque green is 0xFF00FF00.
    EXPECT_EQ(bits[0], 0xFF00FF00u);
    // A different colour from the first clear, so the check after glFinish cannot pass on what
    // glFlush already delivered.
    gl::glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    gl::glClear(GL_COLOR_BUFFER_BIT);
    gl::glFinish();
    // Index 7 is the last of the 4 * 2 pixels, so the update has reached the far end of the
    // bitmap.
    EXPECT_EQ(bits[7], 0xFFFFFFFFu);
    // The context is made not current before it is deleted, and the old bitmap goes back into the
    // DC because GDI does not delete one that is still selected.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
