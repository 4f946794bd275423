#pragma once
// The information area with its job list and the hub's wait dialog: the dialog built from the hub's own
// layout, its two timers on the test clock, cloud jobs put in chosen states, alerts answered by script
// with their texts kept, and a progress window whose cancel the test decides.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/app/ZTProgressWindow.h"
#include "framework/app/ZTTimer.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/controls/ZTCheckBox.h"
#include "framework/ui/controls/ZTPushButton.h"
#include "framework/ui/controls/ZTStandardViewClasses.h"
#include "framework/ui/view/ZTViewFactory.h"
#include "framework/ui/window/ZTWindowFactory.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/ScriptedModal.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Clock.h"

namespace infoareatest {

// The user cancels the download once it asks.
struct SCancel {
    static inline bool wanted = false;
    static bool Escape() {
        w32c::clock::Advance(200);
        return wanted;
    }
    static int Drain() { return 0; }
};

// The record of the hub's own package that begins with the head given, as its source writes it.
inline std::string HubSourceRecord(const std::string& head) {
    const char* source = std::getenv("QV_SOURCE_DIR");
    if (!source) {
        ADD_FAILURE() << "QV_SOURCE_DIR is not set";
        return "";
    }
    std::ifstream in(std::string(source) + "/resources/hub/common/records.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const size_t at = text.find(head);
    int depth = 0;
    for (size_t i = at; at != std::string::npos && i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return text.substr(at, i + 1 - at) + "\n";
    }
    ADD_FAILURE() << head << " is not in the hub's records";
    return "";
}

class InfoAreaWaitTest : public InfoAreaServiceTest {
protected:
    // The hub strings of the suite beside the wait dialog's.
    virtual std::map<uint32_t, std::string> SuiteStrings() const { return {}; }
    // Records of the hub's own package the suite needs beside the wait dialog's layout.
    virtual std::string SuiteRecords() const { return ""; }
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        auto strings = SuiteStrings();
        strings[0x110004] = "Waiting";
        strings[0x110006] = "Cancel";
        InstallStrings(true, strings, HubSourceRecord("record view 0x110001 {") + SuiteRecords());
        // The wait dialog is built from its layout, runs in a wait scope and is ended by timers.
        CreateApplicationGrayout();
        CreateTimerList();
        CreateViewFactory();
        CreateViewAttachmentFactory();
        CreateWindowFactory();
        CreateWindowAttachmentFactory();
        RegisterStandardViewClasses();
        SetAppPreferenceLocation(PreferenceFolder.Get(), ZTString("dontshowmessage.sqlite"), ZTString("Message"));
        // The family's shared folder and window registry, as the hub's start makes them.
        ForgetInterProcessFolderForTests();
        PrepareInterProcessFolder(ZTString(hubwebviewtest::ConfigStore::kFamilyFolder));
        CreateProcessWindowRegistry(ZTString(hubwebviewtest::ConfigStore::kHubClass));
        SProgressHooks hooks;
        hooks.isEscapeDown = &SCancel::Escape;
        hooks.drainMessages = &SCancel::Drain;
        SetProgressHooks(hooks);
        SCancel::wanted = false;
        ZTProgressWindow::Create();
    }
    void TearDown() override {
        ZTProgressWindow::Destroy();
        SetProgressHooks(SProgressHooks{});
        DestroyProcessWindowRegistry();
        DestroyAppRegistry();
        ClearAppPreferenceLocation();
        DestroyWindowFactory();
        DestroyWindowAttachmentFactory();
        DestroyViewAttachmentFactory();
        DestroyViewFactory();
        DestroyTimerList();
        DestroyApplicationGrayout();
        InfoAreaServiceTest::TearDown();
    }
    // Cloud download jobs of the list put in the states given, in that order.
    std::vector<std::shared_ptr<ZTJobInfo>> CloudJobs(const std::vector<int32_t>& states) {
        std::vector<std::shared_ptr<ZTJobInfo>> out;
        const auto jobs = controller_->GetJobManagementController();
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        if (!model) {
            ADD_FAILURE() << "no job list";
            return out;
        }
        for (int32_t state : states) {
            EXPECT_TRUE(jobs->AddCloudDownloadJob(Z("item" + std::to_string(out.size())), ZTString(), ZTString(), 1, 0, 0));
            out.push_back(model->GetJobAt(model->GetCount() - 1));
            out.back()->SetKind(6);
            out.back()->SetState(state);
        }
        return out;
    }
    // Each job's state, with the state it remembers after a pause ("10/1").
    static std::string States(const std::vector<std::shared_ptr<ZTJobInfo>>& jobs) {
        std::string out;
        for (const auto& job : jobs) {
            out += (out.empty() ? "" : " ") + std::to_string(job->GetState());
            if (job->GetState() == kJobStopping) out += "/" + std::to_string(job->GetSavedState());
        }
        return out;
    }
    // The synchronisation question answered, its box ticked or not; its text kept.
    void Answer(testkit::ScriptedModal& script, const ZTIdentifier& command, bool tick) {
        script.Then([this, &command, tick](Legacy::SPlatformWindow* record) {
            asked_.push_back(hubwebviewtest::AlertBoxes::Text(record));
            if (tick) SetCheckBoxState(ZTWindow::FromPlatformWindow(record)->FindViewById(kAlertCheckBoxId), 1);
            Legacy::EndModalLoop(record, intptr_t(command.Get()));
        });
    }
    // The timers' tick, the clock moved on first.
    static void Tick(int64_t milliseconds) {
        w32c::clock::Advance(milliseconds);
        ZTEvent tick;
        OnTimerTick(tick);
    }
    // The wait dialog: the paused jobs end paused, and its next one-second tick finds none active. A
    // wait the tick did not end ends here (the close events tell which).
    static void PausedJobsEnd(Legacy::SPlatformWindow* record, const std::vector<std::shared_ptr<ZTJobInfo>>& jobs) {
        for (const auto& job : jobs)
            if (job->GetState() == kJobStopping) job->SetState(kJobPaused);
        Tick(1000);
        Legacy::EndModalLoop(record, 0);
    }
    // The wait dialog's cancel button pressed, through the window's own command path. Without one the
    // wait is ended by hand so that the test goes on.
    static void PressWaitCancel(Legacy::SPlatformWindow* record) {
        std::shared_ptr<ZTPushButton> cancel;
        std::function<void(const std::shared_ptr<ZTView>&)> walk = [&](const std::shared_ptr<ZTView>& view) {
            if (!view || cancel) return;
            if (auto button = std::dynamic_pointer_cast<ZTPushButton>(view))
                if (button->GetCommand() == CancelCommand.Get()) cancel = button;
            ZTViewList children;
            view->GetSubviews(children);
            for (const auto& child : children) walk(child);
        };
        walk(ZTWindow::FromPlatformWindow(record)->GetContentView());
        if (!cancel) {
            ADD_FAILURE() << "the wait dialog has no cancel button";
            Legacy::EndModalLoop(record, 0);
            return;
        }
        cancel->SendSimpleCommand(CancelCommand.Get());
    }
    static int Fired(const std::vector<uintptr_t>& fired, uintptr_t target) {
        int n = 0;
        for (uintptr_t t : fired) n += t == target ? 1 : 0;
        return n;
    }

    std::vector<std::string> asked_;
};

} // namespace infoareatest
