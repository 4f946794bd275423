/*
 * Runs DoDragDrop against scripted mouse and key input and checks which calls it makes on the drop
 * targets and the drag source, and in what order. Targets and source write to one shared log, so a
 * single list shows how their calls interleave. While the loop runs, input advances only when it
 * questions the source, so no second thread or timing is involved. Two smaller suites check how
 * storage handles are duplicated and freed, and in what order the ATL module runs its termination
 * functions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win32compat/Windows.h"
#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/ole/ComModule.h"
#include "win32compat/testing/TestInput.h"

namespace ti = w32c::testinput;

namespace {

// A drop target that logs its calls and answers a fixed effect.
class LoggingTarget final : public IDropTarget {
public:
    // Holds the log by reference, so the log must outlive the target. The fixture declares its log
    // before its targets and therefore destroys it after them.
    LoggingTarget(std::string name, std::vector<std::string>& log, DWORD answer)
        : name_(std::move(name)), log_(log), answer_(answer) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, since the fixture's unique_ptr owns the object. The count
    // starts at 1, so a target held by its registration alone reads 2.
    ULONG Release() override { return --refs; }
    HRESULT DragEnter(IDataObject*, DWORD keys, POINTL, DWORD* effect) override {
        // The effect is logged as it arrives, before the answer overwrites it: with copy (1) and
        // move (2) allowed, the entry reads "enter 3".
        log_.push_back(name_ + " enter " + std::to_string(*effect) + (keys & MK_LBUTTON ? " left" : ""));
        *effect = answer_;
        return S_OK;
    }
    HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
        log_.push_back(name_ + " over");
        *effect = answer_;
        return S_OK;
    }
    HRESULT DragLeave() override {
        log_.push_back(name_ + " leave");
        return S_OK;
    }
    HRESULT Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
        log_.push_back(name_ + " drop " + std::to_string(pt.x) + "," + std::to_string(pt.y));
        *effect = answer_;
        return S_OK;
    }
    ULONG refs = 1;

private:
    std::string name_;
    std::vector<std::string>& log_;
    DWORD answer_;
};

// A data object that offers nothing; the loop only passes it on.
class EmptyData final : public IDataObject {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Constant counts are enough: the object lives on the test's stack and is never deleted
    // through its interface.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return DV_E_FORMATETC; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
};

// Plays one input step on each question, as a user would between two questions; answers like the
// standard rules (release drops, Escape cancels).
class ScriptedSource final : public IDropSource {
public:
    ScriptedSource(std::vector<std::function<void()>> steps, std::vector<std::string>& log)
        : steps_(std::move(steps)), log_(log) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // The answer is settled from the keys passed in before the step runs, so a step that releases
    // the button or presses Escape still returns S_OK. The loop does one more round with the
    // target and learns of the change at the next question.
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
        HRESULT answer = escape ? DRAGDROP_S_CANCEL : (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
        if (answer == S_OK) {
            if (next_ < steps_.size()) steps_[next_++]();
            else answer = DRAGDROP_S_CANCEL;  // the script ran out: never wait for input that will not come
        }
        return answer;
    }
    HRESULT GiveFeedback(DWORD effect) override {
        log_.push_back("feedback " + std::to_string(effect));
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    std::vector<std::string>& log_;
};

class DragLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ti::SetDesktop(nullptr);
        ti::Reset();
        OleInitialize(nullptr);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvDragLoopTest";
        RegisterClassExW(&wc);
        // Window 0 covers x from 100 to 299 and window 1 from 400 to 599, both y from 100 to 299.
        // A pointer at (150, 150) is thus over the first and at (450, 150) over the second.
        for (int i = 0; i < 2; ++i) {
            windows[i] = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 100 + 300 * i, 100, 200, 200,
                                         nullptr, nullptr, nullptr, nullptr);
        }
        ti::Pump();
    }
    void TearDown() override {
        for (HWND w : windows) {
            // Targets are revoked while their windows still exist. A test may register a target on
            // one window only, so the result is not checked.
            RevokeDragDrop(w);
            DestroyWindow(w);
        }
        // A class can be unregistered only once its windows are destroyed.
        UnregisterClassW(u"QvDragLoopTest", nullptr);
        OleUninitialize();
        ti::Reset();
    }
    // Registers a target kept until the windows are gone.
    LoggingTarget& Target(int window, const char* name, DWORD answer) {
        // Call this once per window in a test: a second call would destroy the target that the
        // window still has registered.
        targets[window] = std::make_unique<LoggingTarget>(name, log, answer);
        EXPECT_EQ(RegisterDragDrop(windows[window], targets[window].get()), S_OK);
        return *targets[window];
    }
    HWND windows[2] = {};
    std::vector<std::string> log;
    std::unique_ptr<LoggingTarget> targets[2];
};

TEST_F(DragLoopTest, TheLoopFollowsThePointerFromTargetToTargetAndDrops) {
    LoggingTarget& first = Target(0, "first", DROPEFFECT_MOVE | DROPEFFECT_COPY);
    Target(1, "second", DROPEFFECT_COPY);
    ti::MoveTo(150, 150);
    // The button has to be down before the loop starts, because the source takes a missing
    // MK_LBUTTON for a release and would drop at its first question.
    ti::ButtonDown();
    ti::Pump();
    ScriptedSource source({[] { ti::MoveTo(160, 150); }, [] { ti::MoveTo(450, 150); }, [] { ti::MoveTo(460, 160); },
                           [] { ti::ButtonUp(); }},
                          log);
    EmptyData data;
    // Starts at a value no outcome here produces, so an effect left unwritten would fail the check
    // below.
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_COPY));
    // Each step moves the pointer inside the question, so the target under it changes in that round.
    const std::vector<std::string> expected{
        "first enter 3 left", "feedback 3",  // the effect the target chose, both allowed
        "first leave",        "second enter 3 left", "feedback 1", "second over", "feedback 1",
        "second over",        "feedback 1",          "second drop 460,160"};
    // Four steps take five questions. The fourth step lifts the button but still answers S_OK,
    // which gives the last "second over"; the fifth question sees no button and answers with the
    // drop.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with the loop";
    EXPECT_EQ(first.refs, 2u) << "the registration's reference only";
}

TEST_F(DragLoopTest, EscapeCancelsAndEffectsAreMaskedByTheAllowedOnes) {
    // The target answers move and link (2 + 4 = 6) while the source allows copy and link (1 + 4 =
    // 5). Only link (4) is in both, so the feedback is 4.
    Target(0, "first", DROPEFFECT_MOVE | DROPEFFECT_LINK);
    ti::MoveTo(150, 150);
    ti::ButtonDown();
    ti::Pump();
    ScriptedSource source({[] { ti::MoveTo(170, 170); }, [] { ti::Key(VK_ESCAPE); }}, log);
    EmptyData data;
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(&data, &source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect), DRAGDROP_S_CANCEL);
    // A cancelled drag reports no effect, even though link was agreed on in the rounds before, and
    // the target gets a leave instead of a drop.
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(log, (std::vector<std::string>{"first enter 5 left", "feedback 4", "first over", "feedback 4",
                                             "first leave"}));
    // Escape ended the drag with the button still down, so it is released before the next drag
    // makes its own press.
    ti::ButtonUp();
    ti::Pump();
    // No target under the pointer (the second window registered none): a release drops on nothing.
    log.clear();
    ti::MoveTo(450, 150);
    ti::ButtonDown();
    ti::Pump();
    ScriptedSource nowhere({[] { ti::ButtonUp(); }}, log);
    EXPECT_EQ(DoDragDrop(&data, &nowhere, DROPEFFECT_COPY, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DWORD(DROPEFFECT_NONE));
    // The single feedback comes from the round in which the button goes up. The next question
    // answers with the drop, which reaches no target and leaves the effect at none.
    EXPECT_EQ(log, (std::vector<std::string>{"feedback 0"}));
    EXPECT_EQ(DoDragDrop(nullptr, &nowhere, DROPEFFECT_COPY, &effect), E_INVALIDARG);
}

TEST(StorageMediumTest, DuplicatesAndReleases) {
    // Exactly five bytes with no terminator, so the size check below shows that the copy is
    // measured by the block and not by a string length.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(GlobalLock(h), "bytes", 5);
    GlobalUnlock(h);
    HANDLE copy = OleDuplicateData(h, CF_TEXT, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(GlobalSize(HGLOBAL(copy)), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(HGLOBAL(copy)), "bytes", 5), 0);
    GlobalUnlock(HGLOBAL(copy));
    // Zeroing leaves pUnkForRelease null, which makes ReleaseStgMedium free the handle itself.
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = HGLOBAL(copy);
    ReleaseStgMedium(&m);
    EXPECT_EQ(m.tymed, DWORD(TYMED_NULL));
    EXPECT_EQ(GlobalSize(HGLOBAL(copy)), 0u) << "freed";
    GlobalFree(h);

    auto bitmap = std::make_shared<w32c::Bitmap>(3, 2, true, w32c::PixelFormat{});
    // Marks one byte of the pixels, to be found again in the duplicate.
    static_cast<uint8_t*>(bitmap->Bits())[5] = 77;
    HANDLE b = w32c::NewGdiObject(bitmap);
    HANDLE bc = OleDuplicateData(b, CF_BITMAP, 0);
    auto dup = w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(bc));
    ASSERT_TRUE(dup);
    EXPECT_EQ(static_cast<uint8_t*>(dup->Bits())[5], 77);
    // The earlier release reset the medium to TYMED_NULL, so the type is set again before reuse.
    // It decides that the handle is deleted as a GDI object.
    m.tymed = TYMED_GDI;
    m.hBitmap = HBITMAP(bc);
    ReleaseStgMedium(&m);
    EXPECT_FALSE(w32c::GdiObjectAs<w32c::Bitmap>(HGDIOBJ(bc)));
    DeleteObject(HGDIOBJ(b));
    EXPECT_EQ(OleDuplicateData(nullptr, CF_TEXT, 0), nullptr);
}

// The termination functions below capture nothing, so they reach their list through this function
// instead of a local variable.
std::vector<int>& Terms() {
    static std::vector<int> v;
    return v;
}

TEST(ComModuleTest, TermRunsTheTerminationFunctionsNewestFirst) {
    ATL::CComModule& m = ATL::ProcessModule();
    const GUID id{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(m.Init(&id), S_OK);
    EXPECT_TRUE(m.IsInitialized());
    EXPECT_EQ(m.GetTypeLibraryId().Data1, 0x12345678u);
    Terms().clear();
    m.AddTermFunc([](DWORD_PTR d) { Terms().push_back(int(d)); }, 1);
    m.AddTermFunc([](DWORD_PTR d) { Terms().push_back(int(d)); }, 2);
    // The module is shared by the process, so lock counts are compared with the current value and
    // not with zero.
    const LONG before = m.GetLockCount();
    EXPECT_EQ(m.Lock(), before + 1);
    EXPECT_EQ(m.Unlock(), before);
    m.Term();
    EXPECT_EQ(Terms(), (std::vector<int>{2, 1}));
    EXPECT_FALSE(m.IsInitialized());
    m.Term();
    EXPECT_EQ(Terms().size(), 2u) << "a second end runs nothing";
}

} // namespace
