/*
 * Builds the hub's material window and keeps its filters, button rows and collection detail in
 * step with one another. Attach creates the nested views and connects their events through Bound;
 * after that, frame changes of the two panels drive the button layout. The filter setters store a
 * condition and then select the first folder row; AddConditions turns the stored fields into
 * search conditions, and a later folder choice clears them in OnFolderChosen. ShowCollectionDetail
 * exchanges the list area for the detail view and back, and the button rows are laid out again
 * after each exchange. The local catalog entries are plain data that no view code here reads.
 */
#include "hub/materials/RDMaterialFeatureController.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/lists/ZTMaterialListController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/view/ZTView.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDHubPushButton.h"
#include "hub/materials/RDMaterialManagerModel.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

// The header declares these identifiers extern, so each has its single definition here and senders
// and handlers in different sources refer to the same object.
ZTIdentifier NotifyMaterialListA;
ZTIdentifier NotifyMaterialListB;
ZTIdentifier NotifyMaterialListC;
ZTIdentifier NotifyMaterialListD;
ZTIdentifier NotifyMaterialListE;
ZTIdentifier NotifyMaterialListF;
ZTIdentifier ParamMaterialWindowModel;
ZTIdentifier NotifyUpdateCollection;
ZTIdentifier ParamCollectionToUpdate;
ZTIdentifier ParamCollectionModifier;
ZTIdentifier MaterialFolderAddCommand;
ZTIdentifier MaterialFolderDeleteCommand;
ZTIdentifier MaterialUpdateCatalogCommand;
ZTIdentifier MaterialShowDetailCommand;
ZTIdentifier MaterialDeleteCommand;

namespace {

// Ids of the designed button widths in the hub module. The detail width serves both the detail
// button and the delete button, so a change to it moves both.
constexpr uint32_t kFeatureFolderWidthId = 0x210001, kFeatureDetailWidthId = 0x210002, kFeatureUpdateWidthId = 0x210003;
// Used when the hub's package lacks the designed widths.
constexpr int32_t kDefaultFeatureButtonWidth = 72;
// These measures and the ones below are unscaled. Pass them through ScaleX or ScaleY at each use,
// and do not add an unscaled value to a scaled one.
constexpr int32_t kFeatureFolderPanelWidth = 150, kFeatureFolderTreeHeight = 300, kFeatureButtonHeight = 24, kFeatureGap = 2;
constexpr int32_t kFeatureDetailGap = 14, kFeatureMinimumPane = 50, kFeatureMinimumRootPane = 110;
constexpr int32_t kFeatureRootSplitDefault = 210, kFeatureFolderSplitDefault = 500, kFeatureListSplitDefault = 100;

// The ids of a button's caption and picture, handed on to MakeHubPushButton.
struct SFeatureButtonLook {
    uint32_t text;
    uint32_t picture;
};
constexpr SFeatureButtonLook kAddFolderLook{0x1e0004, 0xa0004}, kDeleteFolderLook{0x1e0005, 0xa0005},
    kUpdateLook{0x1c0003, 0xa000c}, kShowDetailLook{0x1c0002, 0xa0007}, kDeleteLook{0x1c0001, 0xa0009};

// Reads a designed width and scales it. A read that throws is treated like a width of 0, so a
// package without the value cannot stop Attach or a later layout. For example, a stored 0 or -5
// gives ScaleX(72), and a stored 90 gives ScaleX(90).
int32_t FeatureButtonWidth(uint32_t id) {
    int32_t width = 0;
    try {
        width = GetModuleInteger(id, GetHubModule());
    } catch (...) {
        width = 0;
    }
    // An unreadable or missing width falls back to one that fits the default captions.
    return ScaleX(width > 0 ? width : kDefaultFeatureButtonWidth);
}

// The designed width, widened to what the button's caption and picture need at the screen's scale.
int32_t FittedButtonWidth(const std::shared_ptr<ZTPushButton>& button, uint32_t designedId) {
    const int32_t designed = FeatureButtonWidth(designedId);
    if (!button) return designed;
    // The fitting rectangle is not scaled again here, while the designed width already is. With a
    // designed width of 72 and a fitting rectangle from 10 to 100 the result is 90; with one from
    // 0 to 60 it stays 72.
    const SRect& fitting = button->GetFittingRect();
    return std::max(designed, fitting.right - fitting.left);
}

// A button that was never created counts as hidden, so the layout can ask without a check of its
// own.
bool IsFeaturePartShown(const std::shared_ptr<ZTView>& view) { return view && view->IsVisible(); }

} // namespace

// Creation takes two steps because CompleteCreation needs a shared pointer to the controller, and
// none exists while the constructor runs. Use this instead of calling make_shared directly, or the
// second step is left out.
std::shared_ptr<RDMaterialFeatureController> RDMaterialFeatureController::Create() {
    auto controller = std::make_shared<RDMaterialFeatureController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

RDMaterialFeatureController::RDMaterialFeatureController() = default;

RDMaterialFeatureController::~RDMaterialFeatureController() {
    m_detailConnections.DisconnectAll();
    m_ownConnections.DisconnectAll();
}

// Wraps a member function as an event handler. The closure holds the controller weakly: the
// controller owns the views and the connections, so a shared pointer in the closure could keep all
// of them alive in a circle. The locked pointer keeps the controller alive for the length of the
// call, and once it is gone the handler answers 0.
std::function<uint32_t(ZTEvent&)> RDMaterialFeatureController::Bound(
    uint32_t (RDMaterialFeatureController::*member)(ZTEvent&)) {
    std::weak_ptr<ZTController> weak = GetSelf();
    return [weak, member](ZTEvent& event) -> uint32_t {
        auto self = std::static_pointer_cast<RDMaterialFeatureController>(weak.lock());
        return self ? ((*self).*member)(event) : 0;
    };
}

// ---- the view tree ----

std::shared_ptr<ZTPushButton> RDMaterialFeatureController::MakeButton(
    const std::shared_ptr<ZTView>& container, const std::shared_ptr<ZTView>& parent, const SRect& frame,
    uint32_t command, uint32_t text, uint32_t picture, uint32_t (RDMaterialFeatureController::*handler)(ZTEvent&)) {
    // The same handler is connected twice, to the button's draw event and to its command on the
    // container. Since the folder buttons share one handler and the list buttons another, a
    // handler has to tell from the event both what kind it is and which command it concerns.
    auto button = MakeHubPushButton(parent, frame, command, text, picture);
    m_ownConnections.Add(button->GetEventSender().ConnectKind(Bound(handler), DrawEvent));
    // The command climbs from the button to the container and is served there.
    m_ownConnections.Add(container->ConnectCommandHandler(Bound(handler), command));
    return button;
}

void RDMaterialFeatureController::CreateCollectionList(const std::shared_ptr<ZTView>& parent, const SRect& frame) {
    m_collectionList = RDMaterialCollectionListController::Create();
    // The list is listened to in two places: its controller reports updates here, and its view
    // sends control notifications, connected below. This connection comes before the test for a
    // view, so updates are heard even if the list has no view.
    m_ownConnections.Add(m_collectionList->GetEventSender().ConnectKind(
        Bound(&RDMaterialFeatureController::OnCollectionListEvent), CollectionListUpdatedEvent));
    const auto view = m_collectionList->GetView();
    if (!view) return;
    view->SetEnabled(true);
    view->SetVisible(true);
    view->SetFrame(frame);
    view->SetResizeFlags(15);
    parent->AddSubview(view);
    m_ownConnections.Add(view->GetEventSender().ConnectKind(
        Bound(&RDMaterialFeatureController::OnCollectionListNotify), ControlNotificationEvent));
}

// Builds the tree from the outside in, because each child is added to a parent that must already
// exist. The root split receives the folder split and then the right panel, the folder split
// receives the folder panel and then the collection list, and the list split receives the search
// area and then the material list. Keep that order when adding parts.
void RDMaterialFeatureController::Attach(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect r = view->GetBounds();
    auto place = [](const std::shared_ptr<ZTView>& child, const SRect& frame, uint32_t flags,
                    const std::shared_ptr<ZTView>& parent) {
        child->SetFrame(frame);
        child->SetResizeFlags(flags);
        parent->AddSubview(child);
    };
    m_rootSplit = ZTSplitViewContainer::Create();
    place(m_rootSplit, r, 15, view);
    m_folderSplit = ZTSplitViewContainer::Create();
    place(m_folderSplit, r, 15, m_rootSplit);
    m_rightPanel = ZTView::Create();
    place(m_rightPanel, r, 15, m_rootSplit);
    m_folderPanel = ZTView::Create();
    // The height is the sum of what the panel holds. Unscaled, that is 2 + 2 + 300 + 24 = 328, and
    // the tree below starts at 2 + 24 + 2 = 28 and is 300 high, so it ends exactly at the panel's
    // lower edge.
    place(m_folderPanel,
          SRect{r.left, r.top, r.left + ScaleX(kFeatureFolderPanelWidth),
                r.top + ScaleY(kFeatureGap) + ScaleY(kFeatureGap) + ScaleY(kFeatureFolderTreeHeight) + ScaleY(kFeatureButtonHeight)},
          15, m_folderSplit);

    // Both folder buttons start with the same width. Unscaled, with a width of 72, the first runs
    // from 0 to 72 and the second from 74 to 146, inside the panel's 150. LayoutFolderButtons
    // later adapts them to their captions.
    const int32_t w = FeatureButtonWidth(kFeatureFolderWidthId);
    m_addFolderButton = MakeButton(view, m_folderPanel, SRect{0, ScaleY(kFeatureGap), w, ScaleY(kFeatureGap) + ScaleY(kFeatureButtonHeight)},
                                   MaterialFolderAddCommand, kAddFolderLook.text, kAddFolderLook.picture,
                                   &RDMaterialFeatureController::OnFolderCommand);
    m_deleteFolderButton = MakeButton(view, m_folderPanel, SRect{w + ScaleX(kFeatureGap), ScaleY(kFeatureGap), 2 * w + ScaleX(kFeatureGap), ScaleY(kFeatureGap) + ScaleY(kFeatureButtonHeight)},
                                      MaterialFolderDeleteCommand, kDeleteFolderLook.text, kDeleteFolderLook.picture,
                                      &RDMaterialFeatureController::OnFolderCommand);

    // The tree is optional; without one the panel keeps only its buttons and SelectFirstFolderRow
    // selects nothing.
    if (const auto tree = CreateFolderTree()) {
        const int32_t top = ScaleY(kFeatureGap) + ScaleY(kFeatureButtonHeight) + ScaleY(kFeatureGap);
        place(tree, SRect{0, top, ScaleX(kFeatureFolderPanelWidth), top + ScaleY(kFeatureFolderTreeHeight)}, 15, m_folderPanel);
        // The new flag is added to those the tree already has; setting it alone would drop the
        // others.
        FolderTagTreeSetFlags(tree, FolderTagTreeGetFlags(tree) | ZTFolderTagTree::NotifyReclick);
        m_ownConnections.Add(tree->GetEventSender().ConnectKind(Bound(&RDMaterialFeatureController::OnFolderTreeNotify),
                                                                ControlNotificationEvent));
    }
    CreateCollectionList(m_folderSplit,
                         SRect{r.left, r.top, r.left + ScaleX(kFeatureFolderPanelWidth), r.top + ScaleY(kFeatureFolderTreeHeight)});

    // First frames for the list buttons, which LayoutListButtons replaces below. Unscaled, with
    // both widths at 72, the update button runs from 0 to 72, the detail button from 72 + 2 + 14 =
    // 88 to 160, and the delete button from 162 to 234.
    const int32_t wA = FeatureButtonWidth(kFeatureDetailWidthId), wB = FeatureButtonWidth(kFeatureUpdateWidthId);
    const int32_t top = ScaleY(kFeatureGap), bottom = ScaleY(kFeatureGap) + ScaleY(kFeatureButtonHeight);
    m_updateButton = MakeButton(view, m_rightPanel, SRect{0, top, wB, bottom}, MaterialUpdateCatalogCommand,
                                kUpdateLook.text, kUpdateLook.picture, &RDMaterialFeatureController::OnListCommand);
    const int32_t detailLeft = wB + ScaleX(kFeatureGap) + ScaleX(kFeatureDetailGap);
    m_showDetailButton = MakeButton(view, m_rightPanel, SRect{detailLeft, top, detailLeft + wA, bottom},
                                    MaterialShowDetailCommand, kShowDetailLook.text, kShowDetailLook.picture,
                                    &RDMaterialFeatureController::OnListCommand);
    const int32_t deleteLeft = detailLeft + wA + ScaleX(kFeatureGap);
    m_deleteButton = MakeButton(view, m_rightPanel, SRect{deleteLeft, top, deleteLeft + wA, bottom}, MaterialDeleteCommand,
                                kDeleteLook.text, kDeleteLook.picture, &RDMaterialFeatureController::OnListCommand);

    // The captions need more than their designed widths in some languages and at some scales.
    LayoutFolderButtons();
    // Both layouts are called directly because the panels' frame handlers are not connected until
    // the end of this method.
    LayoutListButtons();

    m_listSplit = ZTSplitViewContainer::Create();
    // Starts below the button row: unscaled, 2 + 2 + 24 = 28 under the top. The collection detail
    // later copies this frame, so it leaves the buttons free as well.
    place(m_listSplit, SRect{r.left, r.top + ScaleY(kFeatureGap) + ScaleY(kFeatureGap) + ScaleY(kFeatureButtonHeight), r.right, r.bottom}, 15,
          m_rightPanel);
    m_searchArea = ZTView::Create();
    place(m_searchArea, r, 15, m_listSplit);
    // The children are placed in the search area's own bounds, not in r. Unscaled, with a top of
    // 0, the search box takes 0 to 24 and the tag list starts at 25, leaving a line of one unit
    // between them.
    const SRect b = m_searchArea->GetBounds();
    m_headerBar = CreateSearchBox();
    if (m_headerBar) place(m_headerBar, SRect{b.left, b.top, b.right, b.top + ScaleY(kFeatureButtonHeight)}, 7, m_searchArea);
    if (const auto tags = CreateTagFilterList())
        place(tags, SRect{b.left, b.top + ScaleY(kFeatureButtonHeight) + ScaleY(1), b.right, b.bottom}, 15, m_searchArea);

    if (const auto list = CreateMaterialList(kMaterialListFlags)) {
        place(list, r, 15, m_listSplit);
        // Without a display mode the list lays out no cells and so asks for none of the rows found; a
        // saved layout may replace the style later.
        ApplyListStyle(0);
        m_ownConnections.Add(list->GetEventSender().ConnectKind(Bound(&RDMaterialFeatureController::OnMaterialListNotify),
                                                                ControlNotificationEvent));
    }
    // Connected last, so that setting up the frames above does not run the layout while parts are
    // still missing. One handler serves both panels and tells them apart by the sender.
    for (const auto& panel : {m_folderPanel, m_rightPanel})
        m_ownConnections.Add(
            panel->GetEventSender().ConnectKind(Bound(&RDMaterialFeatureController::OnPanelFrameChanged), FrameChangedEvent));
    SetShowSpecialFilters(1);
}

// Sets up the splits each time the model changes, after the base class has done its own part. Each
// container is tested because a model may be set before Attach has created any. The two splits set
// to true stack their panes; the root split, set to false, puts them side by side.
void RDMaterialFeatureController::OnModelChanged() {
    ZTMaterialFeatureController::OnModelChanged();
    if (m_folderSplit) {
        SetSplitVertical(m_folderSplit, true);
        SetSplitLimits(m_folderSplit, ScaleY(kFeatureMinimumPane), ScaleY(kFeatureMinimumPane));
    }
    if (m_listSplit) {
        SetSplitVertical(m_listSplit, true);
        SetSplitLimits(m_listSplit, ScaleY(kFeatureMinimumPane), ScaleY(kFeatureMinimumPane));
    }
    if (m_rootSplit) {
        SetSplitVertical(m_rootSplit, false);
        // Scaled vertically although the panes lie side by side, as the window was designed.
        SetSplitLimits(m_rootSplit, ScaleY(kFeatureMinimumRootPane), ScaleY(kFeatureMinimumRootPane));
    }
    UpdateFolderButtons();
    UpdateControlStates();
}

// Sends nothing when the controller has no view.
void RDMaterialFeatureController::SendFromView(uint32_t id, ZTEvent& event) {
    if (auto view = GetView()) view->NotifyWith(id, event);
}

// ---- the search conditions ----

void RDMaterialFeatureController::GetConditions(ZTMaterialSetAttribute& out) {
    ZTMaterialFeatureController::GetConditions(out);
    // Runs after the base class, so the hub's filter is applied to the conditions the base has
    // already filled in.
    ApplyHubMaterialFilter(out);
}

// The hub's part adds at most one of its two conditions, and the catalog filter takes precedence
// over the uploadable switch when both are set. The special filters are offered only while neither
// applies. The changed value is left to the base class; the hub's own conditions do not touch it.
void RDMaterialFeatureController::AddConditions(ZTMaterialSetAttribute& attribute, int32_t& changed) {
    ZTMaterialFeatureController::AddConditions(attribute, changed);
    if (m_catalogFilter.GetLength() != 0) {
        attribute.SetCatalogUuid(&m_catalogFilter);
        attribute.SetInCatalog(1);
        SetShowSpecialFilters(0);
    } else if (m_uploadableOnly == 1) {
        attribute.SetMaterialAlias(3);
        attribute.SetCatalogContentId(0);
        SetShowSpecialFilters(0);
    } else {
        SetShowSpecialFilters(1);
    }
}

// Works as a switch that lets one selection pass. ShowCatalogMaterials stores a uuid, sets
// m_filterArmed to 0 and selects row 0; that selection arrives here, finds 0, sets 1 and leaves
// the uuid in place. When the user next picks a folder, this finds 1 and clears both filters.
void RDMaterialFeatureController::OnFolderChosen() {
    if (m_filterArmed == 1) {
        m_catalogFilter.Clear();
        m_uploadableOnly = 0;
    } else {
        m_filterArmed = 1;
    }
}

// The free word is emptied before the row is selected, so that a search started by the selection
// does not still use the old text. The search box is redrawn because its text was changed from
// code.
void RDMaterialFeatureController::SelectFirstFolderRow() {
    SetFreeWord(ZTString());
    if (m_headerBar) m_headerBar->Invalidate();
    const bool notify = true, force = true;
    // The notification is needed: this selection is meant to reach OnFolderChosen, which arms the
    // filter again.
    if (const auto& tree = GetFolderTree()) FolderTagTreeSelectRow(tree, 0, 0, notify, force);
}

void RDMaterialFeatureController::ShowUploadableMaterials() {
    m_uploadableOnly = 1;
    m_filterArmed = 0;
    SelectFirstFolderRow();
}

void RDMaterialFeatureController::ShowCatalogMaterials(const ZTString& catalogUuid) {
    m_catalogFilter = catalogUuid;
    // Must come before the selection. With the value still at 1, OnFolderChosen would clear the
    // uuid that was just stored.
    m_filterArmed = 0;
    SelectFirstFolderRow();
}

// ---- the local catalog list ----

void RDMaterialFeatureController::GetLocation(int32_t index, SCatalogLocation& out) const {
    // With three entries, 0 to 2 are valid. A caller that has to notice a bad index should check
    // it against GetLocationCount, as nothing is reported here.
    if (index < 0 || index >= GetLocationCount()) return;
    out = m_locations[size_t(index)];
}

// Compares content id and uuid but not the label, so an entry is still found after its label has
// changed. Returns end() when nothing matches, which callers must test before using the iterator;
// the iterator is also invalid once the vector grows.
std::vector<SCatalogLocation>::iterator RDMaterialFeatureController::FindEntry(const SCatalogLocation& entry) {
    return std::find_if(m_locations.begin(), m_locations.end(), [&entry](const SCatalogLocation& e) {
        return e.contentId == entry.contentId && e.uuid.GetView() == entry.uuid.GetView();
    });
}

void RDMaterialFeatureController::SetLocationLabel(const SCatalogLocation& entry) {
    // When equal entries repeat, just the first one gets the new label, and calling again changes
    // that same one.
    const auto it = FindEntry(entry);
    if (it != m_locations.end()) it->label = entry.label;
}

void RDMaterialFeatureController::FindLocation(SCatalogLocation& out, const ZTString& uuid) const {
    // Unlike FindEntry this ignores the content id. If two entries share a uuid with content ids 5
    // and 9, the one added first is returned.
    const auto it = std::find_if(m_locations.begin(), m_locations.end(),
                                 [&uuid](const SCatalogLocation& e) { return e.uuid.GetView() == uuid.GetView(); });
    if (it != m_locations.end()) out = *it;
}

void RDMaterialFeatureController::RemoveLocation(const SCatalogLocation& entry) {
    const auto it = FindEntry(entry);
    // Later entries move down by one, so an index taken before the removal may now name a
    // different entry. Removing a repeated entry completely takes one call for each copy.
    if (it != m_locations.end()) m_locations.erase(it);
}

// ---- collections ----

void RDMaterialFeatureController::ReloadCollectionList() {
    if (m_collectionList) m_collectionList->Reload();
}

void RDMaterialFeatureController::MarkCollectionListChanged() {
    RDMaterialCollectionListController::MarkChanged(m_collectionList);
}

void RDMaterialFeatureController::RefreshCollectionDetail(const ZTString* uuid, int32_t reload) {
    if (!m_collectionDetail) return;
    const auto& shown = m_collectionDetail->GetCollection();
    if (!shown) return;
    // With a uuid given, a change to some other collection leaves the open detail alone. A null
    // pointer means no particular collection and refreshes whatever is shown.
    if (uuid) {
        ZTString shownUuid;
        shown->GetCatalogUuid(shownUuid);
        if (shownUuid.GetView() != uuid->GetView()) return;
    }
    m_collectionDetail->Refresh(reload);
}

void RDMaterialFeatureController::RunCollectionCommand() {
    const auto& handler = GetListCallback();
    if (!handler) return;
    // The handler is called even when nothing is selected or there is no list controller; it then
    // receives an empty selection and has to cope with it.
    std::vector<int32_t> selection;
    if (const auto& list = GetListController()) list->GetSelection(selection);
    handler(selection, {});
}

void RDMaterialFeatureController::ShowCollectionOfMaterial(const std::shared_ptr<ZTMaterialModel>& material) {
    // This changes what an open detail shows and does not open one; ShowCollectionDetail does
    // that.
    if (!m_collectionDetail || !material) return;
    m_collectionDetail->ShowCollection(material->GetModifier());
}

// Opening and closing mirror each other, so a part hidden or connected in one branch must be
// restored in the other. Opening while a detail is already open reuses its controller and model,
// and shows the entry if one is given.
void RDMaterialFeatureController::ShowCollectionDetail(bool show, const std::shared_ptr<ZTMaterialModifier>& entry) {
    if (show) {
        if (!m_collectionDetail) {
            m_collectionDetail = RDMaterialCollectionDetailController::Create();
            const auto set = GetSetModel();
            // The detail gets a set model of its own with default attributes, sharing only the
            // manager of the window's set, so the window's search conditions are not carried into
            // it. Without a set the manager is null.
            auto detailModel = ZTMaterialSetModel::Create(set ? set->GetManager() : nullptr, ZTMaterialSetAttribute());
            m_collectionDetail->SetModel(detailModel);
            m_detailModel = detailModel;
        }
        if (const auto view = m_collectionDetail->GetView()) {
            if (m_listSplit) view->SetFrame(m_listSplit->GetFrame());
            view->SetResizeFlags(15);
            view->SetEnabled(true);
            view->SetVisible(true);
            // On a repeated opening the view already sits in the right panel and is not added a
            // second time.
            if (m_rightPanel && view->GetParent() != m_rightPanel) m_rightPanel->AddSubview(view);
            if (m_listSplit) {
                // The list split is hidden and disabled but stays in the panel, so closing only
                // has to show it again and nothing must be rebuilt.
                m_listSplit->SetEnabled(false);
                m_listSplit->SetVisible(false);
            }
            // Cleared first, or opening twice would connect the handler twice and each
            // notification would be handled two times. These connections have their own list so
            // that closing the detail can drop them without touching the rest of the window's.
            m_detailConnections.DisconnectAll();
            m_detailConnections.Add(view->GetEventSender().ConnectKind(
                Bound(&RDMaterialFeatureController::OnCollectionDetailNotify), ControlNotificationEvent));
        }
        if (entry) m_collectionDetail->ShowCollection(entry);
        if (m_showDetailButton) m_showDetailButton->SetVisible(false);
        if (m_deleteButton) m_deleteButton->SetVisible(false);
    } else {
        // Closing when nothing is open ends here, without a new layout or button update.
        if (!m_collectionDetail) return;
        if (const auto view = m_collectionDetail->GetView()) {
            view->RemoveFromParent();
            if (m_listSplit) {
                m_listSplit->SetEnabled(true);
                m_listSplit->SetVisible(true);
            }
        }
        // The handler is disconnected before the controller is released, so the view cannot report
        // to this window after the detail has been closed.
        m_detailConnections.DisconnectAll();
        m_collectionDetail.reset();
        if (m_showDetailButton) m_showDetailButton->SetVisible(true);
        if (m_deleteButton) m_deleteButton->SetVisible(true);
    }
    // Must follow the visibility changes above, because the layout leaves out hidden buttons.
    LayoutListButtons();
    UpdateFolderButtons();
    UpdateControlStates();
}

std::shared_ptr<ZTMaterialSetModel> RDMaterialFeatureController::GetSetModel() const {
    auto model = GetTypedModel();
    return model ? model : m_set;
}

// ---- buttons and layout ----

void RDMaterialFeatureController::UpdateFolderButtons() {
    UpdatePushButtonEnabled(m_addFolderButton);
    UpdatePushButtonEnabled(m_deleteFolderButton);
}

void RDMaterialFeatureController::UpdateControlStates() {
    UpdatePushButtonEnabled(m_deleteButton);
    UpdatePushButtonEnabled(m_showDetailButton);
    UpdatePushButtonEnabled(m_updateButton);
}

// Only the update button is required. A hidden detail or delete button gets no slot, so it takes
// no room while a collection is open. With unscaled bounds from 0 to 400 the row is fitted between
// 0 and 398, keeping one gap free at the right edge.
void RDMaterialFeatureController::LayoutListButtons() {
    if (!m_rightPanel || !m_updateButton) return;
    const int32_t fromLeft = 1;
    std::vector<AreaItemSlot> items;
    items.push_back({m_updateButton, ScaleX(24), FittedButtonWidth(m_updateButton, kFeatureUpdateWidthId), 0, fromLeft});
    if (IsFeaturePartShown(m_showDetailButton))
        items.push_back({m_showDetailButton, ScaleX(24), FittedButtonWidth(m_showDetailButton, kFeatureDetailWidthId),
                         ScaleX(kFeatureDetailGap), fromLeft});
    if (IsFeaturePartShown(m_deleteButton))
        items.push_back({m_deleteButton, ScaleX(24), FittedButtonWidth(m_deleteButton, kFeatureDetailWidthId),
                         ScaleX(kFeatureGap), fromLeft});
    const SRect b = m_rightPanel->GetBounds();
    FitItemWidths(items, b.left, b.right - ScaleX(kFeatureGap));
}

void RDMaterialFeatureController::LayoutFolderButtons() {
    // Both buttons are needed, since neither is ever left out of this row; before Attach has made
    // them the call does nothing.
    if (!m_folderPanel || !m_addFolderButton || !m_deleteFolderButton) return;
    const int32_t fromLeft = 1;
    std::vector<AreaItemSlot> items;
    items.push_back({m_addFolderButton, ScaleX(24), FittedButtonWidth(m_addFolderButton, kFeatureFolderWidthId), 0, fromLeft});
    items.push_back({m_deleteFolderButton, ScaleX(24), FittedButtonWidth(m_deleteFolderButton, kFeatureFolderWidthId),
                     ScaleX(kFeatureGap), fromLeft});
    const SRect b = m_folderPanel->GetBounds();
    FitItemWidths(items, b.left, b.right - ScaleX(kFeatureGap));
}

uint32_t RDMaterialFeatureController::OnPanelFrameChanged(ZTEvent& event) {
    const auto sender = GetDispatchingView(event);
    // The sender is tested first because an empty sender would otherwise equal a panel pointer
    // that is still empty. The answer stays 0 in both cases, which leaves the event unhandled for
    // other listeners.
    if (sender && sender == m_folderPanel) {
        LayoutFolderButtons();
    } else if (sender && sender == m_rightPanel) {
        LayoutListButtons();
    }
    return 0;
}

// ---- splitters and list style ----

namespace {

// The position the container was given (a drag gives one too); -1 while it only lays out its default.
int32_t FeatureSplitterOf(const std::shared_ptr<ZTView>& split) { return split ? GetSplitRequestedPosition(split) : 0; }

void SetFeatureSplitter(const std::shared_ptr<ZTView>& split, int32_t position) {
    if (split) SetSplitPosition(split, position);
}

} // namespace

int32_t RDMaterialFeatureController::GetRootSplitterPosition() const { return FeatureSplitterOf(m_rootSplit); }
void RDMaterialFeatureController::SetRootSplitterPosition(int32_t position) { SetFeatureSplitter(m_rootSplit, position); }
int32_t RDMaterialFeatureController::GetFolderSplitterPosition() const { return FeatureSplitterOf(m_folderSplit); }
void RDMaterialFeatureController::SetFolderSplitterPosition(int32_t position) {
    SetFeatureSplitter(m_folderSplit, position);
}
int32_t RDMaterialFeatureController::GetListSplitterPosition() const { return FeatureSplitterOf(m_listSplit); }
void RDMaterialFeatureController::SetListSplitterPosition(int32_t position) { SetFeatureSplitter(m_listSplit, position); }

// The root split divides the width and is scaled with ScaleX, while the other two divide the
// height and use ScaleY. Has no effect before Attach, when the containers do not exist yet.
void RDMaterialFeatureController::ResetSplitterPositions() {
    SetFeatureSplitter(m_rootSplit, ScaleX(kFeatureRootSplitDefault));
    SetFeatureSplitter(m_folderSplit, ScaleY(kFeatureFolderSplitDefault));
    SetFeatureSplitter(m_listSplit, ScaleY(kFeatureListSplitDefault));
}

// The argument is not used. SetListStyle only stores a style, so call this afterwards to make the
// material list show it.
void RDMaterialFeatureController::ApplyListStyle(int32_t) { SetDisplayMode(m_listStyle); }

} // namespace Zantor::Rhodane
