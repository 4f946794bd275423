#pragma once
// The before-and-after patch of the colour dialog: the upper half shows the colour the dialog opened with,
// the lower half the one being chosen. A press on the upper half takes the opening colour back.
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/color/ZTColorSaver.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTColorChipCtrl : public ZTView {
public:
    static ZTIdentifier ColorChangedId;

    explicit ZTColorChipCtrl(const ZTColorSaver& color);
    ~ZTColorChipCtrl() override;
    static std::shared_ptr<ZTView> Create(const ZTColorSaver& color);

    uint32_t Draw(ZTEvent& event) override;
    uint32_t HandleMouseMove(ZTEvent& event) override;
    uint32_t HandleLeftButton(ZTEvent& event) override;

    const ZTColorSaver& GetInitial() const noexcept { return m_initial; }
    ZTColorSaver& GetCurrent() noexcept { return m_current; }

private:
    bool InUpperHalf(const ZTEvent& event) const;

    ZTColorSaver m_initial;
    ZTColorSaver m_current;
};

std::shared_ptr<ZTColorChipCtrl> CastToColorChip(const std::shared_ptr<ZTView>& view);
// RGB black when the view is no chip.
ZTColorSaver GetColorChipColor(const std::shared_ptr<ZTView>& view);
// Notifies also for this change: listeners that set the colour themselves guard against re-entry.
void SetColorChipColor(const std::shared_ptr<ZTView>& view, const ZTColorSaver& color);

} // namespace Zantor
