#pragma once
// Shared set-up of the canvas model tests: project files in the test's data root, their scheme lists with
// a root element for the canvas to hang from, and the load and save steps the document code runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/db/ZTElement.h"
#include "framework/db/tests/DBTestKit.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/render/ZTLayerRender.h"
#include "framework/document/tests/ProjectRoot.h"
#include "testkit/CheckerFindings.h"
#include "testkit/LayeredProjectChecker.h"

namespace projecttest {

using namespace Zantor;
using dbtest::DBFile;
using dbtest::FileInRoot;
using dbtest::S;

// The project files a test wrote through these helpers, each checked whole at the test's end.
inline std::set<std::string>& WrittenProjects() {
    static std::set<std::string> files;
    return files;
}
// Why the test may leave its project files not whole; empty checks them.
inline std::string& ProjectsLeftNotWhole() {
    static std::string why;
    return why;
}
inline void LeaveProjectsNotWhole(const char* why) { ProjectsLeftNotWhole() = why; testkit::NoteLeftNotWhole(why); }

inline void CheckWrittenProjects() {
    for (const std::string& path : WrittenProjects()) {
        if (!ProjectsLeftNotWhole().empty() || !std::filesystem::exists(path)) continue;
        EXPECT_EQ(testkit::JoinedFindings(testkit::CheckLayeredProject(path), "\n  "), "")
            << "the project " << path << " the test wrote is not whole";
    }
    WrittenProjects().clear();
    ProjectsLeftNotWhole().clear();
}

// Writes the canvas as the document code does: removals first, then the canvas, then the schemes.
inline void SaveCanvas(const DBFile& file, const Project& project, const std::shared_ptr<ZTCanvas>& canvas) {
    ZTDB db;
    db.Open(kDBKindSQLite, file.path, 0);
    project.schemes->FlushRemovals(db, false);
    canvas->Save(db, false, false);
    project.schemes->WriteSchemes(db, false);
    WrittenProjects().insert(file.host);
    ASSERT_TRUE(db.Close());
}

// Opens the canvas of MainId 1 at a level; the database stays open for a later save through it.
struct OpenedProject {
    ZTDB db;
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;

    std::string host;

    OpenedProject(const DBFile& file, int32_t level, uint32_t canvasId = 1) : host(file.host) {
        db.Open(kDBKindSQLite, file.path, 0);
        project = std::make_unique<Project>(db);
        canvas = ZTCanvas::Open(db, project->root, project->Canvas(), canvasId, level, false);
    }
    void Save() {
        project->schemes->FlushRemovals(db, false);
        canvas->Save(db, false, false);
        project->schemes->WriteSchemes(db, false);
        WrittenProjects().insert(host);
    }
    ~OpenedProject() {
        if (db.IsOpen()) db.Close();
    }
};

inline std::shared_ptr<ZTCanvas> NewCanvas(const Project& project, int32_t width, int32_t height, int32_t bytes = 1) {
    auto canvas = ZTCanvas::Create(project.root);
    canvas->Setup(SLength{double(width), 0}, SLength{double(height), 0}, 72.0, bytes);
    return canvas;
}

inline std::shared_ptr<ZTLayer> AddRaster(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& folder,
                                          const char* name, int32_t width = 64, int32_t height = 64) {
    auto layer = ZTLayer::CreateWithColorType(canvas, width, height, SLayerColorType{}, 1, canvas->GetWidthInPixels(),
                                              canvas->GetHeightInPixels());
    layer->SetName(S(name));
    EXPECT_TRUE(folder->AppendChild(layer));
    return layer;
}

inline std::shared_ptr<ZTLayer> AddFolder(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& folder,
                                          const char* name) {
    auto layer = ZTLayer::CreateWithOffscreen(canvas, 0, 0, 1, canvas->GetWidthInPixels(), canvas->GetHeightInPixels());
    layer->SetName(S(name));
    EXPECT_TRUE(folder->AppendChild(layer));
    return layer;
}

// The names of a tree in iterator order, one letter each.
inline std::string WalkNames(const std::shared_ptr<ZTLayer>& start) {
    std::string out;
    ZTLayerIterator it(start);
    std::shared_ptr<ZTLayer> layer;
    while (it.Next(layer)) out += IsEmpty(layer->GetName()) ? std::string("^") : dbtest::Narrow(layer->GetName());
    return out;
}

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        dbtest::RegisterPlainSources();
        ZTProjectParameterManager::CreateGlobal();
    }
    void TearDown() override {
        CheckWrittenProjects();
        ZTProjectParameterManager::DestroyGlobal();
        DestroyDBSourceRegistry();
    }
};

// A project with one canvas of the given size and the identifier registry, torn down in reverse.
class CanvasTest : public ProjectTest {
protected:
    CanvasTest(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    void SetUp() override {
        ProjectTest::SetUp();
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        canvas = NewCanvas(project, m_width, m_height);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        root.reset();
        canvas.reset();
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }

    Project project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;

private:
    int32_t m_width;
    int32_t m_height;
};

} // namespace projecttest
