// The weak-bound invokers of the information-area controller, the description events it forwards to its
// two windows (dictionaries compared whole, in their stream form), and the material window's local
// catalog list reached through the area.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/ZTDescriptionEventParameter.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/ui/view/ZTView.h"
#include "hub/import/RDInfoAreaInvokers.h"
#include "hub/infoarea/RDInfoAreaCall.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/tests/InfoAreaTestKit.h"

namespace infoareatest {
namespace {

// A dictionary's stream form: equal forms are equal dictionaries (keys are written in order).
std::string Form(const ZTDictionary& d) {
    // The stream is shared with the writer below, so the bytes can still be read from it once the
    // writer is gone.
    auto s = std::make_shared<ZTDataStream>();
    {
        // The writer lives in its own block and is destroyed before the bytes are read, so nothing
        // it might still hold back can be missing from the form.
        ZTExportStream w(s);
        d.Write(w);
    }
    // The length is passed explicitly because the form is binary: a zero byte inside it must not
    // end the string, or different dictionaries could compare equal.
    return std::string(reinterpret_cast<const char*>(s->GetBytes()), size_t(s->GetSize()));
}

ZTDictionary Dict(const char* key, int64_t value) {
    ZTDictionary d;
    d.SetInt64(ZTString(key), value);
    return d;
}

// A window's controller whose view records the description events it receives; it answers a collect
// event with its dictionary when it has one.
class RecordingWindow : public ZTController {
public:
    // Connects the same handler once for each of the three description kinds. The handler notes
    // the kind and the dictionary's form in heard, then answers only a collect event, and only
    // when the test has set answer.
    std::shared_ptr<ZTView> CreateView() override {
        auto view = ZTView::Create();
        for (const ZTIdentifier* kind : {&DescriptionResetEvent, &DescriptionApplyEvent, &DescriptionCollectEvent})
            connections.emplace_back(view->GetEventSender().ConnectKind(
                [this](ZTEvent& event) -> uint32_t {
                    ZTDictionary d;
                    ZTDescriptionEventParameter(event).GetDictionary(d);
                    const uint32_t kind = event.GetKind();
                    // Only the three kinds connected here reach the handler, so whatever is
                    // neither reset nor apply can be named collect.
                    heard.push_back({kind == DescriptionResetEvent ? "reset" : kind == DescriptionApplyEvent ? "apply"
                                                                                                            : "collect",
                                     Form(d)});
                    // Reset and apply return 0 even when an answer is set, so a test that sees
                    // them forwarded with result 1 knows the 1 does not come from this window.
                    if (kind != DescriptionCollectEvent || !answer) return 0;
                    // The reply starts from the event received, has its dictionary replaced, and
                    // is written back into that same event: the event itself carries the answer to
                    // whoever sent it.
                    ZTDescriptionEventParameter reply(event);
                    reply.SetDictionary(*answer);
                    reply.WriteTo(event);
                    return 1;
                },
                kind->Get()));
        return view;
    }
    struct SHeard {
        std::string kind, form;
    };
    std::vector<SHeard> heard;
    std::optional<ZTDictionary> answer;
    // Scoped connections disconnect when the window is destroyed, so the handler, which holds a
    // plain this, is not called afterwards.
    std::vector<boost::signals2::scoped_connection> connections;
};

// The controller is completed before its view is asked for. The returned view is not used here;
// the call is made so that the recording handlers are in place before an event is forwarded.
std::shared_ptr<RecordingWindow> MakeWindow() {
    auto c = std::make_shared<RecordingWindow>();
    ZTController::CompleteCreation(c);
    c->GetView();
    return c;
}

// The parameter and the event are made with the same kind, and WriteTo puts the dictionary into
// the event, where the recording handlers read it again.
ZTEvent DescriptionEvent(uint32_t kind, const ZTDictionary& d) {
    ZTDescriptionEventParameter p(kind);
    p.SetDictionary(d);
    ZTEvent event(kind);
    p.WriteTo(event);
    return event;
}

using InfoAreaInvokers = InfoAreaTest;

TEST_F(InfoAreaInvokers, AGoneOrForeignControllerIsCalledNothingAndAnswersZero) {
    auto c = Controller();
    std::weak_ptr<ZTController> weak = c;
    // Alive: the member runs (a sign-out counts even offline).
    EXPECT_EQ(InvokeSignOut(weak, 1), 1);
    EXPECT_EQ(c->GetSignOutCount(), 1);
    EXPECT_EQ(InvokeIgnoredNotice(weak, 4), 1);
    // Another class behind the reference: nothing runs.
    auto other = std::make_shared<ZTController>();
    ZTController::CompleteCreation(other);
    const std::weak_ptr<ZTController> foreign = other;
    // A plain ZTController is alive but is not an information-area controller, so the cast gives
    // null although the reference has not expired.
    EXPECT_EQ(CastToInfoAreaController(other), nullptr);
    EXPECT_EQ(InvokeSignOut(foreign, 1), 0);
    EXPECT_EQ(InvokeAutoSignIn(foreign), 0);
    EXPECT_EQ(InvokeRunSettingsBackup(foreign, 0), 0);
    EXPECT_EQ(RDInfoAreaController::GetJobManagementController(foreign), nullptr);
    // The record's reference is let go on every path.
    auto call = BindInfoAreaCall(weak, &RDInfoAreaController::SignOut, 1);
    ASSERT_TRUE(call.controller);
    EXPECT_EQ(CallInfoAreaHandler(call), 1);
    // The record is still in scope when expiry is asserted further down, so a reference left in it
    // would keep the controller alive and fail that check.
    EXPECT_FALSE(call.controller);
    // One count comes from InvokeSignOut and one from the bound call; the sign-out tried through
    // the foreign reference in between has added nothing.
    EXPECT_EQ(c->GetSignOutCount(), 2);
    auto foreignCall = BindInfoAreaCall(foreign, &RDInfoAreaController::SignOut, 1);
    EXPECT_EQ(CallInfoAreaHandler(foreignCall), 0);
    EXPECT_FALSE(foreignCall.controller);
    // Gone.
    c->GetView()->RemoveFromParent();
    // The fixture and this test each hold a reference, so both must be dropped before the weak one
    // can expire. The assertion after them makes sure the zeros collected below come from a gone
    // controller.
    controller_.reset();
    c.reset();
    ASSERT_TRUE(weak.expired());
    const std::vector<std::pair<std::string, int32_t>> answers{
        {"ReloadMaterialViews", InvokeReloadMaterialViews(weak)},
        {"SendServerAndCounts", InvokeSendServerAndCounts(weak, 3, 1)},
        {"NotifyModal", InvokeNotifyModal(weak, 1)},
        {"GoBack", InvokeGoBack(weak)},
        {"GoForward", InvokeGoForward(weak)},
        {"IgnoredNotice", InvokeIgnoredNotice(weak, 1)},
        {"SignOut", InvokeSignOut(weak, 2)},
        {"ShowJobList", InvokeShowJobList(weak)},
        {"SyncCloudCallback", InvokeSyncCloudCallback(weak)},
        {"AutoSignIn", InvokeAutoSignIn(weak)},
        {"RunCloudSync", InvokeRunCloudSync(weak)},
        {"RunSettingsBackup", InvokeRunSettingsBackup(weak, 1)},
    };
    for (const auto& [name, answer] : answers) EXPECT_EQ(answer, 0) << name;
    EXPECT_EQ(RDInfoAreaController::GetJobManagementController(weak), nullptr);
}

TEST_F(InfoAreaInvokers, TheAnswerPlaceTakesTheMembersAnswer) {
    browsertest::InstallPackages({}, InfoAreaHubStrings(false, "http://127.0.0.1:1"));
    auto c = Controller();
    const std::weak_ptr<ZTController> weak = c;
    // The module switch is off in these strings: the backup answers 1 without queuing anything.
    EXPECT_EQ(InvokeRunSettingsBackup(weak, 1), 1);
    // The start value is one the member is not expected to answer, so reading 1 afterwards shows
    // that the place was written.
    int32_t answer = -5;
    auto call = BindInfoAreaCall(weak, &RDInfoAreaController::RunSettingsBackup, 1, 1);
    call.answer = &answer;
    EXPECT_EQ(CallInfoAreaHandlerForShared(call), 1);
    EXPECT_EQ(answer, 1);
    // The controller is alive here, so this 0 is the member's own answer. A 0 from this invoker
    // therefore does not by itself mean that the controller is gone.
    EXPECT_EQ(InvokeAutoSignIn(weak), 0) << "no sign-in with the module switch off";
}

TEST_F(InfoAreaInvokers, DescriptionEventsReachBothWindowsUnderTheirKeys) {
    auto c = Controller();
    ZTDictionary both, documentOnly;
    both.SetDictionary(ZTString("materialcontrol"), Dict("m", 1));
    both.SetDictionary(ZTString("documentcontrol"), Dict("d", 2));
    documentOnly.SetDictionary(ZTString("documentcontrol"), Dict("d", 3));
    const std::string empty = Form(ZTDictionary());
    // Each row gives what is sent and what each window should hear. In the last row only
    // documentcontrol is present, with d = 3: the document window hears apply with that inner
    // dictionary, while the material window hears reset with an empty one.
    const struct {
        const char* name;
        uint32_t kind;
        ZTDictionary sent;
        std::string material, document;  // kind:form heard by each window
    } cases[] = {
        {"reset", DescriptionResetEvent.Get(), ZTDictionary(), "reset:" + empty, "reset:" + empty},
        {"apply both", DescriptionApplyEvent.Get(), both, "apply:" + Form(Dict("m", 1)), "apply:" + Form(Dict("d", 2))},
        {"apply without materialcontrol", DescriptionApplyEvent.Get(), documentOnly, "reset:" + empty,
         "apply:" + Form(Dict("d", 3))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // New windows for each case start with an empty heard list, so exactly one event per
        // window can be demanded.
        auto material = MakeWindow(), document = MakeWindow();
        c->materialController = material;
        c->documentController = document;
        ZTEvent event = DescriptionEvent(k.kind, k.sent);
        // Both recording windows return 0 for reset and apply, so the 1 says that the area handled
        // the event, not that a window did.
        EXPECT_EQ(c->ForwardDescriptionEvent(event), 1u);
        ASSERT_EQ(material->heard.size(), 1u);
        ASSERT_EQ(document->heard.size(), 1u);
        EXPECT_EQ(material->heard[0].kind + ":" + material->heard[0].form, k.material);
        EXPECT_EQ(document->heard[0].kind + ":" + document->heard[0].form, k.document);
    }
    // A window that is missing is skipped.
    c->documentController.reset();
    auto material = MakeWindow();
    c->materialController = material;
    ZTEvent reset = DescriptionEvent(DescriptionResetEvent.Get(), ZTDictionary());
    EXPECT_EQ(c->ForwardDescriptionEvent(reset), 1u);
    EXPECT_EQ(material->heard.size(), 1u);
    // Not a description event: not handled.
    ZTEvent plain(PageLoadedEvent.Get());
    EXPECT_EQ(c->ForwardDescriptionEvent(plain), 0u);
}

TEST_F(InfoAreaInvokers, ACollectEventGathersWhatTheWindowsAnswer) {
    auto c = Controller();
    auto material = MakeWindow(), document = MakeWindow();
    c->materialController = material;
    c->documentController = document;
    // Neither answers: the incoming dictionary stays as it was.
    ZTEvent untouched = DescriptionEvent(DescriptionCollectEvent.Get(), Dict("kept", 7));
    // The event counts as handled even though neither window answered.
    EXPECT_EQ(c->ForwardDescriptionEvent(untouched), 1u);
    ZTDictionary d;
    ZTDescriptionEventParameter(untouched).GetDictionary(d);
    EXPECT_EQ(Form(d), Form(Dict("kept", 7)));
    // Each window is asked with an empty dictionary; only the material window answers.
    material->answer = Dict("split", 210);
    ZTEvent asked = DescriptionEvent(DescriptionCollectEvent.Get(), ZTDictionary());
    EXPECT_EQ(c->ForwardDescriptionEvent(asked), 1u);
    // This is the second collect event the material window heard, so the last entry is the one to
    // look at.
    EXPECT_EQ(material->heard.back().form, Form(ZTDictionary()));
    ZTDictionary expected;
    expected.SetDictionary(ZTString("materialcontrol"), Dict("split", 210));
    // d still holds kept = 7 from the read above, so the comparison passes only if GetDictionary
    // replaces the old content instead of adding to it.
    ZTDescriptionEventParameter(asked).GetDictionary(d);
    EXPECT_EQ(Form(d), Form(expected));
    // Both answer.
    document->answer = Dict("style", 32);
    // The material window's answer is still set, so the expected dictionary grows to two keys,
    // each holding the inner dictionary of its own window.
    expected.SetDictionary(ZTString("documentcontrol"), Dict("style", 32));
    ZTEvent both = DescriptionEvent(DescriptionCollectEvent.Get(), ZTDictionary());
    EXPECT_EQ(c->ForwardDescriptionEvent(both), 1u);
    ZTDescriptionEventParameter(both).GetDictionary(d);
    EXPECT_EQ(Form(d), Form(expected));
}

TEST_F(InfoAreaInvokers, LocalCatalogEntriesMatchOnContentIdAndExactUuid) {
    auto c = Controller();
    // Without a material window nothing happens.
    c->AddLocalCatalogEntry(SCatalogLocation{Z("u1"), 1, Z("one")});
    auto feature = RDMaterialFeatureController::Create();
    auto material = RDMaterialController::Create();
    material->SetFeatureController(feature);
    c->materialController = material;
    // u1 with content id 1 is added twice to tell a first match from a match of all, and U1
    // differs from it only in case.
    for (const SCatalogLocation& e : {SCatalogLocation{Z("u1"), 1, Z("one")}, SCatalogLocation{Z("u1"), 2, Z("two")},
                                      SCatalogLocation{Z("u1"), 1, Z("again")}, SCatalogLocation{Z("U1"), 1, Z("up")}})
        c->AddLocalCatalogEntry(e);
    auto labels = [&feature] {
        std::string out;
        for (int32_t i = 0; i < feature->GetLocationCount(); ++i) {
            // A new entry is made on each turn because GetLocation leaves its argument unchanged
            // for an index it cannot serve; a reused one would repeat the previous entry.
            SCatalogLocation e;
            feature->GetLocation(i, e);
            out += (out.empty() ? "" : ",") + U(e.uuid) + "/" + std::to_string(e.contentId) + "/" + U(e.label);
        }
        return out;
    };
    EXPECT_EQ(labels(), "u1/1/one,u1/2/two,u1/1/again,U1/1/up");
    // The first entry of equal content id and uuid takes the label; another case of the uuid is another.
    c->UpdateLocalCatalogEntry(SCatalogLocation{Z("u1"), 1, Z("renamed")});
    // No entry has content id 3, and an update without a match adds none: the list keeps its four
    // entries.
    c->UpdateLocalCatalogEntry(SCatalogLocation{Z("u1"), 3, Z("none")});
    EXPECT_EQ(labels(), "u1/1/renamed,u1/2/two,u1/1/again,U1/1/up");
    // Same uuid, other content id: nothing removed; then the first match only.
    c->RemoveLocalCatalogEntry(SCatalogLocation{Z("U1"), 2, ZTString()});
    EXPECT_EQ(feature->GetLocationCount(), 4);
    // The label is left empty while the stored one is "renamed", so removal does not compare
    // labels. The later u1/1/again moves up but stays.
    c->RemoveLocalCatalogEntry(SCatalogLocation{Z("u1"), 1, ZTString()});
    EXPECT_EQ(labels(), "u1/2/two,u1/1/again,U1/1/up");
    // Three entries are left at indices 0 to 2, so index 3 equals the count. The filled entry
    // shows whether a failed read writes anything.
    SCatalogLocation out{Z("left"), 9, Z("alone")};
    feature->GetLocation(3, out);
    EXPECT_EQ(U(out.uuid), "left") << "an index at the count leaves the entry unchanged";
    // The search goes by uuid alone and respects case: it passes over both u1 entries and
    // overwrites out with the last one.
    feature->FindLocation(out, Z("U1"));
    EXPECT_EQ(U(out.label), "up");
    c->ClearLocalCatalogEntries();
    EXPECT_EQ(feature->GetLocationCount(), 0);
}

} // namespace
} // namespace infoareatest
