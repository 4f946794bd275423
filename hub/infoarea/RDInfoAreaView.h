#pragma once
// The information area's view, which the information-area controller fills with its page views.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

class RDInfoAreaView : public ZTView {
public:
    static std::shared_ptr<RDInfoAreaView> Create();
    void GetClassName(ZTString& out) const override { out = ZTString("RDInfoAreaView"); }

    // Kept for the information-area controller.
    int32_t value = 0;
    ZTString text;
};

std::shared_ptr<RDInfoAreaView> CreateInfoAreaView();

// Shows the view in a modal window of its own until the window ends; nothing for an empty view.
void RunModalViewWindow(const std::shared_ptr<ZTView>& view);
std::shared_ptr<ZTWindow> CreateModalViewWindow(const std::shared_ptr<ZTView>& view);

} // namespace Zantor::Rhodane
