/*
 * Drives a document child list through the shared list-view fixture and turns its drawing into
 * lines of text that tests can compare. DocumentListViewTraits hands ListViewTest the list's type,
 * keys and notification names. DocumentListViewTest adds Paint, which dispatches one draw event
 * carrying a ListContext and returns the calls recorded, and Has and Count then search those calls
 * by their opening words. Paint makes a new context for every draw, so lines from separate draws
 * never mix.
 */
#pragma once
// The document lists' view tests: a child list in its scroll view under the recording root, its
// notifications recorded by name, a recording context that also writes image copies, and draws with a
// chosen update rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/tests/ListViewTestKit.h"
#include "framework/library/tests/TagViewTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/controls/ZTScrollView.h"

namespace documentlisttest {

using namespace Zantor;
using Child = ZTDocumentChildList;

using listviewtest::Ints;

// A null title gives one built from the serial: Data(7) is titled "d7".
inline SDocumentListItemData Data(int32_t serial, const char* title = nullptr) {
    SDocumentListItemData d;
    d.serial = serial;
    d.title = ZTString(title ? title : ("d" + std::to_string(serial)).c_str());
    return d;
}

// Image copies are written as "Copy x y sx sy w h alpha mode".
class ListContext : public tagviewtest::TagContext {
public:
    // The source offscreen is left out of the line, so a test can check where a copy went and
    // which part it took, but not which image it came from.
    void DrawOffscreen(int32_t x, int32_t y, ZTVOffscreen&, int32_t sx, int32_t sy, int32_t w, int32_t h,
                       const ZTChannel& a, int32_t mode) override {
        Line("Copy", {x, y, sx, sy, w, h, mode}, {}, a);
    }
    // Points go into the call's name: (0,0), (4,0), (2,3) starts the line "Polygon 0,0 4,0 2,3".
    // The rectangle and the last number are dropped.
    void FillPolygon(const std::vector<SPoint>& p, const ZTRGBColor& c, const ZTChannel& a, const SRect*,
                     int32_t) override {
        std::string line = "Polygon";
        for (const SPoint& q : p) line += " " + std::to_string(q.x) + "," + std::to_string(q.y);
        Line(line, {}, {c}, a);
    }
};

struct DocumentListViewTraits {
    using ListType = ZTDocumentChildList;
    using ThumbnailRequest = SDocumentListItemRequestThumbnail;
    static constexpr int32_t kRootWidth = 1200;
    static constexpr int32_t kRootHeight = 900;
    // Pairs the address of each identifier with the short name used in recordings. The thumbnail
    // request is not in this table; it has its own accessor below.
    static std::vector<listviewtest::SNamed> Notifications() {
        return {{&Child::kDocChildListCurrentChanged, "current"}, {&Child::kDocChildListSelectionChanged, "selection"},
                {&Child::kDocChildListOpenItem, "open"},          {&Child::kDocChildListItemMenu, "menu"},
                {&Child::kDocChildListMessageClicked, "message"}, {&Child::kDocChildListBadgeA, "badgeA"},
                {&Child::kDocChildListBadgeB, "badgeB"},          {&Child::kDocChildListBadgeC, "badgeC"},
                {&Child::kDocChildListBadgeD, "badgeD"},          {&Child::kDocChildListStatusClicked, "status"},
                {&Child::kDocChildListCornerClicked, "corner"},   {&Child::kDocChildListKind1Click, "kind1"},
                {&Child::kDocChildListKind2Click, "kind2"},       {&Child::kDocChildListKind3Click, "kind3"},
                {&Child::kDocChildListRequestItems, "request"},   {&Child::kDocChildListCancelItems, "cancel"},
                {&Child::kDocChildListRequestRange, "range"},     {&Child::kDocChildListBeginDrag, "drag"}};
    }
    static const ZTIdentifier& ItemIdKey() { return Child::kDocChildListParamDocumentId; }
    static const ZTIdentifier& IndexesKey() { return Child::kDocChildListParamIndexes; }
    static const ZTIdentifier& DragEntriesKey() { return Child::kDocChildListParamDragEntries; }
    static const ZTIdentifier& ThumbnailRequestKey() { return Child::kDocChildListParamThumbnailRequest; }
    static const ZTIdentifier& RequestThumbnail() { return Child::kDocChildListRequestThumbnail; }
    // The namespace must be spelled out: a plain Data(serial) here would find this member first
    // and call itself without end.
    static SDocumentListItemData Data(int32_t serial) { return documentlisttest::Data(serial); }
    static std::shared_ptr<Child> Cast(const std::shared_ptr<ZTView>& content) { return AsDocumentChildList(content); }
};

class DocumentListViewTest : public listviewtest::ListViewTest<DocumentListViewTraits> {
protected:
    // One draw of the view with an update rectangle (the bounds when empty), with or without a colour table.
    std::vector<std::string> Paint(ZTView& view, const SRect& update = SRect{0, 0, 0, 0}, bool colours = true) {
        ListContext context;
        ZTDrawEventParameter p(DrawEvent);
        // The context lives on the stack, so the shared pointer gets a deleter that does nothing;
        // the default one would delete a local. A view must not keep the pointer after the
        // dispatch.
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
        // Origin and clip calls are dropped, leaving the view's other drawing. rfind(text, 0)
        // looks at position 0 alone, which makes it a starts-with test.
        for (const auto& call : context.calls)
            if (call.rfind("SetOrigin", 0) != 0 && call.rfind("SetClipRect", 0) != 0) own.push_back(call);
        return own;
    }
    static bool Has(const std::vector<std::string>& calls, const std::string& start) {
        for (const auto& c : calls)
            if (c.rfind(start, 0) == 0) return true;
        return false;
    }
    // Matches by prefix, as Has does: "Copy 1" also counts a line "Copy 10 5", so end the text
    // with a blank to pin down a whole number.
    static size_t Count(const std::vector<std::string>& calls, const std::string& start) {
        size_t n = 0;
        for (const auto& c : calls) n += c.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
};

} // namespace documentlisttest
