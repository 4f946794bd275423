#pragma once
// The composer tests' pinned faces with a project of one canvas in the test's data root: the set-up of the
// tests that draw text layers of real text. Each test registers its kinds.
#include <gtest/gtest.h>

#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/tests/ComposerTestKit.h"
#include "framework/document/tests/ProjectTestKit.h"

namespace composertest {

class TextProjectTest : public ComposerTest {
protected:
    TextProjectTest(int32_t width, int32_t height) : m_width(width), m_height(height) {}
    void SetUp() override {
        ComposerTest::SetUp();
        dbtest::RegisterPlainSources();
        ZTProjectParameterManager::CreateGlobal();
        if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
        RegisterKinds();
        project = std::make_unique<projecttest::Project>();
        canvas = projecttest::NewCanvas(*project, m_width, m_height);
        root = canvas->GetLayerManager()->GetRoot();
    }
    void TearDown() override {
        root.reset();
        canvas.reset();
        project.reset();
        ZTIdentifierRegistry::Destroy();
        ZTProjectParameterManager::DestroyGlobal();
        DestroyDBSourceRegistry();
        ComposerTest::TearDown();
    }
    virtual void RegisterKinds() = 0;

    std::unique_ptr<projecttest::Project> project;
    std::shared_ptr<ZTCanvas> canvas;
    std::shared_ptr<ZTLayer> root;

private:
    int32_t m_width, m_height;
};

} // namespace composertest
