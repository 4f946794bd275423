// The factory list: registration order, the broadcasts that stop at a false answer, the create callback,
// and a canvas open that a factory refuses.
#include <gtest/gtest.h>

#include <functional>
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

namespace {

// Records each operation it is called with, as "<name><slot>".
class FullRecorder : public ZTProjectParameterFactory {
public:
    FullRecorder(std::string name, int32_t throwAt = -1) : m_name(std::move(name)), m_throwAt(throwAt) {}
    void RegisterLayerOperations(SLayerOperationTable*) override { Note(1); }
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo>) override { Note(2); }
    void WriteLayerParameters(std::shared_ptr<ZTLayer>, ZTDB*, ZTDBTableRow*, int32_t, bool) override { Note(3); }
    void ReadLayerParameters(std::shared_ptr<ZTLayer>, ZTDB*, ZTDBTableRow*, std::shared_ptr<void>) override { Note(4); }
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme>) override { Note(6); }
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer>) override { Note(7); }
    void RegisterCanvasOperations(SCanvasOperationTable*) override { Note(10); }
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas>, std::shared_ptr<ZTCanvas>, bool) override { Note(11); }
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas>, ZTDB*, ZTDBTableRow*, int32_t, std::shared_ptr<void>) override {
        Note(12);
    }
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas>, ZTDB*, ZTDBTableRow*, int32_t, std::shared_ptr<void>,
                              std::shared_ptr<void>) override {
        Note(13);
        return true;
    }
    bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas>, std::shared_ptr<void>) override {
        Note(14);
        return true;
    }
    void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas>) override { Note(15); }
    void SuspendCanvasRuntimeData(std::shared_ptr<ZTCanvas>) override { Note(16); }
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme>) override { Note(17); }
    void CopyLayerObjectParameters(std::shared_ptr<ZTLayerObject>, std::shared_ptr<ZTLayerObject>, bool) override { Note(19); }
    void WriteLayerObjectParameters(std::shared_ptr<ZTLayerObject>, ZTDB*, ZTDBTableRow*, int32_t, bool) override {
        Note(20);
    }
    void ReadLayerObjectParameters(std::shared_ptr<ZTLayerObject>, ZTDB*, ZTDBTableRow*, std::shared_ptr<void>) override {
        Note(21);
    }
    void DeclareLayerObjectParameters(std::shared_ptr<ZTElementScheme>) override { Note(22); }

private:
    void Note(int32_t slot) {
        g_log += m_name + std::to_string(slot) + " ";
        if (slot == m_throwAt) throw ZTException(2, "", 0, "");
    }
    std::string m_name;
    int32_t m_throwAt;
};

} // namespace

TEST_F(ParameterManagerTest, EveryBroadcastReachesEveryFactoryInOrderAndAThrowStopsIt) {
    using M = ZTProjectParameterManager;
    auto a = std::make_shared<FullRecorder>("a");
    M::RegisterFactory(a);
    M::RegisterFactory(std::make_shared<FullRecorder>("b"));
    M::RegisterFactory(a);
    const std::function<void()> broadcasts[] = {
        [] { M::BroadcastRegisterLayerOperations(nullptr); },
        [] { M::BroadcastCopyLayerParameters(nullptr); },
        [] { M::BroadcastWriteLayerParameters(nullptr, nullptr, nullptr, 0, true); },
        [] { M::BroadcastReadLayerParameters(nullptr, nullptr, nullptr, nullptr); },
        [] { M::BroadcastDeclareLayerParameters(nullptr); },
        [] { M::BroadcastInvalidateLayerCaches(nullptr); },
        [] { M::BroadcastRegisterCanvasOperations(nullptr); },
        [] { M::BroadcastCopyCanvasParameters(nullptr, nullptr, false); },
        [] { M::BroadcastWriteCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr); },
        [] { EXPECT_TRUE(M::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr, nullptr)); },
        [] { EXPECT_TRUE(M::BroadcastCompleteCanvasLoad(nullptr, nullptr)); },
        [] { M::BroadcastReleaseCanvasRuntimeData(nullptr); },
        [] { M::BroadcastSuspendCanvasRuntimeData(nullptr); },
        [] { M::BroadcastDeclareCanvasParameters(nullptr); },
        [] { M::BroadcastCopyLayerObjectParameters(nullptr, nullptr, false); },
        [] { M::BroadcastWriteLayerObjectParameters(nullptr, nullptr, nullptr, 0, true); },
        [] { M::BroadcastReadLayerObjectParameters(nullptr, nullptr, nullptr, nullptr); },
        [] { M::BroadcastDeclareLayerObjectParameters(nullptr); },
    };
    const int32_t slots[] = {1, 2, 3, 4, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22};
    for (size_t i = 0; i < std::size(broadcasts); ++i) {
        g_log.clear();
        broadcasts[i]();
        const std::string s = std::to_string(slots[i]);
        EXPECT_EQ(g_log, "a" + s + " b" + s + " a" + s + " ") << "slot " << s;
    }
    // A throw leaves the broadcast: the later factories are not called.
    M::DestroyGlobal();
    M::CreateGlobal();
    M::RegisterFactory(std::make_shared<FullRecorder>("x"));
    M::RegisterFactory(std::make_shared<FullRecorder>("y", 13));
    M::RegisterFactory(std::make_shared<FullRecorder>("z"));
    g_log.clear();
    EXPECT_THROW(M::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 0, nullptr, nullptr), ZTException);
    EXPECT_EQ(g_log, "x13 y13 ");
    g_log.clear();
    M::BroadcastDeclareCanvasParameters(nullptr);
    EXPECT_EQ(g_log, "x17 y17 z17 ");
}

TEST_F(ParameterManagerTest, AnEmptyListAnswersTrueAndCallsNothing) {
    g_log.clear();
    EXPECT_TRUE(ZTProjectParameterManager::BroadcastCompleteCanvasLoad(nullptr, nullptr));
    EXPECT_TRUE(ZTProjectParameterManager::BroadcastReadCanvasParameters(nullptr, nullptr, nullptr, 1, nullptr, nullptr));
    ZTProjectParameterManager::BroadcastDeclareLayerParameters(nullptr);
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(ZTProjectParameterManager::GetGlobal()->GetFactories().empty());
}
