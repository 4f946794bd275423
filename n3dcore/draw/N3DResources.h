#pragma once
// The 3D core's own resource package: the shader slots' texts and the built-in toon ramps.
#include <memory>

namespace Zantor {
class ZTResource;
}

namespace N3DCore {

inline constexpr const char* kN3DResourceGuid = "EE5E526A-3E7C-49EE-818D-05FB681E41D4";

// The package found through the global resource manager each time; null when there is no manager or no
// package.
std::shared_ptr<Zantor::ZTResource> GetResourceBundle();

} // namespace N3DCore
