#pragma once
// The login bar's cloud storage bar: an icon, "used / capacity" and a thin bar filled in proportion, on a
// push-button face. A click raises CloudBarClickedNotification.
#include <cstdint>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

extern ZTIdentifier CloudBarClickedNotification;

// The text and fill ratio of the usage, both in GiB.
void FormatCloudUsage(ZTString& text, double& ratio, double capacity, double used);

class RDCloudBarView : public ZTView {
public:
    void OnCreated() override;
    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouse(ZTEvent& event) override;
    void GetClassName(ZTString& out) const override { out = ZTString("RDCloudBarView"); }

    // Each text that reads as a whole number of bytes sets its value, any other leaves it 0.
    void SetUsage(const ZTString& capacityBytes, const ZTString& usedBytes);
    void SetIconKind(int32_t kind) noexcept { m_iconKind = kind; }
    int32_t GetIconKind() const noexcept { return m_iconKind; }
    double GetCapacity() const noexcept { return m_capacity; }
    double GetUsed() const noexcept { return m_used; }

private:
    void UpdateToolTip();

    double m_capacity = 0;
    double m_used = 0;
    int32_t m_iconKind = 0;
    ZTPiece m_firstIcon;
    ZTPiece m_secondIcon;
    bool m_iconsLoaded = false;
};

std::shared_ptr<RDCloudBarView> CreateCloudBarView();
// 0 when the view is no cloud bar, else 1.
int32_t SetCloudBarUsage(const std::shared_ptr<ZTView>& view, const ZTString& capacity, const ZTString& used);
int32_t SetCloudBarIconKind(const std::shared_ptr<ZTView>& view, int32_t kind);
int32_t GetCloudBarIconKind(const std::shared_ptr<ZTView>& view);

} // namespace Zantor::Rhodane
