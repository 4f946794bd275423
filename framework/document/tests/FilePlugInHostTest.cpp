// The file plug-in host: modules loaded by plain file name from the search folder, the record a plug-in
// receives, the canvas handle deleted after every call, and a failure inside a call answered, not passed on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/items/ZTFilePlugInHost.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/document/parameters/ZTFrameLineUtility.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/ScriptedFilePlugIn.h"

using namespace projecttest;

namespace {

// What the last call of the test entries saw.
const SFilePlugInCall* g_seen = nullptr;
ZTWrapCanvas* g_canvas = nullptr;
bool g_canvasLive = false;

int32_t RecordingEntry(const SFilePlugInCall* call) {
    g_seen = call;
    g_canvas = call->canvas;
    g_canvasLive = ZTPlugInHandle::IsLive(call->canvas);
    call->canvasTable->MarkModified(call->canvas);
    return 42;
}

int32_t ThrowingEntry(const SFilePlugInCall* call) {
    g_canvas = call->canvas;
    throw std::runtime_error("plug-in failure");
}

class FilePlugInHostTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The tables are built on their first request, with the factories registered by then.
        RegisterCommonParameterFactory(0);
        RegisterFrameLineUtility();
        // A search folder of its own, inside the program folder where libraries may load from: other suites
        // place plug-ins of their own in the program folder while they run.
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(testkit::TestProgramFolder() + "/QvTestProjectPlugIn.so",
                                   m_folder + "/QvTestProjectPlugIn.so",
                                   std::filesystem::copy_options::overwrite_existing);
        CreateFilePlugInManager(ZTString(std::u16string_view(w32c::ToWindowsPath(m_folder))), ZTString());
    }
    void TearDown() override {
        DestroyFilePlugInManager();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        ProjectTest::TearDown();
    }
    const std::string m_folder = testkit::TestProgramFolder() + "/plugin-host-" + std::to_string(getpid());
    DBFile file = FileInRoot("host.clip");
};

} // namespace

TEST_F(FilePlugInHostTest, TheRecordHoldsTheTablesAndAHandleThatDiesWithTheCall) {
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    ZTPlugInFileFilterList filters;
    SFilePlugInContext context;
    context.filters = &filters;
    SFilePlugInResult result;
    ASSERT_TRUE(CallFilePlugIn(&RecordingEntry, canvas, context, result));
    EXPECT_EQ(42, result.answer);
    EXPECT_TRUE(result.modified);
    EXPECT_TRUE(g_canvasLive);
    EXPECT_FALSE(ZTPlugInHandle::IsLive(g_canvas));
    // The record lived on the host's stack: only what was read during the call is checked.
    g_seen = nullptr;
    ASSERT_TRUE(CallFilePlugIn(
        [](const SFilePlugInCall* call) -> int32_t {
            return call->canvasTable == GetCanvasFunctionsForPlugIn() && call->layerTable == GetLayerFunctionsForPlugIn() &&
                           call->serviceTable == GetServiceFunctionsForPlugIn() && call->row == nullptr &&
                           call->groups == nullptr && call->filters != nullptr
                       ? 1
                       : 0;
        },
        canvas, context, result));
    EXPECT_EQ(1, result.answer);
    EXPECT_FALSE(result.modified);
    // A failure thrown in the call is answered; the handle is still deleted.
    EXPECT_FALSE(CallFilePlugIn(&ThrowingEntry, canvas, context, result));
    EXPECT_FALSE(ZTPlugInHandle::IsLive(g_canvas));
    EXPECT_FALSE(CallFilePlugIn(FilePlugInEntry(nullptr), canvas, context, result));
}

TEST_F(FilePlugInHostTest, ModulesLoadByPlainFileNameFromTheSearchFolder) {
    auto* manager = GetFilePlugInManager();
    ASSERT_TRUE(manager);
    for (const char16_t* name : {u"", u"..", u"..\\QvTestProjectPlugIn.dll", u"sub/QvTestProjectPlugIn.dll",
                                 u"C:QvTestProjectPlugIn.dll", u"QvMissingPlugIn.dll"})
        EXPECT_FALSE(manager->LoadModule(ZTString(std::u16string_view(name)))) << dbtest::Narrow(ZTString(std::u16string_view(name)));
    EXPECT_EQ(0, GetFilePlugInModuleCount());
    auto module = manager->LoadModule(ZTString(u"QvTestProjectPlugIn.dll"));
    ASSERT_TRUE(module);
    EXPECT_EQ(1, GetFilePlugInModuleCount());
    EXPECT_TRUE(module->FindEntry(ZTString("qvproject_build")));
    EXPECT_FALSE(module->FindEntry(ZTString("qvproject_missing")));

    // The test plug-in builds a project through the tables the host hands it.
    Project project;
    auto canvas = ZTCanvas::Create(project.root);
    ZTPlugInFileFilterList filters;
    ZTManagementGroupList groups;
    std::shared_ptr<ZTProgress> progress;
    SFilePlugInResult result;
    {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        ZTDBTable table;
        db.OpenTable(table, S("PlugInValues"));
        ZTDBTableRow row;
        ASSERT_TRUE(table.AddRow(row));
        const SFilePlugInContext context{&row, &filters, &groups, &progress};
        ASSERT_TRUE(CallFilePlugIn(*module, ZTString("qvproject_build"), canvas, context, result));
        EXPECT_EQ(0, result.answer) << "the first failed check's line in the plug-in";
        EXPECT_TRUE(result.modified);
        EXPECT_FALSE(CallFilePlugIn(*module, ZTString("qvproject_missing"), canvas, context, result));
        ASSERT_TRUE(db.Close());
    }
    ASSERT_TRUE(canvas->GetLayerManager());
    EXPECT_GT(canvas->GetLayerManager()->GetRoot()->GetChildCount(), 0);
    EXPECT_EQ(4u, filters.size());
}
