#pragma once
// Shared helpers of the view tests: a root view that records every window service its tree asks of it
// (views named by their identifier), a log of the events a view's handlers see, and the run of the hostile
// layout records table.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTView.h"
#include "testkit/HostileLayoutRecords.h"
#include "testkit/ResidentMemory.h"

namespace viewtest {

using Zantor::SPoint;
using Zantor::SRect;
using Zantor::ZTEvent;
using Zantor::ZTView;

inline std::string Rect(const SRect& r) {
    char s[64];
    std::snprintf(s, sizeof s, "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return s;
}

// Loads every record of the table with `load`, which answers whether the view was built (false when the loader
// refused it with a ZTException of code 1), and checks each answer and what each load cost: processor time
// and peak memory within fixed bounds, a small multiple of the record's size.
inline void ExpectHostileLayoutRecordsBounded(const std::function<bool(const fixture::Bytes&)>& load) {
    constexpr double kSecondsLimit = 2.0;
    for (const testkit::HostileLayoutRecord& r : testkit::HostileLayoutRecords()) {
        testkit::ResetPeak();
        const long before = testkit::PeakKiB();
        const std::clock_t start = std::clock();
        const bool built = load(r.bytes);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_EQ(built, !r.refused) << r.name;
        EXPECT_LT(seconds, kSecondsLimit) << r.name;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The sanitizers keep freed blocks, so their figures say nothing.
        constexpr long kMemoryFloorKiB = 32 * 1024;
        constexpr long kMemoryPerByte = 8;
        const long growth = testkit::PeakKiB() - before;
        EXPECT_LT(growth, kMemoryFloorKiB + kMemoryPerByte * long(r.bytes.size()) / 1024) << r.name;
#else
        (void)before;
#endif
    }
}

inline std::string Id(const ZTView* view) { return view ? std::to_string(view->GetIdentifier()) : "null"; }

// Views of the tests: a plain view with an identifier.
inline std::shared_ptr<ZTView> MakeView(uint32_t id, const SRect& frame = SRect{0, 0, 1, 1}) {
    auto view = ZTView::Create();
    view->SetIdentifier(id);
    view->SetFrame(frame);
    return view;
}

// Views 1 to count, each the child of the one before.
inline std::vector<std::shared_ptr<ZTView>> MakeChain(uint32_t count) {
    std::vector<std::shared_ptr<ZTView>> chain;
    for (uint32_t id = 1; id <= count; ++id) {
        chain.push_back(MakeView(id));
        if (id > 1) chain[id - 2]->AddSubview(chain.back());
    }
    return chain;
}

class TestRootView : public ZTView {
public:
    static std::shared_ptr<TestRootView> Create(uint32_t id = 1) {
        auto root = std::make_shared<TestRootView>();
        ZTView::CompleteCreation(root);
        root->SetIdentifier(id);
        return root;
    }

    std::vector<std::string> calls;
    bool acceptTimers = true;
    bool acceptToolTips = true;
    bool inputEnabled = true;
    bool windowActive = true;
    double scale = 1.0;
    uintptr_t nextBoard = 0x100;
    ZTView* focus = nullptr;
    std::vector<SRect> invalidated;

    void Clear() {
        calls.clear();
        invalidated.clear();
    }

    void InvalidateWindowRect(const SRect& r) override { invalidated.push_back(r); }
    void RefreshCursorFor(ZTView* v) override { Log("RefreshCursor " + Id(v)); }
    bool SetMouseCaptureView(ZTView* v) override {
        Log("SetCapture " + Id(v));
        return true;
    }
    void ReleaseMouseCaptureView(ZTView* v) override { Log("ReleaseCapture " + Id(v)); }
    bool SetFocusView(ZTView* v) override {
        Log("SetFocus " + Id(v));
        focus = v;
        return true;
    }
    std::shared_ptr<ZTView> GetFocusView() override { return focus ? focus->GetSelf() : nullptr; }
    void ValidateFocus() override { Log("ValidateFocus"); }
    void BeginTextInput(ZTView* v) override { Log("BeginTextInput " + Id(v)); }
    void EndTextInput(ZTView* v) override { Log("EndTextInput " + Id(v)); }
    void SetInputMethodOpen(int32_t open) override { Log("SetInputMethodOpen " + std::to_string(open)); }
    void SetInputMethodMode(uint32_t mode) override { Log("SetInputMethodMode " + std::to_string(mode)); }
    void SetInputMethodConversion(int32_t kind) override { Log("SetInputMethodConversion " + std::to_string(kind)); }
    bool StartViewTimer(ZTView* v, uint32_t id, const Zantor::ZTTimeSecond&) override {
        Log("StartTimer " + Id(v) + " " + std::to_string(id));
        return acceptTimers;
    }
    void StopViewTimer(ZTView* v, uint32_t id) override { Log("StopTimer " + Id(v) + " " + std::to_string(id)); }
    bool AddToolTipRegion(ZTView* v, int32_t whole, uint32_t key, const SRect& r) override {
        Log("AddToolTip " + Id(v) + " " + std::to_string(whole) + " " + std::to_string(key) + " " + Rect(r));
        return acceptToolTips;
    }
    void RemoveToolTipRegion(ZTView* v, int32_t whole, uint32_t key) override {
        Log("RemoveToolTip " + Id(v) + " " + std::to_string(whole) + " " + std::to_string(key));
    }
    void SetWindowCaptionArea(const SRect& area, const std::shared_ptr<std::vector<SRect>>& excluded) override {
        std::string line = "Caption " + Rect(area);
        if (excluded)
            for (const SRect& r : *excluded) line += " " + Rect(r);
        Log(line);
    }
    double GetWindowScaleFactor() override { return scale; }
    uint32_t IsKeyDown(int32_t code) override { return code == 42 ? 0x8001 : 0x8000; }
    // The window's client area lies at screenOrigin.
    SPoint screenOrigin{1000, 500};
    bool ConvertRectToScreen(SRect& out, const SRect& in) override {
        out = in;
        out.Offset(screenOrigin.x, screenOrigin.y);
        return true;
    }
    bool ShowWindowRelative(const std::shared_ptr<Zantor::ZTWindow>&, int32_t mode) override {
        Log("ShowWindowRelative " + std::to_string(mode));
        return true;
    }
    bool IsInputEnabled() override { return inputEnabled; }
    bool IsWindowActive() override { return windowActive; }
    HWND CreateBoard(int32_t id) override {
        Log("CreateBoard " + std::to_string(id));
        return reinterpret_cast<HWND>(nextBoard++);
    }
    void DestroyBoard(HWND b) override { Log("DestroyBoard " + Board(b)); }
    void ShowBoard(HWND b, bool show) override { Log("ShowBoard " + Board(b) + " " + std::to_string(show)); }
    void EnableBoard(HWND b, bool on) override { Log("EnableBoard " + Board(b) + " " + std::to_string(on)); }
    void SetBoardFrame(HWND b, const SRect& r) override { Log("BoardFrame " + Board(b) + " " + Rect(r)); }
    int32_t TellBoard(HWND b, int32_t id, Zantor::ZTString& answer, const Zantor::ZTString& command) override {
        Log("TellBoard " + Board(b) + " " + std::to_string(id));
        answer = command;
        answer.Append(Zantor::ZTString("!"));
        return 1;
    }

private:
    static std::string Board(HWND b) { return std::to_string(reinterpret_cast<uintptr_t>(b)); }
    void Log(const std::string& line) { calls.push_back(line); }
};

// Names of event kinds for readable logs; unknown kinds print as "?".
class EventNames {
public:
    void Add(uint32_t kind, const std::string& name) { names_[kind] = name; }
    std::string Of(uint32_t kind) const {
        auto found = names_.find(kind);
        return found == names_.end() ? "?" : found->second;
    }

private:
    std::map<uint32_t, std::string> names_;
};

// Records, through a general handler answering 0, the kinds of the events a view sees.
class EventLog {
public:
    EventLog(ZTView& view, const EventNames& names, std::vector<std::string>& out, const std::string& prefix = "")
        : connection_(view.GetEventSender().Connect([&names, &out, prefix](ZTEvent& e) -> uint32_t {
              const std::string name = names.Of(e.GetKind());
              if (name != "?") out.push_back(prefix + name);
              return 0;
          })) {}
    ~EventLog() { connection_.disconnect(); }

private:
    boost::signals2::connection connection_;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { Zantor::ZTIdentifierRegistry::Create(); }
};

} // namespace viewtest
