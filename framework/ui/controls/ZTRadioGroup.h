#pragma once
// Makes a set of check boxes of a container behave as radio buttons: checking one unchecks the others, a
// manual member is checked by its click, the group is one stop of the Tab order (the focused or checked
// member), the arrow keys move among the members, and a member reached by the keyboard is checked as if
// clicked. The owner reads the members themselves; the group has no value of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTRadioGroup : public ZTViewAttachment {
public:
    ZTRadioGroup();
    ~ZTRadioGroup() override;

    static const char* ClassName() noexcept { return "ZTRadioGroup"; }
    static std::shared_ptr<ZTRadioGroup> Create(const std::shared_ptr<ZTView>& view);

    void OnAttached() override;
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;

    void Bind();
    uint32_t HandleMemberEvent(ZTEvent& event);
    uint32_t HandleViewEvent(ZTEvent& event);
    boost::signals2::connection ConnectHandler(const std::shared_ptr<ZTView>& view, uint32_t (ZTRadioGroup::*handler)(ZTEvent&));

    // The members still alive, in resource order.
    std::vector<std::shared_ptr<ZTView>> GetMembers() const;

private:
    std::vector<std::weak_ptr<ZTView>> m_members;
    ZTSignalConnectionList m_connections;
    int32_t m_busy = 0;
};

} // namespace Zantor
