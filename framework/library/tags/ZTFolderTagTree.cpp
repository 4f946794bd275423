/*
 * Shows folder-tag items as a flat, depth-first list of rows inside a scroll view, either as an
 * indented tree or as a list of full paths. SetItems builds the rows, Relayout then gives them
 * their places in content coordinates, and drawing and hit testing subtract the scroll position
 * from those. Clicks change the selection marks in the rows; expanding, collapsing and moving are
 * sent to the owner as requests, and the items themselves are left as they are. Parent, child and
 * sibling lookups rest on row order and level alone. A drag runs from an armed press through a
 * ghost window to a move request.
 */
#include "framework/library/tags/ZTFolderTagTree.h"

#include <algorithm>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/graphics/text/ZTFontManager.h"
#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/RoundRectImage.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTTextEntryWindow.h"
#include "framework/ui/controls/platform/ZTGhostWindowServices.h"
#include "framework/ui/window/ZTDragDrop.h"
#include "framework/ui/window/ZTGhostWindow.h"

namespace Zantor {

// Most of these are kinds of notices to the owner; those ending in Key name the parameters inside
// the notices, and the last is the format under which a dragged row's payload travels.
ZTIdentifier FolderTagTreeSelectionChanged;
ZTIdentifier FolderTagTreeRowReclicked;
ZTIdentifier FolderTagTreeExpandRequest;
ZTIdentifier FolderTagTreeCollapseRequest;
ZTIdentifier FolderTagTreeContextMenuRequest;
ZTIdentifier FolderTagTreeSelectedByUuid;
ZTIdentifier FolderTagTreeReceiveItemKey;
ZTIdentifier FolderTagTreeItemKey;
ZTIdentifier FolderTagTreePointKey;
ZTIdentifier FolderTagTreeMoveRequest;
ZTIdentifier FolderTagTreeMovedItemKey;
ZTIdentifier FolderTagTreeNewParentKey;
ZTIdentifier FolderTagTreeNextSiblingKey;
ZTIdentifier FolderTagTreeDragFormat;

namespace {

// The modifier bit that makes SelectRow add to the selection instead of replacing it.
constexpr uint32_t kControlKey = 4;

constexpr uint32_t kOpenFolderPicture = 0x1B0034;
constexpr uint32_t kClosedFolderPicture = 0x1B0033;
constexpr uint32_t kChevronPicture = 0x11000B;

// One set for all trees. A slot can be empty, so drawing and layout test it before use.
struct SPictures {
    std::shared_ptr<ZTPiece> openFolder, closedFolder, chevron;
};

// Read again when the packages change.
SPictures& Pictures() {
    // The stamp is checked on every call, so a package change empties the three slots together and
    // pictures of old and new packages do not mix.
    static SPictures pictures;
    static ZTResourceCacheStamp stamp;
    if (stamp.Outdated()) pictures = SPictures();
    return pictures;
}

void LoadPicture(std::shared_ptr<ZTPiece>& slot, uint32_t id) {
    // A filled slot is kept, so a second tree reuses the pictures the first one loaded.
    if (slot) return;
    auto piece = std::make_shared<ZTPiece>();
    // The result is not checked and the slot is filled either way. A filled slot therefore does
    // not prove that there is something to draw, which is why HasChevron also looks at the width.
    GetResourcePiece(*piece, id, GetFrameworkResource());
    slot = piece;
}

bool HasChevron() {
    const auto& chevron = Pictures().chevron;
    return chevron && chevron->GetWidth() > 0;
}

void Measure(const std::shared_ptr<ZTString>& text, int32_t& width, int32_t& height) {
    // Set first, so that a missing text or font gives a size of 0 by 0 and the callers can
    // calculate with it unchecked.
    width = height = 0;
    if (!text) return;
    if (const auto font = GetFont(FontIdInterface)) font->MeasureText(*text, 0, width, height);
}

} // namespace

ZTFolderTagTree::ZTFolderTagTree() {
    SPictures& p = Pictures();
    LoadPicture(p.openFolder, kOpenFolderPicture);
    LoadPicture(p.closedFolder, kClosedFolderPicture);
    LoadPicture(p.chevron, kChevronPicture);
    // Rows are dropped on the view they are dragged from, so the view that starts the drag must
    // take drops as well.
    SetDropAcceptance(1);
    // The root turns the right button into context press and release for views with this bit.
    SetMouseAcceptance(GetMouseAcceptance() | 8);
}

ZTFolderTagTree::~ZTFolderTagTree() = default;

// Takes the payload out of a dragged item. Raw data, a zero format or transferable data is
// refused, and the pointer form of any_cast gives null for another type instead of throwing. On
// false, out is left as it was.
bool GetDragDropSendData(const ZTFreeFormData& data, std::shared_ptr<SFolderTagTreeDragDropSendData>& out) {
    if (data.GetRawDataFlag() != 0 || data.GetFormat() == 0 || data.IsTransferable()) return false;
    const auto* payload = std::any_cast<std::shared_ptr<SFolderTagTreeDragDropSendData>>(&data.GetValue());
    if (!payload || !*payload) return false;
    out = *payload;
    return true;
}

void ZTFolderTagTree::GetClassName(ZTString& out) const { out = ZTString("ZTFolderTagTree"); }

// The switch lies outside the tree, so it holds for other trees too. MakeTagInfo reads it while
// building a row, so rows already there keep their text until SetItems runs again.
void ZTFolderTagTree::SetUseStoredTitles(int32_t on) { SetFolderTagTitleSwitch(on ? 1 : 0); }

void ZTFolderTagTree::SetFrame(const SRect& frame) {
    // The base class goes first because Relayout reads the bounds, and in list mode the row width
    // depends on them.
    ZTView::SetFrame(frame);
    Relayout();
}

uint32_t ZTFolderTagTree::Draw(ZTEvent& event) {
    const ZTDrawEventParameter draw(event);
    const auto& context = draw.GetGraphicContext();
    const auto font = GetFont(FontIdInterface);
    if (context && font) {
        // Row rectangles are in content coordinates; subtracting the scroll position gives the
        // place in the view.
        SPoint scroll{0, 0};
        ContentGetScrollPosition(GetSelf(), scroll);
        const SRect update = draw.GetUpdateRect();
        const bool list = (m_flags & ListMode) != 0;
        if (list)
            context->FillRect(update.left, update.top, update.right, update.bottom, draw.GetColor(18),
                              ZTChannel(uint8_t(255)));
        for (size_t i = 0; i < m_rows.size(); ++i) {
            SRect r = m_rows[i]->rowRect;
            r.Offset(-scroll.x, -scroll.y);
            // Rows outside the update rectangle are skipped. The comparisons are strict, so a row
            // that merely touches its edge is skipped as well.
            if (!(r.left < update.right && update.left < r.right && r.top < update.bottom && update.top < r.bottom))
                continue;
            if (list)
                DrawListRow(*context, draw, *font, *m_rows[i], r, int32_t(i) == m_hoverRow);
            else
                DrawRow(*context, draw, *font, *m_rows[i], r, int32_t(i) == m_hoverRow);
        }
        const ZTRGBColor red(uint8_t(255), uint8_t(0), uint8_t(0));
        const ZTChannel opaque(uint8_t(255));
        const int32_t rows = int32_t(m_rows.size());
        if (m_insertLineRow >= 0 && m_insertLineRow < rows && m_insertLineRow != m_draggedRow) {
            // Where the moved row will go: above the row when moving up, below it when moving down.
            const SRect& r = m_rows[size_t(m_insertLineRow)]->rowRect;
            // With row 5 dragged, a mark on row 2 is drawn at the top of row 2 and a mark on row 7
            // at the bottom of row 7, which matches the places SendMoveRequest reports.
            const int32_t y = (m_insertLineRow < m_draggedRow ? r.top : r.bottom) - scroll.y;
            const SRect bounds = GetBounds();
            context->FrameRect(bounds.left, y - 1, bounds.right, y + 2, 2, red, opaque);
        }
        // The frame shows that the dragged row would become a child of this row. The dragged row
        // itself gets no frame, as SendMoveRequest ignores that case too.
        if (m_dropIntoRow >= 0 && m_dropIntoRow < rows && m_dropIntoRow != m_draggedRow) {
            SRect r = m_rows[size_t(m_dropIntoRow)]->rowRect;
            r.Offset(-scroll.x, -scroll.y);
            context->FrameRect(r.left, r.top, r.right, r.bottom, 2, red, opaque);
        }
    }
    // Reached without a context or font as well, so the base class gets its turn in every case.
    return ZTView::Draw(event);
}

void ZTFolderTagTree::DrawRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                              const SInternalTagInfo& row, const SRect& r, bool hovered) {
    const ZTChannel opaque(uint8_t(255));
    if (row.selected || hovered) {
        const SRect bounds = GetBounds();
        // The highlight runs across the view less 2 pixels at either side, and further where the
        // row itself reaches beyond that.
        const int32_t left = std::min(bounds.left + 2, r.left), right = std::max(bounds.right - 2, r.right);
        // A hovered row takes the fainter 70 even when it is selected. A disabled row gets the
        // same opaque grey for hover and selection.
        if (row.enabled)
            context.FillRoundRect(left, r.top, right, r.bottom, 1, draw.GetColor(15),
                                  ZTChannel(uint8_t(hovered ? 70 : 96)));
        else
            context.FillRoundRect(left, r.top, right, r.bottom, 1, ZTRGBColor(uint8_t(192), uint8_t(192), uint8_t(192)),
                                  opaque);
    }
    // The part rectangles of a row are relative to its top left corner, so they hold wherever
    // Relayout puts the row.
    auto placed = [&](SRect rel) {
        rel.Offset(r.left, r.top);
        return rel;
    };
    const ZTRGBColor ink = draw.GetColor(6);
    const ZTRGBColor white(uint8_t(255), uint8_t(255), uint8_t(255));
    const SPictures& pictures = Pictures();
    auto drawPiece = [&](const ZTPiece& piece, int32_t x, int32_t y) {
        piece.Draw(context, x, y, 0, 0, piece.GetWidth(), piece.GetHeight(), 0, white, ZTChannel(uint8_t(0)), opaque);
    };
    if (pictures.openFolder && pictures.closedFolder) {
        const SRect expander = placed(row.expanderRect), folder = placed(row.folderRect);
        // The triangle is drawn in the largest centred square. An expander of 10 by 24 at the
        // origin gives side 10 and the square 0,7 to 10,17; the triangle pointing down then fills
        // 0,12 to 10,17, and the one pointing right 5,7 to 10,17.
        const int32_t side = std::min(expander.right - expander.left, expander.bottom - expander.top);
        const SPoint c = expander.Center();
        const SRect square{c.x - side / 2, c.y - side / 2, c.x - side / 2 + side, c.y - side / 2 + side};
        // MakeTagInfo leaves the folder rectangle without width when the item has an icon of its
        // own, and then no folder picture is drawn.
        const bool folderShown = folder.right - folder.left > 0;
        // State 1 is expanded, 2 collapsed with children and 0 without children. The last shows
        // the closed folder and no triangle.
        if (row.expanderState == 1) {
            if (folderShown) drawPiece(*pictures.openFolder, folder.left, folder.top);
            context.FillTriangleDown(square.left, square.top + 5, square.right, square.bottom, ink, opaque);
        } else {
            if (folderShown) drawPiece(*pictures.closedFolder, folder.left, folder.top);
            if (row.expanderState == 2)
                context.FillTriangleRight(square.left + 5, square.top, square.right, square.bottom, ink, opaque);
        }
    }
    DrawIconAndText(context, draw, font, row, r);
}

void ZTFolderTagTree::DrawIconAndText(ZTGraphicContext& context, const ZTDrawEventParameter& draw,
                                      const ZTFont& font, const SInternalTagInfo& row, const SRect& r) {
    const ZTChannel opaque(uint8_t(255));
    // An icon can be present and still have no size, for which MakeTagInfo reserved no room.
    if (row.icon && row.icon->GetWidth() > 0 && row.icon->GetHeight() > 0) {
        SRect icon = row.iconRect;
        icon.Offset(r.left, r.top);
        row.icon->Draw(context, icon.left, icon.top, 0, 0, row.icon->GetWidth(), row.icon->GetHeight(), 0,
                       ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(0)), opaque);
    }
    if (row.displayText) {
        SRect text = row.textRect;
        text.Offset(r.left, r.top);
        context.DrawTextInRect(text.left, text.top, text.right, text.bottom, *row.displayText, font, 9, 1,
                               draw.GetColor(6), opaque);
    }
}

void ZTFolderTagTree::DrawListRow(ZTGraphicContext& context, const ZTDrawEventParameter& draw, const ZTFont& font,
                                  const SInternalTagInfo& row, const SRect& r, bool hovered) {
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    const auto& normal = m_listBackgrounds[0];
    // The three backgrounds are made together, so checking the first answers for all. Relayout
    // gives all list rows one size, so the images are not made again from row to row.
    if (!normal || normal->GetWidth() != width || normal->GetHeight() != height) {
        const ZTRGBColor c5 = draw.GetColor(5), c15 = draw.GetColor(15);
        // The weights 185 and 70 add up to 255, so the sum fits a byte. Each part is rounded down:
        // 200 and 100 give 145 + 27 = 172.
        auto mix = [](uint32_t a, uint32_t b) { return uint8_t(a * 185 / 255 + b * 70 / 255); };
        const ZTRGBColor colours[3] = {c5, ZTRGBColor(uint8_t(68), uint8_t(166), uint8_t(242)),
                                       ZTRGBColor(mix(c5.GetRed8(), c15.GetRed8()), mix(c5.GetGreen8(), c15.GetGreen8()),
                                                  mix(c5.GetBlue8(), c15.GetBlue8()))};
        for (size_t i = 0; i < 3; ++i)
            m_listBackgrounds[i] = MakeRoundRectImage(width, height, ScaleX(5), colours[i], ZTChannel(uint8_t(255)));
    }
    // Selection goes before hover, and a disabled row keeps the normal background in either state.
    const size_t which = row.enabled && row.selected ? 1 : row.enabled && hovered ? 2 : 0;
    if (const auto& image = m_listBackgrounds[which])
        context.DrawOffscreen(r.left, r.top, *image, 0, 0, image->GetWidth(), image->GetHeight(),
                              ZTChannel(uint8_t(255)), 2);
    const auto& chevron = Pictures().chevron;
    // The reference above points into the shared slot that HasChevron looks at, so the test holds
    // even if that call has just emptied the slots.
    if (HasChevron())
        chevron->Draw(context, r.right - ScaleX(4) - chevron->GetWidth(), r.top + (height - chevron->GetHeight()) / 2,
                      0, 0, chevron->GetWidth(), chevron->GetHeight(), 1,
                      ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(0)),
                      ZTChannel(uint8_t(255)));
    DrawIconAndText(context, draw, font, row, r);
}

// Finds the row at a point in view coordinates. Returns 0 for no row, 1 for the row outside its
// parts, 2 for the text, 3 for the expander, 4 for the folder and 5 for the middle band, which is
// tested on request. The row is -1 exactly when the result is 0.
int32_t ZTFolderTagTree::HitTestRow(int32_t& row, const SPoint& point, bool middleBand) {
    row = -1;
    SPoint scroll{0, 0};
    ContentGetScrollPosition(GetSelf(), scroll);
    const SRect bounds = GetBounds();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        SRect r = m_rows[i]->rowRect;
        r.Offset(-scroll.x, -scroll.y);
        // Across the view the whole width counts, not just the row's own rectangle. The gaps
        // between rows belong to no row.
        if (point.x < bounds.left || point.x >= bounds.right || point.y < r.top || point.y >= r.bottom) continue;
        row = int32_t(i);
        // Leaves before the band test, so code 5 cannot come from a list and list rows cannot be
        // dropped into.
        if (m_flags & ListMode) return 1;
        // For a row 24 high the band covers offsets 5 to 18; the 5 pixels above and below it stand
        // for inserting between rows.
        if (middleBand && point.y >= r.top + 5 && point.y < r.bottom - 5) return 5;
        const SInternalTagInfo& info = *m_rows[i];
        int32_t code = 2;
        // The order of the parts fixes the codes: text 2, expander 3, folder 4. Callers compare
        // with these numbers, so the order must not change.
        for (const SRect* part : {&info.textRect, &info.expanderRect, &info.folderRect}) {
            SRect placed = *part;
            placed.Offset(r.left, r.top);
            if (point.x >= placed.left && point.x < placed.right && point.y >= placed.top && point.y < placed.bottom)
                return code;
            ++code;
        }
        return 1;
    }
    return 0;
}

void ZTFolderTagTree::UpdateHover(uint32_t kind, const SPoint& point) {
    int32_t row = -1, part = 0;
    // When the mouse has left, the point is not tested; row -1 and part 0 clear the hover.
    if (kind != MouseExitedEvent) part = HitTestRow(row, point, false);
    // Mouse moves come in quick succession; without this test each one would repaint the view.
    if (row == m_hoverRow && part == m_hoverPart) return;
    m_hoverRow = row;
    m_hoverPart = part;
    Invalidate();
}

uint32_t ZTFolderTagTree::HandleMouseMove(ZTEvent& event) {
    const SPoint point = ZTMouseEventParameter(event).GetPoint();
    UpdateHover(event.GetKind(), point);
    // A dragged row without a drag image means that the drag is armed but not yet running;
    // StartDrag decides whether the mouse has gone far enough.
    if (event.GetKind() == MouseMovedEvent && m_draggedRow >= 0 && !m_dragImage) StartDrag(point);
    return 1;
}

uint32_t ZTFolderTagTree::HandleCaptureLost(ZTEvent& event) {
    // An armed drag ends with the capture that held it; a running one released the capture itself.
    if (m_draggedRow >= 0 && !m_dragImage) DisarmDrag();
    return ZTView::HandleCaptureLost(event);
}

void ZTFolderTagTree::DisarmDrag() {
    // The members are cleared before the capture is released. Otherwise a capture-lost notice
    // would find the drag still armed and call this method again.
    const bool held = m_draggedRow >= 0;
    m_pressPoint = SPoint{-1, -1};
    m_draggedRow = -1;
    if (held) ReleaseMouseCapture();
}

void ZTFolderTagTree::StartDrag(const SPoint& point) {
    // The drag starts once either direction reaches its limit. Unscaled, a move of 14 by 14 does
    // nothing, while 15 by 0 starts it. A click with a slightly unsteady hand thus stays a click.
    if (std::abs(m_pressPoint.x - point.x) < ScaleX(15) && std::abs(m_pressPoint.y - point.y) < ScaleY(15)) return;
    // The rows may have been replaced since the button went down, so the remembered row number is
    // checked again.
    if (m_draggedRow >= int32_t(m_rows.size())) {
        DisarmDrag();
        return;
    }
    auto payload = std::make_shared<SFolderTagTreeDragDropSendData>();
    // The source view goes into the payload so that HandleDropTarget can tell its own rows from
    // those of another tree, whose row numbers would mean nothing here.
    payload->draggedRow = m_draggedRow;
    payload->sourceView = GetSelf();
    CreateDragImage(point.x, point.y);
    // The capture goes with the drag image standing, so that the capture-lost notice keeps the drag armed.
    ReleaseMouseCapture();
    auto item = std::make_shared<ZTFreeFormData>();
    item->SetValue(FolderTagTreeDragFormat.Get(), std::any(payload), true);
    // The drop-target events of the drag reach this view while the loop runs, re-entrantly.
    DoDragDrop({item}, 2, [this](ZTEvent& e) { return OnDragSourceEvent(e); });
    // The drag is over here, and a drop has already sent its move request from inside the loop.
    // That request reads the dragged row and the marks, so they may be cleared from this point on
    // and not earlier.
    if (m_dragImage) {
        m_dragImage->Show(false);
        m_dragImage->Close();
        m_dragImage.reset();
    }
    m_hotspot = SPoint{-1, -1};
    // Noted before the marks are reset, because afterwards there is no telling whether one was on
    // the screen.
    const bool shown = m_insertLineRow >= 0 || m_dropIntoRow >= 0;
    m_pressPoint = SPoint{-1, -1};
    m_draggedRow = m_insertLineRow = m_dropIntoRow = -1;
    if (shown) Invalidate();
}

void ZTFolderTagTree::CreateDragImage(int32_t x, int32_t /*y: the image hangs at half its height*/) {
    if (m_draggedRow < 0 || m_draggedRow >= int32_t(m_rows.size())) return;
    const SInternalTagInfo& dragged = *m_rows[size_t(m_draggedRow)];
    const int32_t w = dragged.rowRect.right - dragged.rowRect.left, h = dragged.rowRect.bottom - dragged.rowRect.top;
    if (w <= 0 || h <= 0) return;
    auto image = ZTVOffscreen::Create();
    image->InitKind(w, h, 1, 33);
    auto context = std::make_shared<ZTVOffscreenGraphicContext>();
    context->SetTarget(image);
    context->SetOrigin(SPoint{0, 0});
    context->SetClipRect(SRect{0, 0, w, h});
    // There is no real draw event here, so the colour table, context and update rectangle are put
    // together by hand to let DrawRow work on the image.
    auto colors = std::make_shared<std::vector<ZTRGBColor>>();
    ZTApplicationColor::CopyColors(*colors);
    ZTDrawEventParameter draw(DrawEvent);
    draw.SetGraphicContext(context);
    draw.SetUpdateRect(SRect{0, 0, w, h});
    draw.SetColorTable(colors);
    context->FillRect(0, 0, w, h, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), ZTChannel(uint8_t(255)));
    // The row unhighlighted on white, drawn as a tree row also for a list.
    SInternalTagInfo plain = dragged;
    plain.selected = 0;
    plain.enabled = 1;
    if (const auto font = GetFont(FontIdInterface)) DrawRow(*context, draw, *font, plain, SRect{0, 0, w, h}, false);
    // The drawing has to be finished before the ghost window is given the image.
    context->EndDraw();
    // OnDragSourceEvent subtracts this from the pointer's position to find the window's corner.
    // With a height of 24 the pointer sits 12 below the upper edge.
    m_hotspot = SPoint{x - dragged.rowRect.left, h / 2};
    auto window = CreateGhostWindow();
    ShowImageInGhostWindow(window, image);
    window->SetOpacity(ZTChannel(uint8_t(192)));
    // A window left standing is closed first, since replacing the pointer alone would not close
    // it.
    if (m_dragImage) m_dragImage->Close();
    m_dragImage = window;
}

uint32_t ZTFolderTagTree::OnDragSourceEvent(ZTEvent& event) {
    // Other drag-source events get 0, as does feedback while there is no image to move.
    if (event.GetKind() != DragFeedbackQuestionEvent || !m_dragImage) return 0;
    const SPoint at = ZTDropSourceEventParameter(event).GetPoint();
    m_dragImage->MoveTo(SPoint{at.x - m_hotspot.x, at.y - m_hotspot.y});
    // Shown after the first move, so the window does not appear at its starting place before
    // jumping to the pointer.
    if (!m_dragImage->IsVisible()) m_dragImage->Show(true);
    return 1;
}

bool ZTFolderTagTree::IsDescendantRow(int32_t row, int32_t ancestor) const {
    // Climbs from parent to parent until there is none. A row does not count as its own
    // descendant.
    for (int32_t r = GetParentRow(row); r >= 0; r = GetParentRow(r))
        if (r == ancestor) return true;
    return false;
}

// Decides whether the insert line may stand at row r and returns r, or -1 for no line. The dragged
// row itself can come back; Draw and SendMoveRequest pass over it.
int32_t ZTFolderTagTree::InsertLineCandidate(int32_t r) const {
    if (r <= 0) return -1;
    const int32_t count = int32_t(m_rows.size()), d = m_draggedRow;
    // In the tree the one thing ruled out is a place inside the dragged row's own subtree, which
    // would make the item its own ancestor.
    if (!(m_flags & ListMode)) return IsDescendantRow(r, d) ? -1 : r;
    const SInternalTagInfo& row = *m_rows[size_t(r)];
    // A list keeps a top-level row and its nested rows together. With levels 0, 0, 1, 1, 0, row 1
    // editable and row 0 dragged down, rows 1 and 2 are refused and row 3 is taken, so the line
    // falls behind the whole group.
    const bool nextIsNested = r + 1 < count && m_rows[size_t(r + 1)]->level > 0;
    if (row.level > 0 && r < d) return -1;
    if (row.level > 0 && r >= d && nextIsNested) return -1;
    if (row.level == 0 && row.editable && r >= d && nextIsNested) return -1;
    // Moving up among rows that are not editable, the line is taken at the first of a run: one
    // whose predecessor is not editable either is refused.
    if (row.level == 0 && !row.editable && r < d && !m_rows[size_t(r - 1)]->editable) return -1;
    return r;
}

void ZTFolderTagTree::SendMoveRequest() {
    const int32_t count = int32_t(m_rows.size()), d = m_draggedRow;
    if (d < 0 || d >= count) return;
    // A number out of range gives an empty pointer, so the missing parent of a top-level row needs
    // no test of its own.
    const auto itemOf = [&](int32_t row) {
        return row >= 0 && row < count ? m_rows[size_t(row)]->item : std::weak_ptr<SFolderTagTreeItem>();
    };
    const auto parentItemOf = [&](int32_t row) {
        return m_rows[size_t(row)]->level > 0 ? itemOf(GetParentRow(row)) : std::weak_ptr<SFolderTagTreeItem>();
    };
    ZTEvent notice;
    auto& parameters = notice.GetParameters();
    // HandleDropTarget lets one of the two marks stand at a time; if both did, the insert line
    // would win.
    const int32_t i = m_insertLineRow, t = m_dropIntoRow;
    if (i >= 0 && i < count && i != d) {
        std::weak_ptr<SFolderTagTreeItem> parent, next;
        // Moving up, the row goes before row i and takes over its parent.
        if (i < d) {
            next = itemOf(i);
            parent = parentItemOf(i);
        } else if (i + 1 < count) {
            // Moving down, it goes behind row i, that is, before row i + 1, whose parent it gets.
            // With row 2 dragged and the line at 4, the next sibling is the item of row 5.
            next = itemOf(i + 1);
            parent = parentItemOf(i + 1);
        } else if (!(m_flags & ListMode)) {
            // Behind the last row there is no next sibling. In the tree the parent is that of the
            // last row; in a list it stays empty, which means the top level.
            parent = parentItemOf(i);
        }
        parameters.SetValue(FolderTagTreeMovedItemKey.Get(), itemOf(d));
        parameters.SetValue(FolderTagTreeNewParentKey.Get(), parent);
        parameters.SetValue(FolderTagTreeNextSiblingKey.Get(), next);
    } else if (t >= 0 && t < count && t != d) {
        parameters.SetValue(FolderTagTreeMovedItemKey.Get(), itemOf(d));
        // No next-sibling key is set when dropping into a row, so the owner must be ready for its
        // absence.
        parameters.SetValue(FolderTagTreeNewParentKey.Get(), itemOf(t));
    } else {
        return;
    }
    NotifyOwner(FolderTagTreeMoveRequest, notice);
}

uint32_t ZTFolderTagTree::HandleDropTargetRouting(ZTEvent& event) { return HandleDropTarget(event) ? 1 : 0; }

bool ZTFolderTagTree::HandleDropTarget(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (!ZTDropTargetEventParameter::IsDropTargetEventKind(kind)) return false;
    ZTDropTargetEventParameter drop(event);
    const std::shared_ptr<ZTFreeFormData> item =
        drop.HasFormat(FolderTagTreeDragFormat.Get()) ? drop.GetItem(FolderTagTreeDragFormat.Get()) : nullptr;
    std::shared_ptr<SFolderTagTreeDragDropSendData> payload;
    // Drags of other formats and rows of another tree are left unhandled.
    if (!item || !GetDragDropSendData(*item, payload) || payload->sourceView != GetSelf()) return false;
    drop.SetEffect(2);
    // Taken before the notice of a drop goes out, because the handling of that notice may come
    // back to this view.
    const bool shown = m_insertLineRow >= 0 || m_dropIntoRow >= 0;
    if (kind == DragOverEvent) {
        int32_t row = -1;
        // Code 0, as in the gap between two rows, matches neither branch below, so the last mark
        // stays and does not flicker as the pointer passes.
        const int32_t code = HitTestRow(row, drop.GetPoint(), true);
        if (code == 5) {
            const SInternalTagInfo& target = *m_rows[size_t(row)];
            // The current parent is refused because the move would change nothing, and rows below
            // the dragged one because the item would end up inside itself. acceptsDropInto is the
            // item's noDrop reversed.
            const bool allowed = row != GetParentRow(m_draggedRow) && target.acceptsDropInto &&
                                 !IsDescendantRow(row, m_draggedRow);
            const int32_t candidate = allowed ? row : -1;
            // Also true when the insert line was standing, since one mark has to go as the other
            // comes.
            if (candidate != m_dropIntoRow || m_insertLineRow >= 0) {
                m_dropIntoRow = candidate;
                m_insertLineRow = -1;
                Invalidate();
            }
        } else if (code >= 1 && code <= 4) {
            const int32_t candidate = InsertLineCandidate(row);
            if (candidate != m_insertLineRow || m_dropIntoRow >= 0) {
                m_insertLineRow = candidate;
                m_dropIntoRow = -1;
                Invalidate();
            }
        }
    } else if (kind == DragLeftEvent) {
        m_insertLineRow = m_dropIntoRow = -1;
        Invalidate();
    } else if (kind == DropEvent) {
        // Sent while the marks still stand, because the request is worked out from them.
        SendMoveRequest();
        if (shown) {
            m_insertLineRow = m_dropIntoRow = -1;
            Invalidate();
        }
    }
    // The chosen effect sits in the local parameter object until it is written back into the
    // event.
    drop.WriteTo(event);
    return true;
}

uint32_t ZTFolderTagTree::HandleLeftButton(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    const ZTMouseEventParameter mouse(event);
    int32_t row = -1;
    const int32_t code = HitTestRow(row, mouse.GetPoint(), false);
    if (kind == LeftButtonDownEvent) {
        // A press on the expander leaves the selection alone and arms no drag.
        if (code == 3) {
            RequestExpansion(row);
        } else if (code != 0) {
            // The selection is kept from before the click so that a click that changed nothing can
            // be told from one that did.
            std::vector<int32_t> before;
            for (const auto& r : m_rows) before.push_back(r->selected);
            const size_t count = m_rows.size();
            SelectRow(row, uint32_t(mouse.GetModifiers()), true, false);
            if (m_flags & NotifyReclick) {
                // Another number of rows means that the owner has set new ones meanwhile; the old
                // marks cannot be compared with them.
                bool same = m_rows.size() == count;
                for (size_t i = 0; same && i < m_rows.size(); ++i) same = m_rows[i]->selected == before[i];
                if (same) NotifyRow(FolderTagTreeRowReclicked, row);
            }
            // The owner may have set new rows while it was told of the selection.
            const bool draggable = (m_flags & SingleSelection) && (m_flags & AllowDrag) && row >= 0 &&
                                   row < int32_t(m_rows.size()) && !m_rows[size_t(row)]->item.expired() &&
                                   !m_rows[size_t(row)]->system;
            // The drag is merely armed here; the capture keeps the moves coming until StartDrag or
            // the button release ends this state.
            if (draggable && !m_dragImage) {
                m_pressPoint = mouse.GetPoint();
                m_draggedRow = row;
                SetMouseCapture();
            }
        }
    } else if (kind == LeftButtonUpEvent) {
        if (m_draggedRow >= 0 && !m_dragImage) DisarmDrag();
    } else if (kind == LeftButtonDoubleClickEvent) {
        // The expander, code 3, is left out because its press has already sent a request, and a
        // second one would undo it.
        if (code == 1 || code == 2 || code == 4) RequestExpansion(row);
    }
    return 1;
}

uint32_t ZTFolderTagTree::HandleContextMenu(ZTEvent& event) {
    const SPoint point = ZTMouseEventParameter(event).GetPoint();
    if (event.GetKind() == ContextMenuPressEvent) {
        int32_t row = -1;
        // The row under the pointer is selected first, so that the menu belongs to it. On empty
        // ground the selection stays.
        if (HitTestRow(row, point, false) != 0) SelectRow(row, 0, true, false);
        SetMouseCapture();
    } else if (event.GetKind() == ContextMenuReleaseEvent) {
        // The capture taken at the press brings the release here even when the pointer has left
        // the view. The request goes out whether or not there is a row at the point.
        ReleaseMouseCapture();
        ZTEvent notice;
        notice.GetParameters().SetValue(FolderTagTreePointKey.Get(), point);
        NotifyOwner(FolderTagTreeContextMenuRequest, notice);
    }
    return 1;
}

// Asks the owner to expand or collapse; the row's own state changes when new rows are set. A row
// without children sends an expand request too.
void ZTFolderTagTree::RequestExpansion(int32_t row) {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    const bool expanded = m_rows[size_t(row)]->expanderState == 1;
    if (expanded) {
        // The selection moves up to the row that hides it.
        std::vector<int32_t> descendants;
        GetDescendantRows(row, descendants);
        bool any = false;
        for (int32_t d : descendants) {
            if (!m_rows[size_t(d)]->selected) continue;
            m_rows[size_t(d)]->selected = 0;
            NotifyRow(FolderTagTreeSelectionChanged, d);
            any = true;
        }
        if (any) {
            // The row is marked after its descendants are cleared and reported, so the owner hears
            // first what was deselected and then what replaces it.
            m_rows[size_t(row)]->selected = 1;
            NotifyRow(FolderTagTreeSelectionChanged, row);
        }
        Invalidate();
    }
    ZTEvent notice;
    notice.GetParameters().SetValue(FolderTagTreeItemKey.Get(), m_rows[size_t(row)]->item);
    NotifyOwner(expanded ? FolderTagTreeCollapseRequest : FolderTagTreeExpandRequest, notice);
}

void ZTFolderTagTree::MarkRow(int32_t row, int32_t value, std::vector<int32_t>& changed) {
    // A row that already has the value is not recorded, so the notices of SelectRow report real
    // changes.
    if (m_rows[size_t(row)]->selected == value) return;
    m_rows[size_t(row)]->selected = value;
    changed.push_back(row);
}

void ZTFolderTagTree::MarkSubtree(int32_t row, int32_t value, std::vector<int32_t>& changed) {
    // Goes down level by level; the row itself is left to the caller.
    std::vector<int32_t> children;
    GetChildRows(row, children);
    for (int32_t child : children) {
        MarkRow(child, value, changed);
        MarkSubtree(child, value, changed);
    }
}

void ZTFolderTagTree::MarkSiblings(int32_t row, int32_t value, std::vector<int32_t>& changed) {
    // Both scans run until a row of a lower level, which ends the parent's group. With levels 0,
    // 1, 2, 1, 0 and row 3 given, row 1 and its child row 2 are marked and rows 0 and 4 stop the
    // scans. The row itself is not touched.
    const int32_t level = m_rows[size_t(row)]->level;
    for (int32_t i = row - 1; i >= 0 && m_rows[size_t(i)]->level >= level; --i)
        if (m_rows[size_t(i)]->level == level) {
            MarkRow(i, value, changed);
            MarkSubtree(i, value, changed);
        }
    for (int32_t i = row + 1; i < int32_t(m_rows.size()) && m_rows[size_t(i)]->level >= level; ++i)
        if (m_rows[size_t(i)]->level == level) {
            MarkRow(i, value, changed);
            MarkSubtree(i, value, changed);
        }
}

void ZTFolderTagTree::MarkAncestors(int32_t row, int32_t value, std::vector<int32_t>& changed) {
    // Stops at the top level, where GetParentRow gives -1.
    for (int32_t up = GetParentRow(row); up >= 0; up = GetParentRow(up)) MarkRow(up, value, changed);
}

void ZTFolderTagTree::SelectRow(int32_t row, uint32_t modifiers, bool notify, bool force) {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    std::vector<int32_t> changed;
    // With force the row is reported even if it was selected already, so an owner can have its
    // display brought up to date.
    if (force || !m_rows[size_t(row)]->selected) {
        m_rows[size_t(row)]->selected = 1;
        changed.push_back(row);
    }
    // In single selection the modifiers are dropped, so the control key cannot add a second row.
    const uint32_t effective = (m_flags & SingleSelection) ? 0 : modifiers;
    const bool additive = (effective & kControlKey) != 0;
    // The subtree, the siblings and the siblings of all ancestors, with what lies below them, make
    // up every row but this one and its ancestors. Those are dealt with next.
    if (!additive) {
        MarkSubtree(row, 0, changed);
        MarkSiblings(row, 0, changed);
        for (int32_t up = GetParentRow(row); up >= 0; up = GetParentRow(up)) MarkSiblings(up, 0, changed);
    }
    // With this flag the ancestors are selected along with the row, also when adding to a
    // selection.
    if (m_flags & HighlightAncestors)
        MarkAncestors(row, 1, changed);
    else if (!additive)
        MarkAncestors(row, 0, changed);
    // The notices wait until all marks are set, so the owner finds the final selection when it
    // hears of the first change.
    for (int32_t r : changed) {
        if (notify) NotifyRow(FolderTagTreeSelectionChanged, r);
        Invalidate();
    }
}

void ZTFolderTagTree::SelectItemByUuid(const ZTString& uuid, bool notify) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Rows hold their items weakly, so an item may be gone by now. Items below a collapsed row
        // have no row and cannot be found here.
        const auto item = m_rows[i]->item.lock();
        if (!item || !item->uuid) continue;
        ZTString text;
        item->uuid->ToString(text);
        if (!ZTString::IsEqual(text, uuid, kStringFoldCase)) continue;
        // The row's own selection notice goes out either way; notify decides about the additional
        // one below.
        SelectRow(int32_t(i), 0, true, false);
        if (notify) {
            ZTEvent notice;
            NotifyOwner(FolderTagTreeSelectedByUuid, notice);
        }
        return;
    }
}

int32_t ZTFolderTagTree::GetSelectedRows(std::vector<int32_t>& out) const {
    // Rows are appended and the whole of out is counted, so the result is the number selected when
    // out comes in empty.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->selected) out.push_back(int32_t(i));
    return int32_t(out.size());
}

void ZTFolderTagTree::GetDescendantRows(int32_t row, std::vector<int32_t>& out) const {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    const int32_t level = m_rows[size_t(row)]->level;
    // Rows are in depth-first order, so a subtree is the unbroken run of deeper rows behind its
    // top.
    for (size_t i = size_t(row) + 1; i < m_rows.size() && m_rows[i]->level > level; ++i) out.push_back(int32_t(i));
}

// Makes a snapshot of the row for the owner that stays valid when the rows are replaced. The row
// number must be valid.
std::shared_ptr<SReceiveFolderTagTreeItem> ZTFolderTagTree::MakeReceiveItem(int32_t row, bool includeRoots) const {
    const SInternalTagInfo& info = *m_rows[size_t(row)];
    auto out = std::make_shared<SReceiveFolderTagTreeItem>();
    out->kind = info.kind;
    out->orderKey = info.orderKey != 0;
    out->selected = info.selected;
    out->enabled = info.enabled;
    out->system = info.system;
    out->row = row;
    // The title alone is the starting value. BuildRowPaths replaces it with the path, but finds
    // nothing for a root row when roots are left out, and then the plain title remains.
    ZTString titlePath, displayPath;
    if (const auto item = info.item.lock(); item && item->title)
        titlePath = *item->title;
    else if (info.title)
        titlePath = *info.title;
    BuildRowPaths(row, titlePath, displayPath, ZTString(":"), includeRoots);
    out->titlePath = std::make_shared<ZTString>(titlePath);
    out->displayPath = std::make_shared<ZTString>(displayPath);
    return out;
}

// Lets the user edit the name in place and hands back the new text; storing it is up to the
// caller. Returns 0 for a new name, 1 when editing gave none, 2 for an empty one, 3 for an
// unchanged one, 4 for a row out of range and 5 for a row that is not editable or has lost its
// item.
int32_t ZTFolderTagTree::RenameRow(ZTString& result, int32_t row) {
    if (row < 0 || row >= int32_t(m_rows.size())) return 4;
    const SInternalTagInfo& info = *m_rows[size_t(row)];
    if (!info.editable || info.item.expired()) return 5;
    // Editing starts from the text the switch has chosen for display, so the user finds the name
    // as it is shown.
    const std::shared_ptr<ZTString>& shown = GetFolderTagTitleSwitch() ? info.title : info.displayText;
    const ZTString current = shown ? *shown : ZTString();
    SPoint scroll{0, 0};
    ContentGetScrollPosition(GetSelf(), scroll);
    // Laid out in content coordinates; the scroll position added on the right is taken off again
    // by the Offset below, so the field ends at the view's edge.
    SRect edit{info.rowRect.left + info.textRect.left + ScaleX(4), info.rowRect.top + ScaleY(5),
               GetBounds().right + scroll.x - ScaleX(6), info.rowRect.bottom - ScaleY(5)};
    // A text starting near or beyond the right edge would otherwise leave a field too narrow to
    // type in, or one of negative width.
    if (edit.right - edit.left < ScaleX(40)) edit.right = edit.left + ScaleX(40);
    edit.Offset(-scroll.x, -scroll.y);
    SRect screen = edit;
    ConvertRectToScreen(screen, edit);
    // The file-name kind keeps ":" out of a name, which would add a level to every path below it.
    if (!EditTextInPlace(result, current, screen, 0, 6, 64, 1, GetSelf())) return 1;
    if (result.GetLength() == 0) return 2;
    // A change of upper and lower case alone counts as unchanged.
    if (ZTString::IsEqual(result, current, kStringFoldCase)) return 3;
    return 0;
}

void ZTFolderTagTree::RevealChildren(const std::weak_ptr<SFolderTagTreeItem>& item) {
    const int32_t row = FindRowOfItem(item);
    if (row < 0) return;
    std::vector<int32_t> descendants;
    GetDescendantRows(row, descendants);
    int32_t bottom = 0;
    // Without descendants this stays 0 and the test below leaves the scroll position alone.
    for (int32_t d : descendants) bottom = std::max(bottom, m_rows[size_t(d)]->rowRect.bottom);
    SPoint scroll{0, 0};
    ContentGetScrollPosition(GetSelf(), scroll);
    const SRect bounds = GetBounds();
    const int32_t height = bounds.bottom - bounds.top;
    if (height + scroll.y >= bottom) return;
    int32_t y = bottom - height;
    if (y <= 0) return;
    // The last descendant comes into view unless that would push the row itself out at the top.
    // With height 200 and bottom 500, y is 300; a row whose top is at 250 limits it to 250.
    y = std::min(y, m_rows[size_t(row)]->rowRect.top);
    ContentSetScrollPosition(GetSelf(), scroll.x, y);
}

void ZTFolderTagTree::GetReceiveItemAt(std::shared_ptr<SReceiveFolderTagTreeItem>& out, int32_t screenX,
                                       int32_t screenY, bool includeRoots) {
    out.reset();
    SPoint point{0, 0};
    // When the conversion fails, out stays empty, just as for a point on no row.
    if (!ConvertPointFromScreen(point, SPoint{screenX, screenY})) return;
    int32_t row = -1;
    if (HitTestRow(row, point, false) != 0 && row >= 0) out = MakeReceiveItem(row, includeRoots);
}

void ZTFolderTagTree::NotifyRow(uint32_t kind, int32_t row) {
    ZTEvent notice;
    // The notice carries both a snapshot with paths and the weak item, so the owner can use the
    // texts or go to the item itself.
    notice.GetParameters().SetValue(FolderTagTreeReceiveItemKey.Get(), MakeReceiveItem(row, false));
    notice.GetParameters().SetValue(FolderTagTreeItemKey.Get(), m_rows[size_t(row)]->item);
    NotifyOwner(kind, notice);
}

// The tree is the content of a scroll view, and owners deal with that outer view, so notices go
// out through it.
void ZTFolderTagTree::NotifyOwner(uint32_t kind, ZTEvent& event) { ContentNotifyScrollViewWith(GetSelf(), kind, event); }

bool IsFolderTagSubtreeEditable(const std::weak_ptr<SFolderTagTreeItem>& item) {
    const auto locked = item.lock();
    // An item that is gone counts as not editable. One such entry anywhere below makes the whole
    // subtree not editable.
    if (!locked || !locked->IsEditable) return false;
    for (const auto& child : locked->children)
        if (child && !IsFolderTagSubtreeEditable(child)) return false;
    return true;
}

void ZTFolderTagTree::SetItems(const ZTFolderTagTrees& items) {
    // The old rows and their selection go; the new marks come from the items. The new rows have
    // sizes but no places yet, so Relayout must follow before they are drawn or tested.
    m_rows.clear();
    AppendRows(items, 0, nullptr);
}

void ZTFolderTagTree::AppendRows(const ZTFolderTagTrees& items, int32_t level, const SPathPrefix* prefix) {
    const bool list = (m_flags & ListMode) != 0;
    for (const auto& item : items) {
        if (!item) continue;
        auto row = MakeTagInfo(*item, level);
        // The link to the item is weak, so the rows do not keep alive what the owner has dropped.
        row->item = item;
        m_rows.push_back(row);
        if (!list) {
            // In the tree, children get rows when their parent is expanded. A list takes in all
            // levels, whatever the expanded state.
            if (item->expanded && !item->children.empty()) AppendRows(item->children, level + 1, nullptr);
            continue;
        }
        // The rows' own texts give way to their paths, so the paths are carried down from the ancestors'
        // texts rather than read back from the rows.
        SPathPrefix own;
        own.titles = prefix ? prefix->titles : ZTStringList();
        own.displays = prefix ? prefix->displays : ZTStringList();
        // Copied before the row's text is replaced below; otherwise the children would be given a
        // path where a single name belongs.
        if (row->title) own.titles.push_back(std::make_shared<ZTString>(*row->title));
        if (row->displayText) own.displays.push_back(std::make_shared<ZTString>(*row->displayText));
        // A child Plans of Work is listed as Work-Plans. MakeReceiveItem joins its paths with a
        // colon instead.
        const ZTString separator("-");
        ZTString titlePath, displayPath;
        if (!own.titles.empty()) ZTString::Join(titlePath, own.titles, separator);
        if (!own.displays.empty()) ZTString::Join(displayPath, own.displays, separator);
        row->title = std::make_shared<ZTString>(titlePath);
        if (row->displayText) {
            row->displayText = std::make_shared<ZTString>(displayPath);
            int32_t width = 0, height = 0;
            Measure(row->displayText, width, height);
            // The path is longer than the name MakeTagInfo measured, and Relayout takes the list's
            // width from this right edge.
            row->textRect.right = row->textRect.left + width;
        }
        if (!item->children.empty()) AppendRows(item->children, level + 1, &own);
    }
}

std::shared_ptr<ZTFolderTagTree::SInternalTagInfo> ZTFolderTagTree::MakeTagInfo(const SFolderTagTreeItem& item,
                                                                               int32_t level) const {
    auto row = std::make_shared<SInternalTagInfo>();
    // The alternate title decides whether there is any text to show; the switch merely replaces it
    // with the title where one exists.
    if (item.alternateTitle)
        row->displayText = std::make_shared<ZTString>(GetFolderTagTitleSwitch() && item.title ? *item.title
                                                                                              : *item.alternateTitle);
    if (item.title) row->title = std::make_shared<ZTString>(*item.title);
    // Text and icon are copied, so later changes to the item do not reach the row until SetItems
    // runs again.
    if (item.icon) row->icon = std::make_shared<ZTPiece>(*item.icon);
    row->kind = item.kind;
    row->orderKey = item.orderKey ? 1 : 0;
    row->selected = item.selected;
    row->enabled = item.enabled;
    row->system = item.IsSystem;
    row->editable = item.IsEditable;
    row->root = item.IsRoot;
    row->level = level;
    row->acceptsDropInto = item.noDrop == 0 ? 1 : 0;
    // 0 means no children, 1 expanded and 2 collapsed; drawing and RequestExpansion go by these
    // numbers.
    row->expanderState = item.children.empty() ? 0 : item.expanded ? 1 : 2;

    int32_t textWidth = 0, textHeight = 0;
    Measure(row->displayText, textWidth, textHeight);
    int32_t iconWidth = 0, iconHeight = 0;
    if (row->icon && row->icon->GetWidth() > 0 && row->icon->GetHeight() > 0) {
        iconWidth = row->icon->GetWidth();
        iconHeight = row->icon->GetHeight();
    }
    const int32_t h = ScaleY(24);
    if (m_flags & ListMode) {
        // The left part holds a margin and the icon, the right part a margin and the chevron.
        // Unscaled, with text 60, icon 16 and chevron 8 wide, a is 20 and b 12: the row is 92
        // wide, the icon covers 4 to 20 and the text 20 to 80.
        int32_t a = ScaleX(4), b = ScaleX(4);
        if (row->icon) a += iconWidth;
        if (HasChevron()) b += Pictures().chevron->GetWidth();
        row->rowRect = SRect{0, 0, textWidth + a + b, h};
        const int32_t top = (h - textHeight) / 2;
        row->textRect = SRect{a, top, a + textWidth, top + textHeight};
        if (row->icon) {
            const int32_t iconTop = (row->textRect.top + row->textRect.bottom) / 2 - iconHeight / 2;
            row->iconRect = SRect{a - iconWidth, iconTop, a, iconTop + iconHeight};
        }
        return row;
    }
    // Room to the left of the text for the margin, the expander and the folder picture or icon;
    // unscaled 4 + 10 + 20 = 34.
    const int32_t l = ScaleX(4) + ScaleX(10) + ScaleX(20);
    const int32_t step = ScaleX(17);
    // Row widths grow in steps, not with each letter. Unscaled, a text of 60 without an icon gives
    // 90 / 17 = 5 and r = 6 * 17 + 4 = 106. The added step makes up for the rounding down, so the
    // 72 from 34 to 106 hold the text.
    const int32_t q = (ScaleX(10) + ScaleX(20) + textWidth + iconWidth) / step;
    const int32_t r = (q + 1) * step - iconWidth + ScaleX(4);
    row->rowRect = SRect{0, 0, r, h};
    const int32_t top = (h - textHeight) / 2;
    row->textRect = SRect{l, top, r, top + textHeight};
    const int32_t iconTop = (row->textRect.top + row->textRect.bottom) / 2 - iconHeight / 2;
    row->iconRect = SRect{l - iconWidth, iconTop, l, iconTop + iconHeight};
    // An icon takes the folder's place: the folder rectangle shrinks to nothing and the expander
    // moves up against the icon. Unscaled, without an icon the folder covers 14 to 34 and the
    // expander 4 to 14; with an icon of 16 the expander covers 8 to 18.
    const int32_t folderLeft = iconWidth > 0 ? row->iconRect.left : row->iconRect.left - ScaleX(20);
    row->folderRect = SRect{folderLeft, 0, row->iconRect.left, h};
    row->expanderRect = SRect{folderLeft - ScaleX(10), 0, folderLeft, h};
    return row;
}

void ZTFolderTagTree::Relayout() {
    // Rows with the order key come first. The sort must be stable, because rows with equal keys
    // have to keep the depth-first order on which the parent and child lookups rest.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const auto& a, const auto& b) { return (a->orderKey & 0xFF) > (b->orderKey & 0xFF); });
    const SRect bounds = GetBounds();
    const bool list = (m_flags & ListMode) != 0;
    const int32_t x0 = list ? ScaleX(8) : ScaleX(3), gap = list ? ScaleY(7) : ScaleY(2);
    int32_t y = bounds.top + gap;
    int32_t widest = 0;
    if (list) {
        // Finds the widest text, as all list rows get one common width.
        for (const auto& row : m_rows) widest = std::max(widest, row->textRect.right);
        if (HasChevron()) widest += Pictures().chevron->GetWidth() + ScaleX(4);
    }
    SRect content{0, 0, 0, 0};
    bool any = false;
    for (const auto& row : m_rows) {
        SRect& r = row->rowRect;
        // Height and, in the tree, width are carried over from the old rectangle, so this method
        // can run again after each change of frame.
        const int32_t width = r.right - r.left, height = r.bottom - r.top;
        if (list) {
            // Rows fill the view and grow past it for a long text. With bounds 0 to 200, unscaled,
            // a widest of 150 gives 8 to 192 and one of 250 gives 8 to 258.
            r = SRect{bounds.left + x0, y, std::max(bounds.right - x0, widest + x0), y + height};
        } else {
            // Each level moves the row 10 to the right; unscaled, level 2 starts at 3 + 20 = 23.
            const int32_t left = bounds.left + x0 + row->level * ScaleX(10);
            r = SRect{left, y, left + width, y + height};
        }
        y = r.bottom + gap;
        // The first row starts the union by itself, as the empty rectangle at the origin is no
        // part of the content.
        if (!any) {
            content = r;
            any = true;
        } else {
            content.Union(r);
        }
    }
    if (any && !content.IsEmpty()) {
        // Adds the outer margin on all sides, so the last row can be scrolled clear of the edge.
        content.Inflate(x0, gap);
        ContentSetContentSize(GetSelf(), content.right - content.left, content.bottom - content.top);
    } else {
        // Without rows the size is set to nothing, so no scroll range is left from earlier
        // content.
        ContentSetContentSize(GetSelf(), 0, 0);
    }
}

int32_t ZTFolderTagTree::GetParentRow(int32_t row) const {
    if (row < 0 || row >= int32_t(m_rows.size())) return -1;
    const int32_t level = m_rows[size_t(row)]->level;
    // The nearest earlier row one level up is the parent. For a top-level row this looks for level
    // -1, finds none and gives -1.
    for (int32_t i = row - 1; i >= 0; --i)
        if (m_rows[size_t(i)]->level == level - 1) return i;
    return -1;
}

void ZTFolderTagTree::GetChildRows(int32_t row, std::vector<int32_t>& out) const {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    const int32_t level = m_rows[size_t(row)]->level;
    // The scan covers the whole subtree but takes direct children; it ends at the first row that
    // is no deeper than the given one.
    for (size_t i = size_t(row) + 1; i < m_rows.size() && m_rows[i]->level > level; ++i)
        if (m_rows[i]->level == level + 1) out.push_back(int32_t(i));
}

void ZTFolderTagTree::GetSiblingRows(int32_t row, std::vector<int32_t>& out) const {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    // The result includes the row itself. A top-level row has no parent to ask, so the top-level
    // rows stand in.
    const int32_t parent = GetParentRow(row);
    if (parent >= 0)
        GetChildRows(parent, out);
    else
        GetTopLevelRows(out);
}

void ZTFolderTagTree::GetTopLevelRows(std::vector<int32_t>& out) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->level == 0) out.push_back(int32_t(i));
}

std::weak_ptr<SFolderTagTreeItem> ZTFolderTagTree::GetRowItem(int32_t row) const {
    // An empty pointer for a row out of range looks to the caller like an item that is gone.
    if (row < 0 || row >= int32_t(m_rows.size())) return {};
    return m_rows[size_t(row)]->item;
}

int32_t ZTFolderTagTree::FindRowOfItem(const std::weak_ptr<SFolderTagTreeItem>& item) const {
    const auto wanted = item.lock();
    // An expired item must be turned away here, as its null would match the first row whose own
    // item is gone.
    if (!wanted) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i]->item.lock() == wanted) return int32_t(i);
    return -1;
}

void ZTFolderTagTree::BuildRowPaths(int32_t row, ZTString& titlePath, ZTString& displayPath,
                                    const ZTString& separator, bool includeRoots) const {
    if (row < 0 || row >= int32_t(m_rows.size())) return;
    ZTStringList titles, displays;
    // Climbs from the row to the top and inserts at the front, so the path reads from the ancestor
    // down.
    for (int32_t at = row; at >= 0; at = GetParentRow(at)) {
        const auto& r = m_rows[size_t(at)];
        // Ends at the first root, leaving out the root and anything above it.
        if (!includeRoots && r->root) break;
        if (r->title) titles.insert(titles.begin(), std::make_shared<ZTString>(*r->title));
        if (r->displayText) displays.insert(displays.begin(), std::make_shared<ZTString>(*r->displayText));
    }
    // With nothing collected the output keeps what the caller put there; MakeReceiveItem counts on
    // this.
    if (!titles.empty()) ZTString::Join(titlePath, titles, separator);
    if (!displays.empty()) ZTString::Join(displayPath, displays, separator);
}

std::shared_ptr<ZTFolderTagTree> AsFolderTagTree(const std::shared_ptr<ZTView>& view) {
    // Gives an empty pointer for an empty view or one of another class.
    return std::dynamic_pointer_cast<ZTFolderTagTree>(view);
}

std::shared_ptr<ZTView> CreateFolderTagTreeView() {
    auto tree = std::shared_ptr<ZTFolderTagTree>(new ZTFolderTagTree());
    // Needs the finished shared pointer, which does not exist yet while the constructor runs, so
    // creation takes two steps.
    ZTView::CompleteCreation(tree);
    auto scroll = ZTScrollView::Create();
    ZTScrollView::SetContentView(scroll, tree);
    // The caller gets the scroll view, not the tree; the functions below take that view and pass
    // the call on to the tree inside.
    return scroll;
}

void FolderTagTreeSetItems(const std::shared_ptr<ZTView>& scrollView, const ZTFolderTagTrees& items) {
    // The lambda must return a value like the second argument, so for a void method the comma
    // expression supplies the 0.
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.SetItems(items), 0; });
}

void FolderTagTreeRelayout(const std::shared_ptr<ZTView>& scrollView) {
    // To be called after FolderTagTreeSetItems, which leaves the new rows without places.
    CallFolderTagTree(scrollView, 0, [](ZTFolderTagTree& t) { return t.Relayout(), 0; });
}

uint32_t FolderTagTreeGetFlags(const std::shared_ptr<ZTView>& scrollView) {
    return CallFolderTagTree(scrollView, 0u, [](ZTFolderTagTree& t) { return t.GetTreeFlags(); });
}

void FolderTagTreeSetFlags(const std::shared_ptr<ZTView>& scrollView, uint32_t flags) {
    // The list flag shapes the rows while they are being built, so flags belong before the items.
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.SetTreeFlags(flags), 0; });
}

void FolderTagTreeUpdateHover(const std::shared_ptr<ZTView>& scrollView, uint32_t kind, const SPoint& point) {
    // Passing the kind of a mouse exit clears the hover, whatever the point.
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.UpdateHover(kind, point), 0; });
}

int32_t FolderTagTreeGetParentRow(const std::shared_ptr<ZTView>& scrollView, int32_t row) {
    return CallFolderTagTree(scrollView, -1, [&](ZTFolderTagTree& t) { return t.GetParentRow(row); });
}

void FolderTagTreeGetSiblingRows(const std::shared_ptr<ZTView>& scrollView, int32_t row, std::vector<int32_t>& out) {
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.GetSiblingRows(row, out), 0; });
}

void FolderTagTreeGetTopLevelRows(const std::shared_ptr<ZTView>& scrollView, std::vector<int32_t>& out) {
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.GetTopLevelRows(out), 0; });
}

std::weak_ptr<SFolderTagTreeItem> FolderTagTreeGetRowItem(const std::shared_ptr<ZTView>& scrollView, int32_t row) {
    return CallFolderTagTree(scrollView, std::weak_ptr<SFolderTagTreeItem>(),
                             [&](ZTFolderTagTree& t) { return t.GetRowItem(row); });
}

int32_t FolderTagTreeFindRowOfItem(const std::shared_ptr<ZTView>& scrollView,
                                   const std::weak_ptr<SFolderTagTreeItem>& item) {
    return CallFolderTagTree(scrollView, -1, [&](ZTFolderTagTree& t) { return t.FindRowOfItem(item); });
}

void FolderTagTreeSelectRow(const std::shared_ptr<ZTView>& scrollView, int32_t row, uint32_t modifiers, bool notify,
                            bool force) {
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.SelectRow(row, modifiers, notify, force), 0; });
}

void FolderTagTreeSelectItemByUuid(const std::shared_ptr<ZTView>& scrollView, const ZTString& uuid, bool notify) {
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.SelectItemByUuid(uuid, notify), 0; });
}

int32_t FolderTagTreeGetSelectedRows(const std::shared_ptr<ZTView>& scrollView, std::vector<int32_t>& out) {
    return CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.GetSelectedRows(out); });
}

int32_t FolderTagTreeRenameRow(const std::shared_ptr<ZTView>& scrollView, ZTString& result, int32_t row) {
    // The -1 lies outside the codes 0 to 5 of RenameRow, so the two cannot be confused.
    return CallFolderTagTree(scrollView, -1, [&](ZTFolderTagTree& t) { return t.RenameRow(result, row); });
}

void FolderTagTreeRevealChildren(const std::shared_ptr<ZTView>& scrollView,
                                 const std::weak_ptr<SFolderTagTreeItem>& item) {
    CallFolderTagTree(scrollView, 0, [&](ZTFolderTagTree& t) { return t.RevealChildren(item), 0; });
}

void FolderTagTreeGetReceiveItemAt(const std::shared_ptr<ZTView>& scrollView,
                                   std::shared_ptr<SReceiveFolderTagTreeItem>& out, int32_t screenX, int32_t screenY,
                                   bool includeRoots) {
    // Cleared here as well, so out does not keep an old item if the call does not get as far as
    // the tree.
    out.reset();
    CallFolderTagTree(scrollView, 0,
                      [&](ZTFolderTagTree& t) { return t.GetReceiveItemAt(out, screenX, screenY, includeRoots), 0; });
}

} // namespace Zantor
