/*
 * Owns the temporary vector object and the rendering manager through two file-level pointers. The
 * drawer pool is guarded by a lock inside the object and the rendering manager by a lock of its
 * own. The pointer to the temporary vector object is read without a lock, so CreateGlobal and
 * DestroyGlobal must run while no other thread is in these functions.
 */
#include "framework/document/parameters/ZTTemporaryVector.h"

#include <mutex>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/brush/ZTBrushStyleManager.h"
#include "framework/document/vector/ZTShaderSet.h"
#include "framework/document/vector/ZTVectorManager.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"
#include "framework/gl/ZTOpenGLSharedResource.h"

namespace Zantor {

namespace {

ZTTemporaryVector* g_temporaryVector = nullptr;

std::mutex g_managerLock;
std::shared_ptr<ZT3DCOpenGLRenderingManager> g_renderingManager;

} // namespace

namespace {

// The kind of the scratch manager: any object may be made in it.
constexpr int32_t kScratchKind = 4;

} // namespace

// The header declares m_styles before m_scratch, and members are built in that order; with the two
// swapped, the scratch manager would be given an empty style manager.
ZTTemporaryVector::ZTTemporaryVector()
    : m_styles(ZTBrushStyleManager::Create(nullptr)),
      m_scratch(std::make_shared<ZTVectorManager>(std::weak_ptr<ZTElement>(), m_styles, kScratchKind)) {}

ZTTemporaryVector::~ZTTemporaryVector() = default;

void ZTTemporaryVector::CreateGlobal() {
    if (!g_temporaryVector) g_temporaryVector = new ZTTemporaryVector;
}

void ZTTemporaryVector::DestroyGlobal() {
    delete g_temporaryVector;
    g_temporaryVector = nullptr;
}

bool ZTTemporaryVector::Exists() { return g_temporaryVector != nullptr; }

std::shared_ptr<ZTBrushStyleManager> ZTTemporaryVector::GetBrushStyleManager() {
    return g_temporaryVector ? g_temporaryVector->m_styles : nullptr;
}

std::shared_ptr<ZTVectorManager> ZTTemporaryVector::GetScratchVectorManager() {
    return g_temporaryVector ? g_temporaryVector->m_scratch : nullptr;
}

size_t ZTTemporaryVector::GetDrawerPoolSize() {
    if (!g_temporaryVector) return 0;
    std::lock_guard<std::mutex> hold(g_temporaryVector->m_poolLock);
    return g_temporaryVector->m_pool.size();
}

void ZTTemporaryVector::AddDrawer(const std::shared_ptr<ZTBrushDraw>& drawer) {
    if (!g_temporaryVector || !drawer) return;
    std::lock_guard<std::mutex> hold(g_temporaryVector->m_poolLock);
    g_temporaryVector->m_pool.push_back(drawer);
}

std::vector<std::shared_ptr<ZTBrushDraw>> ZTTemporaryVector::GetDrawers() {
    if (!g_temporaryVector) return {};
    std::lock_guard<std::mutex> hold(g_temporaryVector->m_poolLock);
    // A copy made under the lock. Its pointers count as holders, so AcquireBrushDraw passes over
    // these drawers for as long as the copy lives.
    return g_temporaryVector->m_pool;
}

std::shared_ptr<ZTBrushDraw> AcquireBrushDraw() {
    ZTTemporaryVector* holder = g_temporaryVector;
    if (!holder) return nullptr;
    std::lock_guard<std::mutex> hold(holder->m_poolLock);
    // A count of 1 means that only the pool holds the drawer. Borrowers give one back simply by
    // dropping their pointer, and the lock keeps two callers from taking the same one.
    for (const auto& drawer : holder->m_pool)
        if (drawer.use_count() == 1) return drawer;
    auto drawer = std::make_shared<ZTBrushDraw>();
    holder->m_pool.push_back(drawer);
    return drawer;
}

int32_t InstallRenderingManager(const std::shared_ptr<ZT3DCOpenGLRenderingManager>& manager) {
    std::lock_guard<std::mutex> hold(g_managerLock);
    if (g_renderingManager || !manager) return 0;
    // Without a shared context yet (no window), the programs compile when first used.
    ZTOpenGLSharedContextScope current;
    // A failure leaves the slot empty, so a later call can still install a manager.
    if (!RegisterShaderSet(manager)) return 0;
    g_renderingManager = manager;
    return 1;
}

std::shared_ptr<ZT3DCOpenGLRenderingManager> GetRenderingManager() {
    std::lock_guard<std::mutex> hold(g_managerLock);
    return g_renderingManager;
}

void ReleaseRenderingManager() {
    std::shared_ptr<ZT3DCOpenGLRenderingManager> manager;
    {
        std::lock_guard<std::mutex> hold(g_managerLock);
        // Only the swap needs the lock; the manager is let go after it, so GetRenderingManager
        // never waits for GL work.
        manager.swap(g_renderingManager);
    }
    if (!manager) return;
    ZTOpenGLSharedContextScope current;
    // Must be explicit: locals end in reverse order, so without it the context scope would close
    // before the manager went.
    manager.reset();
}

} // namespace Zantor
