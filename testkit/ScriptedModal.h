#pragma once
// Scripted answers for the platform's nested modal loops: as each loop starts it runs the next scripted
// action (injected input, clock steps, a command through the window's own path), so that the real loop
// ends. A loop that starts with nothing scripted fails the test and ends at once with 0.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "framework/platform/PlatformWindowWin.h"

namespace testkit {

using ModalAction = std::function<void(Zantor::Legacy::SPlatformWindow* record)>;

inline std::deque<ModalAction>& ModalScript() {
    static std::deque<ModalAction> script;
    return script;
}

inline void RunScriptedModalAction(Zantor::Legacy::SPlatformWindow* record) {
    auto& script = ModalScript();
    if (script.empty()) {
        ADD_FAILURE() << "a modal loop started with no scripted answer";
        Zantor::Legacy::EndModalLoop(record, 0);
        return;
    }
    ModalAction action = std::move(script.front());
    script.pop_front();
    action(record);
}

// Installs the script runner for the test's lifetime.
class ScriptedModal {
public:
    ScriptedModal() {
        ModalScript().clear();
        Zantor::Legacy::SetModalLoopStartAction(&RunScriptedModalAction);
    }
    ~ScriptedModal() {
        Zantor::Legacy::SetModalLoopStartAction(nullptr);
        EXPECT_TRUE(ModalScript().empty()) << "scripted modal answers left unused";
        ModalScript().clear();
    }
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;

    void Then(ModalAction action) { ModalScript().push_back(std::move(action)); }
};

} // namespace testkit
