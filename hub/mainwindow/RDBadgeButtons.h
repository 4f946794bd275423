#pragma once
// The login area's two badge buttons: a menu button that can show a red dot, and a push button that can
// show a count badge.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/controls/ZTMenuButton.h"
#include "framework/ui/controls/ZTPushButton.h"

namespace Zantor::Rhodane {

// The font the badges need before they draw.
extern const ZTIdentifier& BadgeFontId;

class RDInfoMenuButton : public ZTMenuButton {
public:
    ~RDInfoMenuButton() override;
    uint32_t Draw(ZTEvent& event) override;
    void SetMark(int32_t mark);
    int32_t GetMark() const noexcept { return m_mark; }

private:
    int32_t m_mark = 0;
};

class RDInfoPushButton : public ZTPushButton {
public:
    ~RDInfoPushButton() override;
    uint32_t Draw(ZTEvent& event) override;
    // 100 and above are kept as 99.
    void SetCount(int32_t count);
    void SetBadgeStyle(int32_t style);
    int32_t GetCount() const noexcept { return m_count; }
    int32_t GetBadgeStyle() const noexcept { return m_badgeStyle; }

private:
    int32_t m_count = 0;
    int32_t m_badgeStyle = 1;
};

std::shared_ptr<RDInfoMenuButton> CreateInfoMenuButton();
std::shared_ptr<RDInfoPushButton> CreateInfoPushButton();
// False, changing nothing, when the view is of another class.
bool SetInfoMenuButtonMark(const std::shared_ptr<ZTView>& view, int32_t mark);
bool SetInfoPushButtonCount(const std::shared_ptr<ZTView>& view, int32_t count);
bool SetInfoPushButtonBadgeStyle(const std::shared_ptr<ZTView>& view, int32_t style);

} // namespace Zantor::Rhodane
