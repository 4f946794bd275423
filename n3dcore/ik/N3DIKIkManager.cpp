/*
 * Hands out the managers that solvers share and keeps their lists consistent across threads.
 * GetInstance gives a context's own manager, or makes the global one. The IK manager holds
 * registered solvers and route infos, and while its busy count is above 0 ResetMultiSolvers
 * refuses to clear them. The root manager turns selected nodes into entries with recorded
 * matrices, which CollectChainEntries later copies out along a walk from one body.
 * BuildFromSelection ties the two together: a stale mark drops the entries and, if nothing is
 * busy, clears the solvers.
 */
#include "n3dcore/ik/N3DIKIkManager.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKCcdRouteInfo.h"
#include "n3dcore/ik/N3DIKDebug.h"
#include "n3dcore/ik/N3DIKIkCcdMulti.h"
#include "n3dcore/scene/N3DNode.h"
#include "n3dcore/tools/N3DSelector.h"

namespace N3DCore {

using Imath::M44f;

namespace {

std::atomic<bool> g_multiEffector{false};

// Instances made and not yet destroyed, per manager class.
int32_t g_ikManagers = 0;
int32_t g_rootManagers = 0;

} // namespace

// Re-entrant because holders call each other: BuildFromSelection keeps it while GetInstance,
// GetBusyCount and ResetMultiSolvers take it again, which would deadlock a plain mutex. As a local
// static it is constructed on the first call, so start-up order does not matter.
std::recursive_mutex& N3DIKLock() {
    static std::recursive_mutex lock;
    return lock;
}

bool IsMultiEffectorEnabled() { return g_multiEffector.load(std::memory_order_relaxed); }

void N3DIKContext::Release() {
    bool last = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (useCount <= 0) return;
        last = --useCount == 0;
    }
    // Deleted only after the guard's scope has ended, because the guard still has to unlock
    // m_lock, a member of the object being destroyed. The managers the context points to are not
    // deleted with it.
    if (last) delete this;
}

// ---- IK manager ----

N3DIKIkManager::N3DIKIkManager() {
    N3DScopedLock lock(N3DIKLock());
    ++g_ikManagers;
}

N3DIKIkManager::~N3DIKIkManager() {
    N3DScopedLock lock(N3DIKLock());
    // An info leaves the list before it is deleted, so the list holds no dangling pointer while
    // the destructor runs. Use counts are not looked at here: infos still in use go too.
    while (!m_routeInfos.empty()) {
        N3DIKCcdRouteInfo* info = m_routeInfos.back();
        m_routeInfos.pop_back();
        delete info;
    }
    --g_ikManagers;
}

N3DIKIkManager* N3DIKIkManager::GetInstance(N3DIKContext* owner) {
    return IKManagerInstance(&N3DIKContext::ikManager, owner);
}

// Only counts: the IK lock is free again on return, so other threads keep running and just find
// ResetMultiSolvers refusing. Calls nest, and two Locks need two Unlocks.
void N3DIKIkManager::Lock() {
    N3DScopedLock lock(N3DIKLock());
    ++m_busy;
}

void N3DIKIkManager::Unlock() {
    N3DScopedLock lock(N3DIKLock());
    if (m_busy > 0) --m_busy;
}

int32_t N3DIKIkManager::GetBusyCount() const {
    N3DScopedLock lock(N3DIKLock());
    return m_busy;
}

bool N3DIKIkManager::ResetMultiSolvers() {
    N3DScopedLock lock(N3DIKLock());
    // The test and the clearing share one hold of the lock, so no Lock() on another thread can
    // slip in between.
    if (m_busy > 0) return false;
    for (N3DIKIkCcdMulti* solver : m_multiSolvers)
        if (solver) solver->Clear();
    return true;
}

bool N3DIKIkManager::RegisterMultiSolver(N3DIKIkCcdMulti* solver) {
    N3DScopedLock lock(N3DIKLock());
    if (!solver) return false;
    if (std::find(m_multiSolvers.begin(), m_multiSolvers.end(), solver) == m_multiSolvers.end())
        m_multiSolvers.push_back(solver);
    return true;
}

bool N3DIKIkManager::UnregisterMultiSolver(N3DIKIkCcdMulti* solver) {
    N3DScopedLock lock(N3DIKLock());
    if (!solver) return false;
    const auto it = std::find(m_multiSolvers.begin(), m_multiSolvers.end(), solver);
    if (it == m_multiSolvers.end()) return false;
    m_multiSolvers.erase(it);
    return true;
}

std::vector<N3DIKIkCcdMulti*> N3DIKIkManager::GetMultiSolvers() const {
    N3DScopedLock lock(N3DIKLock());
    return m_multiSolvers;
}

N3DIKCcdRouteInfo* N3DIKIkManager::CreateCcdRouteInfo(const N3DIKHjointList* pHjointPVec) {
    N3DScopedLock lock(N3DIKLock());
    if (!pHjointPVec) return nullptr;
    auto* info = new (std::nothrow) N3DIKCcdRouteInfo(this);
    if (!info) return nullptr;
    if (!info->MakeCcdRouteInfo(pHjointPVec)) {
        N3DIKDebugPrint("MakeCcdRouteInfo( pHjointPVec ) failure\n");
        delete info;
        return nullptr;
    }
    // Growing the list can throw; the info is on no list yet, so it would leak if it were not
    // deleted here.
    try {
        m_routeInfos.push_back(info);
    } catch (const std::bad_alloc&) {
        delete info;
        return nullptr;
    }
    info->AddUse();
    return info;
}

bool N3DIKIkManager::RemoveRouteInfo(N3DIKCcdRouteInfo* info) {
    N3DScopedLock lock(N3DIKLock());
    // The count is read through the pointer before the list is searched, so info must still be
    // alive. One that is not on this list is deleted all the same.
    if (!info || info->GetUseCount() != 0) return false;
    const auto it = std::find(m_routeInfos.begin(), m_routeInfos.end(), info);
    if (it != m_routeInfos.end()) m_routeInfos.erase(it);
    delete info;
    return true;
}

std::vector<N3DIKCcdRouteInfo*> N3DIKIkManager::GetRouteInfos() const {
    N3DScopedLock lock(N3DIKLock());
    return m_routeInfos;
}

// ---- Root entries ----

N3DIKRootEntry::N3DIKRootEntry(N3DIKBody* b) : body(b) {
    if (!b || !b->node) return;
    ownMatrix = b->node->GetWorldMatrix();
    if (!b->GetParentBody(&referenceBody)) {
        referenceBody = nullptr;
        return;
    }
    // A parent body takes precedence over the node's parent. With neither, or with a parent body
    // that has no node, referenceMatrix stays the identity.
    if (referenceBody) {
        if (referenceBody->node) referenceMatrix = referenceBody->node->GetWorldMatrix();
    } else if (N3DNode* parent = b->node->GetParent()) {
        referenceMatrix = parent->GetWorldMatrix();
    }
}

bool N3DIKRootEntry::Refresh() {
    // One matrix is renewed and the other stays as recorded: with the flag set, referenceMatrix,
    // which FindAnchor hands out in that case, keeps its value.
    if (useReference) {
        if (!body || !body->node) return false;
        ownMatrix = body->node->GetWorldMatrix();
        return true;
    }
    if (referenceBody) {
        if (!referenceBody->node) return false;
        referenceMatrix = referenceBody->node->GetWorldMatrix();
        return true;
    }
    if (body && body->node && body->node->GetParent()) referenceMatrix = body->node->GetParent()->GetWorldMatrix();
    return true;
}

void N3DIKRootEntry::PushUseReferenceToManager(N3DIKIkRootManager* manager) const {
    N3DScopedLock lock(N3DIKLock());
    if (!manager) manager = N3DIKIkRootManager::GetInstance(nullptr);
    if (!manager) return;
    if (N3DIKRootEntry* e = manager->FindEntry(body)) {
        // Set first, because Refresh chooses the matrix by this flag.
        e->useReference = useReference;
        e->Refresh();
    }
}

void N3DIKRootEntry::LoadFromManager(N3DIKIkRootManager* manager) {
    N3DScopedLock lock(N3DIKLock());
    if (!manager) manager = N3DIKIkRootManager::GetInstance(nullptr);
    if (!manager) return;
    if (const N3DIKRootEntry* e = manager->FindEntry(body)) {
        ownMatrix = e->ownMatrix;
        referenceMatrix = e->referenceMatrix;
    }
}

bool N3DIKRootEntry::FindAnchor(const std::vector<N3DIKRootEntry>& entries, const N3DIKBody* body, N3DIKBody** anchor,
                                M44f* matrix) {
    // Both outputs are reset before the search, so a miss leaves identity and null rather than old
    // values. A hit can also give a null anchor: flag set, but no reference body.
    if (matrix) matrix->makeIdentity();
    if (anchor) *anchor = nullptr;
    for (const N3DIKRootEntry& e : entries) {
        if (e.body != body) continue;
        if (anchor) *anchor = e.useReference ? e.referenceBody : e.body;
        if (matrix) *matrix = e.useReference ? e.referenceMatrix : e.ownMatrix;
        return true;
    }
    return false;
}

// ---- Root manager ----

N3DIKIkRootManager::N3DIKIkRootManager() {
    N3DScopedLock lock(N3DIKLock());
    ++g_rootManagers;
}

N3DIKIkRootManager::~N3DIKIkRootManager() {
    N3DScopedLock lock(N3DIKLock());
    --g_rootManagers;
}

N3DIKIkRootManager* N3DIKIkRootManager::GetInstance(N3DIKContext* owner) {
    return IKManagerInstance(&N3DIKContext::rootManager, owner);
}

N3DIKRootEntry* N3DIKIkRootManager::FindEntry(const N3DIKBody* body) {
    for (N3DIKRootEntry& e : entries)
        if (e.body == body) return &e;
    return nullptr;
}

N3DIKIkRootManager::EntriesByBodyMap N3DIKIkRootManager::EntriesByBody() const {
    EntriesByBodyMap byBody;
    // emplace keeps the first entry of a repeated body, the same one FindEntry's forward search
    // returns.
    for (const N3DIKRootEntry& e : entries) byBody.emplace(e.body, &e);
    return byBody;
}

bool N3DIKIkRootManager::BuildFromSelection(const N3DSelect* selection, N3DIKContext* owner) {
    N3DScopedLock lock(N3DIKLock());
    N3DIKSkeletonManager* skeletons = N3DIKSkeletonManager::GetInstance(owner);
    if (!skeletons) return false;
    N3DIKIkManager* ik = N3DIKIkManager::GetInstance(owner);
    if (!ik) return false;
    if (stale) {
        entries.clear();
        if (ik->GetBusyCount() <= 0) ik->ResetMultiSolvers();
    }
    auto selected = [selection](const N3DNode* node) { return selection && node && selection->Contains(node); };
    // The search restarts after an erase, since erasing invalidates the iterators. Entries that
    // stay keep their matrices and flag; a null selection removes every entry that has a body.
    for (;;) {
        const auto gone = std::find_if(entries.begin(), entries.end(),
                                       [&](const N3DIKRootEntry& e) { return e.body && !selected(e.body->node); });
        if (gone == entries.end()) break;
        entries.erase(gone);
    }
    const int32_t count = selection ? selection->GetCount() : 0;
    for (int32_t k = 0; k < count; ++k) {
        auto* node = static_cast<N3DNode*>(selection->GetAt(k));
        if (!node) continue;
        // A node is judged before its bodies are added, so one with three bodies gets three
        // entries, and is passed over if the selection lists it again.
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [node](const N3DIKRootEntry& e) { return e.body && e.body->node == node; });
        if (known) continue;
        const int32_t n = skeletons->CountBodies(node);
        for (int32_t i = 0; i < n; ++i)
            if (N3DIKBody* b = skeletons->FindBody(node, i)) entries.emplace_back(b);
    }
    stale = false;
    return true;
}

bool N3DIKIkRootManager::CollectChainEntries(N3DIKBody* start, std::vector<N3DIKRootEntry>* out,
                                             N3DIKBodyMatrixList* matrices) {
    if (!start || !out || !matrices) return false;
    out->clear();
    matrices->clear();
    const auto byBody = EntriesByBody();
    N3DIKWallFollowBodyIterator walk(start);
    for (N3DIKHjoint* h = walk.GetCurrent(); h; h = walk.Next()) {
        if (!h->body) continue;
        if (const auto e = byBody.find(h->body); e != byBody.end()) out->push_back(*e->second);
        matrices->emplace_back(h->body);
    }
    // With no entry met on the walk, the walked bodies of the root node stand in as fresh entries,
    // unless start sits on the root itself.
    if (out->empty()) {
        N3DNode* node = start->node;
        N3DNode* root = node ? node->FindRoot(true) : nullptr;
        if (node && root && node != root && !matrices->empty()) {
            for (const N3DIKBodyMatrix& m : *matrices)
                if (m.body && m.body->node == root) out->emplace_back(m.body);
        }
    }
    // The start body is not to anchor itself. Its entry counted in the emptiness test above, so if
    // it was the only one, no root entry was added and out ends empty; the call still returns
    // true.
    const auto self = std::find_if(out->begin(), out->end(), [start](const N3DIKRootEntry& e) { return e.body == start; });
    if (self != out->end()) out->erase(self);
    return true;
}

} // namespace N3DCore
