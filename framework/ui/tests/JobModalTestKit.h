#pragma once
// Modal loops whose end comes from job reports: the scripted answer handles the thread's messages, the
// reports among them, until the loop is ended, and ends it itself (failing the test) past the limit.
#include <gtest/gtest.h>

#include "framework/app/tests/TestMessageWindow.h"
#include "framework/platform/PlatformWindowWin.h"
#include "framework/platform/SPlatformWindow.h"
#include "testkit/ScriptedModal.h"

namespace jobmodaltest {

inline testkit::ModalAction PumpUntilModalEnds(apptest::TestMessageWindow& window) {
    return [&window](Zantor::Legacy::SPlatformWindow* record) {
        const auto ended = [record] { return !record->modalState || record->modalState->ended; };
        if (!window.PumpUntil(ended, "the end of the modal loop")) Zantor::Legacy::EndModalLoop(record, -1);
    };
}

} // namespace jobmodaltest
