/*
 * Start-up services that pass data between the framework's events, its resources and the Windows
 * shell. A boot-argument event comes in through the connection made by ConnectUrlArgumentHandler,
 * and OnUrlBootArgument sends a new open-URL event out through the same sender. The version window
 * takes finished text of the kind MakeVersionText composes and blocks its caller in a modal loop
 * until a key or the window itself ends it. Opening a target runs from OpenWithShell through
 * ShellExecuteOpen, which asks IsShellOpenTarget first and calls the shell only when the text of
 * the target is accepted.
 */
#include "framework/settings/ZTStartupServices.h"

#include <vector>

#include "framework/app/ZTApplicationBootArgumentEventParameter.h"
#include "framework/app/ZTApplicationOpenURLEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTKeyNames.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/platform/WindowTableWin.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/window/ZTSash.h"
#include "framework/ui/window/ZTWindow.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

constexpr uint32_t kVersionWindow = 0x2B0001;
constexpr uint32_t kVersionWindowTitle = 0x2B0002;
constexpr uint32_t kVersionTextView = 0x2B0003;
constexpr uint32_t kNoticeView = 0x2B0005;
constexpr uint32_t kNoticeString = 0x2B0007;
constexpr uint32_t kVersionFormatString = 0x2B0009;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    // Checked first so that text[i] below stays in range; an empty prefix matches any text.
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (ToUpperChar(text[i]) != ToUpperChar(prefix[i])) return false;
    return true;
}

} // namespace

boost::signals2::connection ConnectUrlArgumentHandler(boost::signals2::connection& out, ZTEventSender& sender) {
    // The handler keeps a plain pointer to the sender, so it must not run after the sender is
    // gone.
    ZTEventSender* bound = &sender;
    out = sender.ConnectKind([bound](ZTEvent& event) { return OnUrlBootArgument(event, *bound); },
                             BootArgumentsEvent.Get());
    return out;
}

uint32_t OnUrlBootArgument(ZTEvent& event, ZTEventSender& sender) {
    if (!ZTApplicationBootArgumentEventParameter::IsBootArgumentEventKind(event.GetKind())) return 0;
    ZTApplicationBootArgumentEventParameter arguments(event);
    const ZTString flag("-url");
    // The bound is i + 1 because an argument is read together with its successor: of two arguments
    // only i = 0 is tried, and a "-url" in last place is never matched.
    for (int32_t i = 0; i + 1 < arguments.GetCount(); ++i) {
        ZTString argument;
        arguments.GetString(i, argument);
        if (!ZTString::IsEqual(argument, flag)) continue;
        ZTString url;
        arguments.GetString(i + 1, url);
        ZTApplicationOpenURLEventParameter open(OpenURLEvent.Get());
        open.SetStrings({url});
        ZTEvent request;
        open.WriteTo(request);
        sender.Send(request);
        break;
    }
    // Also 1 when no "-url" was found: the answer tells that the event was of the right kind, not
    // that a URL went out.
    return 1;
}

void MakeVersionText(ZTString& out, std::shared_ptr<ZTResource> package) {
    ZTString format, title, field5, field10;
    GetResourceString(format, kVersionFormatString, GetFrameworkResource());
    GetFrameworkText(ApplicationNameTextId.Get(), title);
    ZTModuleInfo info;
    GetResourceModuleInfo(info, std::move(package));
    // The record's fields 5 and 10 land in slots 6 and 9.
    info.GetText6(field5);
    info.GetText9(field10);
    ZTString::Format(out, format, title, field5, field10);
}

void ShowVersionWindow(const ZTString& versionText, const ZTString& extraNotice) {
    auto package = GetFrameworkResource();
    ZTString notice, title;
    GetResourceString(notice, kNoticeString, package);
    if (extraNotice.GetLength() != 0) {
        notice.Append(ZTString("\n\n"));
        notice.Append(extraNotice);
    }
    GetResourceString(title, kVersionWindowTitle, package);
    std::shared_ptr<ZTWindow> window;
    // A window that cannot be created is not an error for the caller: the exception ends here, the
    // pointer is cleared and the function returns with nothing shown.
    try {
        CreateResourceWindow(window, kVersionWindow, package);
    } catch (const ZTException&) {
        window.reset();
    }
    if (!window) return;
    SetStaticText(window->FindViewById(kVersionTextView), versionText);
    const auto noticeView = window->FindViewById(kNoticeView);
    SetStaticText(noticeView, notice);
    // The notice runs over several lines from the top of its view.
    SetStaticTextWrap(noticeView, 1);
    SetStaticTextVerticalAlignment(noticeView, 1);
    ScreenFactor computedX, computedY, inForceX, inForceY;
    ComputeScreenScale(computedX, computedY);
    GetScreenScale(inForceX, inForceY);
    // The width is divided by the horizontal factor in force when the computed one differs: at 3/2
    // a frame 600 wide becomes 600 * 2 / 3 = 400. The zero test guards the division, and the
    // 64-bit product cannot overflow before it. The height stays as it is.
    if (computedX != inForceX && inForceX.numerator() != 0) {
        SRect frame = window->GetFrame();
        const int64_t width = int64_t(frame.right - frame.left) * inForceX.denominator() / inForceX.numerator();
        frame.right = frame.left + int32_t(width);
        window->SetFrame(frame);
        window->SetMinimumSize(int32_t(width), window->GetMinimumSize().height);
    }
    window->SetTitle(title);
    // Its layout stands at the screen's corner, where the caption and its close button would lie off it.
    window->CenterOnMonitor();
    // Without buttons of its own it closes on Esc and Enter, as an alert does.
    ZTWindow* shown = window.get();
    // Declared after the window, so it disconnects before the window's pointer is released, and
    // the raw pointer in the handler stays valid while connected.
    const boost::signals2::scoped_connection keys =
        ConnectViewHandler(window->GetFrameView(), shown, [shown](ZTEvent& event) -> uint32_t {
            if (event.GetKind() != KeyDownEvent) return 0;
            const uint32_t key = uint32_t(ZTKeyboardEventParameter(event).GetKeyCode());
            if (!IsEscapeKey(key) && !IsEnterKey(key)) return 0;
            shown->EndModal(0);
            return 1;
        });
    window->Show(true);
    window->RunModal();
    window->Close();
}

bool IsShellOpenTarget(const ZTString& target) {
    const std::u16string_view t = target.GetView();
    if (StartsWithNoCase(t, u"http://") || StartsWithNoCase(t, u"https://")) return true;
    // Any other address scheme ("file:", "mailto:", "ms-settings:"); a drive letter is a path.
    const size_t colon = t.find(u':');
    // Only the first colon counts: "C:\docs" has it at index 1 and goes on, "mailto:x" has it at 6
    // and is refused.
    if (colon != std::u16string_view::npos && colon != 1) return false;
    if (t.empty()) return false;
    // The shell starts programs by their extension; the trailing dots and blanks it drops do not hide one.
    size_t end = t.size();
    while (end > 0 && (t[end - 1] == u'.' || t[end - 1] == u' ')) --end;
    static const char16_t* const kPrograms[] = {u".exe", u".com", u".bat", u".cmd", u".scr", u".pif",
                                                u".msi", u".lnk", u".vbs", u".js", u".ps1", u".cpl"};
    for (const char16_t* ext : kPrograms) {
        const std::u16string_view e(ext);
        // The comparison ends at the trimmed length: "setup.EXE. " has 11 characters, end is 9,
        // and the four from index 5 match ".exe" without regard to case.
        if (end >= e.size() && StartsWithNoCase(t.substr(end - e.size(), e.size()), e)) return false;
    }
    return true;
}

bool OpenWithShell(const ZTString& target) { return ShellExecuteOpen(target); }

bool ShellExecuteOpen(const ZTString& target) {
    if (!IsShellOpenTarget(target)) return false;
    // The shell answers a value above 32 when it took the target.
    const HINSTANCE done =
        ShellExecuteW(Legacy::GetMainWindowHandle(), u"open", target.GetBuffer(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<intptr_t>(done) > 32;
}

} // namespace Zantor
