#pragma once
// The sign-in dialog: login ID and password boxes, the keep-the-login box, an optional line, and buttons
// to the service's registration and password-reminder pages. It sends nothing to the service; OK acts
// only when both boxes are filled, and an incomplete form is reported once per press.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTEvent;
class ZTView;
class ZTWindow;
} // namespace Zantor

namespace Zantor::Rhodane {

constexpr uint32_t kLoginDialogLayoutId = 0x1A000C;
constexpr uint32_t kLoginIdBoxId = 0x1A000D;
constexpr uint32_t kPasswordBoxId = 0x1A000E;
constexpr uint32_t kSaveLoginBoxId = 0x1A000F;
constexpr uint32_t kLoginOptionalId = 0x1A0010;
constexpr uint32_t kLoginRegisterButtonId = 0x1A0011;
constexpr uint32_t kLoginRemindButtonId = 0x1A0012;
constexpr uint32_t kLoginDialogTitleId = 0x1A0007;
constexpr uint32_t kEmptyLoginIdAlertId = 0x1A0009;
constexpr uint32_t kEmptyPasswordAlertId = 0x1A000B;
constexpr int32_t kLoginFieldLimit = 256;

extern const ZTIdentifier LoginRegisterCommand;        // "logindialogboxuserregist"
extern const ZTIdentifier LoginRemindPasswordCommand;  // "logindialogboxuserremindpassword"

// 1 OK (all four outs hold what was entered; accepted set to 1), 2 cancelled or closed, 3 register,
// 4 remind password; the outs stay as they were unless OK.
int32_t RunLoginDialog(ZTString& loginId, ZTString& password, int32_t& accepted, uint32_t& saveLogin,
                       uint32_t showOptional);
std::shared_ptr<ZTWindow> CreateLoginDialogWindow(const std::shared_ptr<ZTView>& contentView, uint32_t titleId);
// OK is always enabled; its execute runs the form check, which alerts and keeps the dialog when it fails.
uint32_t HandleLoginDialogCommand(ZTEvent& event, const std::weak_ptr<ZTWindow>& window);
bool CheckLoginForm(const std::shared_ptr<ZTWindow>& window);

void FillLoginIdBox(const std::shared_ptr<ZTView>& content, const ZTString& text);
void ReadLoginIdBox(const std::shared_ptr<ZTView>& content, ZTString& out);
void FillPasswordBox(const std::shared_ptr<ZTView>& content, const ZTString& text);
void ReadPasswordBox(const std::shared_ptr<ZTView>& content, ZTString& out);
void FillSaveLoginBox(const std::shared_ptr<ZTView>& content, uint32_t state);
uint32_t ReadSaveLoginBox(const std::shared_ptr<ZTView>& content);

} // namespace Zantor::Rhodane
