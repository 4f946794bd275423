#pragma once
// What the inverse-kinematics solvers share, process-wide: the IK manager (route infos, the registered
// multi-effector solvers, a busy count) and the root manager (one pin record per selected body), both made
// on first use and kept to the end of the process, and the one re-entrant lock that guards them.
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include <Imath/ImathMatrix.h>

#include "n3dcore/N3DScopedLock.h"
#include "n3dcore/ik/N3DIKSkeleton.h"

namespace N3DCore {

class N3DIKCcdRouteInfo;
class N3DIKIkCcdMulti;
class N3DIKIkManager;
class N3DIKIkRootManager;
class N3DSelect;

// The IK lock.
std::recursive_mutex& N3DIKLock();

// Whether a drag goes to the multi-effector solver; off.
bool IsMultiEffectorEnabled();

// The managers a scene may carry instead of the process-wide ones.
class N3DIKContext {
public:
    // Deletes the context when the use count drops from 1 to 0; a count of 0 is left alone.
    void Release();

    int32_t useCount = 1;
    N3DIKSkeletonManager* skeletonManager = nullptr;
    N3DIKIkManager* ikManager = nullptr;
    N3DIKIkRootManager* rootManager = nullptr;

private:
    std::mutex m_lock;
};

// The owner's manager of a kind (may be null), else the process-wide one, made on first use and kept to
// the end of the process.
template <class Manager>
Manager* IKManagerInstance(Manager* N3DIKContext::*field, N3DIKContext* owner) {
    static Manager* global = nullptr;
    N3DScopedLock lock(N3DIKLock());
    if (owner) return owner->*field;
    if (!global) global = new (std::nothrow) Manager;
    return global;
}

class N3DIKIkManager {
public:
    N3DIKIkManager();
    N3DIKIkManager(const N3DIKIkManager&) = delete;
    N3DIKIkManager& operator=(const N3DIKIkManager&) = delete;
    // Deletes the route infos; the registered solvers are not its own.
    virtual ~N3DIKIkManager();

    static N3DIKIkManager* GetInstance(N3DIKContext* owner);

    // The busy count, never below 0; a solve holds it above 0 so that no reset clears its solver.
    void Lock();
    void Unlock();
    int32_t GetBusyCount() const;

    // Clears every registered multi-effector solver; false while busy.
    bool ResetMultiSolvers();
    bool RegisterMultiSolver(N3DIKIkCcdMulti* solver);
    bool UnregisterMultiSolver(N3DIKIkCcdMulti* solver);
    std::vector<N3DIKIkCcdMulti*> GetMultiSolvers() const;

    // A route info with one use, or null (reported on the IK log).
    N3DIKCcdRouteInfo* CreateCcdRouteInfo(const N3DIKHjointList* pHjointPVec);
    // Deletes an unused info; false while it is in use.
    bool RemoveRouteInfo(N3DIKCcdRouteInfo* info);
    std::vector<N3DIKCcdRouteInfo*> GetRouteInfos() const;

private:
    std::vector<N3DIKCcdRouteInfo*> m_routeInfos;
    std::vector<N3DIKIkCcdMulti*> m_multiSolvers;
    int32_t m_busy = 0;
};

// A pin: the world matrices of a body's node and of its reference (the parent body's node, or the node's
// parent) as they were when the selection was taken.
class N3DIKRootEntry {
public:
    N3DIKRootEntry() = default;
    explicit N3DIKRootEntry(N3DIKBody* body);

    void SetUseReference(bool flag) { useReference = flag; }
    // Re-reads the live anchor's matrix: the own matrix with use reference set, else the reference matrix.
    bool Refresh();
    // The same body's entry of the manager (null: the global one) takes this entry's flag and refreshes.
    void PushUseReferenceToManager(N3DIKIkRootManager* manager) const;
    // Both matrices from the manager's entry of the same body.
    void LoadFromManager(N3DIKIkRootManager* manager);
    // The anchor of the body's first entry: (reference body, reference matrix) with use reference set,
    // else (body, own matrix).
    static bool FindAnchor(const std::vector<N3DIKRootEntry>& entries, const N3DIKBody* body, N3DIKBody** anchor,
                           Imath::M44f* matrix);

    N3DIKBody* body = nullptr;
    Imath::M44f ownMatrix;
    N3DIKBody* referenceBody = nullptr;
    Imath::M44f referenceMatrix;
    bool useReference = false;
};

class N3DIKIkRootManager {
public:
    N3DIKIkRootManager();
    N3DIKIkRootManager(const N3DIKIkRootManager&) = delete;
    N3DIKIkRootManager& operator=(const N3DIKIkRootManager&) = delete;
    virtual ~N3DIKIkRootManager();

    static N3DIKIkRootManager* GetInstance(N3DIKContext* owner);

    // Brings the entries in line with the selected nodes; after a stale mark all are rebuilt.
    bool BuildFromSelection(const N3DSelect* selection, N3DIKContext* owner);
    N3DIKRootEntry* FindEntry(const N3DIKBody* body);
    // Each body's entry, the one FindEntry finds, for the questions of a walk over many bodies. Valid
    // while the entries are not changed.
    using EntriesByBodyMap = std::unordered_map<const N3DIKBody*, const N3DIKRootEntry*>;
    EntriesByBodyMap EntriesByBody() const;
    // The entries met over the start body's connected skeleton, and one body matrix per body met.
    bool CollectChainEntries(N3DIKBody* start, std::vector<N3DIKRootEntry>* entries, N3DIKBodyMatrixList* matrices);

    std::vector<N3DIKRootEntry> entries;
    // Set by the 3D view after a joint was turned outside the solvers.
    bool stale = false;
};

} // namespace N3DCore
