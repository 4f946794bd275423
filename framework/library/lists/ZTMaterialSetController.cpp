/*
 * Runs the UI-thread side of a material search and answers questions about single materials. A
 * restart resets the progress counters, cancels the jobs and then either starts a search at once
 * or leaves that to the end of the cancelled jobs, with m_restartPending telling the two cases
 * apart. Events of the bound model arrive in OnModelEvent, which trims the find map after a
 * removal and brackets catalog writes. The per-material queries all go through MaterialOf, so an
 * id the model does not hold gives a plain 0 instead of an exception.
 */
#include "framework/library/lists/ZTMaterialSetController.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/lists/ZTSetSearchControllerImpl.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"

namespace Zantor {

ZTIdentifier ZTMaterialSetController::kMaterialSetControllerIdleEvent;
ZTIdentifier ZTMaterialSetController::kMaterialSetDeleteQueryEvent;
ZTIdentifier ZTMaterialSetController::kSearchEnumeratorKey;
ZTIdentifier ZTMaterialSetController::kSearchControllerKey;
ZTIdentifier ZTMaterialSetController::kSearchModelKey;
ZTIdentifier ZTMaterialSetController::kSearchFlagsKey;
ZTIdentifier ZTMaterialSetController::kSearchIdsKey;
ZTIdentifier ZTMaterialSetController::kSearchFindParamsKey;
ZTIdentifier ZTMaterialSetController::kSearchTagItemsKey;
ZTIdentifier ZTMaterialSetController::kSearchSystemTagItemsKey;
ZTIdentifier ZTMaterialSetController::kSearchResultItemsKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryAnswerKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryProgressKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryStateKey;
ZTIdentifier ZTMaterialSetController::kDeleteQueryStopAskingKey;

const std::map<std::u16string, int32_t>& ZTMaterialSetController::GetKindOrderTable() {
    // Built once, before any job reads it; never changed afterwards.
    static const std::map<std::u16string, int32_t> table = [] {
        // The position in this array is the rank, so Catalog gets 0, VectorLayer 1 and Gradation
        // 2. Inserting a name in the middle shifts every later rank and with it the sort order of
        // the system tags.
        static const char16_t* const names[] = {
            u"Catalog",       u"VectorLayer",     u"Gradation",         u"Monochrome",
            u"Resizable",     u"Ruler",           u"SpecialRuler",      u"PersRuler",
            u"SelectAreaStock", u"3DLayer",       u"LayerFolder",       u"LayerMask",
            u"LayerMaskClipping", u"MultiLayer",  u"OtherLayer",        u"BrushPattern",
            u"PaperTexture",  u"Balloon",         u"PageTemplate",      u"LayerTemplate",
            u"EmptyTemplate", u"Panel",           u"BrushTool",         u"GradationTool",
            u"OtherTool",     u"ColorSet",        u"AutoAction",        u"GradationSet",
            u"WorkSpace",     u"ToneEffect",      u"ToneLine_",         u"ToneDensity_",
            u"ToneNoiseSize_", u"ToneScreening_", u"3DCharactor",       u"3DItem",
            u"3DModel",       u"3DBG",            u"3DPose",            u"3DBodyProportion",
            u"Motion",        u"CameraMotion",    u"Animation",         u"CharacterPartsBody",
            u"CharacterPartsFace", u"CharacterPartsHair"};
        std::map<std::u16string, int32_t> ranks;
        int32_t rank = 0;
        for (const char16_t* name : names) ranks.emplace(name, rank++);
        return ranks;
    }();
    return table;
}

// Both references are weak, so a job has to lock them and cope with a model or manager that has
// gone. A null model leaves both empty.
void materialsetcontroller::SJobModelRefs::Bind(const std::shared_ptr<ZTMaterialSetModel>& to) {
    model = to;
    manager = to ? to->GetManager() : nullptr;
}

// The member definitions of the base template come from ZTSetSearchControllerImpl.h and are
// instantiated here for this controller.
template class ZTSetSearchControllerT<ZTMaterialSetController, ZTMaterialSetModel, ZTMaterialManager,
                                     materialsetcontroller::SJobModelRefs>;

// Pins the flag values: the four tag flags 0x2, 0x4, 0x8 and 0x10 combine to 0x1E and overlap
// neither kSearchMaterials nor kSearchIdQuery.
static_assert(ZTMaterialSetController::kSearchMaterials == 0x1 && ZTMaterialSetController::kSearchIdQuery == 0x100 &&
              (ZTMaterialSetController::kSearchAllTags | ZTMaterialSetController::kSearchTagsInResult |
               ZTMaterialSetController::kSearchAllSystemTags | ZTMaterialSetController::kSearchSystemTagsInResult) ==
                  0x1E);

ZTMaterialSetController::ZTMaterialSetController()
    : Base(kMaterialSetControllerIdleEvent), m_findMap(std::make_shared<FindMap>()) {
    // The result is dropped on purpose; the call only forces the static table to exist before this
    // controller can start a job.
    GetKindOrderTable();
}

// Stopping has to happen in this body, while the members declared in this class, such as the find
// map and the enumerator, still exist.
ZTMaterialSetController::~ZTMaterialSetController() { StopForDestruction(); }

void ZTMaterialSetController::OnModelChanged() {
    // The kinds listed here are the ones OnModelEvent tells apart; a new branch there needs its
    // event added here too.
    RebindModel({&ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent, &ZTMaterialSetModel::kMaterialSetWriteBeginEvent,
                 &ZTMaterialSetModel::kMaterialSetWriteEndEvent});
}

// ---- hooks ----

void ZTMaterialSetController::OnSearchStarted(int32_t) {}
void ZTMaterialSetController::OnResultCountKnown(int32_t) {}
void ZTMaterialSetController::OnResultsAdded(const SSearchResultMaterialBlock&) {}
void ZTMaterialSetController::OnTagsCounted(const std::shared_ptr<SearchResultMaterialTagItems>&,
                                            const std::shared_ptr<SearchResultMaterialSystemTagItems>&) {}

// ---- searching ----

void ZTMaterialSetController::Restart(const void* checkTarget, int32_t startArg, uint32_t flags) {
    m_checkTarget = checkTarget;
    m_flags = flags;
    // Cleared before CancelJobs so that a nonzero value afterwards can only come from the
    // cancelling, which means the search has to wait for running jobs. In that case startArg is
    // not used, because SearchAgain starts with 0.
    m_restartPending = 0;
    m_checkedUntil = 0;
    m_newSinceCheck = 0;
    CancelJobs(0);
    if (m_restartPending == 0) StartSearch(startArg);
}

void ZTMaterialSetController::RequestItems(const std::vector<int32_t>& positions) {
    // Positions come off the skip list even while a restart is pending; only the loading job is
    // held back then.
    UnskipItems(positions);
    if (m_restartPending == 0) StartFindLoadingJob(positions);
}

std::vector<int32_t> ZTMaterialSetController::GetSkipList() {
    // The skip list lives in the part shared with the jobs, so it is copied under its lock and the
    // caller gets a snapshot that may already be out of date.
    ZTAutoCriticalSection guard(m_shared->skipLock);
    return m_shared->skipList;
}

void ZTMaterialSetController::SetOwnerCallback(const OwnerCallback& callback) { m_ownerCallback = callback; }

void ZTMaterialSetController::RecountTags() {
    if (m_restartPending == 0) StartTagListJob();
}

uint32_t ZTMaterialSetController::OnModelEvent(ZTEvent& event) {
    // Identifiers get their values at run time, so the kinds are compared one after another
    // instead of in a switch. Unknown kinds are ignored and the answer is 0 in every case.
    const uint32_t kind = event.GetKind();
    if (kind == ZTMaterialSetModel::kMaterialSetEntriesRemovedEvent.Get()) {
        OnEntriesRemoved(event);
    } else if (kind == ZTMaterialSetModel::kMaterialSetWriteBeginEvent.Get()) {
        WriteBegan();
    } else if (kind == ZTMaterialSetModel::kMaterialSetWriteEndEvent.Get()) {
        WriteEnded();
    }
    return 0;
}

void ZTMaterialSetController::OnEntriesRemoved(ZTEvent& event) {
    // Unlike a recount, this counts the tags again also while a restart is pending.
    RemoveFromFindMap<ZTMaterialIdList>(event, ZTMaterialSetModel::kMaterialSetDeletedKey,
                                        ZTMaterialSetModel::kMaterialSetEmptyKey,
                                        ZTMaterialSetModel::kMaterialSetIdsKey, *m_findMap,
                                        &SSearchFindNumberMap::materialId, [this] { StartTagListJob(); });
}

// ---- names and per-material queries ----

std::shared_ptr<ZTMaterialModel> ZTMaterialSetController::MaterialOf(int32_t id) {
    auto model = GetTypedModel();
    if (!model) return nullptr;
    const int32_t index = model->IndexOf(id);
    // GetEntry throws for an index out of range, so the -1 of an unknown id has to be caught here.
    return index < 0 ? nullptr : model->GetEntry(index);
}

// Puts each name in single quotes on a line of its own, preceded by the catalog title for members
// of a catalog. A member named Sky of the catalog Air and a plain material Sea give 'Air Sky' and,
// on the next line, 'Sea'.
void ZTMaterialSetController::GetMaterialListText(ZTString& out, const ZTMaterialIdList& ids) {
    out = ZTString();
    if (!GetTypedModel()) return;
    for (int32_t id : ids) {
        auto material = MaterialOf(id);
        if (!material) continue;
        // The separator depends on the text written so far and not on the position in ids, so a
        // skipped id leaves no blank line, not even at the start.
        out.Append(ZTString(out.GetLength() ? u"\r\n'" : u"'"));
        ZTCatalogMaterialDBItem item;
        if (material->GetDBItem(item) && item.IsCatalogMember()) {
            ZTString title;
            material->GetCatalogTitle(title);
            if (title.GetLength()) {
                out.Append(title);
                out.Append(ZTString(u" "));
            }
        }
        ZTString name;
        material->GetName(name);
        out.Append(name);
        out.Append(ZTString(u"'"));
    }
}

// One unsuitable material refuses the whole list: it must be supported and carry neither a uuid
// marker nor a running-job marker. Ids the model does not know are passed over and do not refuse
// it, while an empty list or a missing model gives 0.
int32_t ZTMaterialSetController::CanDeleteMaterials(const ZTMaterialIdList& ids) {
    auto model = GetTypedModel();
    if (ids.empty() || !model) return 0;
    for (int32_t id : ids) {
        const int32_t index = model->IndexOf(id);
        if (index < 0) continue;
        auto material = model->GetEntry(index);
        if (!material || !material->IsSupported() || material->HasUuidMarker() || material->HasRunningJobMarker())
            return 0;
    }
    return 1;
}

// AskEntry takes the material, which may be null, and the member function to call on it; the
// queries below differ only in that function.
int32_t ZTMaterialSetController::HasSupportedCatalog(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::IsSupported);
}

int32_t ZTMaterialSetController::TestCatalogFlagsA(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::CanUpload);
}

int32_t ZTMaterialSetController::TestCatalogFlagsB(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::CanUploadAgain);
}

int32_t ZTMaterialSetController::NeedsUpdate(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::NeedsUpdate);
}

// Goes through the virtual HasSupportedCatalog, so a derived controller that overrides that one
// changes this answer as well.
int32_t ZTMaterialSetController::IsUsable(int32_t id) { return HasSupportedCatalog(id); }

int32_t ZTMaterialSetController::HasUuidMarker(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::HasUuidMarker);
}

int32_t ZTMaterialSetController::HasRunningJob(int32_t id) {
    return AskEntry(MaterialOf(id), &ZTMaterialModel::HasRunningJobMarker);
}

} // namespace Zantor
