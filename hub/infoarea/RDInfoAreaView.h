#pragma once
// The information area's view. First-run form: a plain view in the pane's background.
#include <memory>

#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

class RDInfoAreaView : public ZTView {
public:
    static std::shared_ptr<RDInfoAreaView> Create();
    void GetClassName(ZTString& out) const override { out = ZTString("RDInfoAreaView"); }
};

} // namespace Zantor::Rhodane
