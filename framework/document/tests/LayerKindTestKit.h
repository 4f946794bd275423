#pragma once
// A project with one canvas (200 x 100 pixels unless the test asks another size) in the test's data root, the file it is saved into, and
// the sqlite3 tool over that file: the set-up of the layer kinds' file tests. Each test registers its kinds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "testkit/SqliteTool.h"

namespace projecttest {

class LayerKindFileTest : public ProjectTest {
protected:
    explicit LayerKindFileTest(const char* fileName, int32_t width = 200, int32_t height = 100)
        : file(FileInRoot(fileName)), m_width(width), m_height(height) {}
    void SetUp() override {
        ProjectTest::SetUp();
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterKinds();
        project = std::make_unique<Project>();
        canvas = NewCanvas(*project, m_width, m_height);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        root.reset();
        canvas.reset();
        project.reset();
        ZTIdentifierRegistry::Destroy();
        ProjectTest::TearDown();
    }
    virtual void RegisterKinds() = 0;
    std::string Ask(const std::string& sql) { return testkit::Sqlite3(file.host, sql); }

    DBFile file;
    std::unique_ptr<Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;

private:
    int32_t m_width;
    int32_t m_height;
};

inline std::shared_ptr<ZTLayer> ChildOf(const std::shared_ptr<ZTCanvas>& canvas, int32_t index) {
    return canvas->GetLayerManager()->GetRoot()->GetChildAt(index);
}

} // namespace projecttest
