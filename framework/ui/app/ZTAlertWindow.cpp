/*
 * Builds an alert box, runs it modally and turns the command that ended it into a result code.
 * ShowResourceAlert formats its message and calls ShowAlert, which chooses captions and access
 * keys by type; RunAlertWindow adds roles and commands, and LayoutAlertWindow measures, places and
 * shows the views. The layout measures before it places, since the box's width depends on both the
 * message and the button row, and the message's room depends on the row's height.
 */
#include "framework/ui/app/ZTAlertWindow.h"

#include <algorithm>
#include <vector>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/graphics/ZTIconKindTable.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFrameworkTexts.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTControlSupport.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowTitleBar.h"

namespace Zantor {

namespace {

int32_t RectWidth(const SRect& r) { return r.right - r.left; }
int32_t RectHeight(const SRect& r) { return r.bottom - r.top; }

void ShowAndEnable(ZTView& view, uint32_t resizeFlags) {
    view.SetResizeFlags(resizeFlags);
    view.SetVisible(true);
    view.SetEnabled(true);
}

ZTString FrameworkText(uint32_t id) {
    ZTString text;
    GetFrameworkText(id, text);
    return text;
}

// The first of these letters not already taken as a button's access key.
char16_t CheckBoxAccessKey(const SAlertButton* buttons, int32_t count) {
    // Beside buttons using y and n the box gets d; if a button had d, the next candidate would be
    // n. When all the letters are taken, d is used twice.
    for (char16_t key : std::u16string_view(u"dnasothwgei")) {
        bool used = false;
        for (int32_t i = 0; i < count; ++i) used = used || buttons[i].accessKey == key;
        if (!used) return key;
    }
    return u'd';
}

// Other values give 0, which RunAlertWindow takes as a box without an icon.
uint32_t IconKindOf(int32_t icon) {
    switch (icon) {
    case 2: return IconKindInformation;
    case 3: return IconKindQuestion;
    case 4: return IconKindWarning;
    case 5: return IconKindError;
    default: return 0;
    }
}

// The message as a scroll view's content: it keeps the viewport's size and draws its lines moved up by the
// scroll position.
class ScrolledMessage : public ZTStaticText {
public:
    // The lines wrap at the viewport's width, so the scrolled height follows it.
    void SetFrame(const SRect& frame) override {
        // The frame is set first because the fitting height is measured at the new width.
        ZTStaticText::SetFrame(frame);
        const SRect& lines = GetFittingRect();
        ContentSetContentSize(GetSelf(), RectWidth(frame), RectHeight(lines));
    }
    uint32_t Draw(ZTEvent& event) override {
        const ZTDrawEventParameter parameter(event);
        const std::shared_ptr<ZTGraphicContext> context = parameter.GetGraphicContext();
        SPoint position{0, 0};
        // Without a context or a scroll position the text is drawn unshifted.
        if (!context || !ContentGetScrollPosition(GetSelf(), position)) return ZTStaticText::Draw(event);
        const SPoint origin = context->GetOrigin();
        // A scroll position of 30 moves the origin up by 30, so the line at 30 appears at the top
        // of the viewport.
        context->SetOrigin(SPoint{origin.x - position.x, origin.y - position.y});
        const uint32_t drawn = ZTStaticText::Draw(event);
        // The context is shared with whatever is drawn next, so the shift must not outlast this
        // call.
        context->SetOrigin(origin);
        return drawn;
    }
};

// A message taller than the room left for it scrolls in a bordered box of that height.
std::shared_ptr<ZTView> MessageView(const ZTString& message, bool wraps, const SRect& fitting, int32_t room) {
    // The returned view's frame can differ from the fitting rectangle, as the scrolling form is
    // wider and lower. Callers have to lay out by the view's own frame.
    const int32_t width = RectWidth(fitting);
    if (RectHeight(fitting) <= room) {
        auto text = ZTStaticText::Create();
        text->SetText(message);
        if (wraps) text->SetWrap(1);
        text->SetFrame(fitting);
        ShowAndEnable(*text, 15);
        return text;
    }
    auto text = CreateControl<ScrolledMessage>();
    text->SetText(message);
    // Wrapping is on here even if the message was narrow enough without it, since the box scrolls
    // vertically by line.
    text->SetWrap(1);
    text->SetVerticalAlignment(1);
    auto scroll = ZTScrollView::Create();
    // The extra width beside the text keeps its lines as wide as measured. On a very low work area
    // the room can be tiny or negative, so the height has a floor.
    scroll->SetFrame(SRect{0, 0, width + 2 + ScaleX(12), std::max(room, ScaleY(24))});
    ZTScrollView::SetScrollBarPlacement(scroll, 4);
    ZTScrollView::SetContentView(scroll, text);
    // One scroll step is one line of text, with the line height taken from measuring a space.
    // Without a font or a height the scroll view keeps its own step.
    if (const auto font = text->GetEffectiveFont()) {
        int32_t blank = 0, line = 0;
        font->MeasureText(ZTString(" "), 0, blank, line);
        if (line > 0) ZTScrollView::SetVerticalStep(scroll, line);
    }
    ShowAndEnable(*scroll, 15);
    return scroll;
}

} // namespace

uint32_t ShowResourceAlert(uint32_t stringId, int32_t type, int32_t icon, uint32_t options,
                           std::shared_ptr<ZTResource> module, const ZTStringFormatParameter& p1,
                           const ZTStringFormatParameter& p2, const ZTStringFormatParameter& p3,
                           const ZTStringFormatParameter& p4, const ZTStringFormatParameter& p5,
                           const ZTStringFormatParameter& p6, const ZTStringFormatParameter& p7,
                           const ZTStringFormatParameter& p8, const ZTStringFormatParameter& p9,
                           const ZTStringFormatParameter& p10) {
    ZTString format;
    GetResourceString(format, stringId, std::move(module));
    ZTString message;
    ZTString::Format(message, format, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10);
    // A resource alert has no title of its own and carries the application's name.
    return ShowAlert(message, FrameworkText(ApplicationNameTextId), type, icon, options);
}

uint32_t ShowAlert(const ZTString& message, const ZTString& title, int32_t type, int32_t icon, uint32_t options) {
    // Entries that a type does not fill keep their defaults, and RunAlertWindow does not read them
    // for that type.
    SAlertButton handed[3];
    const auto hand = [&](int32_t i, uint32_t textId, char16_t key) {
        handed[i].caption = FrameworkText(textId);
        handed[i].accessKey = key;
    };
    // In the three-button types, slot 1 is the cancelling button and slot 2 the refusing one.
    // RunAlertWindow relies on these positions when it assigns commands, so the two switches must
    // change together.
    switch (type) {
    case kAlertOk: hand(0, FrameworkTextId4, 0); break;
    case kAlertOkCancel:
        hand(0, FrameworkTextId4, 0);
        hand(1, FrameworkTextId5, 0);
        break;
    case kAlertYesNo:
        hand(0, FrameworkTextId6, u'y');
        hand(1, FrameworkTextId7, u'n');
        break;
    case kAlertYesNoCancel:
        hand(0, FrameworkTextId6, u'y');
        hand(1, FrameworkTextId5, 0);
        hand(2, FrameworkTextId7, u'n');
        break;
    case kAlertSaveDiscard:
    case kAlertSaveAsDiscard:
        hand(0, FrameworkTextId8, u's');
        hand(1, FrameworkTextId5, 0);
        hand(2, FrameworkTextId9, u'n');
        // The two save types share captions and keys and differ only in this mark on the first
        // button.
        handed[0].ellipsis = type == kAlertSaveAsDiscard ? 1 : 0;
        break;
    default: break;
    }
    return RunAlertWindow(message, title, type, icon, options, handed);
}

uint32_t RunAlertWindow(const ZTString& message, const ZTString& title, int32_t type, int32_t icon, uint32_t options,
                        const SAlertButton handed[3]) {
    // Stays empty when there is no icon kind or no picture for it, and the layout then leaves the
    // icon out.
    ZTPiece picture;
    if (const uint32_t kind = IconKindOf(icon)) {
        try {
            GetIconKindPicture(kind, picture);
        } catch (const ZTException& e) {
            // A kind with no picture just means no icon in the box; a missing table is the caller's fault.
            if (e.GetCode() != 2) throw;
        }
    }
    std::vector<SAlertButton> buttons;
    // Works on a copy, so the caller's buttons are not changed. The order of the calls is the
    // order of the buttons from left to right.
    const auto add = [&](const SAlertButton& from, int32_t role, uint32_t command) {
        SAlertButton b = from;
        b.role = role;
        b.command = command;
        buttons.push_back(b);
    };
    switch (type) {
    case kAlertOk: add(handed[0], 2, OkCommand); break;
    case kAlertOkCancel:
        add(handed[0], 2, OkCommand);
        add(handed[1], 3, CancelCommand);
        break;
    case kAlertYesNo:
        // The option moves role 2 from the Yes button to the No button; the order and the commands
        // stay the same.
        if (options & kAlertOptionNoDefault) {
            add(handed[0], 1, YesCommand);
            add(handed[1], 2, NoCommand);
        } else {
            add(handed[0], 2, YesCommand);
            add(handed[1], 3, NoCommand);
        }
        break;
    case kAlertYesNoCancel:
    case kAlertSaveDiscard:
    case kAlertSaveAsDiscard:
        // The row shows slot 0, slot 2, slot 1: yes, no, cancel.
        add(handed[0], 2, YesCommand);
        add(handed[2], 1, NoCommand);
        add(handed[1], 3, CancelCommand);
        break;
    default: break;
    }
    // An unknown type has no buttons, so no window is shown and this stays 0. The result then
    // comes from the last branch below, as a cancel.
    intptr_t ended = 0;
    bool ticked = false;
    if (!buttons.empty()) {
        const auto window = LayoutAlertWindow(title, message, picture, options, buttons.data(), int32_t(buttons.size()));
        ended = window->RunModal();
        // The tick is a state of the window's view and is therefore read before the window is
        // closed.
        ticked = GetCheckBoxState(window->FindViewById(kAlertCheckBoxId)) == 1;
        window->Close();
    }
    // A box with only an OK button has a single answer, so a cancel command there also counts as
    // OK. An ending that matches no command is answered by type: OK for the OK box, no for the
    // yes/no box, and cancel for the others.
    uint32_t result;
    if (ended == intptr_t(OkCommand.Get()))
        result = kAlertResultOk;
    else if (ended == intptr_t(CancelCommand.Get()))
        result = type == kAlertOk ? kAlertResultOk : kAlertResultCancel;
    else if (ended == intptr_t(YesCommand.Get()))
        result = kAlertResultYes;
    else if (ended == intptr_t(NoCommand.Get()))
        result = kAlertResultNo;
    else
        result = type == kAlertOk ? kAlertResultOk : type == kAlertYesNo ? kAlertResultNo : kAlertResultCancel;
    // The tick is combined with the answer in one value, so a caller that offers the check box
    // must separate the two before comparing.
    return ticked ? result | kAlertResultChecked : result;
}

std::shared_ptr<ZTWindow> LayoutAlertWindow(const ZTString& title, const ZTString& message, const ZTPiece& icon,
                                            uint32_t options, const SAlertButton* buttons, int32_t count) {
    const int32_t h = ScaleX(10), v = ScaleY(10), minimumButton = ScaleX(80);

    // A long message wraps at three quarters of the work area instead of running off the screen.
    SMonitorInfo screen;
    GetPrimaryMonitorRects(screen);
    SRect fitting;
    bool wraps = false;
    {
        auto measure = ZTStaticText::Create();
        measure->SetText(message);
        fitting = measure->GetFittingRect();
        // On a work area 1600 wide the cap is 1200: a message 1500 wide is wrapped, one 1100 wide
        // stays as it is. A cap of 0 would leave no width to wrap at, so it is ignored.
        const int32_t cap = RectWidth(screen.workArea) * 3 / 4;
        if (cap > 0 && RectWidth(fitting) > cap) {
            wraps = true;
            measure->SetWrap(1);
            // The wrap width comes from the frame, so it has to be set before the second
            // measurement. Only the width matters here, as the height is measured anew.
            measure->SetFrame(SRect{0, 0, cap, RectHeight(fitting)});
            fitting = measure->GetFittingRect();
            fitting.right = fitting.left + std::min(RectWidth(fitting), cap);
        }
    }

    // The row: check box on the left side, buttons aligned right.
    std::shared_ptr<ZTCheckBox> box;
    int32_t rowWidth = 0, rowHeight = 0;
    if (options & kAlertOptionCheckBox) {
        box = ZTCheckBox::Create();
        box->SetIdentifier(kAlertCheckBoxId);
        box->SetTitle(FrameworkText(FrameworkTextId12));
        box->SetStyle(CheckBoxAccessKey(buttons, count));
        box->SetFrame(box->GetFittingRect());
        ShowAndEnable(*box, 9);
        // The gap after the check box is counted here, which is why the first button below adds
        // none.
        rowWidth = RectWidth(box->GetFrame()) + h;
        rowHeight = RectHeight(box->GetFrame());
    }
    std::vector<std::shared_ptr<ZTPushButton>> pushButtons;
    for (int32_t i = 0; i < count; ++i) {
        auto button = ZTPushButton::Create();
        button->SetTitle(buttons[i].caption);
        if (buttons[i].accessKey) button->SetStyle(uint16_t(buttons[i].accessKey));
        if (buttons[i].ellipsis) button->SetTitleFlags(1);
        button->SetCommand(buttons[i].command);
        button->SetRole(buttons[i].role);
        SRect frame = button->GetFittingRect();
        // Short captions still get a button of the common minimum width; longer ones keep their
        // measured width.
        if (RectWidth(frame) < minimumButton) frame.right = frame.left + minimumButton;
        button->SetFrame(frame);
        ShowAndEnable(*button, 12);
        // With a check box 100 wide, two buttons of 80 and gaps of 10, the width grows from 110 to
        // 190 to 280.
        rowWidth += RectWidth(frame) + (i > 0 ? h : 0);
        rowHeight = std::max(rowHeight, RectHeight(frame));
        pushButtons.push_back(button);
    }
    auto bar = ZTView::Create();
    bar->SetFrame(SRect{0, 0, rowWidth, rowHeight});
    ShowAndEnable(*bar, 15);
    if (box) {
        const SRect f = box->GetFrame();
        // Items lower than the row are centred in it: a box 16 high in a row of 24 starts at 4.
        const int32_t top = (rowHeight - RectHeight(f)) / 2;
        box->SetFrame(SRect{0, top, RectWidth(f), top + RectHeight(f)});
        bar->AddSubview(box);
    }
    int32_t right = rowWidth;
    // Buttons are placed from the right edge leftwards. In the row of 280 above, the last takes
    // 200 to 280 and the one before it 110 to 190, which leaves the gap to the check box ending at
    // 100.
    for (auto it = pushButtons.rbegin(); it != pushButtons.rend(); ++it) {
        const SRect f = (*it)->GetFrame();
        const int32_t top = (rowHeight - RectHeight(f)) / 2;
        (*it)->SetFrame(SRect{right - RectWidth(f), top, right, top + RectHeight(f)});
        right -= RectWidth(f) + h;
    }
    // A separate forward loop, so that the subviews are added in the row's order and not in the
    // reverse order of placement.
    for (const auto& button : pushButtons) bar->AddSubview(button);

    // Message and icon side by side, the lower one centred against the taller; the message gets the height
    // the work area leaves beside the title bar, the row and the margins.
    auto window = ZTWindow::Create(SWindowDescription{5, 0x14, kWindowKindModalDialog, 0x206});
    // An empty title falls back to the application's name.
    window->SetTitle(title.GetLength() ? title : FrameworkText(ApplicationNameTextId));
    SRect chrome;
    // The frame around an empty content is just the title bar and borders, so its height is what
    // the window adds to the content.
    window->FrameRectFromContentRect(chrome, SRect{0, 0, 0, 0});
    // The three margins lie above the message, between message and row, and below the row. With a
    // work area 1000 high, 30 of chrome, a row of 24 and margins of 10, the message gets 916.
    const int32_t room = RectHeight(screen.workArea) - RectHeight(chrome) - rowHeight - 3 * v;
    const std::shared_ptr<ZTView> text = MessageView(message, wraps, fitting, room);
    SRect textFrame = text->GetFrame();
    auto content = ZTView::Create();
    ShowAndEnable(*content, 15);
    int32_t contentWidth = RectWidth(textFrame), contentHeight = RectHeight(textFrame);
    // Both sides must be positive; an empty picture takes no space and no gap.
    if (icon.GetWidth() > 0 && icon.GetHeight() > 0) {
        auto picture = ZTStaticIcon::Create();
        SetStaticIconPicture(picture, icon);
        SRect iconFrame{0, 0, icon.GetWidth(), icon.GetHeight()};
        ShowAndEnable(*picture, 3);
        contentWidth = icon.GetWidth() + h + RectWidth(textFrame);
        contentHeight = std::max(icon.GetHeight(), RectHeight(textFrame));
        const int32_t textHeight = RectHeight(textFrame);
        // An icon 32 high beside a text 16 high moves the text down by 8; beside a text 64 high
        // the icon moves down by 16.
        if (icon.GetHeight() < textHeight) iconFrame.Offset(0, (textHeight - icon.GetHeight()) / 2);
        else textFrame.Offset(0, (icon.GetHeight() - textHeight) / 2);
        textFrame.Offset(icon.GetWidth() + h, 0);
        picture->SetFrame(iconFrame);
        text->SetFrame(textFrame);
        content->SetFrame(SRect{0, 0, contentWidth, contentHeight});
        content->AddSubview(picture);
    } else {
        content->SetFrame(textFrame);
    }
    content->AddSubview(text);

    // Content and row share the larger width, so a short message does not cut off the buttons: a
    // content of 200 over a row of 280 gives 280 for both.
    const int32_t width = std::max(rowWidth, contentWidth);
    content->SetFrame(SRect{h, v, h + width, v + contentHeight});
    bar->SetFrame(SRect{h, 2 * v + contentHeight, h + width, 2 * v + contentHeight + rowHeight});
    auto root = ZTView::Create();
    // The root's height has to match the frames above: margin, content, margin, row, margin.
    root->SetFrame(SRect{0, 0, width + 2 * h, contentHeight + rowHeight + 3 * v});
    ShowAndEnable(*root, 15);
    root->AddSubview(content);
    root->AddSubview(bar);

    window->FitToView(root);
    // A title that needs more room than the box gives widens the box on the right.
    if (const auto titleBar = window->GetTitleBarView()) {
        SSize needed{0, 0};
        const int32_t barWidth = RectWidth(titleBar->GetFrame());
        if (titleBar->GetPreferredSize(needed) && barWidth < needed.width) {
            // Only the right edge moves: a bar 200 wide whose title needs 260 widens the window by
            // 60. This is done before the window is placed, so that the placement sees the final
            // width.
            SRect frame = window->GetFrame();
            frame.right += needed.width - barWidth;
            window->SetFrame(frame);
        }
    }
    window->PlaceOnMainWindow();
    // The window is returned already visible; RunAlertWindow still has to run it modally and close
    // it.
    window->Show(true);
    return window;
}

} // namespace Zantor
