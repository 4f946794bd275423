// The colour picker dialog's window: built from the framework's layout, its controls wired to the model,
// run modally, its four choices kept in the application's store whether or not it was accepted.
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/color/ZTColorManagement.h"
#include "framework/ui/app/ZTIntegerSettings.h"
#include "framework/ui/color/ZTColorChipCtrl.h"
#include "framework/ui/color/ZTColorPickerCtrl.h"
#include "framework/ui/color/ZTColorPickerDialogBoxImpl.h"
#include "framework/ui/color/ZTColorSet.h"
#include "framework/ui/color/ZTScreenColorPicker.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/controls/ZTWindowPlacementSaver.h"
#include "framework/ui/text/ZTTextInput.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

namespace {

constexpr uint32_t kDialogLayout = 0xE0009;
constexpr uint32_t kTitleText = 0xE0054;
constexpr uint32_t kSamplerTypePopup = 0xE000E;
constexpr uint32_t kHueModelCaption = 0xE000F;
constexpr uint32_t kHueModelPopup = 0xE0011;
constexpr uint32_t kColorSetPopup = 0xE0012;
constexpr uint32_t kPickerPlace = 0xE0013;
constexpr uint32_t kScreenPickButton = 0xE0015;
constexpr uint32_t kScreenPickPicture = 0xE0005;
constexpr uint32_t kScreenPickTip = 0xE005E;
constexpr uint32_t kLabArea = 0xE0036;
constexpr uint32_t kCMYKArea = 0xE0043;
constexpr uint32_t kOkButton = 0xE0070;
constexpr uint32_t kCancelButton = 0xE0071;
// The position in this array is the number stored as radioButton and passed to SetAxisChannel, so
// reordering it changes what saved settings mean.
constexpr uint32_t kAxisRadios[6] = {0xE0016, 0xE001B, 0xE0020, 0xE0025, 0xE002A, 0xE002F};
constexpr uint32_t kHueModelTexts[2] = {0xE005B, 0xE005C};
// Caption strings of the three hue fields per model shown: HSV, HLS, LCh.
constexpr uint32_t kHueCaptionTexts[3][3] = {
    {0xE0018, 0xE001D, 0xE0022}, {0xE005F, 0xE0061, 0xE0060}, {0xE0064, 0xE0063, 0xE0062}};
// hlsPicture stands in for picture while the HLS model is chosen; in the table below the two
// differ just for the second item.
struct SSamplerItem {
    uint32_t text, picture, hlsPicture;
};
// The position is the sampler type. Type 0 goes with the axis radios, type 3 with the chosen
// colour set and type 4 with m_fifthSet; the last one is offered only when m_extended is set.
constexpr SSamplerItem kSamplerItems[5] = {{0xE0055, 0xE0002, 0xE0002}, {0xE0056, 0xE0003, 0xE0007},
                                           {0xE0057, 0xE0006, 0xE0006}, {0xE0058, 0xE0004, 0xE0004},
                                           {0xE0059, 0xE0008, 0xE0008}};

// A string that fails to load with a ZTException costs a caption and not the dialog, because the
// error stops here.
ZTString FrameworkString(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetFrameworkResource());
    } catch (const ZTException&) {
    }
    return text;
}

void Show(const std::shared_ptr<ZTView>& view, bool visible, bool enabled) {
    // A layout without this control is accepted, as in the other helpers that look views up by id.
    if (!view) return;
    view->SetVisible(visible);
    view->SetEnabled(enabled);
}

// The view takes the place of the placeholder id under root: its frame, resize flags and id.
void TakePlace(const std::shared_ptr<ZTView>& root, uint32_t id, const std::shared_ptr<ZTView>& view) {
    if (const auto place = root->FindViewById(id)) {
        // Frame and flags are copied before the placeholder leaves the tree. Without a placeholder
        // the view is still added, with the frame it already has.
        view->SetFrame(place->GetFrame());
        view->SetResizeFlags(place->GetResizeFlags());
        place->RemoveFromParent();
    }
    // The view inherits the id, so later lookups of kPickerPlace find the picker and those of
    // ColorChipViewId find the chip.
    view->SetIdentifier(id);
    root->AddSubview(view);
}

// Adapts a handler without arguments to the sender callback and converts its result to uint32_t. A
// handler must therefore return a value, which is why lambdas around void methods end with 0u. A
// null view connects nothing.
template <class Handler>
void OnNotice(const std::shared_ptr<ZTView>& view, uint32_t senderId, Handler handler) {
    if (!view) return;
    view->ConnectSenderHandler([handler](ZTEvent&) { return uint32_t(handler()); }, senderId);
}

// The popup is given two entries, so any stored value but 1, including 2 or a negative one,
// selects entry 0.
int32_t ShownHueModel(int64_t hueWheel) { return hueWheel == 1 ? 1 : 0; }

} // namespace

void SColorChannelInfo::SetUpField(const std::shared_ptr<ZTView>& root, const std::function<void()>& handler) const {
    const auto field = root ? root->FindViewById(fieldId) : nullptr;
    if (!field) return;
    // The limits choose the input kind: a range starting below zero needs the signed one, or its
    // negative half could not be typed.
    SetEditBoxInputKind(field, fieldMinimum < 0 ? ZTTextInput::kSignedInteger : ZTTextInput::kUnsignedInteger);
    SetEditBoxMinimum(field, ZTRational(fieldMinimum));
    SetEditBoxMaximum(field, ZTRational(fieldMaximum));
    SetEditBoxValue(field, ZTRational(0));
    // Connected after the starting value is set, so setting the field up does not run the handler.
    OnNotice(field, ZTTextInput::TextChangedId.Get(), [handler] {
        handler();
        return 0u;
    });
}

// Rebuilds the items, as their pictures depend on the hue model, and puts the selection back,
// since new items may reset it. Run therefore selects the stored type before it calls this.
void ZTColorPickerDialogBoxImpl::FillSamplerTypeItems(const std::shared_ptr<ZTView>& root) {
    const auto popup = root->FindViewById(kSamplerTypePopup);
    if (!popup) return;
    ZTListBoxItems items;
    const int32_t count = m_extended ? 5 : 4;
    for (int32_t i = 0; i < count; ++i) {
        ZTListBoxItem item;
        item.SetText(FrameworkString(kSamplerItems[i].text));
        item.SetPiece(GetFrameworkPicture(m_hueModel == HueModelHLS ? kSamplerItems[i].hlsPicture : kSamplerItems[i].picture));
        items.push_back(item);
    }
    const int32_t selected = ZTPopupButton::GetSelectedIndex(popup);
    ZTPopupButton::SetItems(popup, items);
    ZTPopupButton::SetSelectedIndex(popup, selected);
}

// Types 0 to 2 show the hue caption, and type 0 also the six axis radios. Types 3 and 4 show the
// colour set popup, but with type 4 it is disabled, because the set is then fixed.
void ZTColorPickerDialogBoxImpl::ShowSamplerTypeViews(const std::shared_ptr<ZTView>& root, int32_t type) {
    Show(root->FindViewById(kHueModelCaption), type < 3, type < 3);
    if (const auto sets = root->FindViewById(kColorSetPopup)) {
        sets->SetVisible(type > 2);
        sets->SetEnabled(type == 3);
    }
    for (uint32_t id : kAxisRadios) Show(root->FindViewById(id), type == 0, type == 0);
}

void ZTColorPickerDialogBoxImpl::SetHueCaptions(const std::shared_ptr<ZTView>& root, int32_t shownModel) {
    const auto& infos = GetColorChannelInfos();
    for (int32_t i = 0; i < 3; ++i) {
        // Relies on the three hue channels following each other from ChannelH, in the order of the
        // columns of kHueCaptionTexts.
        const SColorChannelInfo& info = infos[size_t(ChannelH + i)];
        const ZTString caption = FrameworkString(kHueCaptionTexts[shownModel][i]);
        // The code of the caption's first character becomes the style of the row's radio, caption,
        // field and unit, so a caption starting with H gives 72. An empty caption gives 0 and
        // avoids reading its buffer.
        const uint16_t style = caption.GetLength() > 0 ? uint16_t(caption.GetBuffer()[0]) : 0;
        const auto captionView = root->FindViewById(info.captionId);
        SetStaticText(captionView, caption);
        for (uint32_t id : {info.radioId, info.captionId, info.fieldId, info.unitId})
            if (const auto view = root->FindViewById(id)) view->SetStyle(style);
        if (captionView) captionView->Invalidate();
    }
}

// Builds the window, wires the controls, runs the modal loop and saves the choices. The order is
// mostly fixed: settings are applied before the controls read them, starting values go in before
// handlers are connected, and the root and colour are set before the loop. The answer is true only
// when the loop ended with the OK command; a window or layout that cannot be made gives false with
// nothing saved.
bool ZTColorPickerDialogBoxImpl::Run(const ZTColorSaver& color, const std::shared_ptr<ZTIntegerSettings>& store,
                                     const ZTString& placementKey) {
    std::shared_ptr<ZTWindow> window;
    std::shared_ptr<ZTView> root;
    try {
        window = ZTWindow::Create(SWindowDescription{5, 20, 3, 6});
    } catch (const ZTException&) {
        window.reset();
    }
    if (!window) return false;
    window->SetTitle(FrameworkString(kTitleText));
    try {
        CreateResourceView(root, kDialogLayout, GetFrameworkResource());
    } catch (const ZTException&) {
        root.reset();
    }
    // The window exists by now, so it has to be closed before giving up.
    if (!root) {
        window->Close();
        return false;
    }
    window->FitToView(root);
    window->CenterOnMonitor();
    if (placementKey.GetLength() > 0) ZTWindowPlacementSaver::Create(window, placementKey, 0);

    // Kept until the end of the run, because saving falls back on its radioButton. Without a store
    // the defaults of SSettings apply.
    const SSettings loaded = store ? LoadSettings(*store) : SSettings{};
    ApplySettings(loaded);

    const auto samplerPopup = root->FindViewById(kSamplerTypePopup);
    ZTPopupButton::SetDisplayStyle(samplerPopup, 2);
    ZTPopupButton::SetSelectedIndex(samplerPopup, m_samplerType);
    FillSamplerTypeItems(root);
    OnNotice(samplerPopup, kNotifyPopupButtonSelected.Get(), [this] { return OnSamplerTypeChanged(); });

    const int32_t shownModel = ShownHueModel(loaded.hueWheel);
    const auto huePopup = root->FindViewById(kHueModelPopup);
    ZTPopupButton::SetItemTexts(huePopup, {std::make_shared<ZTString>(FrameworkString(kHueModelTexts[0])),
                                           std::make_shared<ZTString>(FrameworkString(kHueModelTexts[1]))});
    ZTPopupButton::SetSelectedIndex(huePopup, shownModel);
    OnNotice(huePopup, kNotifyPopupButtonSelected.Get(), [this] { return OnHueModelChanged(); });

    const auto setPopup = root->FindViewById(kColorSetPopup);
    std::vector<std::shared_ptr<ZTString>> setNames;
    for (const auto& set : m_colorSets) {
        auto name = std::make_shared<ZTString>();
        // A null set still adds an empty name, so popup positions stay equal to indices into
        // m_colorSets.
        if (set) set->GetName(*name);
        setNames.push_back(name);
    }
    ZTPopupButton::SetItemTexts(setPopup, setNames);
    ZTPopupButton::SetSelectedIndex(setPopup, int32_t(m_colorSetIndex));
    OnNotice(setPopup, kNotifyPopupButtonSelected.Get(), [this] { return OnColorSetChanged(); });
    ShowSamplerTypeViews(root, m_samplerType);

    const auto picker = ZTColorPickerCtrl::Create();
    {
        ZTColorSaver start = color;
        ZTHSVColor hsv;
        // The conversion works on a copy, as color is const. A new picker is in mode 3, an HSV
        // mode, so giving it HSV lets the following mode change carry hue and saturation over
        // without a detour through RGB.
        start.GetHSV(hsv);
        SetColorPickerHSVColor(picker, hsv);
    }
    TakePlace(root, kPickerPlace, picker);
    // Follows TakePlace, so a new Impl is laid out with the placeholder's frame and not with an
    // empty one.
    SetColorPickerMode(picker, GetPickerMode());
    OnNotice(picker, ZTColorPickerCtrl::ColorChangedId.Get(), [this] {
        OnPickerColorChanged();
        return 0u;
    });

    const auto chip = ZTColorChipCtrl::Create(color);
    TakePlace(root, ColorChipViewId, chip);
    OnNotice(chip, ZTColorChipCtrl::ColorChangedId.Get(), [this] {
        OnChipColorChanged();
        return 0u;
    });

    const auto pickButton = root->FindViewById(kScreenPickButton);
    SetPushButtonPicture(pickButton, GetFrameworkPicture(kScreenPickPicture));
    SetPushButtonStyle(pickButton, 2);
    if (pickButton) pickButton->SetToolTipText(FrameworkString(kScreenPickTip));
    OnNotice(pickButton, kNotifyPushButtonClicked.Get(), [this] { return OnScreenPickClicked(); });

    // The stored index, not the corrected axis: a value out of range checks no button.
    for (int64_t i = 0; i < 6; ++i) {
        const auto radio = root->FindViewById(kAxisRadios[i]);
        if (!radio) continue;
        SetCheckBoxChecked(radio, loaded.radioButton == i);
        // The radio stores this handler, so a shared pointer to the radio inside it would form a
        // cycle and keep the view alive. The box is also set before connecting, which keeps this
        // setup from changing the axis.
        OnNotice(radio, kNotifyCheckBoxStateChanged.Get(), [this, weak = std::weak_ptr<ZTView>(radio)] {
            return OnAxisRadioChanged(weak.lock());
        });
    }

    SetHueCaptions(root, shownModel);
    const auto& infos = GetColorChannelInfos();
    // These loops depend on the channel constants being consecutive within each group; a channel
    // inserted between them would get the group's handler as well.
    for (int32_t i = ChannelH; i <= ChannelV; ++i) infos[size_t(i)].SetUpField(root, [this] { OnHueFieldChanged(); });
    for (int32_t i = ChannelR; i <= ChannelB; ++i) infos[size_t(i)].SetUpField(root, [this] { OnRGBFieldChanged(); });

    if (const auto hex = root->FindViewById(ColorHexFieldId)) {
        // Six characters hold two hexadecimal digits for each of red, green and blue.
        SetEditBoxMaxLength(hex, 6);
        SetEditBoxText(hex, ZTString("000000"));
        SetEditBoxInputMethodMode(hex, 4);
        OnNotice(hex, ZTTextInput::TextChangedId.Get(), [this] {
            OnHexFieldChanged();
            return 0u;
        });
        // Leaving the field has its own handler, separate from the one that runs while the text
        // changes.
        OnNotice(hex, ZTTextInput::FocusLostId.Get(), [this] {
            OnHexFieldEdited();
            return 0u;
        });
    }
    for (int32_t i = ChannelL; i <= ChannelLabB; ++i) infos[size_t(i)].SetUpField(root, [this] { OnLabFieldChanged(); });
    // The Lab and CMYK fields are set up even when their areas are hidden, so code that writes to
    // them needs no special case.
    Show(root->FindViewById(kLabArea), m_extended != 0, true);
    for (int32_t i = ChannelC; i <= ChannelK; ++i) infos[size_t(i)].SetUpField(root, [this] { OnCMYKFieldChanged(); });
    Show(root->FindViewById(kCMYKArea), m_extended != 0, true);

    std::shared_ptr<ZTColorSet> set;
    if (m_samplerType == 3 && m_colorSetIndex < int64_t(m_colorSets.size())) set = m_colorSets[size_t(m_colorSetIndex)];
    else if (m_samplerType == 4) set = m_fifthSet;
    // An empty choice is replaced by a fresh set, so the picker is never handed null here. The
    // call has an effect only if the mode set above is 18.
    SetColorPickerColorSet(picker, set ? set : MakeColorSet());

    // The handlers look their controls up through GetRootView, so the root must be in place before
    // the loop delivers events.
    SetRootView(root);
    SetColor(color, SourceAll);

    // The two buttons end the loop with the command they stand for.
    std::weak_ptr<ZTWindow> weakWindow = window;
    // The buttons live in the window's own view tree, so their handlers hold the window weakly; a
    // shared pointer would keep it alive through itself.
    const auto endWith = [weakWindow](uint32_t command) {
        return [weakWindow, command] {
            if (const auto w = weakWindow.lock()) w->EndModal(intptr_t(command));
            return 1u;
        };
    };
    OnNotice(root->FindViewById(kOkButton), kNotifyPushButtonClicked.Get(), endWith(OkCommand.Get()));
    OnNotice(root->FindViewById(kCancelButton), kNotifyPushButtonClicked.Get(), endWith(CancelCommand.Get()));

    window->Show(true);
    const intptr_t result = window->RunModal();

    if (store) {
        SSettings chosen;
        // The choices are read from the controls, so this has to happen before the window closes.
        chosen.samplerType = ZTPopupButton::GetSelectedIndex(samplerPopup);
        chosen.hueWheel = ZTPopupButton::GetSelectedIndex(huePopup);
        chosen.colorSet = ZTPopupButton::GetSelectedIndex(setPopup);
        // The loaded index stays when no radio is checked, so a stored 9, which checks none, is
        // written back as 9 until the user picks an axis.
        chosen.radioButton = loaded.radioButton;
        for (int64_t i = 0; i < 6; ++i)
            if (IsCheckBoxChecked(root->FindViewById(kAxisRadios[i]))) chosen.radioButton = i;
        SaveSettings(*store, chosen);
    }
    window->Close();
    return result == intptr_t(OkCommand.Get());
}

uint32_t ZTColorPickerDialogBoxImpl::OnSamplerTypeChanged() {
    const auto root = GetRootView();
    if (!root) return 0;
    const int32_t type = ZTPopupButton::GetSelectedIndex(root->FindViewById(kSamplerTypePopup));
    // The type must be stored first because GetPickerMode depends on it, and the mode must be set
    // before the colour set, which the picker accepts only in mode 18. UpdatePicker comes last,
    // once mode and set are settled.
    SetSamplerType(type);
    const auto picker = root->FindViewById(kPickerPlace);
    SetColorPickerMode(picker, GetPickerMode());
    ShowSamplerTypeViews(root, type);
    if (type == 3) {
        const int32_t index = ZTPopupButton::GetSelectedIndex(root->FindViewById(kColorSetPopup));
        // With no valid selection the picker keeps the set it has.
        if (index >= 0 && index < int32_t(m_colorSets.size())) SetColorPickerColorSet(picker, m_colorSets[size_t(index)]);
    } else if (type == 4) {
        SetColorPickerColorSet(picker, m_fifthSet);
    }
    UpdatePicker();
    return 0;
}

uint32_t ZTColorPickerDialogBoxImpl::OnHueModelChanged() {
    const auto root = GetRootView();
    if (!root) return 0;
    const int32_t m = ZTPopupButton::GetSelectedIndex(root->FindViewById(kHueModelPopup));
    // The order matches the rows of kHueCaptionTexts, so one index selects both the model and its
    // captions.
    static const uint32_t models[3] = {HueModelHSV, HueModelHLS, HueModelLCh};
    if (m >= 0 && m <= 2) m_hueModel = models[m];
    if (m >= 0 && m <= 2) SetHueCaptions(root, m);
    // m_updating is tested before the guard below takes hold of it, so the refill is skipped only
    // when an update was already running. Model and captions are changed either way.
    if (!m_updating) FillSamplerTypeItems(root);
    Updating guard(m_updating);
    SetColorPickerMode(root->FindViewById(kPickerPlace), GetPickerMode());
    UpdatePicker();
    UpdateHueFields();
    return 0;
}

uint32_t ZTColorPickerDialogBoxImpl::OnColorSetChanged() {
    const auto root = GetRootView();
    if (!root) return 0;
    const auto picker = root->FindViewById(kPickerPlace);
    const int32_t index = ZTPopupButton::GetSelectedIndex(root->FindViewById(kColorSetPopup));
    // Answers 1 only when a set was handed over; in another mode or with an index out of range
    // nothing changes.
    if (GetColorPickerMode(picker) != 18 || index < 0 || index >= int32_t(m_colorSets.size())) return 0;
    SetColorPickerColorSet(picker, m_colorSets[size_t(index)]);
    picker->Invalidate();
    return 1;
}

uint32_t ZTColorPickerDialogBoxImpl::OnAxisRadioChanged(const std::shared_ptr<ZTView>& sender) {
    const auto root = GetRootView();
    // A radio that has just been unchecked also reports a change; returning here leaves the work
    // to the one that became checked.
    if (!root || !sender || !IsCheckBoxChecked(sender)) return 0;
    for (int64_t i = 0; i < 6; ++i) {
        if (sender->GetIdentifier() != kAxisRadios[i]) continue;
        // The axis goes in first, since GetPickerMode is asked for the matching mode on the next
        // line.
        SetAxisChannel(i);
        SetColorPickerMode(root->FindViewById(kPickerPlace), GetPickerMode());
        UpdatePicker();
        break;
    }
    return 0;
}

uint32_t ZTColorPickerDialogBoxImpl::OnScreenPickClicked() {
    ZTRGBColor picked;
    // When no colour is picked, the model and its fields keep their values.
    if (!PickScreenColor(picked, false)) return 0;
    m_rgbRatios = ToRatios(picked);
    // SourceAll is also what Run passes with the opening colour, so a picked colour is spread in
    // the same way.
    ApplyRGBRatios(SourceAll);
    return 0;
}

ZTColorPickerDialogBoxImpl& GetColorPickerDialogBox() {
    // Made on the first call and kept until the program ends, so the handlers that capture this
    // outlive no run's dialog object. One instance serves all calls, so its members carry over
    // from run to run and two runs must not overlap.
    static const std::unique_ptr<ZTColorPickerDialogBoxImpl> instance = std::make_unique<ZTColorPickerDialogBoxImpl>();
    return *instance;
}

std::optional<ZTRGBColor> RunColorPickerDialogBox(const ZTRGBColor& color) {
    ZTColorPickerDialogBoxImpl& dialog = GetColorPickerDialogBox();
    const ZTColorPickerDialogBoxImpl::SConfiguration configuration = dialog.Configure();
    ZTColorSaver saver;
    // The colour management is set before the colour, so the saver already has it when the RGB
    // value arrives.
    saver.SetColorManagement(GetColorViewColorManagement());
    saver.SetRGB(color);
    // No value means either that the user did not accept or that the dialog could not be built;
    // the caller cannot tell these apart.
    if (!dialog.Run(saver, configuration.store, configuration.placementKey)) return std::nullopt;
    return dialog.GetRGBValue();
}

} // namespace Zantor
