/*
 * Passes material events (written, read, unloaded, tables declared) to a process-wide list of
 * registered utilities. A Notify function hands a small lambda to Broadcast, which walks the list
 * in registration order and calls the matching On method, and that runs the virtual hook a derived
 * utility may override. The list lives in one heap object behind g_manager, so it has to be
 * created before utilities are added; without it, adding and notifying do nothing.
 */
#include "framework/library/material/ZTMaterialParameterFactory.h"

#include <vector>

#include "framework/db/ZTDBTable.h"

namespace Zantor {

// The default hooks are empty, so a derived utility overrides just the events it cares about.
void ZTMaterialParameterFactory::CopyParameters(std::shared_ptr<ZTMaterial>, std::shared_ptr<ZTMaterial>) {}
void ZTMaterialParameterFactory::WriteParameters(std::shared_ptr<ZTMaterial>, ZTDB&, ZTDBTableRow&, uint32_t) {}
void ZTMaterialParameterFactory::ReadParameters(std::shared_ptr<ZTMaterial>, ZTDB&, ZTDBTableRow&, uint32_t) {}
void ZTMaterialParameterFactory::ReleaseParameters(std::shared_ptr<ZTMaterial>) {}
void ZTMaterialParameterFactory::DeclareParameters(std::shared_ptr<ZTElementScheme>) {}

void ZTMaterialParameterFactory::OnMaterialWritten(const std::shared_ptr<ZTMaterial>& material, ZTDB& db,
                                                   ZTDBTableRow& row, uint32_t flag) {
    // The row is shared by all utilities of one broadcast; clearing it first keeps requests queued
    // by the previous utility out of this one's write. Nothing clears it after the last utility.
    row.ClearRequests();
    WriteParameters(material, db, row, flag);
}

void ZTMaterialParameterFactory::OnMaterialRead(const std::shared_ptr<ZTMaterial>& material, ZTDB& db,
                                                ZTDBTableRow& row, uint32_t partial) {
    row.ClearRequests();
    ReadParameters(material, db, row, partial);
}

void ZTMaterialParameterFactory::OnMaterialUnloaded(const std::shared_ptr<ZTMaterial>& material) {
    ReleaseParameters(material);
}

void ZTMaterialParameterFactory::OnMaterialTablesDeclared(const std::shared_ptr<ZTElementScheme>& materialScheme) {
    DeclareParameters(materialScheme);
}

namespace {

struct ZTMaterialParameterManager {
    virtual ~ZTMaterialParameterManager() = default;
    std::vector<std::shared_ptr<ZTMaterialParameterFactory>> factories;
};

ZTMaterialParameterManager* g_manager = nullptr;

// The count is taken once, so a utility registered by a running hook waits for the next event. The
// copied pointer keeps the current utility valid even if that push_back reallocates the vector.
template <typename Call>
void Broadcast(Call call) {
    if (g_manager == nullptr) return;
    const size_t count = g_manager->factories.size();
    for (size_t i = 0; i < count; ++i) {
        // Read anew at each step: the list is only ever appended to.
        std::shared_ptr<ZTMaterialParameterFactory> factory = g_manager->factories[i];
        call(*factory);
    }
}

} // namespace

void CreateMaterialParameterManager() {
    if (g_manager == nullptr) g_manager = new ZTMaterialParameterManager;
}

// The global is nulled before the delete, so a utility whose destructor calls back into these
// functions finds no manager instead of a half-destroyed list.
void DeleteMaterialParameterManager() {
    ZTMaterialParameterManager* manager = g_manager;
    g_manager = nullptr;
    delete manager;
}

bool HasMaterialParameterManager() { return g_manager != nullptr; }

// A null utility, or one added before the manager exists, is dropped silently. Adding the same
// utility twice makes it run twice per event.
void AddMaterialParameterListener(std::shared_ptr<ZTMaterialParameterFactory> factory) {
    if (g_manager != nullptr && factory) g_manager->factories.push_back(std::move(factory));
}

void NotifyMaterialWritten(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t flag) {
    Broadcast([&](ZTMaterialParameterFactory& f) { f.OnMaterialWritten(material, db, row, flag); });
}

void NotifyMaterialRead(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t partial) {
    Broadcast([&](ZTMaterialParameterFactory& f) { f.OnMaterialRead(material, db, row, partial); });
}

void NotifyMaterialUnloaded(const std::shared_ptr<ZTMaterial>& material) {
    Broadcast([&](ZTMaterialParameterFactory& f) { f.OnMaterialUnloaded(material); });
}

void NotifyMaterialTablesDeclared(const std::shared_ptr<ZTElementScheme>& materialScheme) {
    Broadcast([&](ZTMaterialParameterFactory& f) { f.OnMaterialTablesDeclared(materialScheme); });
}

} // namespace Zantor
