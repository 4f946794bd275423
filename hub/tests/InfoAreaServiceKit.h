#pragma once
// The information area on a configured data root with the loopback service (its CA trusted, its token
// address the framework's), alert boxes that can be drawn, no job starters (queued jobs stay in the list
// to be read) and a fresh sign-in state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/jobs/ZTJobManagementModel.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "hub/tests/HubWebViewTestKit.h"
#include "hub/tests/InfoAreaPackageKit.h"
#include "testkit/LoopbackServer.h"

namespace infoareatest {

class InfoAreaServiceTest : public InfoAreaTest {
protected:
    void SetUp() override {
        InfoAreaTest::SetUp();
        server_.emplace("loopback_http_server.py");
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        root_.emplace();
        alerts_.emplace();
        ClearJobKindStarters();
        ResetSignInState();
        SetUILocale(Z("en-us"));
    }
    void TearDown() override {
        controller_.reset();
        model_.reset();
        alerts_.reset();
        root_.reset();
        ResetSignInState();
        unsetenv("QUILVANE_CA_FILE");
        server_.reset();
        InfoAreaTest::TearDown();
    }
    // The hub strings of the area with the module switch (and the hub records given), and the framework's
    // token address.
    void InstallStrings(bool moduleSwitch, const std::map<uint32_t, std::string>& more, const std::string& records = "") {
        auto strings = InfoAreaHubStrings(moduleSwitch, "https://127.0.0.1:1");
        for (const auto& [id, text] : more) strings[id] = text;
        browsertest::InstallPackages({{kTokenAddressId, server_->Url(testkit::LoopbackServer::kHttps, "/token")}},
                                     strings, records);
    }
    // A session token the service renews.
    void SignedIn() {
        server_->SetRoutes(R"({"/token": {"responses": [{"json":
            "{\"auth_token\": \"tok-2\", \"expires_in\": 3600, \"account_info\": {}}"}]}})");
        SetAuthToken(Z("tok-1"));
    }
    // The hub's configuration changed and written back.
    static void StoreConfig(const std::function<void(SAppConfig&)>& change) {
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        ASSERT_TRUE(config);
        change(*config);
        WriteAppConfig(config);
    }
    // The jobs of the list as kind:first text (the download's target, the upload's key, the material job's
    // content id), taken out of it.
    static std::string TakeJobs(const std::shared_ptr<ZTJobManagementController>& jobs) {
        const auto model = jobs ? jobs->GetTypedModel() : nullptr;
        if (!model) return "no job list";
        std::string out;
        while (model->GetCount() > 0) {
            const auto job = model->GetJobAt(0);
            std::string first;
            if (job->download) first = U(job->download->target);
            if (job->upload) first = U(job->upload->key);
            if (job->material) first = U(job->material->contentId);
            out += (out.empty() ? "" : ",") + std::to_string(job->GetKind()) + ":" + first;
            model->RemoveJobAt(0);
        }
        return out;
    }
    size_t Requests(const std::string& path) const {
        size_t n = 0;
        for (const auto& c : server_->Captures()) n += c.path == path;
        return n;
    }

    std::optional<testkit::LoopbackServer> server_;
    std::optional<ConfiguredDataRoot> root_;
    std::optional<hubwebviewtest::AlertBoxes> alerts_;
};

} // namespace infoareatest
