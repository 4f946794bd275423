/*
 * Runs the collection detail: a header view on top and the list of the collection's members below
 * it. SetCollection starts a search limited to the collection's catalog, and the results come back
 * through the OnSearchStarted, OnResultCountKnown and OnResultsAdded steps, which fill the list.
 * Header, categories and rows share one catalog that GetCatalog opens read-only on first need and
 * keeps until the collection changes or a member is taken out. Notifications of the two views are
 * answered here or passed on through the host view, and model events keep the list in step with
 * the results.
 */
#include "hub/materials/RDMaterialCollectionDetailController.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTCatalogMaterialDBItem.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "hub/materials/RDMaterialCollectionDetailView.h"
#include "hub/materials/RDMaterialItemInCollectionView.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

// The Notify identifiers up to NotifyCollectionItemsRemoved go out through the host view.
// NotifyCollectionItemMove comes in from the item list, with the target's position in
// ParamCollectionCategory.
ZTIdentifier NotifyCollectionLocate;
ZTIdentifier NotifyCollectionMaterialOpen;
ZTIdentifier NotifyCollectionDownload;
ZTIdentifier NotifyQueryMaterialJobFree;
ZTIdentifier NotifyCollectionItemsRemoved;
ZTIdentifier NotifyCollectionItemMove;
ZTIdentifier ParamCollectionMaterial;
ZTIdentifier ParamMaterialPath;
// The reply to NotifyQueryMaterialJobFree, which TakeOut reads from the same event it sent: 0
// stops with an alert, 2 stops silently, and any other value lets the removal go on.
ZTIdentifier ParamJobFreeResult;
ZTIdentifier ParamRemovedPaths;
ZTIdentifier ParamCollectionCategory;

namespace {

constexpr uint32_t kJobBusyAlert = 0x1b0018;

int32_t Y(int32_t v) { return ScaleY(v); }

// True for a material with a catalog material and readable values whose in-catalog value is 1 or
// 2. OnResultsAdded lists only these, and TakeOut reports only these as removed.
bool IsMember(ZTMaterialModel& material) {
    if (!material.GetCatalogMaterial()) return false;
    ZTCatalogMaterialDBItem values;
    if (!material.GetDBItem(values)) return false;
    return values.GetInCatalog() == 1 || values.GetInCatalog() == 2;
}

} // namespace

// Creation is completed here and not in the constructor because the shared pointer it needs does
// not exist until the constructor has returned.
std::shared_ptr<RDMaterialCollectionDetailController> RDMaterialCollectionDetailController::Create() {
    auto controller = std::make_shared<RDMaterialCollectionDetailController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

RDMaterialCollectionDetailController::RDMaterialCollectionDetailController() = default;

// The model can outlive the controller, so its connections are cut here.
RDMaterialCollectionDetailController::~RDMaterialCollectionDetailController() { m_modelConnections.DisconnectAll(); }

// Wraps a member function as an event handler that holds the controller weakly. A strong pointer
// would let the views and the model keep the controller alive through their own handlers. Once the
// controller is gone the handler returns 0.
std::function<uint32_t(ZTEvent&)> RDMaterialCollectionDetailController::Bound(
    uint32_t (RDMaterialCollectionDetailController::*member)(ZTEvent&)) {
    std::weak_ptr<ZTController> weak = GetSelf();
    return [weak, member](ZTEvent& event) -> uint32_t {
        auto self = std::static_pointer_cast<RDMaterialCollectionDetailController>(weak.lock());
        return self ? ((*self).*member)(event) : 0;
    };
}

std::shared_ptr<ZTView> RDMaterialCollectionDetailController::CreateView() { return ZTView::Create(); }

void RDMaterialCollectionDetailController::OnViewCreated(const std::shared_ptr<ZTView>& view) { Attach(view); }

// Builds both views inside the host view. With bounds from 0 to 600 and a vertical scale of 1, the
// header takes 0 to 160 and the list 162 to 600, leaving a gap of 2. The model is connected last
// because ConnectModelEvents does nothing while m_detailView is empty.
void RDMaterialCollectionDetailController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect b = view->GetBounds();
    m_detailView = RDMaterialCollectionDetailView::Create();
    m_detailView->SetFrame(SRect{b.left, b.top, b.right, b.top + Y(160)});
    m_detailView->SetResizeFlags(15);
    m_detailView->SetEnabled(true);
    m_detailView->SetVisible(true);
    view->AddSubview(m_detailView);
    m_detailView->GetEventSender().ConnectKind(Bound(&RDMaterialCollectionDetailController::OnDetailViewNotify),
                                               ControlNotificationEvent);

    m_itemScrollView = RDMaterialItemInCollectionView::Create();
    ZTScrollView::SetScrollBarPlacement(m_itemScrollView, 21);
    // Both steps are vertical lengths.
    ZTScrollView::SetHorizontalStep(m_itemScrollView, Y(24));
    ZTScrollView::SetVerticalStep(m_itemScrollView, Y(24));
    m_itemScrollView->SetFrame(SRect{b.left, b.top + Y(160) + Y(2), b.right, b.bottom});
    m_itemScrollView->SetResizeFlags(15);
    m_itemScrollView->SetEnabled(true);
    m_itemScrollView->SetVisible(true);
    view->AddSubview(m_itemScrollView);
    m_itemScrollView->GetEventSender().ConnectKind(Bound(&RDMaterialCollectionDetailController::OnItemViewNotify),
                                                   ControlNotificationEvent);
    // A model set before the views were made is followed from now on.
    ConnectModelEvents();
}

// The model may arrive before or after the views. If it comes first, the connecting is put off
// until Attach.
void RDMaterialCollectionDetailController::OnModelChanged() {
    ZTMaterialSetController::OnModelChanged();
    ConnectModelEvents();
}

void RDMaterialCollectionDetailController::ConnectModelEvents() {
    // Old connections go first, even when there is nothing to connect to. Otherwise a second call
    // would handle each event twice, and a replaced model would still reach this controller.
    m_modelConnections.DisconnectAll();
    auto model = GetTypedModel();
    if (!m_detailView || !model) return;
    const auto handler = Bound(&RDMaterialCollectionDetailController::OnModelEvent);
    for (const ZTIdentifier* kind :
         {&ZTMaterialSetModel::kEventMaterialSetCleared, &ZTMaterialSetModel::kEventMaterialSetReloadA,
          &ZTMaterialSetModel::kEventMaterialSetReloadB, &ZTMaterialSetModel::kEventMaterialSetReloadC,
          &ZTMaterialSetModel::kEventMaterialSetItemsRemoved, &ZTMaterialSetModel::kEventMaterialSetItemsUpdated})
        m_modelConnections.Add(model->GetEventSender().ConnectKind(handler, kind->Get()));
}

void RDMaterialCollectionDetailController::ShowCollection(const std::shared_ptr<ZTMaterialModifier>& entry) {
    SetCollection(entry, 1);
}

// With reload 0 the header and the categories are read again from a newly opened catalog, while
// the rows stay as they are because no search is started.
void RDMaterialCollectionDetailController::Refresh(int32_t reload) {
    if (m_collection) SetCollection(m_collection->GetModifier(), reload);
}

void RDMaterialCollectionDetailController::SetCollection(const std::shared_ptr<ZTMaterialModifier>& entry,
                                                         int32_t reload) {
    auto model = GetTypedModel();
    if (!model || !entry) return;
    // The three belong together: a catalog kept from the former collection would be handed out by
    // GetCatalog for the new one, and old categories would give a move the wrong target.
    m_collection.reset();
    m_catalog.reset();
    m_categories.clear();
    if (reload) RunSearch(*entry);
    auto manager = model->GetManager();
    auto collection = manager ? manager->MakeModel(entry, 0) : nullptr;
    // Without a model for the entry m_collection stays empty, so Refresh, the detail notifications
    // and moves do nothing until another collection is set.
    if (!collection) return;
    m_collection = collection;
    // A collection that is itself a member of another is searched, but its header stays.
    ZTCatalogMaterialDBItem values;
    if (collection->GetCatalogMaterial() && collection->GetDBItem(values) && values.GetInCatalog() != 1 &&
        values.GetInCatalog() != 2)
        LoadHeader(*collection);
    // Also done for a collection whose header was skipped, since its members can still be moved
    // between groups. GetCatalog returns the catalog that LoadHeader opened, or opens it now.
    if (ZTCatalogData* catalog = GetCatalog()) LoadCollectionCategories(m_categories, *catalog);
}

// Rewrites the model's conditions and restarts the search with them. The catalog conditions are
// set after the hub's general filter, so that they hold whatever the filter has set before.
void RDMaterialCollectionDetailController::RunSearch(const ZTMaterialModifier& entry) {
    auto model = GetTypedModel();
    auto attribute = model ? model->GetConditions() : nullptr;
    if (!attribute) return;
    ApplyHubMaterialFilter(*attribute);
    // Kept in a local because the uuid is passed on as a raw pointer and has to live through the
    // call.
    const SMaterialCatalogIds ids = entry.GetCatalogIds();
    attribute->SetCatalogUuid(ids.catalogUuid.get());
    attribute->SetCatalogContentId(int32_t(ids.catalogContentId));
    attribute->SetInCatalog(1);
    attribute->SetSortKey(2);
    attribute->SetSortDirection(2);
    Restart(0, 1, 0x101);
}

// Opens the catalog once and keeps it in m_catalog. A failed open is not remembered, so the next
// call tries again. The returned pointer is good only until m_catalog is reset, so take it afresh
// and do not store it.
ZTCatalogData* RDMaterialCollectionDetailController::GetCatalog() {
    if (m_catalog) return &m_catalog->data;
    if (!m_collection) return nullptr;
    auto catalog = std::make_shared<SOpenCatalog>();
    // Read-only, so that a package held by a job or another application can still be shown.
    if (!OpenCollectionCatalog(catalog->data, *m_collection, true) || !catalog->data.GetCatalogElement())
        return nullptr;
    // The index is built once from this very catalog and stored beside it, so that both are
    // replaced together and each row costs one lookup, not a search through the catalog.
    catalog->byUuid = catalog->data.IndexByUuid();
    m_catalog = catalog;
    return &m_catalog->data;
}

void RDMaterialCollectionDetailController::LoadHeader(ZTMaterialModel& collection) {
    if (!m_detailView) return;
    // On failure the view keeps the header it shows, although m_header may already be partly
    // rewritten.
    if (!LoadCollectionHeader(m_header, collection, GetCatalog(), m_detailView->GetThumbnailSize())) return;
    m_detailView->SetHeader(m_header);
    m_detailView->Invalidate();
}

bool RDMaterialCollectionDetailController::MakeItemData(SMaterialItemInCollectionItemData& out,
                                                        ZTMaterialModel& member) {
    ZTCatalogData* catalog = GetCatalog();
    // The order of the conditions matters: GetCatalog fills m_catalog, so m_catalog may be
    // dereferenced only after the catalog pointer has proved to be set.
    return catalog && MakeCollectionItemData(out, member, member.GetSerialNumber(), *catalog, &m_catalog->byUuid);
}

// Finds a result by the serial number that MakeItemData gave its row. The range is checked before
// the cast to 32 bits, since 4294967297 would otherwise shrink to 1 and name another material.
// Null when the id is out of range or not among the results.
std::shared_ptr<ZTMaterialModel> RDMaterialCollectionDetailController::FindMember(int64_t id) const {
    auto model = GetTypedModel();
    // The id names a material as an unsigned number: a negative one names none.
    if (!model || id < 0 || id > INT32_MAX) return nullptr;
    const int32_t index = model->IndexOf(int32_t(id));
    return index < 0 ? nullptr : model->GetEntry(index);
}

void RDMaterialCollectionDetailController::Relayout() {
    WithItemInCollectionView(m_itemScrollView, [](RDMaterialItemInCollectionView& list) { list.UpdateLayout(); });
    if (m_itemScrollView) m_itemScrollView->Invalidate();
}

// Drops the rows and the count of the former search before new results come in; the scroll
// position stays unless scrollToTop is set.
void RDMaterialCollectionDetailController::OnSearchStarted(int32_t scrollToTop) {
    WithItemInCollectionView(m_itemScrollView, [scrollToTop](RDMaterialItemInCollectionView& list) {
        list.Clear();
        list.SetTotalCount(0);
        if (scrollToTop) list.ScrollToTop();
    });
}

void RDMaterialCollectionDetailController::OnResultCountKnown(int32_t count) {
    WithItemInCollectionView(m_itemScrollView, [count](RDMaterialItemInCollectionView& list) { list.SetTotalCount(count); });
    Relayout();
}

void RDMaterialCollectionDetailController::OnResultsAdded(const SSearchResultMaterialBlock& block) {
    int32_t count = 0;
    if (block.items)
        for (const auto& item : *block.items) {
            // Empty entries and materials outside a catalog get no row.
            if (!item || !item->material || !IsMember(*item->material)) continue;
            SMaterialItemInCollectionItemData data;
            if (!MakeItemData(data, *item->material)) continue;
            WithItemInCollectionView(m_itemScrollView, [&](RDMaterialItemInCollectionView& list) {
                // Rows are placed by their index in the results and not by the running count, so a
                // skipped item does not shift the others: if item 1 of 0, 1, 2 is skipped, rows 0
                // and 2 are filled.
                list.SetItemAt(data, item->index);
            });
            ++count;
        }
    // The last block forces a layout even when it added no row; other blocks do so only when they
    // changed something.
    if (count > 0 || block.isLast) Relayout();
}

// The material travels as a parameter of the event. Nothing is sent while the controller has no
// view.
void RDMaterialCollectionDetailController::SendMaterial(uint32_t notification,
                                                        const std::shared_ptr<ZTMaterialModel>& material) {
    ZTEvent event;
    event.GetParameters().SetValue(ParamCollectionMaterial.Get(), material);
    if (auto view = GetView()) view->NotifyWith(notification, event);
}

// Translates the header view's notifications into those the host view sends on, with the current
// collection attached. A known notification returns 1 even when no collection is set; an unknown
// one returns 0.
uint32_t RDMaterialCollectionDetailController::OnDetailViewNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    // All control notifications share one event kind, so the sender id tells them apart.
    const uint64_t sender = GetSenderId(event);
    uint32_t notification = 0;
    if (sender == NotifyCollectionDetailLocate.Get()) notification = NotifyCollectionLocate.Get();
    else if (sender == NotifyCollectionDetailOpen.Get()) notification = NotifyCollectionMaterialOpen.Get();
    else if (sender == NotifyCollectionDetailStatus.Get()) notification = NotifyCollectionDownload.Get();
    else return 0;
    if (m_collection) SendMaterial(notification, m_collection);
    return 1;
}

// Handles the list's notifications by sender id. A recognised one returns 1 even when its data is
// missing or its item is gone; 0 is kept for senders not known here.
uint32_t RDMaterialCollectionDetailController::OnItemViewNotify(ZTEvent& event) {
    if (event.GetKind() != ControlNotificationEvent) return 0;
    const uint64_t sender = GetSenderId(event);
    auto& parameters = event.GetParameters();
    // The starting value -1 names no material, so FindMember finds nothing for it.
    int64_t id = -1;
    parameters.GetInt64Value(ParamCollectionItemId.Get(), id);
    if (sender == NotifyCollectionItemThumbnailRequest.Get()) {
        std::shared_ptr<SMaterialItemInCollectionRequestThumbnail> request;
        if (id < 0 || !parameters.GetValue(ParamCollectionItemThumbnailRequest.Get(), request) || !request) return 1;
        // A request that already carries a picture is left alone, which saves making the preview
        // again.
        if (request->image && request->image->image) return 1;
        if (const auto member = FindMember(id))
            if (const auto preview = member->GetPreview(request->width, request->height); preview && preview->image) {
                // The answer is written into the shared request object itself, so its sender finds
                // the picture there. Without a member or a preview the request stays unfilled.
                if (!request->image) request->image = std::make_shared<SCollectionItemImage>();
                request->image->image = preview->image;
            }
        return 1;
    }
    if (sender == NotifyCollectionItemRowsNeeded.Get()) {
        std::shared_ptr<std::vector<int32_t>> rows;
        if (parameters.GetHeapIntVectorValue(ParamCollectionItemRows.Get(), rows) && rows && !rows->empty())
            RequestItems(*rows);
        return 1;
    }
    if (sender == NotifyCollectionItemOpen.Get()) {
        if (const auto member = FindMember(id)) SendMaterial(NotifyCollectionMaterialOpen.Get(), member);
        return 1;
    }
    if (sender == NotifyCollectionItemMove.Get()) {
        int64_t category = -1;
        parameters.GetInt64Value(ParamCollectionCategory.Get(), category);
        // The position refers to m_categories as SetCollection last loaded it, so the sender must
        // count in that same list.
        if (category < 0 || category >= int64_t(m_categories.size())) return 1;
        const auto member = FindMember(id);
        if (member && m_collection) MoveCollectionMember(*m_collection, m_categories, category, *member);
        return 1;
    }
    if (sender == NotifyCollectionItemButton.Get()) {
        TakeOut(id);
        return 1;
    }
    return 0;
}

// Takes one member out in three steps: ask through the host view whether its package is free,
// remove it from the results, then report the removed paths. An answer of 0 or 2 ends it before
// anything has changed.
void RDMaterialCollectionDetailController::TakeOut(int64_t id) {
    auto removed = std::make_shared<ZTStringList>();
    if (const auto member = FindMember(id)) {
        ZTString path;
        member->GetPath(path);
        ZTEvent query;
        query.GetParameters().SetStringValue(ParamMaterialPath.Get(), path);
        // The reply is read from this same event right after the call, so whoever answers must do
        // so before NotifyWith returns.
        if (auto view = GetView()) view->NotifyWith(NotifyQueryMaterialJobFree.Get(), query);
        // Without an answer the member is taken as free.
        int32_t answer = 1;
        query.GetParameters().GetIntValue(ParamJobFreeResult.Get(), answer);
        if (answer == 0) {
            ShowResourceAlert(kJobBusyAlert, 1, 1, 0, GetHubModule());
            return;
        }
        if (answer == 2) return;
        // The path is reported only for a catalog member whose package exists. In other cases the
        // list stays empty, but the row is still removed.
        if (IsMember(*member) && PathExists(path)) removed->push_back(std::make_shared<ZTString>(path));
    }
    // Taken out of the results as a removal, so that the set controller drops the row from its result list
    // and the list forgets it.
    auto model = GetTypedModel();
    if (model && id >= 0 && id <= INT32_MAX && model->IndexOf(int32_t(id)) >= 0) {
        model->RemoveEntries(ZTMaterialIdList{int32_t(id)}, 1);
        if (m_collection) {
            // Dropped first, so that LoadHeader opens the package again and builds a new index,
            // and does not read the kept catalog.
            m_catalog.reset();
            LoadHeader(*m_collection);
        }
    }
    // Sent even with an empty list, for example when the id named no member, so receivers must
    // accept a list without paths.
    ZTEvent notice;
    notice.GetParameters().SetValue(ParamRemovedPaths.Get(), removed);
    if (auto view = GetView()) view->NotifyWith(NotifyCollectionItemsRemoved.Get(), notice);
}

uint32_t RDMaterialCollectionDetailController::OnModelEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    auto& parameters = event.GetParameters();
    using M = ZTMaterialSetModel;
    std::shared_ptr<ZTMaterialIdList> ids;
    // Only the removal and update branches need ids; clearing and reloading work without them, so
    // a missing list does not end the handler here.
    const bool hasIds = parameters.GetValue(M::kParamMaterialSetIds.Get(), ids) && ids;
    if (kind == M::kEventMaterialSetCleared.Get()) {
        WithItemInCollectionView(m_itemScrollView, [](RDMaterialItemInCollectionView& list) { list.Clear(); });
    } else if (kind == M::kEventMaterialSetReloadA.Get() || kind == M::kEventMaterialSetReloadB.Get() ||
               kind == M::kEventMaterialSetReloadC.Get()) {
        // Only the search is run again; the header, the categories and the open catalog are kept.
        if (m_collection)
            if (const auto entry = m_collection->GetModifier()) RunSearch(*entry);
    } else if (kind == M::kEventMaterialSetItemsRemoved.Get()) {
        uint32_t all = 0;
        // A removal without ids or without the remove-all value is ignored as a whole, so the list
        // is not changed on half the information.
        if (!hasIds || !parameters.GetUIntValue(M::kParamMaterialSetRemoveAll.Get(), all)) return 0;
        WithItemInCollectionView(m_itemScrollView, [&](RDMaterialItemInCollectionView& list) {
            if (all) list.Clear();
            else list.RemoveItems(*ids);
        });
        Relayout();
    } else if (kind == M::kEventMaterialSetItemsUpdated.Get()) {
        uint32_t bits = 0;
        if (!hasIds || !parameters.GetUIntValue(M::kParamMaterialSetUpdateKind.Get(), bits)) return 0;
        int32_t changed = 0;
        for (int32_t id : *ids) {
            // Ids that are no longer among the results, or for which no row can be made, are
            // passed over.
            const auto member = FindMember(id);
            SMaterialItemInCollectionItemData data;
            if (!member || !MakeItemData(data, *member)) continue;
            WithItemInCollectionView(m_itemScrollView, [&](RDMaterialItemInCollectionView& list) {
                // The picture is forgotten along with the row's update, because an updated
                // material may look different.
                list.UpdateItem(data);
                list.ForgetThumbnail(id);
            });
            ++changed;
        }
        // One layout after the loop serves all the changed rows.
        if (changed) Relayout();
    }
    // Other observers of the model see every event too.
    return 0;
}

} // namespace Zantor::Rhodane
