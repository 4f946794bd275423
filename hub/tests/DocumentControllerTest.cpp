// The document window's container controller: its layout dictionary saved and restored through the
// description events, the restore of damaged dictionaries, the relay of the window's document notices
// and a fresh document set for each catalog it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "hub/documents/RDProjectIndexPage.h"
#include "hub/tests/DocumentWindowTestKit.h"

namespace documentwindowtest {
namespace {

using Feature = RDDocumentFeatureController;
using List = ZTDocumentListController;

// The order matters because the round-trip test pairs its values with these keys by index: entry
// 0, the root splitter, gets 230, entry 3, the style, gets 32, and entries 6 and 7, the row sort
// pair, get 0 and 1. A key added or moved here needs the same change in that array.
const char* const kKeys[] = {"documentrootsplitterpos",         "documentlistsplitterpos",
                             "documentrightsplitterpos",        "documentliststyle2",
                             "documenticonsortmode",            "documenticondescendingsort",
                             "documentrowsortmode",             "documentrowdescendingsort",
                             "documentlistcolumnwidthname",     "documentlistcolumnwidthtype",
                             "documentlistcolumnwidthcloud",    "documentlistcolumnwidthfavorite",
                             "documentlistcolumnwidthexportdata", "documentlistcolumnwidthupdatedate"};

// The dictionary as "key=value" lines in the table's order; "-" for an absent key.
std::string Text(const ZTDictionary& d) {
    std::string out;
    for (const char* key : kKeys) {
        int64_t v = 0;
        // The condition finishes before either branch is evaluated, so v already holds the fetched
        // number when it is turned into text.
        out += std::string(key) + "=" + (d.GetInt64(v, ZTString(key)) ? std::to_string(v) : "-") + "\n";
    }
    return out;
}

// Fixture whose helpers go through the same public path as the window: Send dispatches a
// description event to the controller's view, and Save and Restore wrap it for the collect and
// apply kinds. The others read the feature controller back as text or numbers. All of them use the
// controller or the feature, so a test calls MakeWindow first.
class DocumentControllerTest : public DocumentWindowTest {
protected:
    // Returns what the dispatch returns, which the tests expect to be 1 for a handled description
    // event. A null dictionary sends the parameter without one, as reset and collect do, and a
    // null answer skips reading the reply.
    uint32_t Send(uint32_t kind, const ZTDictionary* dictionary, ZTDictionary* answer = nullptr) {
        ZTDescriptionEventParameter parameter(kind);
        if (dictionary) parameter.SetDictionary(*dictionary);
        ZTEvent event(kind);
        parameter.WriteTo(event);
        const uint32_t handled = controller->GetView()->DispatchEvent(event);
        // The reply travels in the event itself, so it can be read only after the dispatch,
        // through a second parameter built from that event.
        if (answer) ZTDescriptionEventParameter(event).GetDictionary(*answer);
        return handled;
    }
    // EXPECT does not leave the function, so a collect that goes unhandled still returns the
    // dictionary, and the comparison in the calling test then fails as well.
    ZTDictionary Save() {
        ZTDictionary out;
        EXPECT_EQ(Send(DescriptionCollectEvent, nullptr, &out), 1u);
        return out;
    }
    void Restore(const ZTDictionary& d) { EXPECT_EQ(Send(DescriptionApplyEvent, &d), 1u); }
    std::string Pair(void (Feature::*get)(int32_t&, int32_t&)) {
        // No test expects -9, so a getter that writes nothing shows up as "-9,-9" instead of
        // passing for a real pair.
        int32_t key = -9, descending = -9;
        // Called through a local: GCC's vptr check of a member-access object in a member-pointer call reads
        // a register that only the virtual branch sets, and reports a false type mismatch.
        Feature* const target = feature;
        (target->*get)(key, descending);
        return std::to_string(key) + "," + std::to_string(descending);
    }
    int32_t Style() {
        int32_t style = -9;
        feature->GetListStyle(style);
        return style;
    }
    std::string Widths() {
        // Six slots, one for each of the six column width keys. The text built from them is only
        // ever compared with another result of this function, so its trailing blank does no harm.
        int32_t w[6] = {};
        feature->GetColumnWidths(w);
        std::string out;
        for (int32_t v : w) out += std::to_string(v) + " ";
        return out;
    }
};

TEST_F(DocumentControllerTest, ASavedLayoutRestoresToTheSameDictionary) {
    Register({{"d0", {}}});
    MakeWindow();
    Search(1);
    // The test starts from the reset layout, which has the icon style, so the row style found at
    // the end must come from the restored value 32.
    ASSERT_EQ(Send(DescriptionResetEvent, nullptr), 1u);
    ZTDictionary stored;
    // The splitter positions and column widths all differ from one another, so two keys swapped in
    // the save or the restore change the text. Equal numbers would hide such a swap.
    const int64_t values[] = {230, 140, 120, 32, 0, 0, 0, 1, 180, 70, 80, 90, 100, 110};
    for (size_t i = 0; i < std::size(kKeys); ++i) stored.SetInt64(ZTString(kKeys[i]), values[i]);
    Restore(stored);
    const ZTDictionary saved = Save();
    // Only the keys of the table are compared. An additional key in the saved dictionary would not
    // show here.
    EXPECT_EQ(Text(saved), Text(stored));
    // Saved again after a restore of its own output: the same.
    Restore(saved);
    EXPECT_EQ(Text(Save()), Text(stored));
    EXPECT_EQ(Style(), Feature::kRowStyle);
    ZTEvent other(ControlNotificationEvent.Get());
    // The handler is called directly with an event of another kind and must answer 0, which tells
    // the caller that it did not take the event.
    EXPECT_EQ(controller->OnDescriptionEvent(other), 0u);
}

TEST_F(DocumentControllerTest, DamagedDictionariesRestoreTheDefaultsAndNeverThrow) {
    Register({{"d0", {}}});
    MakeWindow();
    Search(1);
    Send(DescriptionResetEvent, nullptr);
    // The widths are read back through the list instead of being compared with these six numbers,
    // because the list may replace a width, as it does with 0 further down.
    feature->SetColumnWidths({150, 60, 30, 30, 50, 100});
    const std::string resetWidths = Widths();
    Send(DescriptionResetEvent, nullptr);
    EXPECT_EQ(Widths(), resetWidths) << "a reset leaves the columns";
    EXPECT_EQ(Style(), Feature::kIconStyle);
    EXPECT_EQ(Pair(&Feature::GetIconSort), "2,1");
    EXPECT_EQ(Pair(&Feature::GetRowSort), "2,1");
    // The baseline for the cases that must not move the splitters, read while the positions are
    // still as the reset left them.
    const int32_t root = feature->GetRootSplitterPosition(), list = feature->GetListSplitterPosition();
    // The list takes a width of 0 as its own default for the column.
    feature->SetColumnWidths({0, 0, 0, 0, 0, 0});
    const std::string zeroWidths = Widths();
    // Non-zero widths go back in so that the first case has something to overwrite. The reset
    // inside the loop leaves the columns alone, so the later cases start with the zero widths
    // already in place.
    feature->SetColumnWidths({150, 60, 30, 30, 50, 100});
    // One damaged or partial dictionary and the layout expected after its restore. The sort pairs
    // are written "key,descending". The row pair is not compared for style 7, and splittersKept
    // chooses between the baseline positions and the fixed pair 260 and 130.
    struct Case {
        const char* name;
        std::function<void(ZTDictionary&)> fill;
        int32_t style;
        const char* icon;
        const char* row;
        bool splittersKept;
    };
    const Case cases[] = {
        {"empty", [](ZTDictionary&) {}, 16, "2,1", "2,1", true},
        {"icon key without its flag",
         [](ZTDictionary& d) { d.SetInt64(ZTString("documenticonsortmode"), 0); }, 16, "2,1", "2,1", true},
        {"icon key 1", [](ZTDictionary& d) {
             // Key 1 is neither 0 nor 2, so the icon pair becomes "2,0" and the stored flag 1 is
             // dropped. That differs from the default "2,1", so the case tells a normalised pair
             // from an ignored one.
             d.SetInt64(ZTString("documenticonsortmode"), 1);
             d.SetInt64(ZTString("documenticondescendingsort"), 1);
         }, 16, "2,0", "2,1", true},
        {"style 7 passed on", [](ZTDictionary& d) { d.SetInt64(ZTString("documentliststyle2"), 7); }, 7, "2,1", "2,1",
         true},
        {"texts instead of numbers", [](ZTDictionary& d) {
             // Text under a number key counts as absent, for the widths too, which therefore come
             // back as 0.
             for (const char* key : kKeys) d.SetString(ZTString(key), ZTString("wide"));
         }, 16, "2,1", "2,1", true},
        {"row pair out of range", [](ZTDictionary& d) {
             // The flag 1 is valid by itself, but key 99 makes the whole pair fall back to "2,1".
             d.SetInt64(ZTString("documentrowsortmode"), 99);
             d.SetInt64(ZTString("documentrowdescendingsort"), 1);
         }, 16, "2,1", "2,1", true},
        {"row flag out of range", [](ZTDictionary& d) {
             // The reverse of the case before: key 0 is valid, yet flag 5 discards it too. Taking
             // over the key alone would give a pair starting with 0.
             d.SetInt64(ZTString("documentrowsortmode"), 0);
             d.SetInt64(ZTString("documentrowdescendingsort"), 5);
         }, 16, "2,1", "2,1", true},
        {"booleans", [](ZTDictionary& d) {
             // A boolean is not read as a number, otherwise the style would be 1 here and the root
             // splitter would move.
             d.SetBool(ZTString("documentliststyle2"), 1);
             d.SetBool(ZTString("documentrootsplitterpos"), 1);
         }, 16, "2,1", "2,1", true},
        {"splitters only", [](ZTDictionary& d) {
             // These two numbers are repeated in the branch for moved splitters below and must
             // change together with it.
             d.SetInt64(ZTString("documentrootsplitterpos"), 260);
             d.SetInt64(ZTString("documentlistsplitterpos"), 130);
         }, 16, "2,1", "2,1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Send(DescriptionResetEvent, nullptr);
        // Moves the row pair away from its default, so finding "2,1" afterwards proves that the
        // restore wrote it and did not just leave it alone.
        feature->SetRowSort(0, 0);
        ZTDictionary d;
        c.fill(d);
        EXPECT_NO_THROW(Restore(d));
        EXPECT_EQ(Style(), c.style);
        EXPECT_EQ(Pair(&Feature::GetIconSort), c.icon);
        if (c.style != 7) {
            EXPECT_EQ(Pair(&Feature::GetRowSort), c.row);
        }
        EXPECT_EQ(Widths(), zeroWidths) << "absent widths restore as 0";
        if (c.splittersKept) {
            EXPECT_EQ(feature->GetRootSplitterPosition(), root);
            EXPECT_EQ(feature->GetListSplitterPosition(), list);
        } else {
            EXPECT_EQ(feature->GetRootSplitterPosition(), 260);
            EXPECT_EQ(feature->GetListSplitterPosition(), 130);
        }
        // The save writes a known style only.
        int64_t saved = 0;
        // The style 7 case gives this check its point: the controller reports 7 while the saved
        // dictionary holds 16.
        ASSERT_TRUE(Save().GetInt64(saved, ZTString("documentliststyle2")));
        EXPECT_EQ(saved, 16);
    }
}

// Ten incoming notices end in seven outgoing identifiers. The open, export and publish requests
// keep their own, while a button and a pick with the same number share one: ItemButton1Id and
// ItemPick1Id both arrive as "fanzine". The fourth button, "print", has no matching pick.
TEST_F(DocumentControllerTest, TheTenNoticesClimbWithTheirDocumentUnderTheHubsIdentifiers) {
    Register({{"d0", {}}});
    MakeWindow();
    ShowInWindow();
    Search(1, true);
    const auto document = controller->GetSetModel()->GetResult(0);
    ASSERT_TRUE(document);
    const auto above = shown->GetContentView();
    std::vector<std::string> heard;
    // Declared after heard, so the connections are destroyed first and no handler outlives the
    // vector it captures by reference.
    std::vector<boost::signals2::scoped_connection> connections;
    const struct {
        const ZTIdentifier* id;
        const char* name;
    } outgoing[] = {{&List::kDocumentListOpenRequest, "open"}, {&List::kDocumentListExportRequest, "notice2"},
                    {&List::kDocumentListPublishRequest, "notice4"}, {&ViewFanzineId, "fanzine"},
                    {&ViewKindleId, "kindle"},   {&ViewEpubId, "epub"}, {&ViewPrintId, "print"}};
    for (const auto& o : outgoing) {
        const std::string name = o.name;
        connections.emplace_back(above->ConnectSenderHandler(
            [&heard, name, document](ZTEvent& e) -> uint32_t {
                std::shared_ptr<ZTDocumentModel> carried;
                // The handler looks under this one key, although the button and pick notices come
                // in under DocumentKey1 to DocumentKey4. The controller therefore has to move the
                // document to the common key, or the entry reads "without".
                e.GetParameters().GetValue(DocumentModelParameterId.Get(), carried);
                heard.push_back(name + (carried == document ? " with the document" : " without"));
                return 1;
            },
            o.id->Get()));
    }
    struct Row {
        const ZTIdentifier* incoming;
        const ZTIdentifier* key;
        const char* heard;
    };
    const Row rows[] = {{&List::kDocumentListOpenRequest, &DocumentModelParameterId, "open"},
                        {&List::kDocumentListExportRequest, &DocumentModelParameterId, "notice2"},
                        {&List::kDocumentListPublishRequest, &DocumentModelParameterId, "notice4"},
                        {&Feature::ItemButton1Id, &Feature::DocumentKey1, "fanzine"},
                        {&Feature::ItemButton2Id, &Feature::DocumentKey2, "kindle"},
                        {&Feature::ItemButton3Id, &Feature::DocumentKey3, "epub"},
                        {&Feature::ItemButton4Id, &Feature::DocumentKey4, "print"},
                        {&Feature::ItemPick1Id, &Feature::DocumentKey1, "fanzine"},
                        {&Feature::ItemPick2Id, &Feature::DocumentKey2, "kindle"},
                        {&Feature::ItemPick3Id, &Feature::DocumentKey3, "epub"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.heard);
        heard.clear();
        ZTEvent notice;
        notice.GetParameters().SetValue(row.key->Get(), document);
        // The notice starts at the feature's view, below the controller, and is heard at the
        // content view above it, so the relay between the two is what is tested.
        EXPECT_EQ(feature->GetView()->NotifyWith(row.incoming->Get(), notice), 1u);
        EXPECT_EQ(heard, std::vector<std::string>{std::string(row.heard) + " with the document"});
        // Without its document: answered, nothing raised, nothing climbs on.
        heard.clear();
        ZTEvent bare;
        EXPECT_EQ(feature->GetView()->NotifyWith(row.incoming->Get(), bare), 1u);
        EXPECT_TRUE(heard.empty());
    }
    // A sender outside the table is not the controller's: it climbs on unchanged.
    int others = 0;
    connections.emplace_back(above->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++others;
            return 1;
        },
        Feature::SelectionPathsId.Get()));
    ZTEvent outside;
    // Called without a sender from the table, the handler must answer 0. Only then does the same
    // event, sent in the next line, reach the view above.
    EXPECT_EQ(controller->OnFeatureNotification(outside), 0u);
    feature->GetView()->NotifyWith(Feature::SelectionPathsId.Get(), outside);
    EXPECT_EQ(others, 1);
    // The list's open request, answered by the window with the document itself.
    heard.clear();
    ZTEvent open;
    // The list names the document by serial number alone. The handler above still receives the
    // model, so the number has to be resolved on the way up.
    open.GetParameters().SetIntValue(List::kDocumentListItemId.Get(), document->GetSerialNumber());
    feature->GetDocumentListView()->NotifyWith(List::kDocumentListOpenRequest.Get(), open);
    EXPECT_EQ(heard, std::vector<std::string>{"open with the document"});
}

TEST_F(DocumentControllerTest, EachCatalogGetsAFreshDocumentSetAndTheFormerIsClosed) {
    MakeWindow();
    // The test keeps its own reference, so the former set can still be asked for its observers
    // after the controller has let go of it.
    const auto first = controller->GetSetModel();
    ASSERT_TRUE(first);
    EXPECT_EQ(feature->GetTypedModel(), first);
    EXPECT_FALSE(first->GetObservers().empty()) << "the window observes its set";
    std::string closed;
    first->GetEventSender().ConnectKind(
        [&](ZTEvent&) -> uint32_t {
            closed += "first ";
            return 0;
        },
        ClosedEvent.Get());
    // The set that the window shows is compared with this model by manager: it has to work on the
    // same catalog manager as the model handed in.
    const auto second = ZTDocumentManageModel::Create(Win(documentCatalog), Win(root + "/ddb/DocumentFolderTag.mfta"),
                                                      Win(documents));
    controller->SetModel(second);
    // The handler appends on each call, so a set closed twice would read "first first " and fail.
    EXPECT_EQ(closed, "first ");
    EXPECT_TRUE(first->GetObservers().empty());
    const auto next = controller->GetSetModel();
    ASSERT_TRUE(next);
    EXPECT_NE(next, first);
    EXPECT_EQ(next->GetManager(), second->GetManager());
    EXPECT_EQ(feature->GetTypedModel(), next);
    controller->SetModel(nullptr);
    EXPECT_EQ(controller->GetSetModel(), next) << "no catalog, no new set";
}

} // namespace
} // namespace documentwindowtest
