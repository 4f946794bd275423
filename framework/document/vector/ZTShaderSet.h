#pragma once
// The start-up shader programs of the 3D renderer, read from the shader package.
#include <memory>

namespace Zantor {

class ZT3DIRenderingManager;

// Registers programs 0, 1 and 2 from the package of kShaderModuleGuid; true when any registered. False,
// nothing registered, without a manager or a package.
bool RegisterShaderSet(std::shared_ptr<ZT3DIRenderingManager> registry);

} // namespace Zantor
