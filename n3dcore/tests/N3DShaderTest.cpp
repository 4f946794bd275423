/*
 * Runs N3DShader against a live GL context with the resource manager up, because the GLSL texts
 * come from the resource package and the results are read back from GL itself. The first test
 * checks the packaged texts on their own, and the others follow a slot from loading, through Begin
 * and End, to DeleteAll. A slot's state reads 0 before a load, 1 once loaded and 2 after a failure
 * or for an index out of range. Begin works only on a slot that was loaded first, and it copies
 * the shader's fields and GL's light switches into uniforms, so both have to be set before it is
 * called.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/gl/tests/GlslReference.h"
#include "n3dcore/N3DPlatform.h"
#include "n3dcore/draw/N3DResources.h"
#include "n3dcore/draw/N3DShader.h"
#include "testkit/TempPrefix.h"

extern "C" void glGetUniformfv(GLuint program, GLint location, GLfloat* params);
extern "C" void glGetUniformiv(GLuint program, GLint location, GLint* params);

namespace n3dshadertest {

using namespace N3DCore;

class N3DShaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        Zantor::ZTResourceManager::Create();
    }
    void TearDown() override { Zantor::DestroyResourceManager(); }
    // Answers -2 when the program has no active uniform of that name and -1 when GL wrote nothing,
    // so neither can be mistaken for the 0 and 1 the tests expect. The program need not be
    // current, since the query names it.
    static float Uniform(const Zantor::ZTOpenGLShader& program, const char* name) {
        float value = -1;
        const GLint location = Zantor::ZTGLCall::glGetUniformLocation(program.GetProgram(), name);
        if (location < 0) return -2;
        glGetUniformfv(program.GetProgram(), location, &value);
        return value;
    }
    static int UniformInt(const Zantor::ZTOpenGLShader& program, const char* name) {
        GLint value = -1;
        const GLint location = Zantor::ZTGLCall::glGetUniformLocation(program.GetProgram(), name);
        if (location < 0) return -2;
        glGetUniformiv(program.GetProgram(), location, &value);
        return value;
    }
    // Built before SetUp and destroyed after TearDown, so the context outlives the resource
    // manager and any shader local to a test body.
    gltest::PbufferContext context_;
};

TEST_F(N3DShaderTest, EverySlotsTextIsValidGlsl) {
    auto package = GetResourceBundle();
    ASSERT_NE(package, nullptr);
    std::vector<std::string> paths;
    // A text's id holds the group in its upper 16 bits and the entry in the lower ones: group 3,
    // entry 2 is 0x30002. Entry 1 is written out as the vertex stage and entry 2 as the fragment
    // stage.
    for (uint32_t group : {0x2u, 0x3u, 0x4u, 0x5u, 0x6u})
        for (uint32_t entry : {1u, 2u}) {
            Zantor::ZTString text;
            Zantor::GetResourceString(text, (group << 16) | entry, package);
            std::string bytes;
            StdStringFromString(bytes, text);
            ASSERT_FALSE(bytes.empty());
            EXPECT_NE(bytes.find("#version 110"), std::string::npos);
            const std::string path = testkit::CurrentPrefix() + "/slot" + std::to_string(group) + (entry == 1 ? ".vert" : ".frag");
            // The stream is a temporary that closes at the end of this statement, so the file is
            // complete before the reference reads it.
            std::ofstream(path) << bytes;
            paths.push_back(path);
        }
    const auto accepted = glslreference::Accepted(paths);
    // The count is tested first because at() throws for a path that has no verdict.
    for (const std::string& p : paths) EXPECT_TRUE(accepted.count(p) && accepted.at(p)) << p;
}

TEST_F(N3DShaderTest, SlotsLoadOnceAndFailedSlotsStayFailed) {
    N3DShader shader;
    // Slots run from 0 to 5. An index outside that range reports 2, the same state as a failed
    // load.
    EXPECT_EQ(shader.GetProgramState(6), 2);
    EXPECT_EQ(shader.GetProgramState(-1), 2);
    for (int32_t slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(shader.GetProgramState(slot), 0);
        EXPECT_TRUE(shader.LoadProgram(slot)) << slot << ": " << *shader.GetProgramLog(slot);
        EXPECT_EQ(shader.GetProgramState(slot), 1);
        const uint32_t program = shader.programs[slot].GetProgram();
        EXPECT_TRUE(shader.LoadProgram(slot));  // already loaded: the same program
        EXPECT_EQ(shader.programs[slot].GetProgram(), program);
    }
    // Slot 5 is a valid index, unlike 6 and -1 below, so its state changes from 0 to 2 through the
    // failed load itself.
    EXPECT_FALSE(shader.LoadProgram(5));  // no texts
    EXPECT_EQ(shader.GetProgramState(5), 2);
    EXPECT_FALSE(shader.LoadProgram(5));
    EXPECT_FALSE(shader.LoadProgram(6));
    EXPECT_FALSE(shader.LoadProgram(-1));
    EXPECT_EQ(shader.GetProgramLog(6), nullptr);
    EXPECT_NE(shader.GetProgramLog(0), nullptr);
    // DeleteAll takes loaded and failed slots alike back to state 0 with program 0, which is what
    // allows another attempt.
    shader.DeleteAll();
    for (int32_t slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(shader.GetProgramState(slot), 0);
        EXPECT_EQ(shader.programs[slot].GetProgram(), 0u);
    }
    // Without the package the texts are empty and the slot fails; it is not tried again even once the
    // package is back.
    Zantor::DestroyResourceManager();
    EXPECT_FALSE(shader.LoadProgram(1));
    EXPECT_EQ(shader.GetProgramState(1), 2);
    Zantor::ZTResourceManager::Create();
    EXPECT_FALSE(shader.LoadProgram(1));
    EXPECT_EQ(shader.programs[1].GetProgram(), 0u);
    shader.DeleteAll();
    // Succeeds only because DeleteAll cleared the remembered failure. Bringing the manager back
    // was not enough, as the load before it shows.
    EXPECT_TRUE(shader.LoadProgram(1));
}

// The hooks receive nothing but the program, so their counts live in globals, and a test has to
// zero them before it starts counting.
int g_used = 0, g_unused = 0;
uint32_t g_lastUnused = 0;
void CountUse(Zantor::ZTOpenGLShader*) { ++g_used; }
void CountUnuse(Zantor::ZTOpenGLShader* program) {
    ++g_unused;
    // The id is read inside the hook, which shows which program was being released at that moment.
    g_lastUnused = program->GetProgram();
}

TEST_F(N3DShaderTest, BeginReleasesTheCurrentSlotFirst) {
    N3DShader shader;
    ASSERT_TRUE(shader.LoadProgram(0));
    ASSERT_TRUE(shader.LoadProgram(1));
    shader.onUse = CountUse;
    shader.onUnuse = CountUnuse;
    g_used = g_unused = 0;
    EXPECT_FALSE(shader.Begin(6));
    EXPECT_FALSE(shader.Begin(3));  // not loaded: no program to use
    EXPECT_EQ(shader.currentSlot, -1);
    EXPECT_TRUE(shader.Begin(0));
    EXPECT_EQ(shader.currentSlot, 0);
    // Slot 0 is still current here, so Begin(1) has to release it: two uses and one release so
    // far, and the released id is that of slot 0.
    EXPECT_TRUE(shader.Begin(1));
    EXPECT_EQ(g_unused, 1);
    EXPECT_EQ(g_lastUnused, shader.programs[0].GetProgram());
    EXPECT_EQ(g_used, 2);
    GLint current = 0;
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(uint32_t(current), shader.programs[1].GetProgram());
    shader.End();
    shader.End();  // nothing current: nothing called
    EXPECT_EQ(g_unused, 2);
    ::glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

// liint[i] is expected to be 1 only when light i and GL_LIGHTING are both on. Lights 0, 2, 3 and 5
// give {1, 0, 1, 1}, as only the first four lights are compared, and with lighting off two enabled
// lights still give zeros.
TEST_F(N3DShaderTest, UniformsFollowTheFieldsAndTheEnabledLights) {
    N3DShader shader;
    ASSERT_TRUE(shader.LoadProgram(0));
    struct Case {
        bool lighting;
        std::vector<int> lights;
        float want[4];
    } cases[] = {{true, {1}, {0, 1, 0, 0}}, {true, {0, 2, 3, 5}, {1, 0, 1, 1}}, {false, {0, 1}, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // GL keeps its light switches between cases, so all eight are cleared before the case's
        // own are set.
        for (int i = 0; i < 8; ++i) ::glDisable(GLenum(GL_LIGHT0 + i));
        for (int i : c.lights) ::glEnable(GLenum(GL_LIGHT0 + i));
        c.lighting ? ::glEnable(GL_LIGHTING) : ::glDisable(GL_LIGHTING);
        shader.isSphereTexture = false;
        shader.sphereUnit = 2;
        shader.toonUnit = 3;
        shader.useMaterial = false;
        shader.matRotate[1] = 0.5f;
        ASSERT_TRUE(shader.Begin(0));
        const Zantor::ZTOpenGLShader& program = shader.programs[0];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Uniform(program, ("liint[" + std::to_string(i) + "]").c_str()), c.want[i]) << i;
        EXPECT_EQ(UniformInt(program, "isspheretex"), 0);
        EXPECT_EQ(UniformInt(program, "isdiffusetex"), 1);
        EXPECT_EQ(UniformInt(program, "spheremap"), 2);
        EXPECT_EQ(UniformInt(program, "toonmap"), 3);
        EXPECT_EQ(UniformInt(program, "isusematerial"), 0);
        shader.End();
    }
    ::glDisable(GL_LIGHTING);
    for (int i = 0; i < 8; ++i) ::glDisable(GLenum(GL_LIGHT0 + i));
}

} // namespace n3dshadertest
