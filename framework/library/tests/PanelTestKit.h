#pragma once
// What the panels' tests share: alert boxes answered by pressing a button, their texts kept, and a drag of
// this process whose data the platform services hand out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "testkit/ScriptedModal.h"

namespace paneltest {

using namespace Zantor;

// The texts of a view and everything inside it.
inline void CollectTexts(const std::shared_ptr<ZTView>& view, std::string& out) {
    if (!view) return;
    if (auto text = std::dynamic_pointer_cast<ZTStaticText>(view)) out += packagetest::U8(text->GetText());
    ZTViewList subviews;
    view->GetSubviews(subviews);
    for (const auto& sub : subviews) CollectTexts(sub, out);
}

// The next box: its texts are kept in messages, then the button of the command is pressed.
inline void AnswerNextBox(testkit::ScriptedModal& script, std::vector<std::string>& messages, uint32_t command) {
    script.Then([&messages, command](Legacy::SPlatformWindow* record) {
        std::shared_ptr<ZTWindow> box;
        for (const auto& window : ZTWindowRegistry::Get()->GetAllWindows())
            if (window->GetPlatformWindow() == record) box = window;
        ASSERT_TRUE(box);
        std::string texts;
        CollectTexts(box->GetContentView(), texts);
        messages.push_back(texts);
        auto button = FindPushButtonByCommand(box->GetContentView(), command, false);
        if (button) button->SendCommand(command, 0);
        else box->GetFrameView()->SendCommand(command, 0);
    });
}

// The data of the drag that the platform services report as this process's own.
inline std::shared_ptr<ZTFreeFormData>& OwnDragData() {
    static std::shared_ptr<ZTFreeFormData> data;
    return data;
}

inline void UseOwnDrag(const std::shared_ptr<ZTFreeFormData>& data) {
    OwnDragData() = data;
    SPlatformServices services = GetPlatformServices();
    services.isOwnDrag = [](const Legacy::SLegacyDrag*) { return true; };
    services.ownDragHasFormat = [](uint32_t f) { return OwnDragData() && f == OwnDragData()->GetFormat(); };
    services.ownDragItem = [](uint32_t f) -> std::shared_ptr<ZTFreeFormData> {
        return OwnDragData() && f == OwnDragData()->GetFormat() ? OwnDragData() : nullptr;
    };
    SetPlatformServices(services);
}

} // namespace paneltest
