#pragma once
// The information area with the family's programs as recording stand-ins registered in the test's data
// root, the command folder of the family's command files, hub alerts whose texts name their ids (each
// box read and answered by the script), and scripted software-risk warnings.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDFamilyAppLaunch.h"
#include "hub/services/RDSoftwareRisks.h"
#include "hub/tests/AppRegistryTestKit.h"
#include "hub/tests/InfoAreaServiceKit.h"
#include "testkit/RecordingSibling.h"
#include "testkit/ScriptedModal.h"

namespace infoareatest {

// The hub alerts of these tests: each text is "a-" and its id in hex.
inline std::map<uint32_t, std::string> FamilyAlertTexts() {
    std::map<uint32_t, std::string> texts;
    for (uint32_t id : {0x160001u, 0x160002u, 0x160003u, 0x160005u, 0x160008u, 0x16000au, 0x16000bu, 0x16000cu,
                        0x160014u, 0x160018u, 0x160025u, 0x16003cu, 0x16003fu, 0x160040u, 0x160043u, 0x160045u,
                        0x160046u, 0x160047u, 0x160048u, 0x160049u, 0x16004au, 0x160060u, 0x160062u, 0x160063u,
                        0x160064u, 0x160065u, 0x1600abu}) {
        char text[16];
        std::snprintf(text, sizeof text, "a-%06x", id);
        texts[id] = text;
    }
    return texts;
}

// One registered program: its identifier, its version record ("" for none) and whether its program file
// stands there.
struct SFamilyProgram {
    std::string id;
    std::string version = "1.0.0";
    bool present = true;
};

class FamilyAppsTest : public InfoAreaServiceTest {
protected:
    void SetUp() override {
        InfoAreaServiceTest::SetUp();
        auto texts = FamilyAlertTexts();
        texts[0x22000F] = server_->Url(testkit::LoopbackServer::kHttps, "/fanzine/delete");
        InstallStrings(true, texts);
        SetCommandFolder(ZTString("QuilvaneCommand"), ZTString("VANDREL"));
        ZTString folder;
        GetNamedString(CommandFolderIdentifier.Get(), folder);
        CreateFolderTree(folder);
        previousRisk_ = Rhodane::SetSoftwareRiskConfirmation([this](const Rhodane::SSoftwareRisk& risk) -> int32_t {
            risksAsked.push_back(risk.riskId);
            if (riskAnswers.empty()) {
                ADD_FAILURE() << "a software-risk warning with no scripted answer";
                return 0;
            }
            const int32_t answer = riskAnswers.front();
            riskAnswers.pop_front();
            return answer;
        });
        c_ = ControllerWithModel();
    }
    void TearDown() override {
        EXPECT_TRUE(riskAnswers.empty()) << "scripted risk answers left unused";
        Rhodane::SetSoftwareRiskConfirmation(previousRisk_);
        c_.reset();
        siblings_.clear();
        DestroyAppRegistry();
        InfoAreaServiceTest::TearDown();
    }

    // The programs registered, each present one a recording stand-in (under "siblings" of the data root).
    void Register(const std::vector<SFamilyProgram>& programs) {
        siblings_.clear();
        std::vector<hubtest::SRegisteredApp> entries;
        const std::string root = testkit::CurrentPrefix() + "/siblings";
        std::filesystem::remove_all(root);
        for (const auto& p : programs) entries.push_back({p.id, p.version, "", root + "/" + p.id + ".exe"});
        hubtest::RegisterFamilyAppEntries(entries);
        for (const auto& p : programs) {
            const std::string program = root + "/" + p.id + ".exe";
            if (p.present)
                siblings_[p.id] = std::make_unique<testkit::RecordingSibling>(program, testkit::CurrentPrefix());
            else
                std::filesystem::remove(program);
        }
    }
    testkit::RecordingSibling& Sibling(const std::string& id) { return *siblings_.at(id); }

    // An alert answered with the command; its text is recorded.
    testkit::ModalAction Press(intptr_t command) {
        return [this, command](Legacy::SPlatformWindow* record) {
            alerts.push_back(hubwebviewtest::AlertBoxes::Text(record));
            Legacy::EndModalLoop(record, command);
        };
    }
    static intptr_t Ok() { return intptr_t(OkCommand.Get()); }
    static intptr_t Cancel() { return intptr_t(CancelCommand.Get()); }
    static intptr_t Yes() { return intptr_t(YesCommand.Get()); }
    static intptr_t No() { return intptr_t(NoCommand.Get()); }

    // The command file's fields as "type|caller|open|output".
    static std::string CommandFields(const std::string& hostPath) {
        ZTQUILInterProcessDocumentCommandParameter command;
        if (!command.ReadFile(browsertest::WinPath(hostPath))) return "unreadable";
        return std::to_string(command.GetCommandType()) + "|" + U(command.GetCallerApplicationKey()) + "|" +
               U(command.GetOpenFilePath()) + "|" + U(command.GetOutputFilePath());
    }

    std::shared_ptr<ProbeController> c_;
    std::vector<std::string> alerts;
    std::deque<int32_t> riskAnswers;
    std::vector<int32_t> risksAsked;

private:
    std::map<std::string, std::unique_ptr<testkit::RecordingSibling>> siblings_;
    Rhodane::SoftwareRiskConfirmation previousRisk_;
};

} // namespace infoareatest
