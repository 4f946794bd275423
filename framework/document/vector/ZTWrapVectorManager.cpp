/*
 * Keeps a process-wide list of live vector handles. The constructor enters a handle and the
 * destructor takes it out, so ForgetCursorsOn can walk the list and null both cursors of the
 * handles that share one vector data. One mutex guards the list on all three paths.
 */
#include "framework/document/vector/ZTWrapVectorManager.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Zantor {

namespace {

// The live handles, so that an edit through one can reach the cursors of the others.
std::mutex g_handlesLock;
// Built on first use; callers hold g_handlesLock for as long as they use the returned reference.
std::vector<ZTWrapVectorManager*>& Handles() {
    static std::vector<ZTWrapVectorManager*> handles;
    return handles;
}

} // namespace

ZTWrapVectorManager::ZTWrapVectorManager(const std::shared_ptr<ZTVectorManager>& manager,
                                         const std::shared_ptr<ZTLayer>& layer)
    : manager(manager), layer(layer) {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    Handles().push_back(this);
}

ZTWrapVectorManager::~ZTWrapVectorManager() {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    auto& handles = Handles();
    handles.erase(std::remove(handles.begin(), handles.end(), this), handles.end());
}

void ZTWrapVectorManager::ForgetCursorsOn(const ZTVectorManager* manager) {
    std::lock_guard<std::mutex> hold(g_handlesLock);
    for (ZTWrapVectorManager* handle : Handles())
        if (handle->manager.get() == manager) {
            handle->currentObject = nullptr;
            handle->currentPoint = nullptr;
        }
}

} // namespace Zantor
