#pragma once
// The set-up of the job controller's tests: the real job thread, the application's message window on the
// test's thread (it delivers job reports and posted handlers), the timer list, one
// controller with its job list and view, and test kinds whose starters, bodies and completions the tests
// choose. Every starter call is logged.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJobThread.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTimer.h"
#include "framework/app/tests/TestGate.h"
#include "framework/app/tests/TestMessageWindow.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTEnvBackupUploadJobInfo.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "testkit/LoopbackServer.h"
#include "testkit/TextFiles.h"
#include "framework/net/tests/NetTestKit.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/jobs/ZTPrintJobInfo.h"
#include "framework/library/jobs/ui/ZTJobManagementView.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/ui/controls/ZTScrollView.h"
#include "win32compat/kernel/Clock.h"

namespace jobtest {

using namespace Zantor;

// Gives a record the kind record its kind carries.
inline void GiveKindRecord(ZTJobInfo& job, int32_t kind) {
    switch (kind) {
    case 0: case 1: case 2:
        job.material = std::make_shared<ZTMaterialJobInfo>();
        break;
    case 3:
        job.print = std::make_shared<ZTPrintJobInfo>();
        break;
    case 4: case 5: case 11:
        job.upload = std::make_shared<ZTCloudUploadJobInfo>();
        break;
    case 6: case 7: case 12: case 13:
        job.download = std::make_shared<ZTCloudDownloadJobInfo>();
        break;
    case 9:
        job.backup = std::make_shared<ZTEnvBackupUploadJobInfo>();
        break;
    default:
        break;
    }
}

using testkit::Base64;
using testkit::ReadBytes;

// Every file below a folder with its bytes, by relative path, for before/after comparisons.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> out;
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[std::filesystem::relative(e.path(), folder).string()] = ReadBytes(e.path().string());
    return out;
}

// The SHA-1 of bytes in lower-case hexadecimal, as the hub answers a digest question.
inline std::string Sha1Hex(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha1(), nullptr);
    std::string out;
    char two[3];
    for (unsigned i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", md[i]);
        out += two;
    }
    return out;
}

inline std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

// Every path and its bytes served by the fake web service, in one call of Debian's Python; the request
// file is written into workFolder.
inline void ServeStatics(testkit::LoopbackServer& server, const std::string& workFolder,
                         const std::vector<std::pair<std::string, std::string>>& served) {
    std::string json = "[";
    for (size_t i = 0; i < served.size(); ++i)
        json += std::string(i ? "," : "") + "{\"path\": " + nettest::Json(served[i].first) + ", \"b64\": \"" +
                Base64(served[i].second) + "\"}";
    const std::string file = workFolder + "/statics.json";
    std::ofstream(file, std::ios::binary) << json + "]";
    const std::string url = server.Url(testkit::LoopbackServer::kHttp, "/fake/static");
    ASSERT_TRUE(testkit::RunProgram({"/usr/bin/python3", "-c",
                                     "import sys,json,urllib.request\n"
                                     "for s in json.load(open(sys.argv[2])):\n"
                                     "  urllib.request.urlopen(urllib.request.Request(sys.argv[1],"
                                     "data=json.dumps(s).encode(),method='POST'))\n",
                                     url, file}));
}

class JobControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPlatformServices();
        ZTIdentifierRegistry::Create();
        CreateEventPool();
        CreateTimerList();
        window = std::make_unique<apptest::TestMessageWindow>();
        window->runPostedHandlers = true;
        ZTJobThread::Create();
        ClearJobKindStarters();
        model = ZTJobManagementModel::Create();
        controller = ZTJobManagementController::Create();
        controller->SetModel(model);
        ASSERT_TRUE(controller->GetView());
        list = std::dynamic_pointer_cast<ZTJobManagementView>(controller->GetListView());
        ASSERT_TRUE(list);
        SetJobListModel(list, model);
    }
    void TearDown() override {
        controller.reset();
        ClearJobKindStarters();
        if (ZTJobThread::Exists()) {
            ZTJobThread::RequestQuit();
            window->PumpUntil([&] { return window->jobThreadEnded; }, "the job thread's end");
            ZTJobThread::Destroy();
        }
        window.reset();
        DestroyTimerList();
        DestroyEventPool();
        SetPlatformServices(SPlatformServices{});
        ResetScreenScaleForTesting();
    }

    // A record put straight into the list (no dispatch).
    std::shared_ptr<ZTJobInfo> Put(int32_t kind, int32_t state, uint64_t id = 0) {
        auto job = std::make_shared<ZTJobInfo>();
        job->Reset();
        GiveKindRecord(*job, kind);
        job->SetKind(kind);
        job->SetState(state);
        job->SetJobId(id);
        model->AddJob(job);
        return job;
    }
    void ClearList() {
        while (model->GetCount() > 0) model->RemoveJobAt(0);
    }

    // Starters of a kind that log and launch a phase with the body and completion given (the default
    // completion marks a running job Completed and logs "done").
    void UseKind(int32_t kind, int32_t runningState, JobBody body = nullptr, JobCompletion done = nullptr) {
        if (!done) {
            done = [this](ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job) {
                int32_t seen = job->GetState();
                while (IsRunningJobState(seen) && !job->ChangeState(seen, kJobCompleted)) {
                }
                log.push_back("done " + std::to_string(ZTJob::GetResultCode(event)));
            };
        }
        SetJobKindStarters(
            kind,
            {[this, kind, runningState, body, done](ZTJobManagementController& c, int32_t index) {
                 log.push_back("first " + std::to_string(kind) + " at " + std::to_string(index));
                 return c.StartPhaseAt(index, runningState, body, done);
             },
             [this, kind, runningState, body, done](ZTJobManagementController& c, uint64_t id) {
                 log.push_back("later " + std::to_string(kind) + " of " + std::to_string(id));
                 return c.StartPhaseOf(id, runningState, body, done);
             }});
    }
    void UseAllKinds() {
        for (int32_t kind = 0; kind < kJobKindCount; ++kind) UseKind(kind, kJobDownloading);
    }
    // Handles messages until `count` completions have logged.
    void PumpUntilDone(size_t count) {
        window->PumpUntil(
            [&] {
                size_t n = 0;
                for (const auto& line : log) n += line.rfind("done", 0) == 0;
                return n >= count;
            },
            "the completions");
    }
    // Handles messages, looking at the condition at least every 20 ms, for at most 60 s: for waits on a
    // record that a job thread writes without posting anything.
    bool PollUntil(const std::function<bool()>& done) {
        const uint64_t start = w32c::clock::MonotonicMs();
        MSG message;
        while (w32c::clock::MonotonicMs() - start < 60000) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
            if (done()) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }
    // A row button released over itself.
    void Press(ZTIdentifier& kind, int32_t row) {
        ZTEvent event(kind.Get());
        event.GetParameters().SetIntValue(JobRowIndexKey, row);
        list->DispatchEvent(event);
    }

    std::unique_ptr<apptest::TestMessageWindow> window;
    std::shared_ptr<ZTJobManagementModel> model;
    std::shared_ptr<ZTJobManagementController> controller;
    std::shared_ptr<ZTJobManagementView> list;
    std::vector<std::string> log;
};

// The job tests that talk to the fake web service: the brief folders of an application of their own, the
// fake on loopback with its test CA trusted, and the sign-in and server configuration state reset on both
// sides of each test. A derived tear-down releases what it made, then calls this one.
class FakeServiceJobTest : public JobControllerTest {
protected:
    explicit FakeServiceJobTest(const char* applicationId) : m_applicationId(applicationId) {}
    void SetUp() override {
        JobControllerTest::SetUp();
        SetUpTemporaryRoot(ZTString(m_applicationId));
        server = std::make_unique<testkit::LoopbackServer>("fake_web_service.py");
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        ResetSignInState();
        ResetServerConfiguration();
    }
    void TearDown() override {
        controller.reset();
        server.reset();
        nettest::UninstallFrameworkStrings();
        ReleaseTemporaryRoot();
        ResetSignInState();
        ResetServerConfiguration();
        JobControllerTest::TearDown();
    }

    std::unique_ptr<testkit::LoopbackServer> server;

private:
    const char* m_applicationId;
};

} // namespace jobtest
