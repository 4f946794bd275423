#pragma once
// The document lists' view tests: a child list in its scroll view under the recording root, its
// notifications recorded by name, a recording context that also writes image copies, and draws with a
// chosen update rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace documentlisttest {

using namespace Zantor;
using Child = ZTDocumentChildList;

inline std::string Ints(const std::vector<int32_t>& v) {
    std::string out;
    for (int32_t i : v) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

inline SDocumentListItemData Data(int32_t serial, const char* title = nullptr) {
    SDocumentListItemData d;
    d.serial = serial;
    d.title = ZTString(title ? title : ("d" + std::to_string(serial)).c_str());
    return d;
}

// Image copies are written as "Copy x y sx sy w h alpha mode".
class ListContext : public tagviewtest::TagContext {
public:
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen&, int32_t sx, int32_t sy, int32_t w, int32_t h,
                       const ZTChannel& a, int32_t mode) override {
        Line("Copy", {x, y, sx, sy, w, h, mode}, {}, a);
    }
    void FillPolygon(const std::vector<SPoint>& p, const ZTRGBColor& c, const ZTChannel& a, const SRect*,
                     int32_t) override {
        std::string line = "Polygon";
        for (const SPoint& q : p) line += " " + std::to_string(q.x) + "," + std::to_string(q.y);
        Line(line, {}, {c}, a);
    }
};

class DocumentListViewTest : public tagviewtest::TagViewTest {
protected:
    void SetUp() override {
        TagViewTest::SetUp();
        root->SetFrame(SRect{0, 0, 1200, 900});
    }
    void TearDown() override {
        connections.clear();
        if (scroll) scroll->RemoveFromParent();
        scroll.reset();
        TagViewTest::TearDown();
    }
    // Records the child list notifications that reach a view, by name with their document id and indexes.
    void Record(const std::shared_ptr<ZTView>& at) {
        struct Named {
            ZTIdentifier* id;
            const char* name;
        } names[] = {{&Child::kDocChildListCurrentChanged, "current"},
                     {&Child::kDocChildListSelectionChanged, "selection"},
                     {&Child::kDocChildListOpenItem, "open"},
                     {&Child::kDocChildListItemMenu, "menu"},
                     {&Child::kDocChildListMessageClicked, "message"},
                     {&Child::kDocChildListBadgeA, "badgeA"},
                     {&Child::kDocChildListBadgeB, "badgeB"},
                     {&Child::kDocChildListBadgeC, "badgeC"},
                     {&Child::kDocChildListBadgeD, "badgeD"},
                     {&Child::kDocChildListStatusClicked, "status"},
                     {&Child::kDocChildListCornerClicked, "corner"},
                     {&Child::kDocChildListKind1Click, "kind1"},
                     {&Child::kDocChildListKind2Click, "kind2"},
                     {&Child::kDocChildListKind3Click, "kind3"},
                     {&Child::kDocChildListRequestItems, "request"},
                     {&Child::kDocChildListCancelItems, "cancel"},
                     {&Child::kDocChildListRequestRange, "range"},
                     {&Child::kDocChildListBeginDrag, "drag"}};
        for (const Named& n : names) {
            const std::string name = n.name;
            connections.emplace_back(at->ConnectSenderHandler(
                [this, name](ZTEvent& e) -> uint32_t {
                    std::string line = name;
                    int64_t id = 0;
                    if (e.GetParameters().GetInt64Value(Child::kDocChildListParamDocumentId.Get(), id))
                        line += " " + std::to_string(id);
                    std::shared_ptr<std::vector<int32_t>> v;
                    if (e.GetParameters().GetHeapIntVectorValue(Child::kDocChildListParamIndexes.Get(), v) && v)
                        line += " [" + Ints(*v) + "]";
                    notes.push_back(line);
                    if (name == "drag" && dragEntries) {
                        std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>> entries;
                        if (e.GetParameters().GetValue(Child::kDocChildListParamDragEntries.Get(), entries) && entries)
                            *entries = *dragEntries;
                    }
                    return 1;
                },
                n.id->Get()));
        }
        connections.emplace_back(at->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                std::shared_ptr<SDocumentListItemRequestThumbnail> r;
                int64_t id = 0;
                e.GetParameters().GetInt64Value(Child::kDocChildListParamDocumentId.Get(), id);
                if (e.GetParameters().GetValue(Child::kDocChildListParamThumbnailRequest.Get(), r) && r) {
                    thumbnailRequests.push_back(std::to_string(id) + ":" + std::to_string(r->width) + "x" +
                                                std::to_string(r->height));
                    if (!r->image && answerThumbnails) {
                        r->image = ZTVOffscreen::Create();
                        r->image->InitColor(r->width, r->height, 1);
                    }
                }
                return 1;
            },
            Child::kDocChildListRequestThumbnail.Get()));
    }
    // A child list of the given frame, style and mode in its scroll view, its notifications recorded.
    Child& Make(int32_t width, int32_t height, uint32_t style, int32_t mode) {
        connections.clear();
        if (scroll) scroll->RemoveFromParent();
        scroll = Child::Create();
        ZTScrollView::SetScrollBarPlacement(scroll, 0);
        Place(scroll, SRect{0, 0, width, height});
        Child& list = Get();
        list.SetFrame(SRect{0, 0, width, height});
        list.SetListStyle(style);
        list.SetDisplayMode(mode);
        list.UpdateLayout();
        Record(scroll);
        return list;
    }
    Child& Get() { return *AsDocumentChildList(ZTScrollView::GetContentView(scroll)); }
    void Fill(int32_t n) {
        for (int32_t i = 0; i < n; ++i) Get().AddItem(Data(100 + i));
    }
    std::string Notes() {
        std::string out;
        for (const auto& n : notes) out += (out.empty() ? "" : ", ") + n;
        notes.clear();
        return out;
    }
    std::string Selected() {
        std::vector<int32_t> ids;
        Get().CollectSelectedIds(ids);
        return Ints(ids);
    }
    SPoint Scroll() {
        SPoint p{0, 0};
        ZTScrollView::GetScrollPosition(scroll, p);
        return p;
    }
    // The centre of cell i in view space.
    SPoint CellCentre(int32_t i) {
        const SRect r = Get().GetCellRect(i);
        const SPoint s = Scroll();
        return SPoint{(r.left + r.right) / 2 - s.x, (r.top + r.bottom) / 2 - s.y};
    }
    void Press(int32_t x, int32_t y, int32_t modifiers = 0) { Mouse(Get(), LeftButtonDownEvent, x, y, modifiers); }
    void Release(int32_t x, int32_t y, int32_t modifiers = 0) { Mouse(Get(), LeftButtonUpEvent, x, y, modifiers); }
    void Click(int32_t x, int32_t y, int32_t modifiers = 0) {
        Press(x, y, modifiers);
        Release(x, y, modifiers);
    }
    void Click(const SPoint& p, int32_t modifiers = 0) { Click(p.x, p.y, modifiers); }
    // One draw of the view with an update rectangle (the bounds when empty), with or without a colour table.
    std::vector<std::string> Paint(ZTView& view, const SRect& update = SRect{0, 0, 0, 0}, bool colours = true) {
        ListContext context;
        ZTDrawEventParameter p(DrawEvent);
        p.SetGraphicContext(std::shared_ptr<ZTGraphicContext>(&context, [](ZTGraphicContext*) {}));
        p.SetUpdateRect(update.IsEmpty() ? view.GetBounds() : update);
        p.SetDrawFlags(1);
        if (colours) {
            auto table = std::make_shared<std::vector<ZTRGBColor>>();
            for (int32_t i = 0; i < 20; ++i) table->push_back(controltest::Entry(i));
            p.SetColorTable(table);
        }
        ZTEvent event;
        p.WriteTo(event);
        view.DispatchEvent(event);
        std::vector<std::string> own;
        for (const auto& call : context.calls)
            if (call.rfind("SetOrigin", 0) != 0 && call.rfind("SetClipRect", 0) != 0) own.push_back(call);
        return own;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& start) {
        for (const auto& c : calls)
            if (c.rfind(start, 0) == 0) return true;
        return false;
    }
    static size_t Count(const std::vector<std::string>& calls, const std::string& start) {
        size_t n = 0;
        for (const auto& c : calls) n += c.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }

    std::shared_ptr<ZTView> scroll;
    std::vector<boost::signals2::scoped_connection> connections;
    std::vector<std::string> notes;
    std::vector<std::string> thumbnailRequests;
    bool answerThumbnails = true;
    std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>> dragEntries;
};

} // namespace documentlisttest
