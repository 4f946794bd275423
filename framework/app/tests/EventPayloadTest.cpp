/*
 * Exercises the event payload classes together with cursors, form-data items and the form-data
 * format table. A list of type-erased cases drives one common round trip through ZTEvent, and
 * separate tests cover what differs per class: which fields a read resets or keeps, derived
 * values, and refused kinds. Where platform calls matter, a test first installs a table of
 * recording functions through SetPlatformServices; these log into globals that the test then
 * inspects. TearDown puts an empty table back, so a test that needs a recorder has to install it
 * itself before creating items or cursors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <type_traits>
#include <sstream>

#include "framework/app/ZTApplicationBootArgumentEventParameter.h"
#include "framework/app/ZTApplicationOpenFileEventParameter.h"
#include "framework/app/ZTApplicationOpenURLEventParameter.h"
#include "framework/app/ZTApplicationQuitEventParameter.h"
#include "framework/app/ZTApplicationStartEventParameter.h"
#include "framework/app/ZTApplicationStateEventParameter.h"
#include "framework/app/ZTCloseEventParameter.h"
#include "framework/app/ZTCursor.h"
#include "framework/app/ZTDeviceEventParameter.h"
#include "framework/app/ZTDialMenuEventParameter.h"
#include "framework/app/ZTDisplayEventParameter.h"
#include "framework/app/ZTDrawEventParameter.h"
#include "framework/app/ZTDropSourceEventParameter.h"
#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTGestureEventParameter.h"
#include "framework/app/ZTHitTestEventParameter.h"
#include "framework/app/ZTHotKeyEventParameter.h"
#include "framework/app/ZTInputMethodEventParameter.h"
#include "framework/app/ZTKeyboardEventParameter.h"
#include "framework/app/ZTMouseEventParameter.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTPowerEventParameter.h"
#include "framework/app/ZTToolTipEventParameter.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;
using exceptiontest::CodeOf;

namespace Zantor {
// Opaque to this library; the tests only need distinct objects.
class ZTView {
public:
    virtual ~ZTView() = default;
};
} // namespace Zantor

namespace {

// Works per UTF-16 unit: a unit of 0x80 or more becomes '?', so a surrogate pair gives two of them
// and different non-ASCII texts can compare equal. Use it for ASCII expectations.
std::string Plain(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// A value of a type no payload uses, stored under a payload's key.
struct Foreign {
    int v = 7;
};

// One payload class with its type hidden behind two closures, so that unrelated classes fit in one
// vector and one loop can run the same checks on them.
struct PayloadCase {
    const char* name;
    // True when WriteTo stores no record for a kind the class does not accept. The event's kind is
    // written in either case.
    bool gated;
    // Writes a payload of the given kind (with a distinctive field set) into the event.
    std::function<void(uint32_t kind, ZTEvent& event)> write;
    // Reads the event back: "kind field" of what the reader holds.
    std::function<std::string(const ZTEvent& event)> read;
    // Key the record is stored under in the event's parameters.
    uint32_t key;
    // A kind the class accepts; it must not be 0, because 0 is how a payload reports a refused
    // kind.
    uint32_t ownKind;
    // A kind the class refuses: reading an event of this kind has to give default fields.
    uint32_t otherKind;
    std::string defaults;  // what read answers for defaults with kind 0
};

// Builds a case from a payload class and two callables: set fills a distinctive field, get turns
// the fields into text. kindSetter may be left out only when P can be constructed from a kind; for
// any other class write would call an empty std::function, which throws std::bad_function_call.
// When it is given, it is used even if the constructor exists.
template <class P, class Set, class Get>
PayloadCase Make(const char* name, bool gated, uint32_t key, uint32_t own, uint32_t other, Set set, Get get,
                 std::function<void(P&, uint32_t)> kindSetter = nullptr) {
    PayloadCase c;
    c.name = name;
    c.gated = gated;
    c.key = key;
    c.ownKind = own;
    c.otherKind = other;
    c.write = [set, kindSetter](uint32_t kind, ZTEvent& e) {
        P p;
        // Decided at compile time, because P(kind) would not compile for a class without such a
        // constructor.
        if constexpr (std::is_constructible_v<P, uint32_t>) {
            if (kindSetter) kindSetter(p, kind);
            else p = P(kind);
        } else {
            kindSetter(p, kind);
        }
        set(p);
        p.WriteTo(e);
    };
    c.read = [get](const ZTEvent& e) {
        P p(e);
        std::ostringstream s;
        // The kind is reduced to a word so that texts stay comparable across kinds: a keyboard
        // payload with key code 19 reads "own 19".
        s << (p.GetKind() != 0 ? "own" : "none") << ' ' << get(p);
        return s.str();
    };
    std::ostringstream d;
    // Built from a default-constructed P through the same getter. "none " has five characters and
    // "own " four, and the round-trip test relies on these lengths when it cuts the prefix off.
    d << "none " << get(P());
    c.defaults = d.str();
    return c;
}

class EventPayloadTest : public ::testing::Test {
protected:
    void SetUp() override { ZTIdentifierRegistry::Create(); }
    // The services outlive a test, so without this the recorders of one test would still answer in
    // the next.
    void TearDown() override { SetPlatformServices(SPlatformServices{}); }
};

// Gives one case per payload class; a class added here falls under all the round-trip checks.
// Identifiers are turned into numbers during the call, which the tests make from their bodies,
// after SetUp has created the registry. A new case needs a field value that differs from the
// default, or the check that the field travelled fails.
std::vector<PayloadCase> AllPayloads() {
    // Passed for the cases that set their kind through SetKind instead of at construction.
    auto setKindOf = [](auto& p, uint32_t k) { p.SetKind(k); };
    std::vector<PayloadCase> v;
    // Reads "3/5" once written. The second field defaults to 90 and not to 0, so a reader that
    // merely zeroed its fields on a refused kind would be caught.
    v.push_back(Make<ZTMouseEventParameter>(
        "mouse", true, MouseEventKey, MouseWheelEvent, KeyDownEvent,
        [](auto& p) { p.SetWheelSteps(3); p.SetPenValue3(5); },
        [](const auto& p) { return std::to_string(p.GetWheelSteps()) + "/" + std::to_string(p.GetPenValue3()); }));
    v.push_back(Make<ZTKeyboardEventParameter>(
        "keyboard", true, KeyboardEventKey, KeyUpEvent, MouseMovedEvent, [](auto& p) { p.SetKeyCode(19); },
        [](const auto& p) { return std::to_string(p.GetKeyCode()); }));
    // The distance is printed through a stream, which gives "2.5"; its default is 1, so the two
    // texts differ.
    v.push_back(Make<ZTGestureEventParameter>(
        "gesture", true, GestureEventKey, ZoomChangedEvent, HitTestEvent,
        [](auto& p) { p.SetDistance(2.5); },
        [](const auto& p) { std::ostringstream s; s << p.GetDistance(); return s.str(); }));
    v.push_back(Make<ZTHitTestEventParameter>(
        "hit test", false, HitTestEventKey, HitTestEvent, DrawEvent, [](auto& p) { p.SetHitPart(9); },
        [](const auto& p) { return std::to_string(p.GetHitPart()); }));
    v.push_back(Make<ZTDrawEventParameter>(
        "draw", false, DrawEventKey, DrawEvent, HitTestEvent, [](auto& p) { p.SetDrawFlags(5); },
        [](const auto& p) { return std::to_string(p.GetDrawFlags()); }));
    // DragMovedEvent is a drag kind as well, but this class refuses it, so the case shows that
    // closely related kinds are kept apart.
    v.push_back(Make<ZTDropTargetEventParameter>(
        "drop target", true, DropTargetEventKey, DropEvent, DragMovedEvent, [](auto& p) { p.SetEffect(2); },
        [](const auto& p) { return std::to_string(p.GetEffect()); }));
    // Continuation defaults to 3 and the cursor to 1, so a written record reads "1/1" against
    // "3/1" for the defaults: the first number carries the proof.
    v.push_back(Make<ZTDropSourceEventParameter>(
        "drop source", true, DropSourceEventKey, DragContinueQuestionEvent, DropEvent,
        [](auto& p) { p.SetContinuation(1); },
        [](const auto& p) { return std::to_string(p.GetContinuation()) + "/" + std::to_string(p.GetCursor()); }));
    // No field besides the kind is looked at. The getter's fixed "-" makes the defaults "none -",
    // the text by which the round trip knows to leave out the field comparison.
    v.push_back(Make<ZTPowerEventParameter>(
        "power", false, PowerEventKey, SuspendEvent, DisplaySettingsChangedEvent, [](auto&) {},
        [](const auto&) { return std::string("-"); }, std::function<void(ZTPowerEventParameter&, uint32_t)>(setKindOf)));
    v.push_back(Make<ZTApplicationStateEventParameter>(
        "state", false, ApplicationStateEventKey, ApplicationStateEvent, QuitEvent, [](auto& p) { p.SetActive(1); },
        [](const auto& p) { return std::to_string(p.GetActive()); }));
    // Permission defaults to 1, so 0 is the value that tells a carried record from a default one.
    // The close case further down works the same way.
    v.push_back(Make<ZTApplicationQuitEventParameter>(
        "quit", false, ApplicationQuitEventKey, QuitRequestEvent, ApplicationStateEvent,
        [](auto& p) { p.SetPermission(0); }, [](const auto& p) { return std::to_string(p.GetPermission()); }));
    auto listSet = [](auto& p) { p.SetStrings({ZTString("a"), ZTString("b")}); };
    // Joins the count and the second string: the filled list gives "2b". For an empty list index 1
    // is out of range, GetString leaves an empty text and the result is "0".
    auto listGet = [](const auto& p) {
        ZTString s;
        p.GetString(1, s);
        return std::to_string(p.GetCount()) + Plain(s);
    };
    v.push_back(Make<ZTApplicationOpenURLEventParameter>("open URL", false, ApplicationOpenURLEventKey, OpenURLEvent,
                                                         OpenFilesEvent, listSet, listGet));
    v.push_back(Make<ZTApplicationOpenFileEventParameter>("open files", false, ApplicationOpenFileEventKey,
                                                          OpenFilesEvent, OpenURLEvent, listSet, listGet));
    v.push_back(Make<ZTApplicationBootArgumentEventParameter>("boot arguments", false,
                                                              ApplicationBootArgumentEventKey,
                                                              BootArgumentsSecondFormEvent, OpenFilesEvent, listSet,
                                                              listGet));
    // Adds two numbers to the list text: written it reads "2b/3/6", while the defaults give
    // "0/1/0" because the start mode rests at 1.
    v.push_back(Make<ZTApplicationStartEventParameter>(
        "start", false, ApplicationStartEventKey, ApplicationStartEvent, OpenFilesEvent,
        [listSet](auto& p) { listSet(p); p.SetStartMode(3); p.SetModifiers(6); },
        [listGet](const auto& p) {
            return listGet(p) + "/" + std::to_string(p.GetStartMode()) + "/" + std::to_string(p.GetModifiers());
        }));
    v.push_back(Make<ZTDisplayEventParameter>(
        "display", false, DisplayEventKey, WorkAreaChangedEvent, DevicesChangedEvent, [](auto&) {},
        [](const auto&) { return std::string("-"); }, std::function<void(ZTDisplayEventParameter&, uint32_t)>(setKindOf)));
    v.push_back(Make<ZTDeviceEventParameter>(
        "device", false, DeviceEventKey, DevicesChangedEvent, WorkAreaChangedEvent, [](auto&) {},
        [](const auto&) { return std::string("-"); }, std::function<void(ZTDeviceEventParameter&, uint32_t)>(setKindOf)));
    v.push_back(Make<ZTDialMenuEventParameter>(
        "dial menu", false, DialMenuEventKey, DialMenuRotationEvent, DevicesChangedEvent,
        [](auto& p) { p.SetRotation(12.5); },
        [](const auto& p) { std::ostringstream s; s << p.GetRotation(); return s.str(); },
        std::function<void(ZTDialMenuEventParameter&, uint32_t)>(setKindOf)));
    v.push_back(Make<ZTCloseEventParameter>(
        "close", false, CloseEventKey, CloseRequestEvent, QuitEvent, [](auto& p) { p.SetPermission(0); },
        [](const auto& p) { return std::to_string(p.GetPermission()); }));
    v.push_back(Make<ZTToolTipEventParameter>(
        "tooltip", false, ToolTipEventKey, AreaToolTipRequestEvent, DrawEvent, [](auto& p) { p.SetArea(4); },
        [](const auto& p) { return std::to_string(p.GetArea()); }));
    // Both entries point at the same view, which is enough here since only the list's size is
    // compared: 2 when written, 0 by default.
    v.push_back(Make<ZTHotKeyEventParameter>(
        "hot key", false, HotKeyEventKey, FindKeyViewsEvent, DrawEvent,
        [](auto& p) { p.SetViews(ZTViewList(2, std::make_shared<ZTView>())); },
        [](const auto& p) { ZTViewList l; p.GetViews(l); return std::to_string(l.size()); }));
    v.push_back(Make<ZTInputMethodEventParameter>(
        "input method", true, InputMethodEventKey, CompositionFontEvent, DrawEvent,
        [](auto& p) { p.SetResult(4); p.SetRect(SRect{1, 2, 3, 4}); },
        [](const auto& p) { return std::to_string(p.GetResult()) + "/" + std::to_string(p.GetRect().bottom); },
        std::function<void(ZTInputMethodEventParameter&, uint32_t)>(setKindOf)));
    v.push_back(Make<ZTFormDataEventParameter>(
        "form data", false, FormDataEventKey, FormDataRequestEvent, DrawEvent, [](auto& p) { p.SetFormat(77); },
        [](const auto& p) { return std::to_string(p.GetFormat()); }));
    return v;
}

// For each class this covers an accepted kind, kind 0, a refused kind, a stored value of the wrong
// type and a missing record. The last three have to end in default fields, but only the refused
// kind may also turn the payload's kind into 0.
TEST_F(EventPayloadTest, EveryPayloadClassRoundTrips) {
    for (const PayloadCase& c : AllPayloads()) {
        SCOPED_TRACE(c.name);
        // Stops at once, since with a zero kind the "own" and "none" prefixes would no longer tell
        // acceptance from refusal.
        ASSERT_NE(c.ownKind, 0u);
        // Written with its own kind and read back: kind and fields kept.
        ZTEvent e;
        c.write(c.ownKind, e);
        EXPECT_EQ(e.GetKind(), c.ownKind);
        const std::string written = c.read(e);
        EXPECT_EQ(written.substr(0, 4), "own ");
        // Cutting four characters from "own 19" leaves "19", and cutting five from the defaults
        // leaves the default field, so only the field texts are compared.
        if (c.defaults != "none -") {
            EXPECT_NE(written.substr(4), c.defaults.substr(5)) << "the field did not travel";
        }
        // Written with kind 0: the event's kind is 0; only ungated writers store the record.
        ZTEvent zero(12345);
        c.write(0, zero);
        EXPECT_EQ(zero.GetKind(), 0u);
        EXPECT_EQ(zero.GetParameters().Contains(c.key), !c.gated);
        // A record read from an event of another kind gives defaults and kind 0.
        ZTEvent other = e;
        other.SetKind(c.otherKind);
        EXPECT_EQ(c.read(other), c.defaults);
        // A foreign value under the key reads as defaults, keeping the kind.
        ZTEvent foreign(c.ownKind);
        // Same key but another type: the reader has to check what is stored before using it, and
        // must not treat the mismatch as a refused kind.
        foreign.GetParameters().SetValue(c.key, Foreign{});
        EXPECT_EQ(c.read(foreign), "own " + c.defaults.substr(5));
        // No record at all.
        EXPECT_EQ(c.read(ZTEvent(c.ownKind)), "own " + c.defaults.substr(5));
    }
}

// Requires a parameter key of its own for each class. With a shared key, one class's record would
// replace another's in the same event, and the type check on reading would then turn it into
// defaults.
TEST_F(EventPayloadTest, KindsOfEveryClassAreDistinct) {
    std::set<uint32_t> seen;
    std::set<uint32_t> keys;
    for (const PayloadCase& c : AllPayloads()) {
        EXPECT_TRUE(keys.insert(c.key).second) << c.name;
        seen.insert(c.ownKind);
    }
    EXPECT_EQ(keys.size(), AllPayloads().size());
}

TEST_F(EventPayloadTest, MouseDefaultsKindsAndGroups) {
    ZTEvent key(KeyDownEvent);
    // Constructing from an event of a refused kind still gives a usable object: kind 0 and default
    // fields, with pen value 3 resting at 90 while pen value 2 rests at 0.
    ZTMouseEventParameter fromKey(key);
    EXPECT_EQ(fromKey.GetKind(), 0u);
    EXPECT_EQ(fromKey.GetPenValue2(), 0);
    EXPECT_EQ(fromKey.GetPenValue3(), 90);

    ZTMouseEventParameter m(KeyDownEvent);
    EXPECT_EQ(m.GetKind(), 0u);
    // A refused kind is reported by 0 and leaves the held kind alone; an accepted one is reported
    // by 1.
    EXPECT_EQ(m.SetKind(KeyDownEvent), 0);
    EXPECT_EQ(m.GetKind(), 0u);
    EXPECT_EQ(m.SetKind(RightButtonUpEvent), 1);
    EXPECT_TRUE(m.IsContextMenuTrigger());
    struct Group {
        const ZTIdentifier* kind;
        int32_t group;
    };
    // Movement kinds belong to group 1, button kinds to 2 and the wheel to 3. The context-menu and
    // capture-lost entries give 0, the same answer as a payload without a kind, so group 0 alone
    // does not mean that no kind is set.
    const Group groups[] = {{&MouseMovedEvent, 1},       {&MouseEnteredEvent, 1},       {&MouseExitedEvent, 1},
                            {&LeftButtonDownEvent, 2},   {&OtherButtonUpEvent, 2},      {&RightButtonDoubleClickEvent, 2},
                            {&MouseWheelEvent, 3},       {&ContextMenuPressEvent, 0},   {&ContextMenuReleaseEvent, 0},
                            {&MouseCaptureLostEvent, 0}};
    for (const Group& g : groups) {
        ZTMouseEventParameter p(g.kind->Get());
        EXPECT_EQ(p.GetKindGroup(), g.group);
    }
    EXPECT_EQ(ZTMouseEventParameter().GetKindGroup(), 0);
    EXPECT_FALSE(ZTMouseEventParameter(LeftButtonDownEvent).IsContextMenuTrigger());

    // Integer points drop the fraction toward zero instead of rounding down: -0.5 becomes 0 and
    // 2.9 becomes 2, and below -3.7 becomes -3, where rounding down would give -4.
    m.SetViewLocation(SPointD{-0.5, 2.9});
    EXPECT_EQ(m.GetPoint(), (SPoint{0, 2}));
    m.SetWindowLocation(SPointD{-3.7, 8.2});
    EXPECT_EQ(m.GetWindowPoint(), (SPoint{-3, 8}));

    // The flags are added one after another and none is taken back, so each answer shows which one
    // wins: a modal dialog (2) over an open menu (3), that over a popup (4), and 1 when none is
    // set. The numbers are codes and do not follow the order of precedence.
    EXPECT_EQ(m.GetBlockingState(), 1);
    m.SetBlockedByPopup(1);
    EXPECT_EQ(m.GetBlockingState(), 4);
    m.SetOpenMenuWindow(1);
    EXPECT_EQ(m.GetBlockingState(), 3);
    m.SetBlockedByModalDialog(1);
    EXPECT_EQ(m.GetBlockingState(), 2);

    // Clear goes back to the defaults, which includes lowering all three blocking flags and
    // putting 90, not 0, into pen value 3.
    m.Clear();
    EXPECT_EQ(m.GetKind(), 0u);
    EXPECT_EQ(m.GetBlockingState(), 1);
    EXPECT_EQ(m.GetPenValue3(), 90);
}

// The two converters are deliberately not inverses: going to the window and back shifts a point by
// (-9, -18), so a conversion that skips a step gives a different result.
SPointD ShiftToView(const std::shared_ptr<ZTView>&, const SPointD& p) { return SPointD{p.x - 10, p.y - 20}; }
SPointD ShiftToWindow(const std::shared_ptr<ZTView>&, const SPointD& p) { return SPointD{p.x + 1, p.y + 2}; }

TEST_F(EventPayloadTest, MouseConversionToAView) {
    ZTMouseEventParameter m(MouseMovedEvent);
    m.SetWindowLocation(SPointD{50, 60});
    m.SetTrackingLocation(SPointD{5, 6});
    auto view = std::make_shared<ZTView>();
    // A null second view makes the call return 0 and leaves the view location at its default.
    EXPECT_EQ(m.ConvertToView(view, nullptr), 0);
    EXPECT_EQ(m.GetViewLocation(), (SPointD{0, 0}));
    SetViewPointConverters(nullptr, nullptr);
    // With two views but no converters installed the call fails with code 1 instead of returning
    // 0, so converters have to be set before a real conversion.
    EXPECT_EQ(CodeOf([&] { m.ConvertToView(view, view); }), 1);
    SetViewPointConverters(&ShiftToView, &ShiftToWindow);
    EXPECT_EQ(m.ConvertToView(view, view), 1);
    // The view location comes from the window location: (50 - 10, 60 - 20) = (40, 40). The
    // tracking location passes through both converters: (5 + 1 - 10, 6 + 2 - 20) = (-4, -12).
    EXPECT_EQ(m.GetViewLocation(), (SPointD{40, 40}));
    EXPECT_EQ(m.GetTrackingLocation(), (SPointD{-4, -12}));  // previous view -> window -> view
    // TearDown resets only the platform services, so the converters have to be removed here or
    // they would stay installed for later tests.
    SetViewPointConverters(nullptr, nullptr);
}

TEST_F(EventPayloadTest, KeyboardCategories) {
    struct Case {
        const ZTIdentifier* kind;
        int32_t code;
        int32_t category;
    };
    // The kind is decided before the code: code 93 gives category 1 on a key press but 7 on a
    // focus change. Codes without a category of their own, such as 19, end in 6, as does the
    // character event with code 0.
    const Case cases[] = {{&KeyDownEvent, 93, 1},  {&KeyDownEvent, 76, 1},  {&KeyUpEvent, 98, 2},
                          {&KeyDownEvent, 94, 3},  {&KeyDownEvent, 95, 4},  {&KeyDownEvent, 119, 5},
                          {&KeyDownEvent, 122, 5}, {&KeyDownEvent, 19, 6},  {&KeyCharacterEvent, 0, 6},
                          {&KeyboardFocusGainedEvent, 93, 7}, {&KeyboardFocusLostEvent, 0, 7}};
    for (const Case& c : cases) {
        ZTKeyboardEventParameter k(c.kind->Get());
        k.SetKeyCode(c.code);
        EXPECT_EQ(k.GetKeyCategory(), c.category) << c.code;
    }
}

TEST_F(EventPayloadTest, HotKeyListIsSharedAndKeptOnRead) {
    auto a = std::make_shared<ZTView>();
    ZTHotKeyEventParameter h(CollectKeyViewsEvent);
    // Sets a list that is present but empty, which is not the same as never setting one: the
    // record written below holds a non-null list.
    h.SetViews({});
    ZTEvent before;
    h.WriteTo(before);
    // This gives the payload a new list and does not alter the one already written, so the event
    // still reads as empty.
    h.SetViews({a});
    ZTHotKeyEventParameter fromBefore(before);
    // Filled beforehand so that the empty result shows GetViews replacing the caller's list
    // instead of adding to it.
    ZTViewList out{a, a, a};
    fromBefore.GetViews(out);
    EXPECT_TRUE(out.empty());  // empty but present list, written before the second SetViews
    EXPECT_TRUE(fromBefore.GetRecord().views != nullptr);

    // Reading an event without a record keeps the list held.
    h.ReadFrom(ZTEvent(FindKeyViewsEvent));
    EXPECT_EQ(h.GetKind(), FindKeyViewsEvent.Get());
    h.GetViews(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], a);
    // A refused kind drops the kind to 0 but keeps the list as well, so a reused payload can hold
    // views that did not come from the last event read.
    h.ReadFrom(ZTEvent(DrawEvent));
    EXPECT_EQ(h.GetKind(), 0u);
    h.GetViews(out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(ZTHotKeyEventParameter(DrawEvent).GetKind(), 0u);
}

TEST_F(EventPayloadTest, HotKeyKindsAreTheThreeOnly) {
    const struct {
        uint32_t kind;
        bool hotKey;
    } cases[] = {{CollectKeyViewsEvent, true}, {FindKeyViewsEvent, true}, {FocusArrivedByKeyboardEvent, true},
                 {DrawEvent, false},           {HotKeyEventKey, false},    {0, false}};
    // Both predicates and the constructor have to agree on each value. The parameter key is among
    // the refused ones, so being a known identifier is not enough, and a refused kind is held as
    // 0.
    for (const auto& c : cases) {
        EXPECT_EQ(ZTHotKeyEventParameter::IsHotKeyEvent(c.kind), c.hotKey) << c.kind;
        EXPECT_EQ(ZTHotKeyEventParameter::IsHotKeyEventKind(c.kind), c.hotKey) << c.kind;
        EXPECT_EQ(ZTHotKeyEventParameter(c.kind).GetKind(), c.hotKey ? c.kind : 0u) << c.kind;
    }
}

TEST_F(EventPayloadTest, ToolTipKeepsItsTextUnlessTheEventCarriesOne) {
    ZTToolTipEventParameter t(ToolTipRequestEvent);
    t.SetText(ZTString("tip"));
    t.SetArea(3);
    // The event has the right kind but no record: the area falls back from 3 to 0, while the text
    // survives.
    t.ReadFrom(ZTEvent(ToolTipRequestEvent));
    EXPECT_EQ(t.GetArea(), 0);
    ZTString s;
    t.GetText(s);
    EXPECT_EQ(Plain(s), "tip");
    ZTToolTipEventParameter other(AreaToolTipRequestEvent);
    ZTEvent e;
    other.WriteTo(e);
    t.ReadFrom(e);
    // Preset so that the empty text below shows GetText overwriting its argument even when there
    // is nothing to give.
    s = ZTString("x");
    t.GetText(s);
    EXPECT_EQ(Plain(s), "");  // the carried record has no text
    // A refused kind leaves the one taken from the last event in place, unlike a read from an
    // event of a refused kind, which other classes here answer with 0.
    t.SetKind(DrawEvent);
    EXPECT_EQ(t.GetKind(), AreaToolTipRequestEvent.Get());
    // Truncation toward zero again: -1.9 becomes -1, not -2.
    t.SetWindowLocation(SPointD{1.9, -1.9});
    EXPECT_EQ(t.GetWindowPoint(), (SPoint{1, -1}));
}

// Sorts the fields into two groups. Result, range, rectangle and point go back to zero on any read
// that finds no usable record, while both texts and the font stay until a record replaces them.
// Code that reuses one payload for several events has to expect old texts next to fresh zeroes.
TEST_F(EventPayloadTest, InputMethodKeepsTextsAndFontUnlessTheEventCarriesThem) {
    SFontDescription font{ZTString("Gothic"), 10.5, 0x11, 1, 144.0};
    ZTInputMethodEventParameter p(TextForRangeEvent);
    p.SetText(ZTString("kana"));
    p.SetAttributeText(ZTString("attr"));
    p.SetFont(font);
    p.SetResult(1);
    p.SetRange(SRange{2, 3});
    p.SetRect(SRect{1, 2, 3, 4});
    p.SetPoint(SPoint{5, 6});
    p.ReadFrom(ZTEvent(TextForRangeEvent));
    EXPECT_EQ(p.GetKind(), TextForRangeEvent.Get());
    EXPECT_EQ(p.GetResult(), 0);
    EXPECT_EQ(p.GetRange(), (SRange{0, 0}));
    EXPECT_EQ(p.GetRect(), (SRect{0, 0, 0, 0}));
    EXPECT_EQ(p.GetPoint(), (SPoint{0, 0}));
    EXPECT_EQ(Plain(p.GetText()), "kana");
    EXPECT_EQ(Plain(p.GetAttributeText()), "attr");
    EXPECT_TRUE(p.GetFont() == font);
    // A foreign kind resets the same fields and keeps the same ones.
    p.ReadFrom(ZTEvent(DrawEvent));
    EXPECT_EQ(p.GetKind(), 0u);
    EXPECT_EQ(Plain(p.GetText()), "kana");
    // A carried record replaces all of them.
    ZTInputMethodEventParameter answer(CompositionFontEvent);
    // Only the text is set; the attribute text and the font stay at their defaults. That both
    // defaults arrive in p shows that a read takes over the record as a whole, not just the fields
    // that were filled.
    answer.SetText(ZTString("other"));
    ZTEvent e;
    answer.WriteTo(e);
    p.ReadFrom(e);
    EXPECT_EQ(Plain(p.GetText()), "other");
    EXPECT_EQ(Plain(p.GetAttributeText()), "");
    EXPECT_TRUE(p.GetFont() == SFontDescription{});
}

TEST_F(EventPayloadTest, InputMethodKindsFollowThePlatformCodesAndTheSetterTakesAnyValue) {
    std::set<uint32_t> kinds;
    // Going from code to kind and back has to return the same code, and the set has to end with 16
    // members, so no two codes share a kind.
    for (int32_t code = 1; code <= 16; ++code) {
        const uint32_t kind = ZTInputMethodEventParameter::KindOfPlatformCode(code);
        EXPECT_TRUE(ZTInputMethodEventParameter::IsInputMethodEventKind(kind)) << code;
        EXPECT_EQ(ZTInputMethodEventParameter::PlatformCodeOfKind(kind), code);
        kinds.insert(kind);
    }
    EXPECT_EQ(kinds.size(), 16u);
    EXPECT_EQ(ZTInputMethodEventParameter::KindOfPlatformCode(8), CompositionFontEvent.Get());
    EXPECT_EQ(ZTInputMethodEventParameter::KindOfPlatformCode(14), SelectedRangeEvent.Get());
    // Just outside the range on both sides and below zero: an unknown code gives 0, which the
    // predicate refuses as a kind.
    for (int32_t bad : {0, 17, -1}) EXPECT_EQ(ZTInputMethodEventParameter::KindOfPlatformCode(bad), 0u);
    EXPECT_FALSE(ZTInputMethodEventParameter::IsInputMethodEventKind(0));
    EXPECT_FALSE(ZTInputMethodEventParameter::IsInputMethodEventKind(KeyDownEvent));
    // The constructor filters where the setter does not: the same foreign kind is held as 0 here
    // but stored unchanged through SetKind below.
    EXPECT_EQ(ZTInputMethodEventParameter(KeyDownEvent).GetKind(), 0u);

    // The setter stores a foreign kind; the gated writer then stores no record.
    ZTInputMethodEventParameter p;
    p.SetKind(KeyDownEvent);
    EXPECT_EQ(p.GetKind(), KeyDownEvent.Get());
    p.SetResult(3);
    ZTEvent e;
    p.WriteTo(e);
    // The foreign kind still reaches the event although the record is withheld, so the event's
    // kind alone does not prove that a payload is present.
    EXPECT_EQ(e.GetKind(), KeyDownEvent.Get());
    EXPECT_FALSE(e.GetParameters().Contains(InputMethodEventKey));
}

TEST_F(EventPayloadTest, GestureGroupsArgumentAndLocations) {
    struct Case {
        const ZTIdentifier* kind;
        int32_t group;
        bool began;
    };
    // The two sequence kinds pass as gesture kinds but belong to no group, and even the sequence's
    // beginning does not count as a began gesture. Code that switches on the group needs a branch
    // for 0.
    const Case cases[] = {{&PanBeganEvent, 1, true},           {&PanEndedEvent, 1, false},
                          {&ZoomChangedEvent, 2, false},        {&RotateBeganEvent, 3, true},
                          {&TwoFingerTapBeganEvent, 4, true},   {&PressAndTapEndedEvent, 5, false},
                          {&PressAndTapBeganEvent, 5, true},    {&GestureSequenceBeganEvent, 0, false},
                          {&GestureSequenceEndedEvent, 0, false}};
    for (const Case& c : cases) {
        ZTGestureEventParameter g(c.kind->Get());
        EXPECT_EQ(g.GetGestureGroup(), c.group);
        EXPECT_EQ(ZTGestureEventParameter::IsGestureBegan(c.kind->Get()), c.began);
        EXPECT_TRUE(ZTGestureEventParameter::IsGestureEventKind(c.kind->Get()));
    }
    ZTGestureEventParameter g(PanChangedEvent);
    // Both distances rest at 1 instead of 0, so a ratio of the two is defined and equals 1 before
    // any distance is set.
    EXPECT_EQ(g.GetDistance(), 1.0);
    EXPECT_EQ(g.GetPreviousDistance(), 1.0);
    // Setting the argument also raises the flag that tells a real argument from none; Clear lowers
    // it again further down.
    g.SetArgument(42);
    EXPECT_EQ(g.GetHasArgument(), 1);
    g.SetViewLocation(SPointD{2.5, -2.5});
    g.SetPreviousViewLocation(SPointD{-7.9, 7.9});
    EXPECT_EQ(g.GetLocation(), (SPoint{2, -2}));
    EXPECT_EQ(g.GetSecondLocation(), (SPoint{-7, 7}));
    g.SetOpenMenuWindow(1);
    EXPECT_EQ(g.GetBlockingState(), 3);
    g.Clear();
    EXPECT_EQ(g.GetKind(), 0u);
    EXPECT_EQ(g.GetHasArgument(), 0);
}

TEST_F(EventPayloadTest, RotationAngleMatchesTheFloatFormula) {
    // Covers both ends of the 16-bit range, the two values around its middle and arguments beyond
    // it. These are not clamped: 131070 is twice 65535 and gives about 1080 degrees.
    const uint64_t args[] = {0, 1, 32767, 32768, 65535, 65536, 131070, 1000000, 4294967295ull};
    std::vector<std::string> lines;
    for (uint64_t a : args) lines.push_back(std::to_string(a));
    // Runs the formula in Python, whose floats are doubles too, so the expectation does not come
    // from the C++ code under test. repr prints enough digits to read the same double back, so
    // nothing is lost in the text, and one line is answered per argument.
    const auto answers = testkit::RunPython(R"(
import sys
for line in sys.stdin:
    a = int(line)
    print(repr(((a / 65535) * 4 * 3.14159265 - 6.2831853) * 57.29577951308232))
)", lines);
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        char got[64];
        // Seventeen significant digits are enough to restore a double exactly, so the text form
        // adds no error of its own.
        std::snprintf(got, sizeof got, "%.17g", ZTGestureEventParameter::RotationAngleFromArgument(args[i]));
        EXPECT_DOUBLE_EQ(std::stod(got), std::stod(answers[i])) << args[i];
        // Stricter than the check above, which tolerates a few units in the last place. Reordering
        // the multiplications in the implementation could already break this one.
        EXPECT_EQ(ZTGestureEventParameter::RotationAngleFromArgument(args[i]), std::stod(answers[i])) << args[i];
    }
    // 32768 / 65535 lies just above one half, so the angle is just above zero: 0.50000763 * 4 *
    // 3.14159265 - 6.2831853 is about 0.0000959, and times 57.29578 that is about 0.0055 degrees.
    EXPECT_NEAR(ZTGestureEventParameter::RotationAngleFromArgument(32768), 0.0055, 0.0001);
    EXPECT_NEAR(ZTGestureEventParameter::RotationAngleFromArgument(0), -359.9999996, 1e-7);
    // The shortened constant 6.2831853 makes the lower end miss -360 by about 4e-7; putting a more
    // precise value of pi into the formula would fail here.
    EXPECT_NE(ZTGestureEventParameter::RotationAngleFromArgument(0), -360.0);
}

// Covers the point and the hit flag, which the common round trip leaves out because it sets only
// the hit part.
TEST_F(EventPayloadTest, HitTestPoint) {
    ZTHitTestEventParameter h(HitTestEvent);
    h.SetPoint(SPoint{4, -5});
    h.SetHit(1);
    ZTEvent e;
    h.WriteTo(e);
    ZTHitTestEventParameter back(e);
    EXPECT_EQ(back.GetPoint(), (SPoint{4, -5}));
    EXPECT_EQ(back.GetHit(), 1);
}

TEST_F(EventPayloadTest, DrawColoursAreSharedAndChecked) {
    ZTDrawEventParameter d(DrawEvent);
    const ZTRGBColor fallback = d.GetColor(5);
    EXPECT_EQ(fallback, ZTRGBColor());
    d.SetColor(0, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));  // nothing without a table
    // Three entries make 0 to 2 the indexes that reach the table. Entry 2 is never set, so it must
    // still be 9 after the attempts outside the range.
    auto table = std::make_shared<std::vector<ZTRGBColor>>(3, ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9)));
    d.SetColorTable(table);
    ZTDrawEventParameter copy(d);
    copy.SetColor(1, ZTRGBColor(uint8_t(200), uint8_t(0), uint8_t(0)));
    EXPECT_EQ(d.GetColor(1).GetRed8(), 200u);  // one table behind every copy
    // Outside the table: the fallback colour, and setting changes nothing.
    EXPECT_EQ(d.GetColor(3), ZTRGBColor());
    EXPECT_EQ(d.GetColor(-1), ZTRGBColor());
    d.SetColor(3, ZTRGBColor(uint8_t(1), uint8_t(1), uint8_t(1)));
    d.SetColor(-1, ZTRGBColor(uint8_t(1), uint8_t(1), uint8_t(1)));
    EXPECT_EQ(table->size(), 3u);
    EXPECT_EQ((*table)[2].GetRed8(), 9u);
}

TEST_F(EventPayloadTest, DropSourceDefaults) {
    ZTDropSourceEventParameter s(DragFeedbackQuestionEvent);
    EXPECT_EQ(s.GetContinuation(), 3);
    EXPECT_EQ(s.GetCursor(), 1);
    // The combined value is 0 only if each of the four fields is 0, so one check covers them all.
    EXPECT_EQ(s.GetButtons() | s.GetModifiers() | s.GetEscapePressed() | s.GetEffect(), 0);
    s.SetLocation(SPointD{-1.5, 3.99});
    EXPECT_EQ(s.GetPoint(), (SPoint{-1, 3}));
}

// A recording platform for drags: one foreign drag offering format 5, and this process's own items.
struct DragRecording {
    std::vector<uint32_t> asked;
};
// Global because the service functions below capture nothing and need a place to log to.
DragRecording g_drag;
// Addresses used purely as identities. There is no object behind them, so they may be compared and
// passed on but never dereferenced.
const auto* const kOwnDrag = reinterpret_cast<const Legacy::SLegacyDrag*>(uintptr_t{0x10});
const auto* const kForeignDrag = reinterpret_cast<const Legacy::SLegacyDrag*>(uintptr_t{0x20});

// The foreign drag offers format 5 and the process's own drag format 6, so the format that answers
// tells which route the payload took. Only dragHasFormat logs, and the test uses that log to show
// that own drags do not ask it.
void InstallDragRecording() {
    SPlatformServices s;
    s.isOwnDrag = [](const Legacy::SLegacyDrag* d) { return d == kOwnDrag; };
    s.dragHasFormat = [](const Legacy::SLegacyDrag*, uint32_t f) {
        g_drag.asked.push_back(f);
        return f == 5;
    };
    s.dragGetData = [](const Legacy::SLegacyDrag*, ZTData& out, uint32_t f) {
        // Cleared first, so a format the drag does not offer leaves an empty buffer and not the
        // caller's old bytes.
        out = ZTData();
        if (f == 5) out.Append("abc", 3);
    };
    s.ownDragHasFormat = [](uint32_t f) { return f == 6; };
    s.ownDragItem = [](uint32_t f) -> std::shared_ptr<ZTFreeFormData> {
        if (f != 6) return {};
        auto bytes = std::make_shared<ZTData>();
        bytes->Append("own", 3);
        return std::make_shared<ZTFreeFormData>(6, bytes);
    };
    SetPlatformServices(s);
}

TEST_F(EventPayloadTest, DropTargetReadsForeignDataThroughThePlatformAndOwnDataDirectly) {
    InstallDragRecording();
    ZTDropTargetEventParameter t(DropEvent);
    EXPECT_FALSE(t.SetKind(DragMovedEvent));
    EXPECT_TRUE(t.SetKind(DragOverEvent));
    // Setting the drag also settles whether it came from this process, through isOwnDrag; the
    // later format and data calls choose their route by that answer.
    t.SetPlatformDrag(kForeignDrag);
    EXPECT_EQ(t.GetFromThisProcess(), 0);
    EXPECT_TRUE(t.HasFormat(5));
    EXPECT_FALSE(t.HasFormat(6));
    ZTData bytes;
    t.GetData(bytes, 5);
    EXPECT_EQ(bytes.GetSize(), 3);
    // Items exist only for the process's own drags, so a foreign one gives null even though the
    // own-drag service could supply format 6.
    EXPECT_EQ(t.GetItem(6), nullptr);

    t.SetPlatformDrag(kOwnDrag);
    EXPECT_EQ(t.GetFromThisProcess(), 1);
    // Drops what the foreign drag's questions logged, so an entry found below can only come from
    // the two calls that follow.
    g_drag.asked.clear();
    EXPECT_TRUE(t.HasFormat(6));
    EXPECT_FALSE(t.HasFormat(5));
    EXPECT_TRUE(g_drag.asked.empty());  // never through the platform's data
    // For an own drag the bytes are taken out of the item, so the caller gets them without needing
    // to know which route was used.
    t.GetData(bytes, 6);
    EXPECT_EQ(bytes.GetSize(), 3);
    t.GetData(bytes, 7);  // a missing item empties the buffer
    EXPECT_EQ(bytes.GetSize(), 0);
    ASSERT_NE(t.GetItem(6), nullptr);
    EXPECT_EQ(t.GetItem(6)->GetFormat(), 6u);
}

TEST_F(EventPayloadTest, StringListsAndCloseDefaults) {
    ZTApplicationOpenFileEventParameter f(OpenFilesEvent);
    EXPECT_EQ(f.GetCount(), 0);
    // Starts with text in it, so the empty result shows that an index out of range clears the
    // string instead of leaving it.
    ZTString s("stale");
    f.GetString(0, s);
    EXPECT_EQ(Plain(s), "");
    f.SetStrings({ZTString("x")});
    // One past the single entry; the call after it tries -1, so both edges of the range are
    // covered.
    f.GetString(1, s);
    EXPECT_EQ(Plain(s), "");
    f.GetString(-1, s);
    EXPECT_EQ(Plain(s), "");
    ZTApplicationOpenFileEventParameter copy(f);
    EXPECT_EQ(copy.GetRecord().strings, f.GetRecord().strings);

    // The braces matter: with parentheses the line would declare a function taking a ZTEvent, and
    // start would not be an object.
    ZTApplicationStartEventParameter start{ZTEvent(ApplicationStartEvent)};
    EXPECT_EQ(start.GetStartMode(), 1);
    EXPECT_EQ(start.GetModifiers(), 0);
    // The quit payload refuses a close request, so its kind is 0, yet the permission is still the
    // default 1. A reader has to look at the kind before it acts on the permission.
    ZTApplicationQuitEventParameter quit{ZTEvent(CloseRequestEvent)};
    EXPECT_EQ(quit.GetPermission(), 1);
    EXPECT_EQ(quit.GetKind(), 0u);
    ZTCloseEventParameter close{ZTEvent(CloseRequestEvent)};
    EXPECT_EQ(close.GetPermission(), 1);
    EXPECT_EQ(close.GetWindow(), nullptr);
    EXPECT_TRUE(ZTApplicationQuitEventParameter::IsQuitEventKind(QuitEvent));
    EXPECT_TRUE(ZTApplicationBootArgumentEventParameter::IsBootArgumentEventKind(BootArgumentsEvent));
    // Dial code 3 stands for the rotation; a code without a kind, such as 7, gives 0.
    EXPECT_EQ(ZTDialMenuEventParameter::KindOfDialCode(3), DialMenuRotationEvent.Get());
    EXPECT_EQ(ZTDialMenuEventParameter::KindOfDialCode(7), 0u);
    ZTDisplayEventParameter display;
    // A device kind is refused by the display payload, which keeps the 0 it was created with.
    display.SetKind(DevicesChangedEvent);
    EXPECT_EQ(display.GetKind(), 0u);
}

// A recording platform for cursors and form-data items.
struct ItemRecording {
    std::vector<std::string> made;
    int freed = 0;
    int cursorsMade = 0;
    int cursorsFreed = 0;
};
ItemRecording g_items;

// Logs the text and returns the log's new length as the handle, so the first one is 1 and none is
// null: the caller sees a success. The handle must not be dereferenced.
Legacy::SLegacyFormDataMedium* Medium(const std::string& what) {
    g_items.made.push_back(what);
    return reinterpret_cast<Legacy::SLegacyFormDataMedium*>(g_items.made.size());
}

void InstallItemRecording() {
    // Starts the log and the counters afresh, so a test may compare them with exact totals.
    g_items = ItemRecording{};
    SPlatformServices s;
    // Leaves the list untouched for other formats, so the emptied list seen in the FormatTable
    // test is the work of GetPlatformFormats itself. The image list has an empty name in the
    // middle, which must not lead to an item.
    s.getPlatformFormats = [](std::vector<std::shared_ptr<ZTString>>& out, uint32_t format) {
        if (format == kFixedFormatText) out = {std::make_shared<ZTString>("unicode")};
        if (format == kFixedFormatImage)
            out = {std::make_shared<ZTString>("dib5"), std::make_shared<ZTString>(""), std::make_shared<ZTString>("bmp"),
                   std::make_shared<ZTString>("dib")};
    };
    // Uses Medium only for its log entry; the handle is dropped, but the entry does count toward
    // the numbers of later handles.
    s.registerFormat = [](uint32_t, const ZTString& name) { Medium("register " + Plain(name)); };
    s.makeTextMedium = [](const ZTString& t, const ZTString& d) { return Medium("text " + Plain(t) + " " + Plain(d)); };
    s.makePathsMedium = [](const ZTPathList& p, const ZTString& d) {
        return Medium("paths " + std::to_string(p.size()) + " " + Plain(d));
    };
    s.makeImageMedium = [](const std::shared_ptr<ZTVOffscreen>&, const ZTFixedFormDataImageInfo&, const ZTString& d) {
        return Medium("image " + Plain(d));
    };
    s.makeDataMedium = [](uint32_t f, const ZTData& b) {
        return Medium("data " + std::to_string(f) + " " + std::to_string(b.GetSize()));
    };
    s.freeMedium = [](Legacy::SLegacyFormDataMedium*) { ++g_items.freed; };
    // The kind itself serves as the handle. It is non-zero for each standard kind, so a null
    // platform cursor means that none was requested.
    s.createStandardCursor = [](int32_t k) {
        ++g_items.cursorsMade;
        return reinterpret_cast<Legacy::SLegacyCursor*>(uintptr_t(k));
    };
    s.destroyCursor = [](Legacy::SLegacyCursor*) { ++g_items.cursorsFreed; };
    SetPlatformServices(s);
}

TEST_F(EventPayloadTest, CursorKinds) {
    InstallItemRecording();
    // Runs one or more steps past both accepted ranges, 1 to 5 and 10 to 14, and through the gap
    // between them. Other kinds still construct, but hold no platform cursor.
    for (int32_t kind = -1; kind <= 16; ++kind) {
        const bool standard = (kind >= 1 && kind <= 5) || (kind >= 10 && kind <= 14);
        EXPECT_EQ(ZTCursor::IsStandardKind(kind), standard) << kind;
        ZTCursor c(kind);
        EXPECT_EQ(c.GetPlatformCursor() != nullptr, standard) << kind;
    }
    // Five kinds in each range make ten. Each cursor dies at the end of its pass through the loop,
    // so as many must have been freed, and none for the kinds without a handle.
    EXPECT_EQ(g_items.cursorsMade, 10);
    EXPECT_EQ(g_items.cursorsFreed, 10);
    ZTString name;
    ZTCursor::GetClassName(name);
    EXPECT_EQ(Plain(name), "ZTCursor");
}

TEST_F(EventPayloadTest, FreeFormDataItems) {
    InstallItemRecording();
    ZTFreeFormData text(std::make_shared<ZTString>("hello"));
    ZTString s;
    EXPECT_TRUE(text.GetText(s));
    EXPECT_EQ(Plain(s), "hello");
    ZTData bytes;
    EXPECT_FALSE(text.GetData(bytes));
    EXPECT_TRUE(text.IsTransferable());

    auto raw = std::make_shared<ZTData>();
    raw->Append("xyz", 3);
    ZTFreeFormData data(900, raw);
    EXPECT_TRUE(data.GetData(bytes));
    EXPECT_EQ(bytes.GetSize(), 3);
    EXPECT_FALSE(data.GetText(s));
    EXPECT_TRUE(data.IsTransferable());
    // Raw bytes may not be filed under a fixed format, whose value type is set: construction fails
    // with code 2.
    EXPECT_EQ(CodeOf([&] { ZTFreeFormData bad(kFixedFormatImage, raw); }), 2);

    ZTFreeFormData own;
    own.Reset();
    EXPECT_FALSE(own.IsTransferable());
    EXPECT_EQ(CodeOf([&] { own.SetValue(kFixedFormatText, std::make_shared<int>(1), true); }), 2);
    // The failed SetValue left the item as it was after Reset, with format 0.
    EXPECT_EQ(own.GetFormat(), 0u);
    // Outside the fixed formats a value of an unknown type is accepted, but it stays within the
    // process: the item is not transferable and gives no list.
    own.SetValue(901, std::make_shared<int>(1), true);
    EXPECT_FALSE(own.IsTransferable());
    EXPECT_EQ(own.ToFixedFormDataList(), nullptr);

    {
        // The inner scope ends the life of both lists before the counters are read. The two
        // mediums are released only with their lists, so checking inside the scope would be too
        // early.
        auto list = text.ToFixedFormDataList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), 1u);
        auto dataList = data.ToFixedFormDataList();
        ASSERT_NE(dataList, nullptr);
        EXPECT_EQ(dataList->size(), 1u);
    }
    // The text item was converted under "unicode", the one name the platform gives for text, while
    // the raw item went by its number and its three bytes.
    EXPECT_EQ(g_items.made, (std::vector<std::string>{"text hello unicode", "data 900 3"}));
    EXPECT_EQ(g_items.freed, 2);

    // An image-format item whose value is no image converts to nothing; a text-format item without text too.
    ZTFreeFormData noImage;
    noImage.SetValue(kFixedFormatImage, SInternalFreeFormDataImage{}, false);
    EXPECT_EQ(noImage.ToFixedFormDataList(), nullptr);
    ZTFreeFormData emptyText(std::shared_ptr<ZTString>{});
    EXPECT_EQ(emptyText.ToFixedFormDataList(), nullptr);
    // Asking for a named format directly does not get round the missing text either: the result is
    // null and no medium is made.
    EXPECT_EQ(emptyText.ToFixedFormData(ZTString("unicode")), nullptr);
}

TEST_F(EventPayloadTest, ImageItemGivesOnePlatformItemPerNamedFormat) {
    InstallItemRecording();
    ZTFreeFormData image;
    // Any non-null image reference will do for the platform stand-in.
    std::shared_ptr<ZTVOffscreen> img(reinterpret_cast<ZTVOffscreen*>(uintptr_t{0x40}), [](ZTVOffscreen*) {});
    image.SetValue(kFixedFormatImage, SInternalFreeFormDataImage{img, {}}, false);
    auto list = image.ToFixedFormDataList();
    ASSERT_NE(list, nullptr);
    // Four names are offered and one is empty, so three items result, in the order in which the
    // platform listed the names.
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ(g_items.made, (std::vector<std::string>{"image dib5", "image bmp", "image dib"}));

    ZTFreeFormData files;
    files.SetValue(kFixedFormatFiles, SInternalFreeFormDataFilePath{std::make_shared<ZTPathList>(2)}, false);
    ZTPathList paths;
    EXPECT_TRUE(files.GetFilePaths(paths));
    EXPECT_EQ(paths.size(), 2u);
    // Converts to one named format directly, without asking the platform which names it has, so
    // "hdrop" works although the recorder lists none for files.
    EXPECT_NE(files.ToFixedFormData(ZTString("hdrop")), nullptr);
    EXPECT_EQ(g_items.made.back(), "paths 2 hdrop");
}

TEST_F(EventPayloadTest, FormatTable) {
    InstallItemRecording();
    // The table has to exist first: both registering and asking fail with code 1 before it is
    // created and again after it is destroyed.
    EXPECT_EQ(CodeOf([] { RegisterFormDataFormat(5, ZTString("x")); }), 1);
    EXPECT_EQ(CodeOf([] { IsRegisteredFormDataFormat(5); }), 1);
    CreateFormDataFormatTable();
    RegisterFormDataFormat(500, ZTString("Tag"));
    RegisterFormDataFormat(500, ZTString("TAG"));  // same name in another case: nothing changes
    EXPECT_EQ(g_items.made, (std::vector<std::string>{"register Tag"}));
    EXPECT_TRUE(IsRegisteredFormDataFormat(500));
    EXPECT_FALSE(IsRegisteredFormDataFormat(501));
    // The four refusals with code 2 are a number already bound to another name, a name already
    // bound to another number even in different case, the number 0, and an empty name. Together
    // they keep numbers and names paired one to one.
    EXPECT_EQ(CodeOf([] { RegisterFormDataFormat(500, ZTString("Other")); }), 2);
    EXPECT_EQ(CodeOf([] { RegisterFormDataFormat(501, ZTString("tag")); }), 2);
    EXPECT_EQ(CodeOf([] { RegisterFormDataFormat(0, ZTString("zero")); }), 2);
    EXPECT_EQ(CodeOf([] { RegisterFormDataFormat(502, ZTString()); }), 2);
    EXPECT_TRUE(IsFixedFormDataFormat(kFixedFormatFiles));
    EXPECT_FALSE(IsFixedFormDataFormat(500));
    EXPECT_FALSE(IsFixedFormDataFormat(0));
    // Holds an old entry so that the empty result shows the list being cleared for a format
    // without platform names.
    std::vector<std::shared_ptr<ZTString>> formats{std::make_shared<ZTString>("stale")};
    GetPlatformFormats(formats, 500);
    EXPECT_TRUE(formats.empty());
    // The table outlives the test body, so it is taken down here; leaving it would change what the
    // next test finds.
    DestroyFormDataFormatTable();
    EXPECT_EQ(CodeOf([] { IsRegisteredFormDataFormat(500); }), 1);
}

TEST_F(EventPayloadTest, UnansweredFormDataRequestLeavesTheAnswerEmpty) {
    ZTFormDataEventParameter ask(FormDataRequestEvent);
    ask.SetFormat(500);
    ZTEvent e;
    ask.WriteTo(e);
    // A handler that answers writes the payload back with its form data.
    ZTFormDataEventParameter handler(e);
    EXPECT_EQ(handler.GetFormat(), 500u);
    // Read before the handler writes, so it holds no answer. It does not follow the event
    // afterwards and has to call ReadFrom again to see one.
    ZTFormDataEventParameter back(e);
    EXPECT_EQ(back.GetAnswer(), nullptr);
    handler.SetAnswer(std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>("a")));
    handler.WriteTo(e);
    back.ReadFrom(e);
    ASSERT_NE(back.GetAnswer(), nullptr);
    // Read from another kind: format and kind go to 0, the answer stays.
    back.ReadFrom(ZTEvent(DrawEvent));
    EXPECT_EQ(back.GetFormat(), 0u);
    // A leftover answer is therefore no sign that the last event read carried one; the kind has to
    // be checked as well.
    EXPECT_NE(back.GetAnswer(), nullptr);
}

} // namespace
