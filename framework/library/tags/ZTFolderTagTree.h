#pragma once
// The view that shows a folder-tag tree: an indented tree of folders, or in list mode a flat list of full
// paths. It is the content view of a scroll view; owners hold only that scroll view and act through the
// FolderTagTree* functions, which do nothing when the content is not a tree. The view never changes the
// items: owners rebuild the rows from new items.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/SFolderTagTreeItem.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

class ZTDrawEventParameter;
class ZTFont;
class ZTFreeFormData;
class ZTGhostWindow;
class ZTGraphicContext;
class ZTPiece;
class ZTVOffscreen;

// A row as notifications describe it; paths are ":"-joined from the top folder down.
struct SReceiveFolderTagTreeItem {
    int32_t kind = 0;
    std::shared_ptr<ZTString> titlePath;
    std::shared_ptr<ZTString> displayPath;
    bool orderKey = false;
    int32_t selected = 0;
    int32_t enabled = 0;
    int32_t system = 0;
    int32_t row = -1;
};

// Notifications leave through the scroll view that shows the tree, as control notifications of these
// sender ids.
extern ZTIdentifier FolderTagTreeSelectionChanged;
extern ZTIdentifier FolderTagTreeRowReclicked;
extern ZTIdentifier FolderTagTreeExpandRequest;
extern ZTIdentifier FolderTagTreeCollapseRequest;
extern ZTIdentifier FolderTagTreeContextMenuRequest;
extern ZTIdentifier FolderTagTreeSelectedByUuid;
// A row dropped between rows or onto a row: weak pointers to the moved item, its new parent and (between
// rows) its next sibling; empty values for none.
extern ZTIdentifier FolderTagTreeMoveRequest;
extern ZTIdentifier FolderTagTreeMovedItemKey;
extern ZTIdentifier FolderTagTreeNewParentKey;
extern ZTIdentifier FolderTagTreeNextSiblingKey;
// The format of a tree's own drags; its value names the tree and the row, so it means nothing outside the
// running process.
extern ZTIdentifier FolderTagTreeDragFormat;
// Parameter keys: shared pointer to an SReceiveFolderTagTreeItem, weak pointer to the row's item, SPoint.
extern ZTIdentifier FolderTagTreeReceiveItemKey;
extern ZTIdentifier FolderTagTreeItemKey;
extern ZTIdentifier FolderTagTreePointKey;

// What a tree's drag carries.
struct SFolderTagTreeDragDropSendData {
    int32_t draggedRow = -1;
    std::shared_ptr<ZTView> sourceView;
};
// True with the payload when the data object carries a tree drag's payload in this process.
bool GetDragDropSendData(const ZTFreeFormData& data, std::shared_ptr<SFolderTagTreeDragDropSendData>& out);

// False when the item is gone or any item of its subtree is not editable.
bool IsFolderTagSubtreeEditable(const std::weak_ptr<SFolderTagTreeItem>& item);

class ZTFolderTagTree : public ZTView {
public:
    enum : uint32_t {
        SingleSelection = 0x01,
        HighlightAncestors = 0x02,
        AllowDrag = 0x04,
        NotifyReclick = 0x08,
        ListMode = 0x10,
    };

    // One shown row; the rectangles other than the row's are relative to the row's top-left corner.
    struct SInternalTagInfo {
        std::shared_ptr<ZTString> displayText;
        std::shared_ptr<ZTString> title;
        std::shared_ptr<ZTPiece> icon;
        int32_t kind = 0;
        uint32_t orderKey = 0;
        int32_t selected = 0;
        int32_t enabled = 0;
        SRect rowRect{0, 0, 0, 0};
        SRect expanderRect{0, 0, 0, 0};
        SRect folderRect{0, 0, 0, 0};
        SRect iconRect{0, 0, 0, 0};
        SRect textRect{0, 0, 0, 0};
        int32_t editable = 0;
        int32_t system = 0;
        int32_t acceptsDropInto = 0;
        // 0 no children, 1 expanded, 2 collapsed.
        int32_t expanderState = 0;
        int32_t root = 0;
        int32_t level = 0;
        std::weak_ptr<SFolderTagTreeItem> item;
    };
    using Rows = std::vector<std::shared_ptr<SInternalTagInfo>>;

    // Throws ZTException 2 when the framework's package holds none of its folder pictures.
    ZTFolderTagTree();
    ~ZTFolderTagTree() override;
    void GetClassName(ZTString& out) const override;
    void SetFrame(const SRect& frame) override;
    // The rows that meet the update rectangle, moved by the scroll position, then the child views.
    uint32_t Draw(ZTEvent& event) override;
    // Pointer movement keeps the hover row.
    uint32_t HandleMouseMove(ZTEvent& event) override;
    // A press selects a row or asks for its expansion, and arms a drag of the row where the flags allow;
    // a double click asks for the expansion.
    uint32_t HandleLeftButton(ZTEvent& event) override;
    // Only the tree's own drags: the insert line or the drop-into frame follows the pointer, and a drop asks
    // the owner to move the item. True when the event concerned a drag of this tree.
    bool HandleDropTarget(ZTEvent& event) override;
    uint32_t HandleDropTargetRouting(ZTEvent& event) override;
    uint32_t HandleCaptureLost(ZTEvent& event) override;
    // A context press selects the row under it; the release asks the owner for a menu.
    uint32_t HandleContextMenu(ZTEvent& event) override;

    // The translucent image of the dragged row, following the pointer during the drag.
    void CreateDragImage(int32_t x, int32_t y);
    // The drag's handler: moves the drag image with the pointer.
    uint32_t OnDragSourceEvent(ZTEvent& event);
    int32_t GetDraggedRow() const noexcept { return m_draggedRow; }
    int32_t GetInsertLineRow() const noexcept { return m_insertLineRow; }
    int32_t GetDropIntoRow() const noexcept { return m_dropIntoRow; }
    const std::shared_ptr<ZTGhostWindow>& GetDragImageWindow() const noexcept { return m_dragImage; }

    // Rows shown use the items' titles when on, their alternate titles otherwise.
    static void SetUseStoredTitles(int32_t on);

    // Rebuilds the rows (depth first) without positioning them.
    void SetItems(const ZTFolderTagTrees& items);
    // Moves rows with an order key to the front, positions every row and reports the content size.
    void Relayout();
    uint32_t GetTreeFlags() const noexcept { return m_flags; }
    void SetTreeFlags(uint32_t flags) noexcept { m_flags = flags; }
    const Rows& GetRows() const noexcept { return m_rows; }

    // The row under a point of the view (across its whole width) and the part hit: 0 none, 1 the row, 2 the
    // text, 3 the expander, 4 the folder picture, 5 the middle band when asked for; list rows answer 1.
    int32_t HitTestRow(int32_t& row, const SPoint& point, bool middleBand);
    // The pointer-leave kind clears the hover; any other kind takes it from a hit test. A change redraws.
    void UpdateHover(uint32_t kind, const SPoint& point);
    int32_t GetHoverRow() const noexcept { return m_hoverRow; }
    int32_t GetHoverPart() const noexcept { return m_hoverPart; }

    // modifiers: 1 Alt, 2 Shift, 4 Control (additive unless SingleSelection).
    void SelectRow(int32_t row, uint32_t modifiers, bool notify, bool force);
    // The first row whose item's identifier has that text (case ignored).
    void SelectItemByUuid(const ZTString& uuid, bool notify);
    int32_t GetSelectedRows(std::vector<int32_t>& out) const;
    void GetDescendantRows(int32_t row, std::vector<int32_t>& out) const;
    int32_t GetParentRow(int32_t row) const;
    void GetChildRows(int32_t row, std::vector<int32_t>& out) const;
    void GetSiblingRows(int32_t row, std::vector<int32_t>& out) const;
    void GetTopLevelRows(std::vector<int32_t>& out) const;
    std::weak_ptr<SFolderTagTreeItem> GetRowItem(int32_t row) const;
    int32_t FindRowOfItem(const std::weak_ptr<SFolderTagTreeItem>& item) const;
    // Renames the row in place through an entry over its text; the rows and the item stay as they are.
    // 0 a new name (in result), 1 cancelled, 2 empty, 3 the same name in another case, 4 no such row,
    // 5 the row is not editable or its item is gone.
    int32_t RenameRow(ZTString& result, int32_t row);
    // Scrolls so that the rows below the item's first row come into view, keeping that row in view.
    void RevealChildren(const std::weak_ptr<SFolderTagTreeItem>& item);
    // The row under a screen point, with ":"-joined paths; empty when no row is there.
    void GetReceiveItemAt(std::shared_ptr<SReceiveFolderTagTreeItem>& out, int32_t screenX, int32_t screenY,
                          bool includeRoots);
    // The titles and display texts from the top down joined by separator; without roots the walk stops
    // before the first root row. An output whose list stays empty is left as it was.
    void BuildRowPaths(int32_t row, ZTString& titlePath, ZTString& displayPath, const ZTString& separator,
                       bool includeRoots) const;

private:
    void MarkRow(int32_t row, int32_t value, std::vector<int32_t>& changed);
    void MarkSubtree(int32_t row, int32_t value, std::vector<int32_t>& changed);
    void MarkSiblings(int32_t row, int32_t value, std::vector<int32_t>& changed);
    void MarkAncestors(int32_t row, int32_t value, std::vector<int32_t>& changed);
    void RequestExpansion(int32_t row);
    std::shared_ptr<SReceiveFolderTagTreeItem> MakeReceiveItem(int32_t row, bool includeRoots) const;
    void NotifyRow(uint32_t kind, int32_t row);
    void NotifyOwner(uint32_t kind, ZTEvent& event);
    void DrawRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                 const SInternalTagInfo& row, const SRect& rowRect, bool hovered);
    void DrawListRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                     const SInternalTagInfo& row, const SRect& rowRect, bool hovered);
    void DrawIconAndText(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                         const SInternalTagInfo& row, const SRect& rowRect);
    struct SPathPrefix {
        ZTStringList titles, displays;
    };
    void AppendRows(const ZTFolderTagTrees& items, int32_t level, const SPathPrefix* prefix);
    void StartDrag(const SPoint& point);
    void DisarmDrag();
    bool IsDescendantRow(int32_t row, int32_t ancestor) const;
    int32_t InsertLineCandidate(int32_t row) const;
    void SendMoveRequest();
    std::shared_ptr<SInternalTagInfo> MakeTagInfo(const SFolderTagTreeItem& item, int32_t level) const;

    Rows m_rows;
    // The list rows' backgrounds (normal, selected, hovered), made again when the row size changes.
    std::shared_ptr<ZTVOffscreen> m_listBackgrounds[3];
    int32_t m_hoverRow = -1;
    int32_t m_hoverPart = 0;
    uint32_t m_flags = 0;
    // The drag: -1 (or empty) while none is armed.
    SPoint m_pressPoint{-1, -1};
    int32_t m_draggedRow = -1;
    int32_t m_insertLineRow = -1;
    int32_t m_dropIntoRow = -1;
    std::shared_ptr<ZTGhostWindow> m_dragImage;
    SPoint m_hotspot{-1, -1};
};

std::shared_ptr<ZTFolderTagTree> AsFolderTagTree(const std::shared_ptr<ZTView>& view);
// A scroll view showing a new tree.
std::shared_ptr<ZTView> CreateFolderTagTreeView();

// Each runs the tree's operation when the scroll view's content is a tree; otherwise it answers fallback.
template <class Result, class Operation>
Result CallFolderTagTree(const std::shared_ptr<ZTView>& scrollView, Result fallback, Operation operation) {
    const auto tree = AsFolderTagTree(ZTScrollView::GetContentView(scrollView));
    return tree ? operation(*tree) : fallback;
}

void FolderTagTreeSetItems(const std::shared_ptr<ZTView>& scrollView, const ZTFolderTagTrees& items);
void FolderTagTreeRelayout(const std::shared_ptr<ZTView>& scrollView);
uint32_t FolderTagTreeGetFlags(const std::shared_ptr<ZTView>& scrollView);
void FolderTagTreeSetFlags(const std::shared_ptr<ZTView>& scrollView, uint32_t flags);
void FolderTagTreeUpdateHover(const std::shared_ptr<ZTView>& scrollView, uint32_t kind, const SPoint& point);
int32_t FolderTagTreeGetParentRow(const std::shared_ptr<ZTView>& scrollView, int32_t row);
void FolderTagTreeGetSiblingRows(const std::shared_ptr<ZTView>& scrollView, int32_t row, std::vector<int32_t>& out);
void FolderTagTreeGetTopLevelRows(const std::shared_ptr<ZTView>& scrollView, std::vector<int32_t>& out);
std::weak_ptr<SFolderTagTreeItem> FolderTagTreeGetRowItem(const std::shared_ptr<ZTView>& scrollView, int32_t row);
int32_t FolderTagTreeFindRowOfItem(const std::shared_ptr<ZTView>& scrollView,
                                   const std::weak_ptr<SFolderTagTreeItem>& item);
void FolderTagTreeSelectRow(const std::shared_ptr<ZTView>& scrollView, int32_t row, uint32_t modifiers, bool notify,
                            bool force);
void FolderTagTreeSelectItemByUuid(const std::shared_ptr<ZTView>& scrollView, const ZTString& uuid, bool notify);
int32_t FolderTagTreeGetSelectedRows(const std::shared_ptr<ZTView>& scrollView, std::vector<int32_t>& out);
// -1 when the scroll view does not show a tree.
int32_t FolderTagTreeRenameRow(const std::shared_ptr<ZTView>& scrollView, ZTString& result, int32_t row);
void FolderTagTreeRevealChildren(const std::shared_ptr<ZTView>& scrollView,
                                 const std::weak_ptr<SFolderTagTreeItem>& item);
void FolderTagTreeGetReceiveItemAt(const std::shared_ptr<ZTView>& scrollView,
                                   std::shared_ptr<SReceiveFolderTagTreeItem>& out, int32_t screenX, int32_t screenY,
                                   bool includeRoots);

} // namespace Zantor
