#pragma once
// Target views of a container are enabled when, and only when, a given check box in it is checked (state 1);
// with the follow-enabled option, that check box must also itself be enabled. Check box and targets are
// named by identifier and looked up once.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTCheckBoxEnabler : public ZTViewAttachment {
public:
    ZTCheckBoxEnabler();
    ~ZTCheckBoxEnabler() override;

    static const char* ClassName() noexcept { return "ZTCheckBoxEnabler"; }
    static std::shared_ptr<ZTCheckBoxEnabler> Create(const std::shared_ptr<ZTView>& view);

    void OnAttached() override;
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;

    void Bind();
    void Update();
    uint32_t HandleCheckBoxEvent(ZTEvent& event);
    boost::signals2::connection ConnectNotification(const std::shared_ptr<ZTView>& view,
                                                    uint32_t (ZTCheckBoxEnabler::*handler)(ZTEvent&), uint32_t senderId);
    boost::signals2::connection ConnectEventKind(const std::shared_ptr<ZTView>& view,
                                                 uint32_t (ZTCheckBoxEnabler::*handler)(ZTEvent&), uint32_t kind);

    std::shared_ptr<ZTView> GetCheckBox() const { return m_checkBox.lock(); }
    size_t GetTargetCount() const noexcept { return m_targets.size(); }
    int32_t GetFollowEnabled() const noexcept { return m_followEnabled; }

private:
    uint32_t m_checkBoxId = 0;
    std::vector<uint32_t> m_targetIds;
    std::weak_ptr<ZTView> m_checkBox;
    std::vector<std::weak_ptr<ZTView>> m_targets;
    ZTSignalConnectionList m_connections;
    int32_t m_followEnabled = 0;
};

} // namespace Zantor
