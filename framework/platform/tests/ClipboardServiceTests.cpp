/*
 * Checks the clipboard at two levels: the Legacy calls, which work on the system clipboard, and
 * the Zantor calls, which go through a clipboard object that remembers what this process put
 * there. A promise is a format announced without data; the handler passed with it supplies the
 * data when a reader asks or when the owning window goes. The fixture builds the framework and a
 * main window, while a second window or a child process plays the other program. The child obeys
 * text commands and reports its renders and releases, which lets the parent check the order of
 * events across both processes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTFixedFormData.h"
#include "framework/app/ZTFormDataEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/tests/ExceptionTestKit.h"
#include "framework/platform/ClipboardAccessWin.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "framework/platform/ClipboardServicesWin.h"
#include "framework/platform/FormDataMediumWin.h"
#include "framework/platform/PlatformFrameworkWin.h"
#include "framework/platform/tests/FrameworkTeardown.h"
#include "testkit/ChildProcess.h"
#include "win32compat/kernel/Clock.h"
#include "win32compat/testing/TestInput.h"

using namespace Zantor;
using namespace Zantor::Legacy;
using exceptiontest::CodeOf;

namespace {

// Passed with an explicit length of 38: 32 hexadecimal digits, four hyphens and two braces. The
// test process and the child use the same id.
constexpr const char16_t* kAppId = u"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}";
// Registered under the same format name in both processes, which is how the child's data can be
// asked for by the parent.
ZTIdentifier kPrivateKind;
// Not given to RegisterFormDataFormat, so an item of this kind has no system format of its own and
// can be read in this process alone.
ZTIdentifier kInProcessKind;

// Replaces each unit from 0x80 up with a question mark, so it suits comparisons of ASCII text; the
// Japanese text below is compared as UTF-16 instead.
std::string Utf8(const ZTString& s) {
    std::string out;
    for (char16_t c : s.GetView()) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Makes a movable block, the kind SetClipboardData requires. The size is in bytes and has to
// include the terminator for text: u"wide" takes 10, five units of two bytes. The block belongs to
// the caller until the clipboard accepts it.
HGLOBAL Block(const void* bytes, size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    return h;
}

// Lists the formats in the order they were put, which the tests compare exactly. A clipboard that
// can't be opened gives the same empty list as an empty one, so nobody else may hold it open
// during the call.
std::vector<UINT> SystemFormats() {
    std::vector<UINT> out;
    if (!OpenClipboard(nullptr)) return out;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
    CloseClipboard();
    return out;
}

UINT PrivateFormat() {
    std::vector<uint16_t> formats;
    ClipboardFormatsOfDataKind(formats, kPrivateKind);
    return formats.empty() ? 0 : formats.front();
}

std::shared_ptr<ZTFreeFormData> Text(const char* text) {
    return std::make_shared<ZTFreeFormData>(std::make_shared<ZTString>(text));
}

// The length comes from strlen, so the data has no terminator and readers must build their string
// from GetSize.
std::shared_ptr<ZTFreeFormData> Bytes(uint32_t kind, const char* text) {
    return std::make_shared<ZTFreeFormData>(kind, std::make_shared<ZTData>(text, int32_t(std::strlen(text))));
}

class ClipboardServiceTest : public ::testing::Test {
protected:
    // The framework is given the address of app_, so that member has to stay in place until
    // TearDown passes nullptr. The window is made last and recorded in made_, which TearDown uses
    // to take it down.
    void SetUp() override {
        w32c::testinput::SetDesktop(nullptr);
        w32c::clock::EnableTestClock();
        ZTIdentifierRegistry::Create();
        app_.applicationId = ZTString(kAppId, 38);
        app_.callbacks.clipboard = &ClipboardNotificationCallback;
        SetPlatformApplication(&app_);
        StartPlatformFramework();
        CreateFormDataFormatTable();
        RegisterFormDataFormat(kPrivateKind, ZTString("QvServicePrivate"));
        CreateClipboard();
        main_ = CreatePlatformWindow(callbacks_, 0, 0, kMainWindowKind, 0, nullptr, nullptr);
        made_.push_back(main_);
    }
    // Undoes SetUp roughly in reverse: the clipboard object and the format table go before the
    // windows and the framework, and the application pointer is cleared once nothing started in
    // SetUp is running.
    void TearDown() override {
        DestroyClipboard();
        DestroyFormDataFormatTable();
        pt::TakeDownFramework(made_);
        SetPlatformApplication(nullptr);
        w32c::clock::DisableTestClock();
    }
    // Another window of this process takes the clipboard, as another program would.
    void OtherProgramPuts(UINT format, HGLOBAL data) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvOtherProgram";
        RegisterClassExW(&wc);
        // The clipboard needs a real window here: after OpenClipboard(nullptr), EmptyClipboard
        // would leave no owner and SetClipboardData would fail.
        HWND other = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(OpenClipboard(other));
        // Emptying makes the new window the owner and sends WM_DESTROYCLIPBOARD to the previous
        // one before it returns, so a test can check the loss as soon as this helper is done.
        EmptyClipboard();
        SetClipboardData(format, data);
        CloseClipboard();
        // The data was handed over as a finished block, not promised, so it stays on the clipboard
        // after its owner is destroyed.
        DestroyWindow(other);
        UnregisterClassW(wc.lpszClassName, nullptr);
    }

    SPlatformApplication app_;
    SPlatformWindowCallbacks callbacks_{};
    // Windows still to be freed in TearDown. A test that frees one itself must take it out, or it
    // would be freed twice.
    std::vector<SPlatformWindow*> made_;
    SPlatformWindow* main_ = nullptr;
};

// ---- The platform's clipboard access ------------------------------------------------------------------

TEST_F(ClipboardServiceTest, ContentsAndPromisesGoOnTheSystemClipboard) {
    ZTFixedFormDataList items{std::make_shared<ZTFixedFormData>(ZTString("abc"), ZTString("9770539R-85U5-4Z6A-98R9-U4932278Z87I"))};
    Legacy::SetClipboardContents(items, {kPrivateKind});
    EXPECT_EQ(SystemFormats(), (std::vector<UINT>{CF_UNICODETEXT, PrivateFormat()}));
    EXPECT_EQ(items[0]->GetMedium()->handle, nullptr) << "the clipboard took the block";
    ZTString text;
    Legacy::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "abc");
    std::vector<uint32_t> kinds;
    GetClipboardKinds(kinds);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kFixedFormatText, kPrivateKind}));

    // A private-range format before the handle list exists: refused, and the block freed.
    DestroyPrivateClipboardHandleList();
    HGLOBAL h = Block("x", 1);
    ASSERT_TRUE(OpenClipboard(main_->handle));
    EXPECT_EQ(CodeOf([&] { SetClipboardHandle(CF_PRIVATEFIRST + 3, h); }), 1);
    // GlobalSize gives 0 for a handle that is no longer valid, which is how the test sees that the
    // refused block was freed and not leaked.
    EXPECT_EQ(GlobalSize(h), 0u);
    CloseClipboard();
    CreatePrivateClipboardHandleList();
    ASSERT_TRUE(OpenClipboard(main_->handle));
    EmptyClipboard();
    // Windows does not free blocks in the range CF_PRIVATEFIRST to CF_PRIVATELAST when the
    // clipboard is emptied; that is left to the owner. The list therefore has to keep the handle,
    // and its count rises to 1.
    SetClipboardHandle(CF_PRIVATEFIRST + 3, Block("y", 1));
    CloseClipboard();
    EXPECT_EQ(PrivateClipboardHandleCount(), 1u);
    EXPECT_EQ(CodeOf([] { PutFormDataMedium(nullptr); }), 2);
}

TEST_F(ClipboardServiceTest, ReadingPrefersUnicodeAndConvertsAnsiText) {
    // Five bytes: two characters of two bytes each and the terminator of the literal.
    OtherProgramPuts(CF_TEXT, Block("\x93\xfa\x96\x7b", 5));  // "日本" in code page 932
    ZTString text;
    Legacy::GetClipboardText(text);
    EXPECT_EQ(std::u16string(text.GetView()), u"日本");
    // Both present: the wide one is read.
    ASSERT_TRUE(OpenClipboard(main_->handle));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("narrow", 7));
    SetClipboardData(CF_UNICODETEXT, Block(u"wide", 10));
    SetClipboardData(CF_DIB, Block("dib", 3));
    CloseClipboard();
    Legacy::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "wide");
    std::vector<uint32_t> kinds;
    GetClipboardKinds(kinds);
    // CF_TEXT and CF_UNICODETEXT are reported as one text kind, so three system formats give two
    // kinds.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{kFixedFormatText, kFixedFormatImage}));
    // Starts with one byte so that a size of 0 afterwards shows the call emptied it. The image
    // kind is listed above, yet reading these three bytes through this call yields nothing.
    ZTData data("x", 1);
    Legacy::GetClipboardData(data, kFixedFormatImage);
    EXPECT_EQ(data.GetSize(), 0);
}

TEST_F(ClipboardServiceTest, ASecondOpenerGetsCode1) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The first thread keeps the clipboard open until join returns, so both calls here are bound
    // to find it taken. CodeOf turns the thrown exception into its code.
    std::thread([] {
        ZTString text;
        EXPECT_EQ(CodeOf([&] { Legacy::GetClipboardText(text); }), 1);
        EXPECT_EQ(CodeOf([&] { Legacy::SetClipboardText(ZTString("x")); }), 1);
    }).join();
    CloseClipboard();
}

// ---- The framework's clipboard --------------------------------------------------------------------------

TEST_F(ClipboardServiceTest, ItemsOfOneFormatKeepTheFirstAndInProcessItemsOnlyClaim) {
    // Both texts would occupy CF_UNICODETEXT, so the second is dropped, and the null entry is
    // skipped.
    Zantor::SetClipboardContents({Text("first"), Text("second"), nullptr});
    ZTString text;
    Zantor::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "first");
    EXPECT_EQ(SystemFormats(), (std::vector<UINT>{CF_UNICODETEXT}));

    auto object = std::make_shared<ZTFreeFormData>();
    object->SetValue(kInProcessKind, std::any(42), true);
    Zantor::SetClipboardContents({object});
    // CF_PRIVATELAST carries no readable content for others; it claims the clipboard so that this
    // process stays its owner and can answer from its own items.
    EXPECT_EQ(SystemFormats(), (std::vector<UINT>{CF_PRIVATELAST})) << "only the marker";
    std::vector<uint32_t> formats;
    GetClipboardFormats(formats);
    EXPECT_EQ(formats, (std::vector<uint32_t>{kInProcessKind}));
    EXPECT_TRUE(HasClipboardFormat(kInProcessKind));
    // Compares pointers: the reader gets the very object that was put, not a copy.
    EXPECT_EQ(GetClipboardFormData(kInProcessKind), object);
}

TEST_F(ClipboardServiceTest, APromiseIsAskedForOnceAndRenderedForOtherReaders) {
    int asked = 0;
    bool answer = true;
    auto handler = [&](ZTEvent& e) -> uint32_t {
        // The same handler also hears of the release, which must not count as a request.
        if (e.GetKind() != FormDataRequestEvent) return 0;
        ZTFormDataEventParameter p(e);
        ++asked;
        if (!answer) return 0;
        if (p.GetFormat() == kPrivateKind) p.SetAnswer(Bytes(kPrivateKind, "made late"));
        else if (p.GetFormat() == kFixedFormatText) p.SetAnswer(Text("late text"));
        // SetAnswer acts on p, so the answer has to be written back into the event before the
        // handler returns 1.
        p.WriteTo(e);
        return 1;
    };
    // The kind named twice yields one format. A promised text is announced as CF_UNICODETEXT and
    // CF_TEXT, whereas a text item put directly shows CF_UNICODETEXT alone.
    Zantor::SetClipboardContents({}, {kPrivateKind, kFixedFormatText, kPrivateKind}, ZTEventSlot(handler));
    EXPECT_EQ(SystemFormats(), (std::vector<UINT>{PrivateFormat(), CF_UNICODETEXT, CF_TEXT}));
    // Another reader of the system clipboard makes the owner render the promise.
    ZTData data;
    Legacy::GetClipboardData(data, kPrivateKind);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetBytes()), size_t(data.GetSize())), "made late");
    EXPECT_EQ(asked, 1);
    // Read in the process, the answer is the stored one.
    auto item = GetClipboardFormData(kPrivateKind);
    ASSERT_TRUE(item);
    EXPECT_EQ(asked, 1);
    // A request that fails is not repeated.
    answer = false;
    EXPECT_FALSE(GetClipboardFormData(kFixedFormatText));
    EXPECT_FALSE(GetClipboardFormData(kFixedFormatText));
    // One request for the private kind and one for the text that failed; the second attempt at the
    // text asked nobody.
    EXPECT_EQ(asked, 2);
}

TEST_F(ClipboardServiceTest, DestroyingTheMainWindowRendersTheFixedPromises) {
    auto handler = [](ZTEvent& e) -> uint32_t {
        ZTFormDataEventParameter p(e);
        if (p.GetFormat() != kFixedFormatText) return 0;
        p.SetAnswer(Text("rendered at the end"));
        p.WriteTo(e);
        return 1;
    };
    Zantor::SetClipboardContents({}, {kFixedFormatText, kPrivateKind}, ZTEventSlot(handler));
    // Windows asks an owner that is being destroyed to render its outstanding formats. The handler
    // answers for text alone, and the promised CF_TEXT is gone afterwards as well, leaving
    // CF_UNICODETEXT.
    FreePlatformWindow(main_);
    // The window is already freed, so TearDown must not meet it again.
    made_.clear();
    EXPECT_EQ(SystemFormats(), (std::vector<UINT>{CF_UNICODETEXT})) << "the private promise vanished";
    ZTString text;
    Legacy::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "rendered at the end");
}

TEST_F(ClipboardServiceTest, AnotherProgramTakingTheClipboardReleasesTheItems) {
    int released = 0;
    auto handler = [&](ZTEvent& e) -> uint32_t {
        released += e.GetKind() == ClipboardReleasedEvent;
        return 0;
    };
    // A new list makes the count below start at zero.
    DestroyPrivateClipboardHandleList();
    CreatePrivateClipboardHandleList();
    Zantor::SetClipboardContents({Text("mine"), Bytes(kPrivateKind, "bytes")}, {}, ZTEventSlot(handler));
    // Opened without emptying, so the items put just before stay and the private block is added
    // beside them.
    ASSERT_TRUE(OpenClipboard(main_->handle));
    SetClipboardHandle(CF_PRIVATEFIRST + 1, Block("kept", 4));
    CloseClipboard();
    EXPECT_EQ(PrivateClipboardHandleCount(), 1u);
    OtherProgramPuts(CF_UNICODETEXT, Block(u"theirs", 14));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(GetClipboard()->owner, 0);
    EXPECT_TRUE(GetClipboard()->ownItems.empty());
    EXPECT_EQ(PrivateClipboardHandleCount(), 0u) << "the private blocks are freed with the loss";
    ZTString text;
    Zantor::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "theirs");
    std::vector<uint32_t> formats;
    GetClipboardFormats(formats);
    EXPECT_EQ(formats, (std::vector<uint32_t>{kFixedFormatText}));
    ZTData bytes;
    // These bytes were among the process's own items a moment ago. After the loss the answer comes
    // from the system clipboard, which holds just the other window's text.
    GetClipboardBytes(bytes, kPrivateKind);
    EXPECT_EQ(bytes.GetSize(), 0);

    // Text put by the framework is read back from its own item; null empties the system clipboard.
    Zantor::SetClipboardText(std::make_shared<ZTString>("again"));
    Zantor::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "again");
    Zantor::SetClipboardText(std::shared_ptr<ZTString>());
    EXPECT_TRUE(SystemFormats().empty());
    EXPECT_EQ(GetClipboard()->owner, 0) << "emptying told this process it lost the clipboard";
}

// ---- Two processes of the framework ----------------------------------------------------------------------

constexpr UINT kChildCommand = WM_APP + 7;

// Reports to the parent before returning, so each expected line there proves that a request or a
// release reached this process. The release is handled first because it carries no format to
// answer.
uint32_t ChildHandler(ZTEvent& e) {
    if (e.GetKind() == ClipboardReleasedEvent) {
        testkit::ChildSend("released");
        return 0;
    }
    ZTFormDataEventParameter p(e);
    if (p.GetFormat() == kPrivateKind) p.SetAnswer(Bytes(kPrivateKind, "rendered in the child"));
    else if (p.GetFormat() == kFixedFormatText) p.SetAnswer(Text("rendered at the end"));
    else return 0;
    testkit::ChildSend(p.GetFormat() == kPrivateKind ? "render private" : "render text");
    p.WriteTo(e);
    return 1;
}

void ChildCommand(const std::string& line, SPlatformWindow*& main) {
    // A prefix test: "put from the child" puts the text "from the child", everything after the
    // first four characters.
    if (line.rfind("put ", 0) == 0) {
        Zantor::SetClipboardContents({Text(line.substr(4).c_str())}, {kPrivateKind}, ZTEventSlot(&ChildHandler));
        testkit::ChildSend("put");
    } else if (line == "promise") {
        Zantor::SetClipboardContents({}, {kFixedFormatText, kPrivateKind}, ZTEventSlot(&ChildHandler));
        testkit::ChildSend("promised");
    } else if (line == "hold") {
        // Leaves the clipboard open on purpose; it stays taken until this process ends.
        testkit::ChildSend(OpenClipboard(nullptr) ? "held" : "not held");
    } else if (line == "quit") {
        // Destroying the window while it still owns the clipboard is what triggers the final
        // render, so it has to come before the loop is told to quit.
        FreePlatformWindow(main);
        main = nullptr;
        PostQuitMessage(0);
    }
}

QV_CHILD_MAIN(FrameworkClipboardChild) {
    ZTIdentifierRegistry::Create();
    SPlatformApplication app;
    app.applicationId = ZTString(kAppId, 38);
    app.callbacks.clipboard = &ClipboardNotificationCallback;
    SetPlatformApplication(&app);
    StartPlatformFramework();
    CreateFormDataFormatTable();
    RegisterFormDataFormat(kPrivateKind, ZTString("QvServicePrivate"));
    CreateClipboard();
    SPlatformWindowCallbacks callbacks{};
    SPlatformWindow* main = CreatePlatformWindow(callbacks, 0, 0, kMainWindowKind, 0, nullptr, nullptr);
    const DWORD thread = GetCurrentThreadId();
    // ChildReceive blocks, so it runs on its own thread, while the clipboard work has to happen on
    // the thread that owns the window. The window already exists, so that thread has a message
    // queue and the post can arrive.
    std::thread([thread] {
        for (;;) {
            std::string line = testkit::ChildReceive();
            // An empty line counts as quit, which ends the child instead of letting this loop
            // spin.
            if (line.empty()) line = "quit";
            // Ownership of the string travels in lParam; the message loop takes it over in a
            // unique_ptr.
            PostThreadMessageW(thread, kChildCommand, 0, reinterpret_cast<LPARAM>(new std::string(line)));
            if (line == "quit") return;
        }
    }).detach();
    testkit::ChildSend("ready");
    MSG m;
    // Waiting here also lets messages sent from the other process, such as a request to render a
    // format, reach the child's window.
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // A message posted to a thread has no window, so DispatchMessageW would drop it; it must
        // be handled here.
        if (!m.hwnd && m.message == kChildCommand) {
            std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(m.lParam));
            ChildCommand(*line, main);
            continue;
        }
        DispatchMessageW(&m);
    }
    testkit::ChildSend("gone");
    return 0;
}

class FrameworkClipboardProcessTest : public ClipboardServiceTest {
protected:
    void SetUp() override {
        ClipboardServiceTest::SetUp();
        // Waits until the child has its clipboard and window, since a command sent earlier could
        // not be relied on.
        ASSERT_EQ(child.Expect(), "ready");
    }
    testkit::ChildProcess child{"FrameworkClipboardChild"};
};

TEST_F(FrameworkClipboardProcessTest, TextAndAPromisedKindPutByOneProcessAreReadByTheOther) {
    child.Send("put from the child");
    ASSERT_EQ(child.Expect(), "put");
    ZTString text;
    Legacy::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "from the child");
    ZTData data;
    Legacy::GetClipboardData(data, kPrivateKind);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetBytes()), size_t(data.GetSize())), "rendered in the child");
    // The first report to arrive is for the private kind: the text was put as data, so reading it
    // asked the child for nothing.
    EXPECT_EQ(child.Expect(), "render private");
    // Taking the clipboard releases the child's items.
    Zantor::SetClipboardText(std::make_shared<ZTString>("mine now"));
    EXPECT_EQ(child.Expect(), "released");
}

TEST_F(FrameworkClipboardProcessTest, TheOwnersGoingRendersItsFixedPromisesAndTheOthersVanish) {
    child.Send("promise");
    ASSERT_EQ(child.Expect(), "promised");
    child.Send("quit");
    // The order matters: the text is rendered while the window is being destroyed, and "gone" is
    // sent after the loop has ended.
    EXPECT_EQ(child.Expect(), "render text");
    EXPECT_EQ(child.Expect(), "gone");
    child.Wait();
    ZTString text;
    Legacy::GetClipboardText(text);
    EXPECT_EQ(Utf8(text), "rendered at the end");
    ZTData data("x", 1);
    Legacy::GetClipboardData(data, kPrivateKind);
    EXPECT_EQ(data.GetSize(), 0) << "only fixed formats are rendered at the end";
}

TEST_F(FrameworkClipboardProcessTest, AKilledOwnersPromisesReadAsNoneAndASecondOpenerGetsCode1) {
    child.Send("promise");
    ASSERT_EQ(child.Expect(), "promised");
    child.Send("hold");
    ASSERT_EQ(child.Expect(), "held");
    ZTString text("old");
    EXPECT_EQ(CodeOf([&] { Legacy::GetClipboardText(text); }), 1);
    EXPECT_EQ(CodeOf([] { Zantor::SetClipboardText(std::make_shared<ZTString>("x")); }), 1);
    // A killed process gets no chance to render, so its promises yield nothing. Its hold on the
    // clipboard ends too, and the same read that threw above now succeeds and replaces "old" with
    // an empty text.
    child.Kill();
    child.Wait();
    Legacy::GetClipboardText(text);
    EXPECT_EQ(text.GetLength(), 0);
    ZTData data;
    Legacy::GetClipboardData(data, kPrivateKind);
    EXPECT_EQ(data.GetSize(), 0);
}

// Uses no fixture, so no clipboard object exists here. Even a null text or an empty list has to
// throw, not pass as nothing to do.
TEST(ClipboardMissingTest, EveryEntryThrowsCode1WithoutTheObject) {
    ZTString text;
    ZTData data;
    std::vector<uint32_t> formats;
    EXPECT_EQ(CodeOf([] { Zantor::SetClipboardContents(ZTFreeFormDataList{}); }), 1);
    EXPECT_EQ(CodeOf([] { Zantor::SetClipboardText(std::shared_ptr<ZTString>()); }), 1);
    EXPECT_EQ(CodeOf([&] { GetClipboardFormats(formats); }), 1);
    EXPECT_EQ(CodeOf([] { HasClipboardFormat(1); }), 1);
    EXPECT_EQ(CodeOf([] { GetClipboardFormData(1); }), 1);
    EXPECT_EQ(CodeOf([&] { Zantor::GetClipboardText(text); }), 1);
    EXPECT_EQ(CodeOf([&] { GetClipboardBytes(data, 1); }), 1);
    EXPECT_EQ(CodeOf([] { HandleClipboardNotification(1, 0, ZTString()); }), 1);
}

} // namespace
