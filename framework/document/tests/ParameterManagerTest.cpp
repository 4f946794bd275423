// The factory list: registration order, the broadcasts that stop at a false answer, the create callback,
// and a canvas open that a factory refuses.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/tests/ProjectTestKit.h"

using namespace projecttest;

namespace {

std::string g_log;

class Recorder : public ZTProjectParameterFactory {
public:
    Recorder(char name, bool answer) : m_name(name), m_answer(answer) {}
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme>) override { g_log += m_name; }
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas>, ZTDB*, ZTDBTableRow*, int32_t, std::shared_ptr<void>,
                              std::shared_ptr<void>) override {
        g_log += m_name;
        return m_answer;
    }

private:
    char m_name;
    bool m_answer;
};

std::shared_ptr<void> MakeCompanion() { return std::make_shared<int>(42); }

class ParameterManagerTest : public ProjectTest {};

} // namespace

TEST_F(ParameterManagerTest, BroadcastsFollowRegistrationOrder) {
    g_log.clear();
    EXPECT_TRUE(ZTProjectParameterManager::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_FALSE(ZTProjectParameterManager::CreateByCallback());
    auto a = std::make_shared<Recorder>('a', true);
    ZTProjectParameterManager::RegisterFactory(a);
    ZTProjectParameterManager::RegisterFactory(std::make_shared<Recorder>('b', false));
    ZTProjectParameterManager::RegisterFactory(std::make_shared<Recorder>('c', true));
    ZTProjectParameterManager::RegisterFactory(a);
    ZTProjectParameterManager::BroadcastDeclareLayerParameters(nullptr);
    EXPECT_EQ(g_log, "abca");
    g_log.clear();
    EXPECT_FALSE(ZTProjectParameterManager::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(g_log, "ab");  // stops at the first false
    ZTProjectParameterManager::SetCreateCallback(MakeCompanion);
    auto companion = ZTProjectParameterManager::CreateByCallback();
    ASSERT_TRUE(companion);
    EXPECT_EQ(*static_cast<int*>(companion.get()), 42);
    Project project;
    auto canvas = NewCanvas(project, 10, 10);
    EXPECT_EQ(canvas->GetExtension().get() != nullptr, true);
    ZTProjectParameterManager::DestroyGlobal();
    EXPECT_FALSE(ZTProjectParameterManager::CreateByCallback());
    EXPECT_TRUE(ZTProjectParameterManager::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr, nullptr));
}

TEST_F(ParameterManagerTest, AFactoryThatRefusesTheCanvasFailsTheOpen) {
    const DBFile file = FileInRoot("refused.clip");
    {
        Project project;
        SaveCanvas(file, project, NewCanvas(project, 10, 10));
    }
    {
        OpenedProject opened(file, 3);
        EXPECT_TRUE(opened.canvas);
    }
    ZTProjectParameterManager::RegisterFactory(std::make_shared<Recorder>('x', false));
    OpenedProject opened(file, 3);
    EXPECT_FALSE(opened.canvas);
}
