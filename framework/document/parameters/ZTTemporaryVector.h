#pragma once
// The two process-wide drawing resources the host makes at start-up: the temporary vector object, which
// lends a brush-style manager made for no document, a scratch vector manager and pooled stroke drawers to
// code that draws vector objects, and the installed 3D rendering manager with the start-up shader programs.
#include <memory>
#include <mutex>
#include <vector>

namespace Zantor {

class ZTBrushDraw;
class ZTBrushStyleManager;
class ZT3DCOpenGLRenderingManager;
class ZTVectorManager;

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
    // A kind-4 manager over the scratch brush-style manager; empty when no instance exists.
    static std::shared_ptr<ZTVectorManager> GetScratchVectorManager();
    // How many drawers the pool holds (0 without an instance).
    static size_t GetDrawerPoolSize();
    // Lends the pool a drawer of the caller's making (a test's that fails); nothing without an instance.
    static void AddDrawer(const std::shared_ptr<ZTBrushDraw>& drawer);
    // Every pooled drawer (empty without an instance).
    static std::vector<std::shared_ptr<ZTBrushDraw>> GetDrawers();

private:
    ZTTemporaryVector();
    friend std::shared_ptr<ZTBrushDraw> AcquireBrushDraw();

    std::shared_ptr<ZTBrushStyleManager> m_styles;
    std::shared_ptr<ZTVectorManager> m_scratch;
    std::mutex m_poolLock;
    std::vector<std::shared_ptr<ZTBrushDraw>> m_pool;
};

// The first pooled drawer nobody else holds, or a new one added to the pool; empty without an instance.
std::shared_ptr<ZTBrushDraw> AcquireBrushDraw();

// Keeps the first manager whose shader set registered at least one program: 1 then, else 0 (a manager
// already installed stays).
int32_t InstallRenderingManager(const std::shared_ptr<ZT3DCOpenGLRenderingManager>& manager);
std::shared_ptr<ZT3DCOpenGLRenderingManager> GetRenderingManager();
// Lets the installed manager go with the shared GL context current, so its GL objects go with it.
void ReleaseRenderingManager();

} // namespace Zantor
