/*
 * Keeps the one global manager and passes each call of the document model on to the registered
 * factories, in the order they were registered. The base factory's methods do nothing or give a
 * neutral answer, so a factory overrides just what concerns it. Broadcasts run through ForEach,
 * which holds each factory for its call and ends early on a false answer. A layer's record goes in
 * two rounds: the queue broadcasts store one entry per factory, and the later write or read
 * broadcast matches those entries to the factories by position. CreateGlobal has to come before
 * registration, since without a manager a registration is dropped.
 */
#include "framework/document/parameters/ZTProjectParameterManager.h"

#include "framework/db/ZTDBTable.h"

namespace Zantor {

namespace {
// Owned here as a plain pointer: null until CreateGlobal and again after DestroyGlobal, so each
// static method that uses the manager tests it first. Nothing here locks it.
ZTProjectParameterManager* g_manager = nullptr;
}

ZTProjectParameterFactory::~ZTProjectParameterFactory() = default;
void ZTProjectParameterFactory::RegisterLayerOperations(SLayerOperationTable*) {}
void ZTProjectParameterFactory::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo>) {}
void ZTProjectParameterFactory::WriteLayerParameters(std::shared_ptr<ZTLayer>, ZTDB*, ZTDBTableRow*, int32_t,
                                                     bool) {}
void ZTProjectParameterFactory::ReadLayerParameters(std::shared_ptr<ZTLayer>, ZTDB*, ZTDBTableRow*,
                                                    std::shared_ptr<void>) {}
// The null answer sends this factory down the plain path: BroadcastWriteLayerParameters then calls
// its WriteLayerParameters instead of the finishing call.
std::shared_ptr<void> ZTProjectParameterFactory::QueueLayerRecordWrites(std::shared_ptr<ZTLayer>, ZTDBTableRow*, int32_t,
                                                                        bool) {
    return nullptr;
}
void ZTProjectParameterFactory::FinishLayerRecordWrites(std::shared_ptr<ZTLayer>, ZTDB*, int32_t, bool,
                                                        const std::shared_ptr<void>&) {}
// Null again means nothing queued, so the read broadcast falls back to ReadLayerParameters for
// this factory.
std::shared_ptr<void> ZTProjectParameterFactory::QueueLayerRecordReads(std::shared_ptr<ZTLayer>, ZTDBTableRow*) {
    return nullptr;
}
void ZTProjectParameterFactory::TakeLayerRecordReads(std::shared_ptr<ZTLayer>, ZTDB*, ZTDBTableRow*,
                                                     const std::shared_ptr<void>&) {}
int32_t ZTProjectParameterFactory::GetLayerItemCount(std::shared_ptr<ZTLayer>) { return 0; }
void ZTProjectParameterFactory::DeclareLayerParameters(std::shared_ptr<ZTElementScheme>) {}
void ZTProjectParameterFactory::InvalidateLayerCaches(std::shared_ptr<ZTLayer>) {}
bool ZTProjectParameterFactory::IsLayerDrawable(std::shared_ptr<ZTLayer>) { return true; }
void ZTProjectParameterFactory::CollectReferencedItemUuids(std::shared_ptr<ZTLayer>, std::set<ZTUuid>*) {}
void ZTProjectParameterFactory::RegisterCanvasOperations(SCanvasOperationTable*) {}
void ZTProjectParameterFactory::CopyCanvasParameters(std::shared_ptr<ZTCanvas>, std::shared_ptr<ZTCanvas>, bool) {}
void ZTProjectParameterFactory::WriteCanvasParameters(std::shared_ptr<ZTCanvas>, ZTDB*, ZTDBTableRow*, int32_t,
                                                      std::shared_ptr<void>) {}
// True is the neutral answer, because ForEach stops at the first false: a default of false would
// keep the factories registered later from reading their canvas values.
bool ZTProjectParameterFactory::ReadCanvasParameters(std::shared_ptr<ZTCanvas>, ZTDB*, ZTDBTableRow*, int32_t,
                                                     std::shared_ptr<void>, std::shared_ptr<void>) {
    return true;
}
// True for the same reason as in ReadCanvasParameters: a factory with nothing to complete must not
// end the broadcast.
bool ZTProjectParameterFactory::CompleteCanvasLoad(std::shared_ptr<ZTCanvas>, std::shared_ptr<void>) { return true; }
void ZTProjectParameterFactory::ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas>) {}
void ZTProjectParameterFactory::SuspendCanvasRuntimeData(std::shared_ptr<ZTCanvas>) {}
void ZTProjectParameterFactory::DeclareCanvasParameters(std::shared_ptr<ZTElementScheme>) {}
void ZTProjectParameterFactory::ResumeCanvasRuntimeData(std::shared_ptr<ZTCanvas>) {}
void ZTProjectParameterFactory::CopyLayerObjectParameters(std::shared_ptr<ZTLayerObject>,
                                                          std::shared_ptr<ZTLayerObject>, bool) {}
void ZTProjectParameterFactory::WriteLayerObjectParameters(std::shared_ptr<ZTLayerObject>, ZTDB*,
                                                           ZTDBTableRow*, int32_t, bool) {}
void ZTProjectParameterFactory::ReadLayerObjectParameters(std::shared_ptr<ZTLayerObject>, ZTDB*, ZTDBTableRow*,
                                                          std::shared_ptr<void>) {}
void ZTProjectParameterFactory::DeclareLayerObjectParameters(std::shared_ptr<ZTElementScheme>) {}

// Drops the list's references; a factory that is also held elsewhere lives on.
ZTProjectParameterManager::~ZTProjectParameterManager() = default;

// A second call keeps the present manager together with its factories and callback.
void ZTProjectParameterManager::CreateGlobal() {
    if (!g_manager) g_manager = new ZTProjectParameterManager();
}

// May be called without a manager, as deleting null does nothing. Clearing the pointer turns later
// broadcasts into no-ops and lets CreateGlobal start again with an empty list.
void ZTProjectParameterManager::DestroyGlobal() {
    delete g_manager;
    g_manager = nullptr;
}

ZTProjectParameterManager* ZTProjectParameterManager::GetGlobal() { return g_manager; }

// A null factory is dropped here, which is why ForEach can dereference its entries untested.
// Duplicates are not looked for: a factory registered twice is called twice in each broadcast.
void ZTProjectParameterManager::RegisterFactory(const std::shared_ptr<ZTProjectParameterFactory>& factory) {
    if (g_manager && factory) g_manager->m_factories.push_back(factory);
}

// There is one callback at a time; a new one replaces the last, and null takes it away.
void ZTProjectParameterManager::SetCreateCallback(CreateCallback callback) {
    if (g_manager) g_manager->m_createCallback = callback;
}

std::shared_ptr<void> ZTProjectParameterManager::CreateByCallback() {
    if (!g_manager || !g_manager->m_createCallback) return nullptr;
    return g_manager->m_createCallback();
}

// Answers true when there is no manager or no factory, so that a canvas load without factories
// counts as successful.
template <class F>
bool ZTProjectParameterManager::ForEach(ZTDBTableRow* row, F f) {
    if (!g_manager) return true;
    // The count is fixed before the first call: if the list holds three factories and one of them
    // registers a fourth, the loop still ends after the third. The manager and the current size
    // are tested again on each turn because a factory's call may itself destroy or replace the
    // manager.
    const size_t count = g_manager->m_factories.size();
    for (size_t i = 0; i < count && g_manager && i < g_manager->m_factories.size(); ++i) {
        // A copy of the pointer, not a reference into the list: a registration during the call can
        // move the vector's storage, and DestroyGlobal would release the list's own reference.
        const std::shared_ptr<ZTProjectParameterFactory> factory = g_manager->m_factories[i];
        // The factories share this row, so requests left on it by one factory would otherwise run
        // with the next one's statement.
        if (row && row->IsAttached()) row->ClearRequests();
        if (!f(*factory)) return false;
    }
    return true;
}

// The comma expression in the lambda drops the void result and answers true, so that the broadcast
// reaches the whole list. The other broadcasts of void methods do the same.
void ZTProjectParameterManager::BroadcastRegisterLayerOperations(SLayerOperationTable* table) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.RegisterLayerOperations(table), true; });
}
void ZTProjectParameterManager::BroadcastCopyLayerParameters(const std::shared_ptr<ZTLayerCopyParameterInfo>& info) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.CopyLayerParameters(info), true; });
}
void ZTProjectParameterManager::BroadcastQueueLayerRecordWrites(const std::shared_ptr<ZTLayer>& layer,
                                                                ZTDBTableRow* recordRow, int32_t keep, bool writeAll,
                                                                LayerRecordQueue& queued) {
    // Entries left from an earlier record would shift the positions by which the write broadcast
    // finds each factory's entry.
    queued.clear();
    // ForEach gets no row here on purpose: clearing recordRow between factories would lose the
    // columns that the record itself and the earlier factories have queued on it.
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) {
        // A null answer is stored as well, to keep positions in step. If only the second of three
        // factories queues, the list becomes null, its entry, null.
        return queued.push_back(f.QueueLayerRecordWrites(layer, recordRow, keep, writeAll)), true;
    });
}
// Works as the write queue does: one entry per factory, nulls included, and no clearing of
// recordRow in between.
void ZTProjectParameterManager::BroadcastQueueLayerRecordReads(const std::shared_ptr<ZTLayer>& layer,
                                                               ZTDBTableRow* recordRow, LayerRecordQueue& queued) {
    queued.clear();
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return queued.push_back(f.QueueLayerRecordReads(layer, recordRow)), true; });
}
void ZTProjectParameterManager::BroadcastWriteLayerParameters(const std::shared_ptr<ZTLayer>& layer, ZTDB* db,
                                                              ZTDBTableRow* row, int32_t keep, bool writeAll,
                                                              const LayerRecordQueue* queued) {
    // Counts in step with ForEach, so that entry i belongs to factory i. This holds because
    // registration only appends to the list.
    size_t i = 0;
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) {
        // Null when no queue was passed, when the factory was registered after the queue was
        // filled and so has no entry, or when it queued nothing.
        const std::shared_ptr<void>* mine = queued && i < queued->size() && (*queued)[i] ? &(*queued)[i] : nullptr;
        // Advanced before either return, so a factory that finishes its queue moves the position
        // on just like one that writes.
        ++i;
        if (mine) return f.FinishLayerRecordWrites(layer, db, keep, writeAll, *mine), true;
        // Cleared here and not by ForEach, since only the factories on the plain path use row.
        // With the entries null, X, null, the first and third write through a cleared row and the
        // second finishes with X.
        if (row && row->IsAttached()) row->ClearRequests();
        return f.WriteLayerParameters(layer, db, row, keep, writeAll), true;
    });
}
// Pairs entries with factories as the write broadcast does. A factory that queued takes its values
// from recordRow, which therefore has to hold the record's results still; the others run their own
// reads through row and also get extra.
void ZTProjectParameterManager::BroadcastReadLayerParameters(const std::shared_ptr<ZTLayer>& layer, ZTDB* db,
                                                             ZTDBTableRow* row, const std::shared_ptr<void>& extra,
                                                             ZTDBTableRow* recordRow, const LayerRecordQueue* queued) {
    size_t i = 0;
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) {
        const std::shared_ptr<void>* mine = queued && i < queued->size() && (*queued)[i] ? &(*queued)[i] : nullptr;
        ++i;
        if (mine) return f.TakeLayerRecordReads(layer, db, recordRow, *mine), true;
        if (row && row->IsAttached()) row->ClearRequests();
        return f.ReadLayerParameters(layer, db, row, extra), true;
    });
}
void ZTProjectParameterManager::BroadcastDeclareLayerParameters(const std::shared_ptr<ZTElementScheme>& scheme) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.DeclareLayerParameters(scheme), true; });
}
void ZTProjectParameterManager::BroadcastInvalidateLayerCaches(const std::shared_ptr<ZTLayer>& layer) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.InvalidateLayerCaches(layer), true; });
}
void ZTProjectParameterManager::BroadcastRegisterCanvasOperations(SCanvasOperationTable* table) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.RegisterCanvasOperations(table), true; });
}
void ZTProjectParameterManager::BroadcastCopyCanvasParameters(const std::shared_ptr<ZTCanvas>& destination,
                                                              const std::shared_ptr<ZTCanvas>& source, bool removeAbsent) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.CopyCanvasParameters(destination, source, removeAbsent), true; });
}
void ZTProjectParameterManager::BroadcastWriteCanvasParameters(const std::shared_ptr<ZTCanvas>& canvas, ZTDB* db,
                                                               ZTDBTableRow* row, int32_t keep,
                                                               const std::shared_ptr<void>& extra) {
    // Passing row makes ForEach clear its requests before each factory, so each one starts its own
    // statement.
    ForEach(row, [&](ZTProjectParameterFactory& f) { return f.WriteCanvasParameters(canvas, db, row, keep, extra), true; });
}
bool ZTProjectParameterManager::BroadcastReadCanvasParameters(const std::shared_ptr<ZTCanvas>& canvas, ZTDB* db,
                                                              ZTDBTableRow* row, int32_t value,
                                                              const std::shared_ptr<void>& second,
                                                              const std::shared_ptr<void>& third) {
    // The factories' own answers decide here: after a false the later ones are not asked, while
    // what the earlier ones have read stays as it is.
    return ForEach(row, [&](ZTProjectParameterFactory& f) { return f.ReadCanvasParameters(canvas, db, row, value, second, third); });
}
// Also ends at the first false, but has no row to clear.
bool ZTProjectParameterManager::BroadcastCompleteCanvasLoad(const std::shared_ptr<ZTCanvas>& canvas,
                                                            const std::shared_ptr<void>& extra) {
    return ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.CompleteCanvasLoad(canvas, extra); });
}
void ZTProjectParameterManager::BroadcastReleaseCanvasRuntimeData(const std::shared_ptr<ZTCanvas>& canvas) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.ReleaseCanvasRuntimeData(canvas), true; });
}
void ZTProjectParameterManager::BroadcastSuspendCanvasRuntimeData(const std::shared_ptr<ZTCanvas>& canvas) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.SuspendCanvasRuntimeData(canvas), true; });
}
void ZTProjectParameterManager::BroadcastDeclareCanvasParameters(const std::shared_ptr<ZTElementScheme>& scheme) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.DeclareCanvasParameters(scheme), true; });
}
void ZTProjectParameterManager::BroadcastCopyLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& destination,
                                                                   const std::shared_ptr<ZTLayerObject>& source,
                                                                   bool removeAbsent) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.CopyLayerObjectParameters(destination, source, removeAbsent), true; });
}
void ZTProjectParameterManager::BroadcastWriteLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& object,
                                                                    ZTDB* db, ZTDBTableRow* row, int32_t keep,
                                                                    bool writeAll) {
    // Layer objects have no queue round, so each factory writes through row, cleared for it by
    // ForEach.
    ForEach(row, [&](ZTProjectParameterFactory& f) { return f.WriteLayerObjectParameters(object, db, row, keep, writeAll), true; });
}
void ZTProjectParameterManager::BroadcastReadLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& object,
                                                                   ZTDB* db, ZTDBTableRow* row,
                                                                   const std::shared_ptr<void>& extra) {
    // As with the write, row is cleared before each factory, so no factory meets another's read
    // requests.
    ForEach(row, [&](ZTProjectParameterFactory& f) { return f.ReadLayerObjectParameters(object, db, row, extra), true; });
}
void ZTProjectParameterManager::BroadcastDeclareLayerObjectParameters(const std::shared_ptr<ZTElementScheme>& scheme) {
    ForEach(nullptr, [&](ZTProjectParameterFactory& f) { return f.DeclareLayerObjectParameters(scheme), true; });
}

} // namespace Zantor
