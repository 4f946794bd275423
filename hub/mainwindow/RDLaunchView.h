#pragma once
// The launch rows at the top of the menu area: per sibling application a wide main button with its icon
// and caption and, optionally, a square side button. The view draws its buttons and reports each click as
// LaunchItemNotification with the sibling's identifier and the button's kind.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

extern ZTIdentifier LaunchItemNotification;
extern ZTIdentifier LaunchAppIdKey;
// 0 the main button, 1 the side button.
extern ZTIdentifier LaunchButtonKindKey;

class RDLaunchView : public ZTView {
public:
    struct SRow {
        std::weak_ptr<ZTView> main;
        std::weak_ptr<ZTView> side;
    };

    RDLaunchView();
    ~RDLaunchView() override;

    void OnCreated() override;
    void NotifyFrameChanged() override;
    uint32_t Draw(ZTEvent& event) override;

    void AddRow(bool addSide, const ZTString& appId, const ZTString& caption, bool showTooltip);
    int32_t GetPreferredHeight() const;
    const std::vector<SRow>& GetRows() const noexcept { return m_rows; }
    std::shared_ptr<ZTView> GetContainer() const { return m_container.lock(); }

private:
    void BuildContainer();
    void LayoutRows();
    // The click notification and the drawing of one row's buttons.
    uint32_t HandleMainButtonEvent(ZTEvent& event, const std::shared_ptr<ZTView>& button);
    uint32_t HandleNoticeButtonEvent(ZTEvent& event, const std::shared_ptr<ZTView>& button);
    uint32_t HandleClick(const std::shared_ptr<ZTView>& button);

    std::weak_ptr<ZTView> m_container;
    std::vector<SRow> m_rows;
    ZTSignalConnectionList m_connections;
};

std::shared_ptr<ZTView> CreateLaunchView();
// False when the view is no launch view.
bool AddLaunchRow(const std::shared_ptr<ZTView>& launchView, bool addSide, const ZTString& appId,
                  const ZTString& caption, bool showTooltip);
// 0 when the view is no launch view.
int32_t GetLaunchViewPreferredHeight(const std::shared_ptr<ZTView>& launchView);

// The keys on a notification; false with an empty text or 0 when absent.
bool ReadLaunchAppId(const ZTEvent& event, ZTString& out);
bool ReadLaunchButtonKind(const ZTEvent& event, uint32_t& out);
void SetLaunchButtonKindParameter(ZTEvent& event, uint32_t kind);
// The keys on a button.
void SetLaunchAppId(const std::shared_ptr<ZTView>& button, const ZTString& appId);
void SetLaunchButtonKind(const std::shared_ptr<ZTView>& button, uint32_t kind);
bool GetLaunchAppId(const std::shared_ptr<ZTView>& button, ZTString& out);
bool GetLaunchButtonKind(const std::shared_ptr<ZTView>& button, uint32_t& out);

} // namespace Zantor::Rhodane
