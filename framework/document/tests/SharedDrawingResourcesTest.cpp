// The drawing resources a host makes at start-up: the shader set read from the shader package, the one
// installed rendering manager, the temporary vector object, the renderer's task count and the file
// plug-in and image-project managers.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/parameters/ZTTemporaryVector.h"
#include "framework/document/render/ZTRendererSettings.h"
#include "framework/document/vector/ZTShaderSet.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZT3DCOpenGLShader.h"
#include "framework/gl/ZT3DCOpenGLShaderManager.h"
#include "testkit/TempPrefix.h"

using namespace Zantor;

namespace {

// A plain function, because SetResourceLanguage takes a function's address and not a language
// value; TearDown puts nullptr back.
int32_t English() { return 3; }

// Records every registration and answers from its table.
class RecordingRegistry : public ZT3DIRenderingManager {
public:
    // The table is indexed by shader key: {false, false, true} accepts key 2 alone, and an empty
    // table refuses every key.
    explicit RecordingRegistry(std::vector<bool> answers) : m_answers(std::move(answers)) {}
    std::shared_ptr<ZT3DIBufferManager> GetBufferManager() override { return nullptr; }
    std::shared_ptr<ZT3DIRenderer> CreateRenderer() override { return nullptr; }
    // The call is recorded before it is answered, so refused registrations count in calls too. A
    // key past the table's end is refused, and so is a negative one, since the cast to size_t
    // makes it huge.
    bool RegisterShader(int32_t key, const ZTString& vertex, const ZTString& fragment) override {
        calls.push_back({key, vertex, fragment});
        return size_t(key) < m_answers.size() && m_answers[size_t(key)];
    }
    void ReleaseShader(int32_t) override {}

    struct Call {
        int32_t key;
        ZTString vertex, fragment;
    };
    std::vector<Call> calls;

private:
    std::vector<bool> m_answers;
};

// The language, the resource manager and the installed rendering manager are reached through free
// or static functions and outlive a test body, so each test sets them up and takes them down
// again.
class SharedDrawingResources : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
    }
    // Runs after a failed ASSERT as well, so a manager installed by one test cannot make the next
    // test's install return 0.
    void TearDown() override {
        ReleaseRenderingManager();
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
    // Reads one string of the shader module straight from its resources, giving the tests expected
    // text that does not pass through RegisterShaderSet.
    static ZTString Text(uint32_t id) {
        ZTString s;
        GetResourceString(s, id, ZTResourceManager::FindResource(ZTString(kShaderModuleGuid)));
        return s;
    }
    // The order matters: the common part comes first, then the part of the one program.
    static ZTString Joined(uint32_t first, uint32_t second) {
        ZTString s = Text(first);
        s.Append(Text(second));
        return s;
    }
};

TEST_F(SharedDrawingResources, TheShaderSetJoinsTheCommonPartsAndSucceedsWhenAnyProgramRegisters) {
    // Only the third registers: the set still counts as registered.
    auto registry = std::make_shared<RecordingRegistry>(std::vector<bool>{false, false, true});
    EXPECT_TRUE(RegisterShaderSet(registry));
    // An ASSERT, because the lines below index calls[0] to calls[2].
    ASSERT_EQ(registry->calls.size(), 3u);
    // Keys 0 and 1 are registered with this same pair; key 2 shares only the common first halves.
    const ZTString vertex = Joined(0x40001, 0x80001), fragment = Joined(0x40002, 0x80002);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(registry->calls[i].key, i);
        EXPECT_TRUE(ZTString::IsEqual(registry->calls[i].vertex, vertex)) << i;
        EXPECT_TRUE(ZTString::IsEqual(registry->calls[i].fragment, fragment)) << i;
    }
    EXPECT_EQ(registry->calls[2].key, 2);
    EXPECT_TRUE(ZTString::IsEqual(registry->calls[2].vertex, Joined(0x40001, 0x60001)));
    EXPECT_TRUE(ZTString::IsEqual(registry->calls[2].fragment, Joined(0x40002, 0x60002)));
    // If the strings failed to load, every comparison above would match empty with empty; this
    // rules that out.
    EXPECT_GT(Text(0x40001).GetLength(), 0);
    EXPECT_FALSE(ZTString::IsEqual(registry->calls[2].vertex, vertex));

    auto refusing = std::make_shared<RecordingRegistry>(std::vector<bool>{});
    // All three programs are still tried after refusals; the result is false only because none was
    // accepted.
    EXPECT_FALSE(RegisterShaderSet(refusing));
    EXPECT_EQ(refusing->calls.size(), 3u);
    EXPECT_FALSE(RegisterShaderSet(nullptr));
}

TEST_F(SharedDrawingResources, WithoutTheShaderPackageNothingRegistersAndNoManagerIsInstalled) {
    // SetUp has already made a resource manager, so it is dropped before one is created over a
    // folder without the shader package.
    DestroyResourceManager();
    const std::string empty = testkit::CurrentPrefix() + "/no-packages";
    std::filesystem::create_directories(empty + "/other");
    ZTResourceManager::Create(ZTString(("Z:" + empty).c_str()));
    // This registry would accept every key, so a false result can only come from the missing
    // sources, and the empty call list shows that registration was not even attempted.
    auto registry = std::make_shared<RecordingRegistry>(std::vector<bool>{true, true, true});
    EXPECT_FALSE(RegisterShaderSet(registry));
    EXPECT_TRUE(registry->calls.empty());
    EXPECT_EQ(InstallRenderingManager(ZT3DCOpenGLRenderingManager::Create()), 0);
    EXPECT_FALSE(GetRenderingManager());
}

TEST_F(SharedDrawingResources, TheFirstInstalledManagerStaysUntilReleased) {
    // A null manager is turned down with 0 and leaves the slot free for the install below.
    EXPECT_EQ(InstallRenderingManager(nullptr), 0);
    auto first = ZT3DCOpenGLRenderingManager::Create();
    // Key 0 is the fixed-function default the registry keeps; keys 1 and 2 register.
    EXPECT_EQ(InstallRenderingManager(first), 1);
    EXPECT_EQ(GetRenderingManager(), first);
    for (int32_t key : {1, 2}) {
        auto shader = std::dynamic_pointer_cast<ZT3DCOpenGLShader>(first->GetShaderManager()->GetShader(key));
        ASSERT_TRUE(shader) << key;
        EXPECT_EQ(shader->GetKey(), key);
        // Key 2 has its own second half; key 1 uses the pair it shares with key 0.
        EXPECT_TRUE(ZTString::IsEqual(shader->GetVertexSource(),
                                      key == 2 ? Joined(0x40001, 0x60001) : Joined(0x40001, 0x80001)));
    }
    auto second = ZT3DCOpenGLRenderingManager::Create();
    // Refused while the first is installed, and its shaders are not registered either, as the
    // check on keys 1 and 0 below shows.
    EXPECT_EQ(InstallRenderingManager(second), 0);
    EXPECT_EQ(GetRenderingManager(), first);
    // Passes when both keys give the same result: key 1 has no shader of its own in the refused
    // manager.
    EXPECT_FALSE(second->GetShaderManager()->GetShader(1) != second->GetShaderManager()->GetShader(0));

    ReleaseRenderingManager();
    EXPECT_FALSE(GetRenderingManager());
    // Releasing with nothing installed must do no harm.
    ReleaseRenderingManager();
    // The earlier refusal left this manager usable: once the slot is free, the same object
    // installs.
    EXPECT_EQ(InstallRenderingManager(second), 1);
    EXPECT_EQ(GetRenderingManager(), second);
}

TEST(TemporaryVector, LendsOneStyleManagerFromCreationToDestruction) {
    // Clears whatever an earlier test in the same process may have left.
    ZTTemporaryVector::DestroyGlobal();
    EXPECT_FALSE(ZTTemporaryVector::GetBrushStyleManager());
    ZTTemporaryVector::CreateGlobal();
    auto styles = ZTTemporaryVector::GetBrushStyleManager();
    ASSERT_TRUE(styles);
    // A second creation keeps the existing object, so the style manager already lent out stays the
    // current one.
    ZTTemporaryVector::CreateGlobal();
    EXPECT_EQ(ZTTemporaryVector::GetBrushStyleManager(), styles);
    ZTTemporaryVector::DestroyGlobal();
    EXPECT_FALSE(ZTTemporaryVector::Exists());
    EXPECT_FALSE(ZTTemporaryVector::GetBrushStyleManager());
    ZTTemporaryVector::DestroyGlobal();
}

TEST(RendererSettings, TheTaskCountIsTheCoreCountUpToTen) {
    // The count is shared by the whole process, so it is kept here and put back at the end.
    const int32_t before = GetRendererCoreCount();
    EXPECT_GE(before, 1);
    // Each entry is the value set, then the core count and task count expected. Setting 16 keeps
    // 16 cores but gives 10 tasks; 0 and -4 are both raised to 1.
    const std::pair<int32_t, std::pair<int32_t, int32_t>> cases[] = {
        {16, {16, 10}}, {10, {10, 10}}, {3, {3, 3}}, {0, {1, 1}}, {-4, {1, 1}}};
    for (const auto& [set, expected] : cases) {
        SetRendererCoreCount(set);
        EXPECT_EQ(GetRendererCoreCount(), expected.first) << set;
        EXPECT_EQ(GetRendererTaskCount(), expected.second) << set;
    }
    SetRendererCoreCount(before);
}

TEST(FilePlugInManager, MadeOnceWithItsFolderAndNoModules) {
    DestroyFilePlugInManager();
    EXPECT_EQ(GetFilePlugInModuleCount(), 0);
    EXPECT_FALSE(GetFilePlugInManager());
    CreateFilePlugInManager(ZTString("Z:\\first"), ZTString());
    ASSERT_TRUE(GetFilePlugInManager());
    // The manager already exists, so this call changes nothing and the search folder stays the
    // first one.
    CreateFilePlugInManager(ZTString("Z:\\second"), ZTString());
    EXPECT_TRUE(ZTString::IsEqual(GetFilePlugInManager()->GetSearchFolder(), ZTString("Z:\\first")));
    EXPECT_EQ(GetFilePlugInModuleCount(), 0);
    DestroyFilePlugInManager();
    EXPECT_FALSE(GetFilePlugInManager());
    DestroyFilePlugInManager();

    DestroyImageProjectParameterManager();
    EXPECT_FALSE(GetImageProjectParameterManager());
    CreateImageProjectParameterManager();
    // A borrowed pointer, compared only while the manager lives; the Destroy call below ends its
    // use.
    ZTImageProjectParameterManager* made = GetImageProjectParameterManager();
    ASSERT_TRUE(made);
    CreateImageProjectParameterManager();
    EXPECT_EQ(GetImageProjectParameterManager(), made);
    EXPECT_TRUE(made->GetProviders().empty());
    DestroyImageProjectParameterManager();
    EXPECT_FALSE(GetImageProjectParameterManager());
}

} // namespace
