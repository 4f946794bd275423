// GLSL programs of the 3D renderer: builds that fail leave no GL objects, uniforms are sent only to the
// current program, and the value map's types.
#include <gtest/gtest.h>

#include <variant>

#include "framework/gl/ZT3DCOpenGLShaderProgram.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLProbe.h"
#include "framework/gl/tests/GLTestContext.h"

namespace {

using namespace Zantor;
namespace gl = Zantor::ZTGLCall;

// Builds small GLSL programs in an off-screen context and follows their GL names from creation to
// deletion, counting live objects after each step. The uniform test fills a value map, applies it
// to a program and reads the values back from GL, first with another program current and then with
// the right one. The remaining two tests cover location lookup and the value map alone, the latter
// without a context.
const char kVertex[] = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
// Every uniform contributes to gl_FragColor, because the linker may drop one that has no effect,
// and its location would then be -1.
const char kFragment[] =
    "#version 110\nuniform int k;\nuniform float f;\nuniform vec3 v3;\nuniform vec4 v4;\nuniform mat3 m3;\n"
    "uniform mat4 m4;\nvoid main() { gl_FragColor = vec4(float(k) + f + v3.x + m3[1][1], v4.y, m4[2][3], 1.0); }\n";

// No shader or program object is alive in the context among the first names.
int LiveObjects() {
    // Shaders and programs share one name space, so a name counts once at most. The scan covers
    // names 1 to 63 and relies on GL handing out small ones. A shader marked for deletion but
    // still attached counts as alive.
    int live = 0;
    for (GLuint n = 1; n < 64; ++n) live += (glprobe::IsShader(n) ? 1 : 0) + (gl::glIsProgram(n) ? 1 : 0);
    return live;
}

// Each test gets its own context, so the counts start from zero.
class ShaderProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(context_.Ok()); }
    gltest::PbufferContext context_;
};

TEST_F(ShaderProgramTest, FailedBuildsLeaveNothingBehind) {
    EXPECT_FALSE(ZT3DCOpenGLShaderProgram::Create(ZTString(""), ZTString(kFragment)));
    EXPECT_EQ(LiveObjects(), 0);
    ZT3DCOpenGLShaderProgram program;
    // The vertex source is good and only the fragment source fails, so cleaning up has to include
    // the shader that did compile.
    EXPECT_FALSE(program.Build(ZTString(kVertex), ZTString("#version 110\nvoid main() { gl_FragColor = 1.0 }\n")));
    EXPECT_EQ(program.GetProgram(), 0u);
    EXPECT_EQ(program.GetVertexShader(), 0u);
    EXPECT_EQ(program.GetFragmentShader(), 0u);
    // The log outlives the cleanup: the names are back to 0, yet the reason for the failure can
    // still be read.
    EXPECT_GT(program.GetLog().GetLength(), 0);
    EXPECT_EQ(LiveObjects(), 0);
    EXPECT_FALSE(program.Use());

    // The same object can be built again after a failure.
    ASSERT_TRUE(program.Build(ZTString(kVertex), ZTString(kFragment)));
    // Two shaders and the program; the shaders are kept for as long as the program is.
    EXPECT_EQ(LiveObjects(), 3);
    EXPECT_TRUE(program.Use());
    program.Delete();
    // GL only marks a current program for deletion and removes it once it is no longer in use, so
    // it is unbound before counting.
    gl::glUseProgram(0);
    EXPECT_EQ(LiveObjects(), 0);
    {
        // Leaving the scope drops the last reference, which has to delete all three objects while
        // the context still exists.
        auto held = ZT3DCOpenGLShaderProgram::Create(ZTString(kVertex), ZTString(kFragment));
        ASSERT_TRUE(held);
        EXPECT_EQ(LiveObjects(), 3);
    }
    EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(ShaderProgramTest, UniformsReachOnlyTheCurrentProgramAndUnknownNamesAreSkipped) {
    auto program = ZT3DCOpenGLShaderProgram::Create(ZTString(kVertex), ZTString(kFragment));
    auto other = ZT3DCOpenGLShaderProgram::Create(ZTString(kVertex), ZTString(kFragment));
    ASSERT_TRUE(program && other);
    ZT3DCOpenGLUniformValues values;
    values.SetInt("k", 3);
    values.SetFloat("f", 0.5f);
    values.SetFloat3("v3", {1, 2, 3});
    values.SetFloat4("v4", {4, 5, 6, 7});
    values.SetMatrix3("m3", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ZT3DCOpenGLUniformValues::Matrix4 m4{};
    for (size_t i = 0; i < 16; ++i) m4[i] = float(i);
    values.SetMatrix4("m4", m4);
    // No such uniform exists in the shader; ApplyParams must skip it and still return true below.
    values.SetInt("missing", 9);

    ASSERT_TRUE(other->Use());
    // glUniform calls write to whichever program is current, so applying now would change the
    // other one. The call has to refuse, and k keeps the 0 that linking gave it.
    EXPECT_FALSE(program->ApplyParams(values));
    const GLuint p = program->GetProgram();
    GLint k = -1;
    glprobe::GetUniformiv(p, gl::glGetUniformLocation(p, "k"), &k);
    EXPECT_EQ(k, 0);

    ASSERT_TRUE(program->Use());
    EXPECT_TRUE(program->ApplyParams(values));
    glprobe::GetUniformiv(p, gl::glGetUniformLocation(p, "k"), &k);
    EXPECT_EQ(k, 3);
    float f[16] = {};
    glprobe::GetUniformfv(p, gl::glGetUniformLocation(p, "f"), f);
    EXPECT_EQ(f[0], 0.5f);
    glprobe::GetUniformfv(p, gl::glGetUniformLocation(p, "v3"), f);
    EXPECT_EQ((std::vector<float>(f, f + 3)), (std::vector<float>{1, 2, 3}));
    glprobe::GetUniformfv(p, gl::glGetUniformLocation(p, "v4"), f);
    EXPECT_EQ((std::vector<float>(f, f + 4)), (std::vector<float>{4, 5, 6, 7}));
    glprobe::GetUniformfv(p, gl::glGetUniformLocation(p, "m3"), f);
    // The nine values come back in the order they were set, so the matrix is sent column-major; a
    // transposed upload would read 1, 4, 7 and so on.
    EXPECT_EQ((std::vector<float>(f, f + 9)), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    glprobe::GetUniformfv(p, gl::glGetUniformLocation(p, "m4"), f);
    // Element 11 is column 2, row 3, the one the shader reads as m4[2][3]. A transposed upload
    // would put 14 there.
    EXPECT_EQ(f[11], 11.0f);
}

TEST(ShaderParamManagerTest, OnlyFoundLocationsAreCached) {
    gltest::PbufferContext context;
    ASSERT_TRUE(context.Ok());
    auto program = ZT3DCOpenGLShaderProgram::Create(ZTString(kVertex), ZTString(kFragment));
    ASSERT_TRUE(program);
    auto manager = ZT3DCOpenGLShaderParamManager::Create(program->GetProgram());
    const GLint k = manager->GetLocation("k");
    EXPECT_GE(k, 0);
    EXPECT_EQ(manager->GetLocation("k"), k);
    EXPECT_EQ(manager->GetLocation("absent"), -1);
    // Asked twice so that the repeated lookup is checked as well: a name that was not found must
    // give -1 again, not a remembered location.
    EXPECT_EQ(manager->GetLocation("absent"), -1);
}

TEST(UniformValuesTest, ASecondSetterReplacesTheTypeToo) {
    ZT3DCOpenGLUniformValues values;
    values.SetInt("ZTGLshading", 2);
    values.SetFloat("ZTGLshading", 1.5f);
    ASSERT_EQ(values.Values().size(), 1u);
    const auto& v = values.Values().at("ZTGLshading");
    // Fatal on purpose, as std::get would throw if the entry still held the int.
    ASSERT_TRUE(std::holds_alternative<float>(v));
    EXPECT_EQ(std::get<float>(v), 1.5f);
}

} // namespace
