// The application menu's commands: their query answers and what each runs.
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/document/items/ZTFilePlugInManager.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/material/KindlePreviewerSettings.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/app/RDApplication.h"
#include "hub/browser/RDPageServices.h"
#include "hub/mainwindow/RDMainViewController.h"
#include "hub/materials/RDMaterialInstallerLaunch.h"
#include "hub/services/RDApplicationGrayout.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTimeoutNotice.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

// Answers the menu's enabled and checked queries and carries out the chosen command, all driven by
// one constant table. HandleCommand finds the row by command id; a query is answered from the
// row's query kind and written back into the event, while an execute goes as a row index to
// RunCommand, which switches on the row's action. The configuration is loaded afresh for each use,
// and an unreadable one arrives as a null pointer. Actions on the main view controller do nothing
// while there is none.
enum class Query { Enabled, WithFilePlugIns, AggregateCheck, EnvironmentBackup };
// The action decides which columns RunCommand reads: Controller takes value as its guard alert and
// calls run, HelpPage calls helpUrl, SelectPage, ShellString and InfoString read value, and the
// others read none of the three.
enum class Action { Controller, InstallAtQuit, ClearAnswers, ToggleAggregate, KindleSettings, SelectPage,
                    EnvironmentBackup, HelpPage, ShellString, InfoString, Quit, Version };

// A Controller row must carry run and a HelpPage row helpUrl, because RunCommand calls them
// without a null test. A pointer the row's action does not use is null.
struct SCommandRow {
    ZTIdentifier id;
    Query query;
    Action action;
    // The alert of a guarded row (0: not guarded), the page number, or the hub string of the address.
    uint32_t value;
    void (RDMainViewController::*run)();
    bool (*helpUrl)(ZTString&);
};

#define RD_ROW(name, query, action, value, run, help) {{nullptr, name, 1}, Query::query, Action::action, value, run, help}
// A nonzero alert makes the row guarded: filereload is refused with 0x1009A while a sibling runs,
// whereas filecloudreset passes 0 and runs regardless.
#define RD_CONTROLLER(name, query, alert, member) RD_ROW(name, query, Controller, alert, &RDMainViewController::member, nullptr)
#define RD_SHELL(name, string) RD_ROW(name, Enabled, ShellString, string, nullptr, nullptr)

// In the order they are connected.
const SCommandRow kRows[] = {
    RD_CONTROLLER("filereload", Enabled, 0x1009A, RebuildMaterialDatabase),
    RD_CONTROLLER("fileremakefolder", Enabled, 0x1009B, RemakeMaterialFolders),
    RD_CONTROLLER("filematerialinitialize", Enabled, 0x1009C, InitializeMaterials),
    RD_CONTROLLER("filematerialbackup", Enabled, 0x1009D, BackUpMaterials),
    RD_CONTROLLER("filematerialbackupreturn", Enabled, 0x1009E, RestoreMaterialBackup),
    RD_ROW("filematerialinstall", Enabled, InstallAtQuit, 0, nullptr, nullptr),
    RD_CONTROLLER("filematerialconvertillust", WithFilePlugIns, 0x1009F, ConvertIllustrationMaterials),
    RD_CONTROLLER("filematerialconvertcomic4", WithFilePlugIns, 0x100A0, ConvertComicMaterials4),
    RD_CONTROLLER("filematerialconvertcomic3", WithFilePlugIns, 0x100A1, ConvertComicMaterials3),
    RD_CONTROLLER("filematerialconverttone", WithFilePlugIns, 0x100A2, ConvertToneMaterials),
    RD_CONTROLLER("filematerialconvert3d", WithFilePlugIns, 0x100A3, Convert3DMaterials),
    RD_ROW("fileclearnotshowconfirmation", Enabled, ClearAnswers, 0, nullptr, nullptr),
    RD_ROW("fileusegoogleanalytics", AggregateCheck, ToggleAggregate, 0, nullptr, nullptr),
    RD_ROW("filekindlesetting", Enabled, KindleSettings, 0, nullptr, nullptr),
    RD_CONTROLLER("filecloudreset", Enabled, 0, ResetCloud),
    RD_ROW("filecloudsetting", Enabled, SelectPage, 7, nullptr, nullptr),
    RD_ROW("filecloudenvbackup", EnvironmentBackup, EnvironmentBackup, 0, nullptr, nullptr),
    RD_CONTROLLER("filecloudalldatadownload", Enabled, 0, DownloadAllCloudData),
    RD_ROW("filequilstartchangeimage", Enabled, SelectPage, 9, nullptr, nullptr),
    RD_CONTROLLER("filecloudinstallmaterialinit", Enabled, 0, ResetInstalledMaterialCloudState),
    RD_CONTROLLER("filecloudinstallmaterialalldatadownload", Enabled, 0, DownloadAllInstalledMaterials),
    RD_CONTROLLER("filecloudinstallmaterialupload", Enabled, 0, UploadInstalledMaterials),
    RD_CONTROLLER("documentreload", Enabled, 0x100A4, RebuildDocumentDatabase),
    RD_CONTROLLER("documentremakefolder", Enabled, 0x100A5, RemakeDocumentFolders),
    RD_CONTROLLER("filepreferencesetting", Enabled, 0, OpenPreferencesPage),
    RD_ROW("helpquickmanual", Enabled, HelpPage, 0, nullptr, &GetQuickHelpUrl),
    RD_ROW("helpcreatecatalogguid", Enabled, HelpPage, 0, nullptr, &GetCatalogGuideUrl),
    RD_SHELL("helpfindmaterialguid", 0x22002A),
    RD_ROW("helpsupport", Enabled, HelpPage, 0, nullptr, &GetSupportUrl),
    RD_SHELL("helpFanzineguid", 0x22002C),
    RD_SHELL("helpKindleguid", 0x22002D),
    RD_SHELL("helpEpubguid", 0x22002E),
    RD_SHELL("helpPluginguid", 0x22002F),
    RD_SHELL("helpPrintguid", 0x220031),
    RD_SHELL("helpcloudguid", 0x220030),
    RD_SHELL("infovandrelnews", 0x220032),
    RD_SHELL("infoyournews", 0x220033),
    RD_ROW("infonotification", Enabled, InfoString, 0x220020, nullptr, nullptr),
    RD_ROW("infodirectmessage", Enabled, InfoString, 0x220021, nullptr, nullptr),
    RD_ROW("applicationquit", Enabled, Quit, 0, nullptr, nullptr),
    RD_ROW("applicationversion", Enabled, Version, 0, nullptr, nullptr),
};

#undef RD_SHELL
#undef RD_CONTROLLER
#undef RD_ROW

// Returns the table's own element, not a copy, since HandleCommand subtracts kRows from the
// pointer to get the index. Null means the id is not in the table.
const SCommandRow* FindRow(uint32_t id) {
    for (const SCommandRow& row : kRows)
        if (row.id == id) return &row;
    return nullptr;
}

uint32_t Alert(uint32_t id, int32_t type, int32_t icon) { return ShowResourceAlert(id, type, icon, 0, GetHubModule()); }

constexpr uint32_t kGuideUnreachableAlert = 0x100D5;
constexpr uint32_t kAnswersForgottenAlert = 0x100C2, kAnswersKeptAlert = 0x100C3;
constexpr int32_t kAlertIconInformation = 2, kAlertIconError = 5;

// A registry that cannot be asked counts as a sibling running: the guarded work must not race one.
bool IsSiblingRunning() {
    try {
        return IsAnyFamilyWindowAlive();
    } catch (...) {
        return true;
    }
}

// Null when the configuration cannot be read.
std::shared_ptr<SAppConfig> LoadConfig() {
    std::shared_ptr<SAppConfig> config;
    // A false result and an exception end the same way, with the object dropped, so callers need
    // only one null test and never see a half-read configuration.
    try {
        config = std::make_shared<SAppConfig>();
        if (!ReadAppConfig(config)) config.reset();
    } catch (...) {
        config.reset();
    }
    return config;
}

// AggregateCheck rows fall to the default and stay enabled; only their check mark varies. An
// unreadable configuration disables the environment backup.
int32_t QueryEnabled(const SCommandRow& row) {
    switch (row.query) {
    case Query::WithFilePlugIns:
        return GetFilePlugInModuleCount() > 0 ? 1 : 0;
    case Query::EnvironmentBackup: {
        const auto config = LoadConfig();
        return config && config->useCloudSyncPrefBackup != 0 ? 1 : 0;
    }
    default:
        return 1;
    }
}

} // namespace

// Keeps the table's order, so moving a row also moves its place in the connecting order.
std::vector<uint32_t> ApplicationCommandIds() {
    std::vector<uint32_t> ids;
    for (const SCommandRow& row : kRows) ids.push_back(row.id.Get());
    return ids;
}

// Returns 1 only for an answered query. An execute returns 0 even after the command ran, as do
// other event kinds and ids outside the table.
uint32_t RDApplication::HandleCommand(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind != CommandQueryEvent && kind != CommandExecuteEvent) return 0;
    ZTCommandEventParameter command(event);
    const SCommandRow* row = FindRow(command.GetCommand());
    if (kind == CommandQueryEvent) {
        if (!row) return 0;
        command.SetEnabled(QueryEnabled(*row));
        if (row->query == Query::AggregateCheck) {
            // An unreadable configuration shows the same mark as aggregateUse 0, which is checked;
            // a nonzero value shows none.
            const auto config = LoadConfig();
            command.SetChecked(!config || config->aggregateUse == 0 ? 1 : 0);
        }
        command.WriteTo(event);
        return 1;
    }
    if (!row) return 0;
    // The row's distance from the start of the table is its index: filematerialinstall, the sixth
    // row, gives 5.
    RunCommand(row - kRows);
    return 0;
}

// The index is not range checked, so it must come from a row that FindRow returned.
void RDApplication::RunCommand(std::ptrdiff_t index) {
    const SCommandRow& row = kRows[index];
    RDMainViewController* controller = m_controller.get();
    switch (row.action) {
    case Action::Controller:
        // The value is tested first, so an unguarded row does not ask the registry at all.
        if (row.value != 0 && IsSiblingRunning()) {
            Alert(row.value, kAlertOk, 4);
            return;
        }
        if (controller) (controller->*row.run)();
        return;
    // The conditions are settled before the question: a folder, an installer, no running sibling,
    // then the user's yes. Failing at one of them ends the command with m_installAtQuit untouched.
    case Action::InstallAtQuit: {
        ZTString folder;
        try {
            GetMaterialInstallFolder(folder);
        } catch (...) {
            // A folder that cannot be determined is treated like an empty one, so both reach the
            // same alert.
            folder.Clear();
        }
        if (folder.GetLength() == 0) {
            Alert(0x100BB, kAlertOk, 5);
            return;
        }
        // Said before anything closes: a build without the installer cannot install at quit.
        if (!IsMaterialInstallerPresent()) {
            Alert(kInstallerMissingAlert, kAlertOk, kInstallerAlertIcon);
            return;
        }
        if (IsSiblingRunning()) {
            Alert(0x100BC, kAlertOk, 4);
            return;
        }
        // Only the low byte of the result is compared, and an answer other than yes leaves the hub
        // open.
        if ((Alert(0x100BD, kAlertYesNo, 3) & 0xFF) != kAlertResultYes) return;
        // Set before Quit, so that the flag already holds when closing begins.
        m_installAtQuit = 1;
        Quit();
        return;
    }
    case Action::ClearAnswers:
        try {
            RemoveAppPreferenceCategory();
        } catch (const std::exception&) {
            // No store to clear (none set up, or it cannot be opened): the answers stay as they were.
            Alert(kAnswersKeptAlert, kAlertOk, kAlertIconError);
            return;
        }
        Alert(kAnswersForgottenAlert, kAlertOk, kAlertIconInformation);
        return;
    case Action::ToggleAggregate:
        if (auto config = LoadConfig()) {
            // Swaps 0 and 1, and takes other nonzero values to 0 as well. The whole configuration
            // just read is written back; when it could not be read, nothing is written.
            config->aggregateUse = config->aggregateUse == 0 ? 1 : 0;
            WriteAppConfig(config);
        }
        return;
    case Action::KindleSettings:
        // The settings run whether or not there is a controller; only the result 3 goes on to the
        // controller's own display.
        if (RunKindlePreviewerSettings() == 3 && controller) controller->ShowKindlePreviewerSettings();
        return;
    case Action::SelectPage:
        // The page comes from the table: 7 for filecloudsetting, 9 for filequilstartchangeimage.
        if (controller) controller->SelectPage(int32_t(row.value));
        return;
    case Action::EnvironmentBackup:
        if (controller) controller->BackUpEnvironmentToCloud(0);
        return;
    case Action::HelpPage: {
        ZTString address;
        // A false result means there is no address to use, so the alert takes the place of the
        // page.
        if (!row.helpUrl(address)) {
            Alert(kGuideUnreachableAlert, kAlertOk, 2);
            return;
        }
        OpenWebPage(address);
        return;
    }
    case Action::ShellString:
        OpenWebPage(GetHubModuleText(row.value));
        return;
    case Action::InfoString: {
        ZTString address;
        // The table's string id goes into BuildServiceUrl, and the result opens in the info area,
        // where ShellString uses the string itself as the address and hands it to OpenWebPage.
        BuildServiceUrl(address, row.value);
        if (controller) controller->OpenUrlInInfoArea(address);
        return;
    }
    case Action::Quit:
        Quit();
        return;
    case Action::Version: {
        ZTString text;
        try {
            // Without a version text no window opens and nothing is reported.
            MakeVersionText(text, GetHubModule());
        } catch (...) {
            return;
        }
        const ZTString title = GetHubModuleText(0x10088);
        // Lives to the end of this case's block, so it spans the whole ShowVersionWindow call.
        BeginWait wait;
        ShowVersionWindow(text, title);
        return;
    }
    }
}

} // namespace Zantor::Rhodane
