// The document window's view tree, its split containers, the display modes with the project header
// pages, the search conditions the hub wants and the header page's way back.
#include "hub/documents/RDDocumentFeatureController.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/library/tags/ZTSplitViewContainer.h"
#include "hub/browser/RDHubWebView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/documents/RDDocumentManagerModel.h"
#include "hub/documents/RDProjectPages.h"
#include "hub/services/RDFlatButton.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

ZTIdentifier DocumentModelParameterId;
// Each command id is used twice, on the button that sends it and in the handler connected on the
// window's view. A button whose id is missing from the connecting loops would do nothing here.
ZTIdentifier RDDocumentFeatureController::FolderNewCommandId;
ZTIdentifier RDDocumentFeatureController::FolderSecondCommandId;
ZTIdentifier RDDocumentFeatureController::FolderThirdCommandId;
ZTIdentifier RDDocumentFeatureController::DeleteDocumentsCommandId;
ZTIdentifier RDDocumentFeatureController::OpenDocumentCommandId;
ZTIdentifier RDDocumentFeatureController::IconViewCommandId;
ZTIdentifier RDDocumentFeatureController::RowViewCommandId;
ZTIdentifier RDDocumentFeatureController::SortMenuCommandId;
ZTIdentifier RDDocumentFeatureController::SelectionPathsId;
ZTIdentifier RDDocumentFeatureController::SelectionPathsKey;

namespace {

// kAlongTop is kFill without following the bottom edge. kBottomLeft serves the button rows at the
// foot of the panes, kTopRight the view and sort buttons, kAlongTop the search box.
constexpr uint32_t kFill = kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight | kResizeFollowBottom;
constexpr uint32_t kBottomLeft = kResizeStretchWidth | kResizeFollowBottom;
constexpr uint32_t kTopRight = kResizeStretchHeight | kResizeFollowRight;
constexpr uint32_t kAlongTop = kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight;
constexpr uint32_t kTreeListMode = 0x10;
constexpr int32_t kDocumentListStyleFlags = int32_t(0x81000FFC);
constexpr int32_t kSearchBoxStyle = 1;
constexpr int32_t kTagCloudLayout = 4;
// Button side, gap between buttons and the gaps of the panes, in design units.
constexpr int32_t kButton = 24, kGap = 2, kTopRightInset = 12, kSortWidth = 154, kTagGap = 8, kTagInset = 4,
                  kListTopGap = 5;

// Returns the view it was given, so creating, placing and keeping it fit in one expression. The
// pointer is used without a test; factories whose result may be null, such as those for the search
// box, tag cloud and list, are checked before the call.
template <class T>
std::shared_ptr<T> Made(std::shared_ptr<T> view, const SRect& frame, uint32_t sizing) {
    view->SetFrame(frame);
    view->SetResizeFlags(sizing);
    return view;
}

// The lambda holds a bare pointer, and track_foreign makes that workable: the slot is not run once
// the controller has expired, and the controller is held while a call is under way. Capturing a
// shared pointer instead would let a view's connection keep the controller alive.
ZTEventSlot Slot(RDDocumentFeatureController* controller, uint32_t (RDDocumentFeatureController::*member)(ZTEvent&)) {
    ZTEventSlot slot([controller, member](ZTEvent& event) { return (controller->*member)(event); });
    slot.track_foreign(std::weak_ptr<ZTController>(controller->GetSelf()));
    return slot;
}

// Moves a frame sideways and keeps its width; a negative dx moves it to the left, as for the icon
// view button.
SRect Shifted(const SRect& r, int32_t dx) { return SRect{r.left + dx, r.top, r.right + dx, r.bottom}; }

// A split that was not built reads as 0, the same as a real position of 0.
int32_t PositionOf(const std::shared_ptr<ZTSplitViewContainer>& split) {
    return split ? GetSplitPosition(split) : 0;
}

void PlaceSplit(const std::shared_ptr<ZTSplitViewContainer>& split, int32_t position) {
    if (split) SetSplitPosition(split, position);
}

// With stacked set the panes lie one above the other, otherwise side by side.
void SetUpSplit(const std::shared_ptr<ZTSplitViewContainer>& split, bool stacked, int32_t minimum) {
    if (!split) return;
    SetSplitVertical(split, stacked);
    // Both panes share one minimum here.
    SetSplitLimits(split, minimum, minimum);
}

} // namespace

RDDocumentFeatureController::RDDocumentFeatureController() = default;

RDDocumentFeatureController::~RDDocumentFeatureController() { DetachDocumentList(); }

// CompleteCreation needs the shared pointer, which does not exist until the constructor has
// returned. Make controllers through this function; a bare make_shared would skip that second
// step.
std::shared_ptr<RDDocumentFeatureController> RDDocumentFeatureController::Create() {
    auto controller = std::make_shared<RDDocumentFeatureController>();
    ZTController::CompleteCreation(controller);
    return controller;
}

// Gives null for an empty pointer as well as for a controller of another class, so callers need
// only one test.
std::shared_ptr<RDDocumentFeatureController> RDDocumentFeatureController::AsDocumentFeatureController(
    const std::shared_ptr<ZTController>& controller) {
    return std::dynamic_pointer_cast<RDDocumentFeatureController>(controller);
}

// ---- building the window ----

std::shared_ptr<RDFlatButton> RDDocumentFeatureController::AddButton(const std::shared_ptr<ZTView>& pane,
                                                                      const ZTIdentifier& command, const SRect& frame,
                                                                      uint32_t sizing, uint32_t tooltip,
                                                                      uint32_t picture) {
    // A tooltip or picture of 0 means none, as for the sort button. The button only carries its
    // command id; connecting a handler for it is left to the calling builder.
    auto button = Made(CreateFlatButton(), frame, sizing);
    button->SetCommandId(command.Get());
    button->SetEnabled(true);
    button->SetVisible(true);
    if (tooltip) button->SetToolTipText(GetHubModuleText(tooltip));
    if (picture) button->SetIcon(GetListPiece(picture));
    pane->AddSubview(button);
    return button;
}

// Builds nested splits: the root holds the folder pane and the right split, the right split holds
// the page pane and the list split, and the list split holds the tag pane and the list pane. Each
// container starts with the full window bounds; the splitter positions follow in Start. A pane
// must exist before its builder runs, since the builder computes frames from the pane's bounds.
void RDDocumentFeatureController::OnViewCreated(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    const SRect r = view->GetBounds();
    m_rootSplit = Made(ZTSplitViewContainer::Create(), r, kFill);
    view->AddSubview(m_rootSplit);
    m_folderPane = Made(ZTView::Create(), r, kFill);
    m_rootSplit->AddSubview(m_folderPane);
    m_rightSplit = Made(ZTSplitViewContainer::Create(), r, kFill);
    m_rootSplit->AddSubview(m_rightSplit);
    BuildFolderPane(view);
    m_pagePane = Made(ZTView::Create(), r, kFill);
    m_rightSplit->AddSubview(m_pagePane);
    // The window opens for browsing, so the page pane stays hidden until SetListMode gets a mode
    // other than 0.
    m_pagePane->SetVisible(false);
    m_listSplit = Made(ZTSplitViewContainer::Create(), r, kFill);
    m_rightSplit->AddSubview(m_listSplit);
    m_tagPane = Made(ZTView::Create(), r, kFill);
    m_listPane = Made(ZTView::Create(), r, kFill);
    m_listSplit->AddSubview(m_tagPane);
    m_listSplit->AddSubview(m_listPane);
    BuildPagePane();
    BuildTagPane();
    BuildListPane(view);
}

void RDDocumentFeatureController::BuildFolderPane(const std::shared_ptr<ZTView>& view) {
    const SRect f = m_folderPane->GetBounds();
    // At a scale of 1 and a pane 600 high, the first button spans 2 to 26 across and 574 to 598
    // down. The step of 26 puts the next two at 28 and 54, and the tree above them ends at 572.
    const SRect first{f.left + ScaleX(kGap), f.bottom - ScaleY(kGap) - ScaleY(kButton),
                      f.left + ScaleX(kGap) + ScaleX(kButton), f.bottom - ScaleY(kGap)};
    const int32_t step = ScaleX(kButton) + ScaleX(kGap);
    m_folderNewButton = AddButton(m_folderPane, FolderNewCommandId, first, kBottomLeft, 0x1E0001, 0x110010);
    m_folderSecondButton =
        AddButton(m_folderPane, FolderSecondCommandId, Shifted(first, step), kBottomLeft, 0x1E0002, 0x11000F);
    m_folderThirdButton =
        AddButton(m_folderPane, FolderThirdCommandId, Shifted(first, 2 * step), kBottomLeft, 0x1E0003, 0x11000E);
    // Handlers are connected on the window's view, not on the pane or the buttons, and one method
    // serves all three ids.
    for (const ZTIdentifier* id : {&FolderNewCommandId, &FolderSecondCommandId, &FolderThirdCommandId})
        view->ConnectCommandHandler(Slot(this, &RDDocumentFeatureController::OnFolderCommand), id->Get());
    const auto tree = CreateFolderTagTree();
    // Without a tree the pane still has its buttons, whose handlers are already connected.
    if (!tree) return;
    tree->SetFrame(SRect{f.left, f.top, f.right, first.top - ScaleY(kGap)});
    ZTScrollView::SetDrawsBorder(tree, 0);
    // The mode is added to the flags already set, so the tree's other flags are kept.
    FolderTagTreeSetFlags(tree, FolderTagTreeGetFlags(tree) | kTreeListMode);
    tree->SetResizeFlags(kFill);
    tree->GetEventSender().ConnectKind(Slot(this, &RDDocumentFeatureController::OnFolderTreeNotification),
                                       ControlNotificationEvent.Get());
    m_folderPane->AddSubview(tree);
}

// The web view must be the first subview of the page pane, because SetListMode loads its pages
// into the first child it finds there.
void RDDocumentFeatureController::BuildPagePane() {
    std::shared_ptr<RDWebViewContainerView> web;
    try {
        web = CreateHubWebView();
    } catch (...) {
        // Without a web view the modes show an empty page pane.
        web.reset();
    }
    if (!web) return;
    web->SetVisible(true);
    web->SetFrame(m_pagePane->GetBounds());
    web->SetResizeFlags(kFill);
    m_pagePane->AddSubview(web);
    // Way back in two steps: the page calls "backProject", OnDocumentPageBack turns that into a
    // ProjectBackId notification from the web view, and OnPageBack, connected here to that sender,
    // passes it on from the window's view.
    SetPageCallback(web, ZTString("backProject"), &OnDocumentPageBack);
    web->ConnectSenderHandler(Slot(this, &RDDocumentFeatureController::OnPageBack), ProjectBackId.Get());
}

void RDDocumentFeatureController::BuildTagPane() {
    const SRect t = m_tagPane->GetBounds();
    // At a scale of 1 with the pane's top at 0, the search box spans 8 to 32 and the tag cloud
    // starts at 40. The cloud is placed from this frame even when no search box could be made.
    const SRect barFrame{t.left, t.top + ScaleY(kTagGap), t.right - ScaleX(kTagInset),
                         t.top + ScaleY(kTagGap) + ScaleY(kButton)};
    if (const auto bar = CreateSearchBox(kSearchBoxStyle)) {
        Made(bar, barFrame, kAlongTop);
        m_tagPane->AddSubview(bar);
    }
    if (const auto cloud = CreateTagCloud(kTagCloudLayout)) {
        Made(cloud, SRect{t.left, barFrame.bottom + ScaleY(kTagGap), t.right, t.bottom}, kFill);
        ZTScrollView::SetDrawsBorder(cloud, 0);
        m_tagPane->AddSubview(cloud);
    }
}

void RDDocumentFeatureController::BuildListPane(const std::shared_ptr<ZTView>& view) {
    // Worked from the right edge at a scale of 1: in a pane 600 wide the row button spans 564 to
    // 588, the icon button 538 to 562 and the sort button 370 to 524.
    const SRect l = m_listPane->GetBounds();
    const SRect row{l.right - ScaleX(kTopRightInset) - ScaleX(kButton), l.top, l.right - ScaleX(kTopRightInset),
                    l.top + ScaleY(kButton)};
    m_rowViewButton = AddButton(m_listPane, RowViewCommandId, row, kTopRight, 0x140004, 0x11000C);
    m_iconViewButton = AddButton(m_listPane, IconViewCommandId, Shifted(row, -(ScaleX(kGap) + ScaleX(kButton))),
                                 kTopRight, 0x140003, 0x11000D);
    // Read back from the icon button's frame, so that button has to be placed before the sort
    // button.
    const int32_t i = m_iconViewButton->GetFrame().left - ScaleX(kGap);
    m_sortButton = AddButton(m_listPane, SortMenuCommandId,
                             SRect{i - ScaleX(kTopRightInset) - ScaleX(kSortWidth), l.top, i - ScaleX(kTopRightInset),
                                   l.top + ScaleY(kButton)},
                             kTopRight, 0, 0);
    m_sortButton->SetDropDownStyle(1);
    // In a pane 400 high at a scale of 1, the two lower buttons span 374 to 398, and the list is
    // first laid out from 29 to 372 between the button rows.
    const SRect del{l.left + ScaleX(kGap), l.bottom - ScaleY(kGap) - ScaleY(kButton),
                    l.left + ScaleX(kGap) + ScaleX(kButton), l.bottom - ScaleY(kGap)};
    m_deleteButton = AddButton(m_listPane, DeleteDocumentsCommandId, del, kBottomLeft, 0x140001, 0x11000F);
    m_openButton = AddButton(m_listPane, OpenDocumentCommandId, Shifted(del, ScaleX(kButton) + ScaleX(kGap)),
                             kBottomLeft, 0x140002, 0x11000E);
    for (const ZTIdentifier* id : {&RowViewCommandId, &IconViewCommandId, &SortMenuCommandId,
                                   &DeleteDocumentsCommandId, &OpenDocumentCommandId})
        view->ConnectCommandHandler(Slot(this, &RDDocumentFeatureController::OnListCommand), id->Get());
    const auto list = CreateDocumentList(kDocumentListStyleFlags);
    if (!list) return;
    Made(list, SRect{l.left, l.top + ScaleY(kButton) + ScaleY(kListTopGap), l.right, del.top - ScaleY(kGap)}, kFill);
    m_listPane->AddSubview(list);
    list->GetEventSender().ConnectKind(Slot(this, &RDDocumentFeatureController::OnListNotification),
                                       ControlNotificationEvent.Get());
}

// Run this after OnViewCreated: the split helpers skip a null split silently, so an earlier call
// would leave limits and positions unset.
void RDDocumentFeatureController::Start() {
    SetUpSplit(m_listSplit, true, ScaleY(50));
    SetUpSplit(m_rightSplit, true, ScaleY(95));
    SetUpSplit(m_rootSplit, false, ScaleY(110));
    ResetSplitterPositions();
    UpdateFolderButtons();
    UpdateControlStates();
}

// ---- splitters ----

int32_t RDDocumentFeatureController::GetRootSplitterPosition() { return PositionOf(m_rootSplit); }
int32_t RDDocumentFeatureController::GetListSplitterPosition() { return PositionOf(m_listSplit); }
int32_t RDDocumentFeatureController::GetRightSplitterPosition() { return PositionOf(m_rightSplit); }
// Positions pass through unscaled, in the units the matching getter returns. Only
// ResetSplitterPositions scales, because it starts from design units.
void RDDocumentFeatureController::SetRootSplitterPosition(int32_t position) { PlaceSplit(m_rootSplit, position); }
void RDDocumentFeatureController::SetListSplitterPosition(int32_t position) { PlaceSplit(m_listSplit, position); }
void RDDocumentFeatureController::SetRightSplitterPosition(int32_t position) { PlaceSplit(m_rightSplit, position); }

// The right split's 95 equals the minimum Start gives it, so a smaller default there would fall
// below the limit.
void RDDocumentFeatureController::ResetSplitterPositions() {
    PlaceSplit(m_rootSplit, ScaleX(210));
    PlaceSplit(m_listSplit, ScaleY(100));
    PlaceSplit(m_rightSplit, ScaleY(95));
}

// ---- display modes ----

void RDDocumentFeatureController::SetListMode(int32_t mode) {
    // The base class keeps the mode, and GetListMode reads it back from there, so this call is
    // what makes the change lasting; the rest only adjusts the views.
    ZTDocumentFeatureController::SetListMode(mode);
    const bool browsing = mode == 0;
    // Modes 1 to 3 load header pages 0 to 2, so mode 2 asks for page 1. Any other mode except 0
    // also switches to the page pane but loads nothing, leaving what was shown there before.
    if (!browsing && mode >= 1 && mode <= 3 && m_pagePane) {
        // The list of children is empty when BuildPagePane got no web view; the switch of panes
        // below still takes place.
        ZTViewList children;
        m_pagePane->GetSubviews(children);
        if (!children.empty() && children.front()) {
            ZTString path, slashed;
            try {
                GetProjectHeaderPagePath(path, mode - 1);
                // The engine takes a file address with forward slashes.
                BackslashesToSlashes(slashed, path);
                OpenLocalFileInWebView(children.front(), slashed);
            } catch (...) {
                // Without the page folders the pane stays empty.
            }
        }
    }
    for (const auto* button : {&m_iconViewButton, &m_rowViewButton, &m_deleteButton, &m_openButton})
        if (*button) (*button)->SetVisible(browsing);
    if (const auto& list = GetDocumentListView(); list && m_listPane) {
        // While browsing, the list fits between the two button rows: with the icon button ending
        // at 24 and the delete button starting at 374, it runs from 26 to 372 at a scale of 1. In
        // the page modes, or without those buttons, it takes the whole list pane.
        SRect frame = m_listPane->GetBounds();
        if (browsing && m_iconViewButton && m_deleteButton) {
            frame.top = m_iconViewButton->GetFrame().bottom + ScaleY(kGap);
            frame.bottom = m_deleteButton->GetFrame().top - ScaleY(kGap);
        }
        list->SetFrame(frame);
    }
    if (m_folderPane) m_folderPane->SetVisible(browsing);
    if (m_tagPane) m_tagPane->SetVisible(browsing);
    if (m_pagePane) m_pagePane->SetVisible(!browsing);
    // Asked for once, after the panes have been shown or hidden, so the layout works from the
    // final state.
    if (m_rootSplit) RequestSplitLayout(m_rootSplit);
}

int32_t RDDocumentFeatureController::GetListMode() { return ZTDocumentFeatureController::GetListMode(); }

// Returns 1 when the mode was passed on and 0 when the controller is gone or of another class. The
// mode itself is not checked here.
int32_t SetDocumentDisplayMode(const std::weak_ptr<ZTController>& controller, int32_t mode) {
    const auto feature = RDDocumentFeatureController::AsDocumentFeatureController(controller.lock());
    if (!feature) return 0;
    feature->SetListMode(mode);
    return 1;
}

// A missing controller also gives 0, which is the browsing mode, so the result alone cannot tell
// the two apart.
int32_t GetDocumentDisplayMode(const std::weak_ptr<ZTController>& controller) {
    const auto feature = RDDocumentFeatureController::AsDocumentFeatureController(controller.lock());
    return feature ? feature->GetListMode() : 0;
}

// ---- search conditions ----

void RDDocumentFeatureController::PrepareAttribute(ZTDocumentSetAttribute& attribute, int32_t* changed) {
    // The base class goes first, so the hub's excluded kinds and sort order are the last ones set.
    // Only the base class receives the changed pointer; what is set below is not reported through
    // it.
    ZTDocumentFeatureController::PrepareAttribute(attribute, changed);
    ZTStringList kinds;
    GetExcludedDocumentKinds(kinds);
    attribute.SetExcludedKinds(kinds);
    PrepareVelmoraWorksAttribute(attribute);
}

void RDDocumentFeatureController::PrepareVelmoraWorksAttribute(ZTDocumentSetAttribute& attribute) {
    // Creation time, descending.
    attribute.SetSortKey(2);
    attribute.SetSortOrder(2);
}

// ---- the back route ----

uint32_t OnDocumentPageBack(const std::shared_ptr<ZTView>& webView, const PageCallParameters& parameters) {
    // Any call with a command name counts as a request to go back; the name is not compared. It
    // answers 1 even without a view, when nothing is sent.
    ZTString name;
    if (!GetPageCommandName(name, parameters)) return 0;
    if (webView) webView->Notify(ProjectBackId.Get());
    return 1;
}

uint32_t RDDocumentFeatureController::OnPageBack(ZTEvent& event) {
    // Both the event kind and the sender's id must match; 0 leaves other events unhandled.
    if (event.GetKind() != ControlNotificationEvent.Get() || GetSenderId(event) != ProjectBackId.Get()) return 0;
    const auto view = GetView();
    if (!view) return 0;
    // Sent again from the window's own view, so listeners need to know only the window and not the
    // web view inside it.
    view->Notify(ProjectBackId.Get());
    // Handled, so that the page's own notification does not climb past the window as a second request.
    return 1;
}

} // namespace Zantor::Rhodane
