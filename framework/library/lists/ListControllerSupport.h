#pragma once
// What the material and the document list controllers do alike around their lists: the creation of a
// controller, the geometry of the bar under the list, the list's style from the creation flags, its place
// above the bar, the view's connections, the chooser's state, the removal of items the model dropped, the
// notifications sent up with results and tag counts, the position of a folder path in folder order, and
// the connections of the feature controllers' parts.
// Each controller keeps its own list class, commands and notification names. UI thread only.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/lists/ListBar.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPopupButton.h"
#include "framework/ui/view/ZTController.h"
#include "framework/ui/view/ZTSignalConnectionList.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

// A new controller, its creation completed.
template <class Controller, class... Arguments>
std::shared_ptr<Controller> CreateCompletedController(Arguments&&... arguments) {
    auto controller = std::make_shared<Controller>(std::forward<Arguments>(arguments)...);
    ZTController::CompleteCreation(controller);
    return controller;
}

// Where the bar goes in the controller's view: the view's size, the bar's top and the right edge the bar's
// controls are placed leftwards from.
struct SListBarFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t top = 0;
    int32_t right = 0;
};

inline SListBarFrame ListBarFrameOf(const ZTView& container, int32_t barHeight) {
    const SRect bounds = container.GetBounds();
    return SListBarFrame{bounds.right, bounds.bottom, bounds.bottom - barHeight, bounds.right - 2};
}

// The list's style bits that the shared creation flags ask for: dragging, opening by double click and
// multiple selection.
template <class List>
uint32_t ListStyleOfFlags(uint32_t flags) {
    uint32_t style = 0;
    if (flags & SListControllerFlags::kFlagDraggable) style |= List::kStyleDraggable;
    if (flags & (SListControllerFlags::kFlagOpenSendsOK | SListControllerFlags::kFlagOpenByDoubleClick))
        style |= List::kStyleOpenByDoubleClick;
    if (!(flags & SListControllerFlags::kFlagSingleSelection)) style |= List::kStyleMultiple;
    return style;
}

// The list fills the view above the bar and follows the view's size.
inline void FitListAboveBar(ZTView& list, const SListBarFrame& frame, int32_t barHeight) {
    list.SetFrame(SRect{0, 0, frame.width, frame.height - barHeight});
    list.SetResizeFlags(kResizeStretchWidth | kResizeStretchHeight | kResizeFollowRight | kResizeFollowBottom);
}

inline void ShowListInView(const std::shared_ptr<ZTView>& container, const std::shared_ptr<ZTView>& list) {
    list->SetEnabled(true);
    list->SetVisible(true);
    container->AddSubview(list);
}

// Connects the handler to each of the kinds the sender sends.
template <class Handler>
void ConnectEventKinds(ZTSignalConnectionList& connections, ZTEventSender& sender, Handler handler,
                       std::initializer_list<const ZTIdentifier*> kinds) {
    for (const ZTIdentifier* kind : kinds) connections.Add(sender.ConnectKind(handler, kind->Get()));
}

// The handler answers the drop-target search and the drag's entering, passing, leaving and dropping.
template <class Handler>
void ConnectDropEvents(ZTSignalConnectionList& connections, ZTView& view, Handler handler) {
    ConnectEventKinds(connections, view.GetEventSender(), handler,
                      {&DropTargetSearchEvent, &DragEnteredEvent, &DragOverEvent, &DragLeftEvent, &DropEvent});
}

// A part of a feature's view is shown, and the handler answers its control notifications.
template <class Handler>
void ShowAndConnectPart(ZTSignalConnectionList& connections, ZTView& view, Handler handler) {
    view.SetEnabled(true);
    view.SetVisible(true);
    connections.Add(view.GetEventSender().ConnectKind(handler, ControlNotificationEvent.Get()));
}

// The search box draws itself and answers a press through the handler.
template <class Handler>
void ConnectSearchBox(ZTSignalConnectionList& connections, ZTView& box, Handler handler) {
    ConnectEventKinds(connections, box.GetEventSender(), handler, {&LeftButtonDownEvent, &DrawEvent});
}

// The controller's view answers the bar's notifications and commands (the nine of the bar, in order), its
// drops, and on the framed bar its drawing.
template <class Handler>
void ConnectListControllerView(ZTSignalConnectionList& connections, const std::shared_ptr<ZTView>& container,
                               uint32_t flags, Handler handler, const ZTIdentifier* const (&commands)[9]) {
    connections.Add(container->GetEventSender().ConnectKind(handler, ControlNotificationEvent.Get()));
    if (flags & SListControllerFlags::kFlagFramedBar)
        connections.Add(container->GetEventSender().ConnectKind(handler, DrawEvent.Get()));
    container->SetDropAcceptance(3);
    ConnectDropEvents(connections, *container, handler);
    for (const ZTIdentifier* command : commands)
        connections.Add(container->ConnectCommandHandler(handler, command->Get()));
}

// The chooser shows the display mode: on the framed bar the toggle of the mode is on and the others off,
// otherwise the popup selects the mode's item; modes holds the mode of each of the three.
inline void ShowChooserMode(uint32_t flags, const std::shared_ptr<ZTCheckBox> (&toggles)[3],
                            const std::shared_ptr<ZTPopupButton>& popup, const int32_t (&modes)[3], int32_t mode) {
    for (int32_t k = 0; k < 3; ++k) {
        if (flags & SListControllerFlags::kFlagFramedBar) {
            if (toggles[k]) toggles[k]->SetState(modes[k] == mode ? 1 : 0);
        } else if (popup && modes[k] == mode) {
            ZTPopupButton::SetSelectedIndex(popup, k);
        }
    }
}

// The items of ids (all when the model's list became empty) leave the list, and nothing stays selected.
template <class List>
void RemoveDroppedItems(List& list, bool empty, const std::vector<int32_t>& ids) {
    if (empty)
        list.ClearItems();
    else
        list.RemoveItems(ids);
    list.SelectItem(-1, true);
}

inline void NotifyFromView(const std::shared_ptr<ZTView>& view, const ZTIdentifier& id, ZTEvent& event) {
    if (view) view->NotifyWith(id.Get(), event);
}

// The results of one delivery (under resultsKey) and whether it was the last (under finalKey), sent up as id.
template <class Results>
void NotifyResultsAdded(const std::shared_ptr<ZTView>& view, const ZTIdentifier& id, const ZTIdentifier& resultsKey,
                        const ZTIdentifier& finalKey, const std::shared_ptr<Results>& results, bool final) {
    ZTEvent event;
    event.GetParameters().SetValue(resultsKey.Get(), results);
    event.GetParameters().SetUnsignedValue(finalKey.Get(), final ? 1u : 0u);
    NotifyFromView(view, id, event);
}

// The counted tags and system tags (each only when there is one), sent up as id.
template <class Tags, class SystemTags>
void NotifyTagResults(const std::shared_ptr<ZTView>& view, const ZTIdentifier& id, const ZTIdentifier& tagsKey,
                      const ZTIdentifier& systemTagsKey, const std::shared_ptr<Tags>& tags,
                      const std::shared_ptr<SystemTags>& systemTags) {
    ZTEvent event;
    if (tags) event.GetParameters().SetValue(tagsKey.Get(), tags);
    if (systemTags) event.GetParameters().SetValue(systemTagsKey.Get(), systemTags);
    NotifyFromView(view, id, event);
}

// The place of the first path of the list that is the same path, -1 for none.
inline int32_t FolderPathPosition(const ZTStringList& paths, const ZTString& path) {
    for (size_t k = 0; k < paths.size(); ++k)
        if (paths[k] && IsSamePathText(*paths[k], path)) return int32_t(k);
    return -1;
}

} // namespace Zantor
