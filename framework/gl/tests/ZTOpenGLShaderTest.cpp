// The small GLSL program: compile results agree with a reference compiler, the log, the slots, linking,
// use and the uniform setters.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/gl/ZTGLCall.h"
#include "framework/gl/ZTOpenGLShader.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/GlslReference.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Feeds small GLSL 1.10 texts to the shader class and checks its verdicts, first against a
// reference compiler and then through the life of one program: create, compile, link, use, set
// uniforms, delete. The two texts here are the valid pair that the tests share; their uniforms m,
// k and w are the ones set and read back at the end. Tests hold a PbufferContext while they work,
// because the shader class needs a current GL context and does not make one.
const char kVertex[] = "#version 110\nuniform mat3 m;\nvoid main() { gl_Position = vec4(m * gl_Vertex.xyz, 1.0); }\n";
// Both k and w[1] feed the output colour, which keeps them active after linking; an unused uniform
// may lose its location.
const char kFragment[] =
    "#version 110\nuniform int k;\nuniform float w[3];\nvoid main() { gl_FragColor = vec4(float(k) * w[1]); }\n";

struct Source {
    const char* name;  // its file name for the reference compiler; the extension gives the stage
    const char* text;
};

// The table holds no expected verdicts; they come from the reference compiler. Most of the invalid
// entries break one rule each, such as int_to_float, since version 1.10 has no implicit conversion
// from int to float.
const Source kSources[] = {
    {"valid.vert", kVertex},
    {"valid.frag", kFragment},
    {"missing_semicolon.frag", "#version 110\nvoid main() { gl_FragColor = vec4(1.0) }\n"},
    {"undeclared.vert", "#version 110\nvoid main() { gl_Position = position; }\n"},
    {"int_to_float.frag", "#version 110\nvoid main() { float f = 1; gl_FragColor = vec4(f); }\n"},
    {"in_keyword.vert", "#version 110\nin vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n"},
    {"wrong_arity.frag", "#version 110\nvoid main() { gl_FragColor = vec3(1.0); }\n"},
    {"loop.frag", "#version 110\nuniform float a[4];\nvoid main() { float s = 0.0; for (int i = 0; i < 4; ++i) s += a[i]; gl_FragColor = vec4(s); }\n"},
    {"no_main.vert", "#version 110\nfloat f() { return 1.0; }\n"},
};

// The length test keeps size() - 5 from wrapping around on a short name, and a bare ".vert" does
// not count either.
bool IsVertex(const std::string& name) { return name.size() > 5 && name.compare(name.size() - 5, 5, ".vert") == 0; }

// Which of the files the reference compiler accepts, all in one run.
std::map<std::string, bool> ReferenceResults(const std::string& folder) {
    std::vector<std::string> paths;
    for (const Source& s : kSources) {
        // The stream is a temporary, so each file is flushed and closed at the end of its
        // statement, before the compiler reads it.
        paths.push_back(folder + "/" + s.name);
        std::ofstream(paths.back(), std::ios::binary) << s.text;
    }
    const auto results = glslreference::Accepted(paths);
    std::map<std::string, bool> byName;
    // A file the compiler gave no result for counts as rejected.
    for (const Source& s : kSources) byName[s.name] = results.count(folder + "/" + s.name) && results.at(folder + "/" + s.name);
    return byName;
}

TEST(ZTOpenGLShaderTest, CompileResultsAgreeWithTheReferenceCompiler) {
    const auto reference = ReferenceResults(testkit::CurrentPrefix());
    // Equal sizes mean that no two entries share a name; a duplicate would collapse into one map
    // key.
    ASSERT_EQ(reference.size(), std::size(kSources));
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    ZTOpenGLShader shader;
    // Needed before any compile: without a program the compile calls answer 0.
    ASSERT_EQ(shader.CreateProgram(), 1);
    int accepted = 0;
    for (const Source& s : kSources) {
        const int32_t ok = IsVertex(s.name) ? shader.CompileVertexShader(s.text, 0) : shader.CompileFragmentShader(s.text, 0);
        // Added before the skip below, so no_main.vert counts here even though its verdict is not
        // compared.
        accepted += ok;
        // Mesa checks for main only when linking.
        if (std::string(s.name) == "no_main.vert") continue;
        EXPECT_EQ(ok == 1, reference.at(s.name)) << s.name;
        if (!ok) {
            // A failed compile has to leave a reason in the log.
            EXPECT_GT(shader.GetLog().GetLength(), 0) << s.name;
        }
    }
    // Two sides that rejected everything would agree as well; the valid pair has to get through.
    EXPECT_GE(accepted, 2);
}

// A shader compiled again after the program was linked takes the old one's place: the program links
// again and runs the new one, and GL is left without an error.
TEST(ZTOpenGLShaderTest, ARecompiledShaderReplacesTheAttachedOne) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    ZTOpenGLShader shader;
    ASSERT_EQ(shader.CreateProgram(), 1);
    ASSERT_EQ(shader.CompileVertexShader(kVertex, 0), 1);
    ASSERT_EQ(shader.CompileFragmentShader(kFragment, 0), 1);
    ASSERT_EQ(shader.Link(), 1);
    // Has z in place of k and w, so the active uniforms reveal which fragment shader the program
    // was linked from.
    const char other[] = "#version 110\nuniform float z;\nvoid main() { gl_FragColor = vec4(z); }\n";
    ASSERT_EQ(shader.CompileFragmentShader(other, 0), 1);
    ASSERT_EQ(shader.Link(), 1) << "the old fragment shader stayed attached";
    EXPECT_NE(gl::glGetUniformLocation(shader.GetProgram(), "z"), -1);
    // -1 means that the linked program has no such active uniform, so the old shader is really
    // out.
    EXPECT_EQ(gl::glGetUniformLocation(shader.GetProgram(), "k"), -1);
    // Links once more with nothing recompiled, to show that the replacement left the program in a
    // state that can be linked again.
    ASSERT_EQ(shader.Link(), 1);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST(ZTOpenGLShaderTest, AProgramLinksAndTakesItsUniforms) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    ZTOpenGLShader shader;
    // With no program yet, each operation answers 0 instead of reaching GL with name 0.
    EXPECT_EQ(shader.Link(), 0);
    EXPECT_EQ(shader.Use(), 0);
    EXPECT_EQ(shader.Unuse(), 0);
    // Before a program nothing is compiled.
    EXPECT_EQ(shader.CompileVertexShader(kVertex, 0), 0);
    EXPECT_EQ(shader.GetVertexShader(), 0u);
    EXPECT_EQ(shader.GetLog().GetLength(), 0);

    ASSERT_EQ(shader.CreateProgram(), 1);
    ASSERT_EQ(shader.CompileVertexShader(kVertex, 0), 1);
    // Kept so that the fate of the first shader can be checked after the second compile replaces
    // it.
    const uint32_t first = shader.GetVertexShader();
    ASSERT_EQ(shader.CompileVertexShader(kVertex, 0), 1);
    // The first shader is gone: its name is free or was given again.
    auto isShader = reinterpret_cast<PFNGLISSHADERPROC>(wglGetProcAddress("glIsShader"));
    EXPECT_TRUE(first == shader.GetVertexShader() || !isShader(first));
    // An explicit length ends the text even without a terminating zero.
    std::string fragment = std::string(kFragment) + "garbage that does not compile";
    // sizeof counts the terminating zero, hence the - 1. The length ends exactly where the garbage
    // begins; the other calls pass 0 with terminated text.
    ASSERT_EQ(shader.CompileFragmentShader(fragment.data(), int32_t(sizeof kFragment - 1)), 1);
    ASSERT_EQ(shader.Link(), 1);
    ASSERT_EQ(shader.Use(), 1);
    GLint current = 0;
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), shader.GetProgram());

    // The setters follow Use because glUniform calls write to the program in use.
    shader.SetUniformInt("k", 7);
    const float weights[3] = {0.5f, 1.5f, 2.5f};
    shader.SetUniformFloatArray("w", 3, weights);
    const float matrix[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    shader.SetUniformMatrix3("m", 1, 5, matrix);  // any true flag transposes
    // An unknown name has location -1, which GL ignores, so the error check below still finds
    // nothing.
    shader.SetUniformInt("absent", 1);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
    auto getInt = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(wglGetProcAddress("glGetUniformiv"));
    auto getFloat = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(wglGetProcAddress("glGetUniformfv"));
    GLint k = 0;
    getInt(shader.GetProgram(), gl::glGetUniformLocation(shader.GetProgram(), "k"), &k);
    EXPECT_EQ(k, 7);
    float w1 = 0;
    // The middle element shows that the whole array was sent and not just its first value.
    getFloat(shader.GetProgram(), gl::glGetUniformLocation(shader.GetProgram(), "w[1]"), &w1);
    EXPECT_EQ(w1, 1.5f);
    float m[9] = {};
    getFloat(shader.GetProgram(), gl::glGetUniformLocation(shader.GetProgram(), "m"), m);
    // GL returns matrices column by column. Input 1 2 3 / 4 5 6 / 7 8 9, transposed, has the first
    // column 1 4 7, so m[1] is 4; without transposing it would be 2.
    EXPECT_EQ(m[1], 4.0f);  // transposed
    EXPECT_EQ(m[3], 2.0f);

    // Must come before Delete: GL merely marks a program in use for deletion, and glIsProgram
    // would still say true.
    ASSERT_EQ(shader.Unuse(), 1);
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // Delete resets the stored name to 0, so the old one is saved for the last check.
    const uint32_t program = shader.GetProgram();
    shader.Delete();
    EXPECT_EQ(shader.GetProgram(), 0u);
    EXPECT_EQ(shader.GetFragmentShader(), 0u);
    EXPECT_FALSE(gl::glIsProgram(program));
}

} // namespace
