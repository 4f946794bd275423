#pragma once
// Ties a popup slider button to an edit box: before the button opens a popup it receives the range and
// value of the edit box (real numbers as hundredths on the slider), the values the popups report go into
// the edit box, and the button is enabled exactly when the edit box is. Nothing travels back from the edit
// box on its own, so there is no feedback loop. Attached to a view holding both controls, which it finds by
// identifier once and holds only weakly.
#include <cstdint>
#include <memory>

#include "framework/ui/view/ZTAttachment.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {

class ZTEvent;
class ZTView;

class ZTEditSliderJoint : public ZTViewAttachment {
public:
    ZTEditSliderJoint();
    ~ZTEditSliderJoint() override;

    static const char* ClassName() noexcept { return "ZTEditSliderJoint"; }
    static std::shared_ptr<ZTEditSliderJoint> Create(const std::shared_ptr<ZTView>& view);

    void OnAttached() override;
    void LoadFromResource(ZTImportResourceStream& record, const std::shared_ptr<ZTResource>& package) override;

    void Bind();
    uint32_t HandleEvent(ZTEvent& event);

    std::shared_ptr<ZTView> GetEditBox() const { return m_editBox.lock(); }
    std::shared_ptr<ZTView> GetSliderButton() const { return m_button.lock(); }

    // A real value as slider hundredths, truncated toward zero and kept within 32 bits.
    static int32_t ToHundredths(double value);
    // An integer kept within 32 bits.
    static int32_t Saturate(int64_t value);

private:
    void Prepare(const std::shared_ptr<ZTView>& edit, const std::shared_ptr<ZTView>& button);

    uint32_t m_editId = 0;
    uint32_t m_buttonId = 0;
    std::weak_ptr<ZTView> m_editBox;
    std::weak_ptr<ZTView> m_button;
    ZTSignalConnectionList m_connections;
};

} // namespace Zantor
