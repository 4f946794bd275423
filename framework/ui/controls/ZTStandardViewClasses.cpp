#include "framework/ui/controls/ZTStandardViewClasses.h"

#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTEditBox.h"
#include "framework/ui/controls/ZTGroupBox.h"
#include "framework/ui/controls/ZTListBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/controls/ZTPopupSliderButton.h"
#include "framework/ui/controls/ZTProgressBar.h"
#include "framework/ui/controls/ZTPushButton.h"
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
    RegisterControl<ZTProgressBar>();
    RegisterControl<ZTPopupSliderButton>();
    RegisterControl<ZTSliderBar>();
    RegisterWindowClass(ZTString(ZTWindow::GetClassName()),
                        [](const SWindowDescription& record) { return ZTWindow::Create(record); });
}

} // namespace Zantor
