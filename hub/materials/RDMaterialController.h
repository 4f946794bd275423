#pragma once
// The information area's material controller, in the part the area reaches today: it holds the material
// window's controller. The window's attachment and layout events come with the material window.
#include <memory>

#include "framework/ui/view/ZTController.h"
#include "hub/materials/RDMaterialFeatureController.h"

namespace Zantor::Rhodane {

class RDMaterialController : public ZTController {
public:
    static std::shared_ptr<RDMaterialController> Create();
    const std::shared_ptr<RDMaterialFeatureController>& GetFeatureController() const noexcept { return m_feature; }
    void SetFeatureController(const std::shared_ptr<RDMaterialFeatureController>& feature) { m_feature = feature; }

private:
    std::shared_ptr<RDMaterialFeatureController> m_feature;
};

// The material window's controller that a material controller holds; empty for none or another class.
std::shared_ptr<RDMaterialFeatureController> GetMaterialFeatureController(
    const std::shared_ptr<ZTController>& materialController);

} // namespace Zantor::Rhodane
