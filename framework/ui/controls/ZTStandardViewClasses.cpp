#include "framework/ui/controls/ZTStandardViewClasses.h"

#include "framework/ui/color/ZTColorBoxCtrl.h"
#include "framework/ui/color/ZTColorButton.h"
#include "framework/ui/color/ZTColorSlider.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTCheckBoxEnabler.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTEditComboJoint.h"
#include "framework/ui/controls/ZTEditSliderJoint.h"
#include "framework/ui/controls/ZTGroupBox.h"
#include "framework/ui/controls/ZTLayoutBox.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTRadioGroup.h"
#include "framework/ui/controls/ZTScrollBar.h"
#include "framework/ui/controls/ZTScrollEditBoxAttachment.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/controls/ZTSliderBar.h"
#include "framework/ui/controls/ZTStaticIcon.h"
#include "framework/ui/controls/ZTStaticText.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindow.h"
#include "framework/ui/window/ZTWindowFactory.h"

namespace Zantor {

namespace {

template <class Control>
void RegisterControl() {
    ZTString name;
    name.Assign(Control::GetClassName());
    RegisterViewClass(name, [] { return std::shared_ptr<ZTView>(Control::Create()); });
}

template <class Attachment>
void RegisterAttachment() {
    RegisterViewAttachmentClass(ZTString(Attachment::ClassName()), [](const std::shared_ptr<ZTView>& view) {
        return std::shared_ptr<ZTViewAttachment>(Attachment::Create(view));
    });
}

} // namespace

void RegisterStandardViewClasses() {
    RegisterViewClass(ZTString("ZTView"), [] { return ZTView::Create(); });
    RegisterControl<ZTPushButton>();
    RegisterControl<ZTScrollBar>();
    RegisterControl<ZTStaticText>();
    RegisterControl<ZTStaticIcon>();
    RegisterControl<ZTEditBox>();
    RegisterViewClass(ZTString(GetScrollEditBoxClassName()), &CreateScrollEditBox);
    RegisterControl<ZTCheckBox>();
    RegisterControl<ZTGroupBox>();
    RegisterControl<ZTScrollView>();
    RegisterControl<ZTListBox>();
    RegisterControl<ZTPopupButton>();
    RegisterControl<ZTColorButton>();
    RegisterControl<ZTProgressBar>();
    RegisterControl<ZTPopupSliderButton>();
    RegisterControl<ZTColorBoxCtrl>();
    RegisterControl<ZTSliderBar>();
    RegisterControl<ZTColorSlider>();
    RegisterControl<ZTLayoutBox>();
    RegisterWindowClass(ZTString(ZTWindow::GetClassName()),
                        [](const SWindowDescription& record) { return ZTWindow::Create(record); });
    RegisterAttachment<ZTRadioGroup>();
    RegisterAttachment<ZTCheckBoxEnabler>();
    RegisterAttachment<ZTEditSliderJoint>();
    RegisterAttachment<ZTEditComboJoint>();
}

} // namespace Zantor
