#pragma once
// Joins an edit box to a popup button of text entries: choosing an entry puts its text into the edit box,
// and the button is enabled or disabled along with the edit box. Attached to a view holding both controls,
// which it finds by identifier once and holds only weakly.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTVault.h"

namespace Zantor {

class ZTEvent;
class ZTView;

// Property of the popup button where the joint stores the entry texts.
extern ZTIdentifier kPropertyEditComboItems;

class ZTEditComboJoint : public ZTViewAttachment {
public:
    ZTEditComboJoint();
    ~ZTEditComboJoint() override;

    static const char* ClassName() noexcept { return "ZTEditComboJoint"; }
    static std::shared_ptr<ZTEditComboJoint> Create(const std::shared_ptr<ZTView>& view);

    void OnAttached() override;
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;

    void Bind();
    uint32_t HandleEvent(ZTEvent& event);

    std::shared_ptr<ZTView> GetEditBox() const { return m_editBox.lock(); }
    std::shared_ptr<ZTView> GetPopupButton() const { return m_button.lock(); }

private:
    uint32_t m_editId = 0;
    uint32_t m_buttonId = 0;
    ZTStringListPtr m_items;
    std::weak_ptr<ZTView> m_editBox;
    std::weak_ptr<ZTView> m_button;
    ZTSignalConnectionList m_connections;
};

} // namespace Zantor
