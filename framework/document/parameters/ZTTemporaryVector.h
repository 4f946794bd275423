#pragma once
// The two process-wide drawing resources the host makes at start-up: the temporary vector object, which
// lends a brush-style manager made for no document to code that draws vector objects, and the installed
// 3D rendering manager with the start-up shader programs.
#include <memory>

namespace Zantor {

class ZTBrushStyleManager;
class ZT3DCOpenGLRenderingManager;

class ZTTemporaryVector {
public:
    virtual ~ZTTemporaryVector();
    ZTTemporaryVector(const ZTTemporaryVector&) = delete;
    ZTTemporaryVector& operator=(const ZTTemporaryVector&) = delete;

    // Nothing when the instance exists.
    static void CreateGlobal();
    // Nothing when none exists.
    static void DestroyGlobal();
    static bool Exists();
    // Empty when no instance exists.
    static std::shared_ptr<ZTBrushStyleManager> GetBrushStyleManager();

private:
    ZTTemporaryVector();

    std::shared_ptr<ZTBrushStyleManager> m_styles;
};

// Keeps the first manager whose shader set registered at least one program: 1 then, else 0 (a manager
// already installed stays).
int32_t InstallRenderingManager(const std::shared_ptr<ZT3DCOpenGLRenderingManager>& manager);
std::shared_ptr<ZT3DCOpenGLRenderingManager> GetRenderingManager();
// Lets the installed manager go with the shared GL context current, so its GL objects go with it.
void ReleaseRenderingManager();

} // namespace Zantor
