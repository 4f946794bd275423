#pragma once
// The boxes every message to the user goes through: a framework window with an icon and a
// check box, both optional, and up to three buttons to push, shown modally. The returned value names the
// button that closed the box (in the low byte: ok 1, cancel 2, yes 3, no 4), plus 0x100 for a ticked check box.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"

namespace Zantor {

class ZTPiece;
class ZTResource;
class ZTWindow;

// Button sets (type): 1 OK; 2 OK, Cancel; 3 Yes, No; 4 Yes, No, Cancel; 5 Save, Don't Save, Cancel; 6 as
// 5 with "..." after the first caption. Icons: 2 information, 3 question, 4 warning, 5 error. Options bit
// 0 adds the check box; bit 1 makes No the default button of a Yes/No box (for a question whose Yes loses data).
enum : int32_t { kAlertOk = 1, kAlertOkCancel, kAlertYesNo, kAlertYesNoCancel, kAlertSaveDiscard, kAlertSaveAsDiscard };
enum : uint32_t { kAlertResultOk = 1, kAlertResultCancel, kAlertResultYes, kAlertResultNo, kAlertResultChecked = 0x100 };
inline constexpr uint32_t kAlertOptionCheckBox = 1;
inline constexpr uint32_t kAlertOptionNoDefault = 2;
// The check box's view id in the box.
inline constexpr uint32_t kAlertCheckBoxId = 1;

// One button of the box, in on-screen order.
struct SAlertButton {
    ZTString caption;
    char16_t accessKey = 0;
    int32_t ellipsis = 0;
    int32_t role = 1;  // 1 normal, 2 default, 3 cancel
    uint32_t command = 0;
};

// Formats the module's string with the parameters; the box carries the application's title.
uint32_t ShowResourceAlert(uint32_t stringId, int32_t type, int32_t icon, uint32_t options,
                           std::shared_ptr<ZTResource> module, const ZTStringFormatParameter& p1 = int32_t(0),
                           const ZTStringFormatParameter& p2 = int32_t(0), const ZTStringFormatParameter& p3 = int32_t(0),
                           const ZTStringFormatParameter& p4 = int32_t(0), const ZTStringFormatParameter& p5 = int32_t(0),
                           const ZTStringFormatParameter& p6 = int32_t(0), const ZTStringFormatParameter& p7 = int32_t(0),
                           const ZTStringFormatParameter& p8 = int32_t(0), const ZTStringFormatParameter& p9 = int32_t(0),
                           const ZTStringFormatParameter& p10 = int32_t(0));
uint32_t ShowAlert(const ZTString& message, const ZTString& title, int32_t type, int32_t icon, uint32_t options);
// handed: the type's texts, access keys and ellipsis flags in the order ShowAlert hands them (for types 4
// to 6: the yes, the cancel, then the no button); the run puts them in on-screen order with roles and
// commands. A type without buttons shows nothing.
uint32_t RunAlertWindow(const ZTString& message, const ZTString& title, int32_t type, int32_t icon, uint32_t options,
                        const SAlertButton handed[3]);
// Builds, places and shows the box; the caller runs it.
std::shared_ptr<ZTWindow> LayoutAlertWindow(const ZTString& title, const ZTString& message, const ZTPiece& icon,
                                            uint32_t options, const SAlertButton* buttons, int32_t count);

} // namespace Zantor
