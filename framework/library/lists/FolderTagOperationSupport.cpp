/*
 * Gives folder-tag operations their user interface: alerts, a progress display, the drop mark in
 * the tree and the tree's context menu. The drop mark has no drawing of its own; drag events are
 * translated into the mouse events that drive the tree's hover row. A drop point must first be
 * converted to the tree's frame before it can mark a row. The menu sends its chosen command
 * through the scroll view and does not act on it here.
 */
#include "framework/library/lists/FolderTagOperationSupport.h"

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/window/ZTContextMenu.h"

namespace Zantor {

namespace {
constexpr int32_t kInfoAlert = 1;
constexpr int32_t kInfoButtons = 4;
constexpr int32_t kProgressMode = 1;
constexpr uint32_t kTreeMenu = 0x220001;
constexpr uint32_t kNotStored = 0x1C001A;
} // namespace

void InformFolderTagUser(uint32_t message) {
    ShowAlert(GetListText(message), ZTString(), kInfoAlert, kInfoButtons, 0);
}

void InformFolderTagsNotStored() { InformFolderTagUser(kNotStored); }

std::shared_ptr<ZTProgress> OpenFolderTagProgress(uint32_t message, int64_t range) {
    auto progress = ZTProgress::Create(kProgressMode, true);
    if (progress) {
        ProgressSetMessage(progress, GetListText(message));
        ProgressSetRange(progress, range);
    }
    return progress;
}

void AdvanceFolderTagProgress(const std::shared_ptr<ZTProgress>& progress) {
    // Moves on by one step, so the range given at opening should equal the number of calls. A null
    // progress is accepted, as none may have been created.
    if (progress) ProgressSetPosition(progress, ProgressGetPosition(progress) + 1);
}

SPoint FolderTagTreeDropPoint(const std::shared_ptr<ZTView>& scrollView, const SPoint& point) {
    const auto tree = ZTScrollView::GetContentView(scrollView);
    if (!scrollView || !tree) return point;
    // The window's frame is the common ground between the two views, so an offset of the tree
    // inside the scroll view is taken into account. Without a tree the point comes back unchanged.
    SPoint inWindow{0, 0}, local{0, 0};
    scrollView->ConvertPointToWindow(inWindow, point);
    tree->ConvertPointFromWindow(local, inWindow);
    return local;
}

void MarkFolderTagDropRow(const std::shared_ptr<ZTView>& scrollView, uint32_t dropKind, const SPoint& treePoint) {
    if (dropKind == DragLeftEvent.Get() || dropKind == DropEvent.Get()) {
        ClearFolderTagDropMark(scrollView);
        return;
    }
    // A drag over the tree acts as a mouse move; any kind not handled above acts as a mouse
    // entering.
    const uint32_t hover = dropKind == DragOverEvent.Get() ? MouseMovedEvent.Get() : MouseEnteredEvent.Get();
    FolderTagTreeUpdateHover(scrollView, hover, treePoint);
}

void ClearFolderTagDropMark(const std::shared_ptr<ZTView>& scrollView) {
    FolderTagTreeUpdateHover(scrollView, MouseExitedEvent.Get(), SPoint{0, 0});
}

void ShowFolderTagTreeMenu(const std::shared_ptr<ZTView>& scrollView, const ZTEvent& request) {
    if (!scrollView) return;
    SPoint point{0, 0}, screen{0, 0};
    request.GetParameters().GetValue(FolderTagTreePointKey.Get(), point);
    scrollView->ConvertPointToScreen(screen, point);
    std::shared_ptr<ZTMenu> menu;
    try {
        GetResourceMenu(menu, kTreeMenu, GetFrameworkResource());
    } catch (const ZTException&) {
        // No menu in the package: nothing to show.
        return;
    }
    if (!menu) return;
    // The menu items are brought up to date from the command state before the menu is shown.
    UpdateMenuFromCommands(menu, scrollView);
    uint32_t chosen = 0;
    // A chosen value of 0 means no command, so nothing is sent.
    if (ShowContextMenu(chosen, menu, scrollView, screen) && chosen != 0) scrollView->SendSimpleCommand(chosen);
}

} // namespace Zantor
