#pragma once
// The sparse lists' view tests (the material list and the document child list): a list in its scroll
// view under the recording root, its notifications recorded by name with their item id and indexes, its
// thumbnail requests recorded (and answered with a blank image unless told not to), and the mouse on its
// cells. A side describes its list in a traits struct: the list class (ListType), its thumbnail request,
// the root's size, the recorded notifications and their parameter keys, a test item and the cast from the
// scroll view's content.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace listviewtest {

using namespace Zantor;

inline std::string Ints(const std::vector<int32_t>& v) {
    std::string out;
    for (int32_t i : v) out += (out.empty() ? "" : " ") + std::to_string(i);
    return out;
}

// A notification recorded under a name.
struct SNamed {
    ZTIdentifier* id;
    const char* name;
};

template <class Traits>
class ListViewTest : public tagviewtest::TagViewTest {
protected:
    using List = typename Traits::ListType;

    void SetUp() override {
        TagViewTest::SetUp();
        root->SetFrame(SRect{0, 0, Traits::kRootWidth, Traits::kRootHeight});
    }
    void TearDown() override {
        connections.clear();
        if (scroll) scroll->RemoveFromParent();
        scroll.reset();
        TagViewTest::TearDown();
    }
    // Records the list notifications that reach a view, by name with their item id and indexes; the drag
    // request is answered with dragEntries when set.
    void Record(const std::shared_ptr<ZTView>& at) {
        for (const SNamed& n : Traits::Notifications()) {
            const std::string name = n.name;
            connections.emplace_back(at->ConnectSenderHandler(
                [this, name](ZTEvent& e) -> uint32_t {
                    std::string line = name;
                    int64_t id = 0;
                    if (e.GetParameters().GetInt64Value(Traits::ItemIdKey().Get(), id))
                        line += " " + std::to_string(id);
                    std::shared_ptr<std::vector<int32_t>> v;
                    if (e.GetParameters().GetHeapIntVectorValue(Traits::IndexesKey().Get(), v) && v)
                        line += " [" + Ints(*v) + "]";
                    notes.push_back(line);
                    if (name == "drag" && dragEntries) {
                        std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>> entries;
                        if (e.GetParameters().GetValue(Traits::DragEntriesKey().Get(), entries) && entries)
                            *entries = *dragEntries;
                    }
                    return 1;
                },
                n.id->Get()));
        }
        connections.emplace_back(at->ConnectSenderHandler(
            [this](ZTEvent& e) -> uint32_t {
                std::shared_ptr<typename Traits::ThumbnailRequest> r;
                int64_t id = 0;
                e.GetParameters().GetInt64Value(Traits::ItemIdKey().Get(), id);
                if (e.GetParameters().GetValue(Traits::ThumbnailRequestKey().Get(), r) && r) {
                    thumbnailRequests.push_back(std::to_string(id) + ":" + std::to_string(r->width) + "x" +
                                                std::to_string(r->height));
                    if (!r->image && answerThumbnails) {
                        r->image = ZTVOffscreen::Create();
                        r->image->InitColor(r->width, r->height, 1);
                    }
                }
                return 1;
            },
            Traits::RequestThumbnail().Get()));
    }
    // A list of the given frame, style and mode in its scroll view (the one before goes), its notifications
    // recorded.
    List& Make(int32_t width, int32_t height, uint32_t style, int32_t mode) {
        connections.clear();
        if (scroll) scroll->RemoveFromParent();
        scroll = List::Create();
        ZTScrollView::SetScrollBarPlacement(scroll, 0);
        Place(scroll, SRect{0, 0, width, height});
        List& list = Get();
        list.SetFrame(SRect{0, 0, width, height});
        list.SetListStyle(style);
        list.SetDisplayMode(mode);
        list.UpdateLayout();
        Record(scroll);
        return list;
    }
    List& Get() { return *Traits::Cast(ZTScrollView::GetContentView(scroll)); }
    void Fill(int32_t n) {
        for (int32_t i = 0; i < n; ++i) Get().AddItem(Traits::Data(100 + i));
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

    std::shared_ptr<ZTView> scroll;
    std::vector<boost::signals2::scoped_connection> connections;
    std::vector<std::string> notes;
    std::vector<std::string> thumbnailRequests;
    bool answerThumbnails = true;
    std::shared_ptr<std::vector<std::shared_ptr<ZTFreeFormData>>> dragEntries;
};

} // namespace listviewtest
