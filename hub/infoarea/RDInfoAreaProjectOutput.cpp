// The current project's outputs: the export commands handed to the drawing application, the web
// fanzine's upload job and its withdrawal from the service, the project pages' output commands, and the
// material edit page asked for by identifiers.
#include "framework/app/ZTClipboard.h"
#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"
#include "framework/settings/ZTStartupServices.h"
#include "framework/net/HTTPSendServices.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDAppLaunch.h"
#include "hub/services/RDContentRequests.h"
#include "hub/services/RDWaitNotice.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor::Rhodane {

namespace {

// Carries out the output commands of the project in the work context. HandleProjectOutputCommand
// takes a command id, runs one method on workPath and workCatalog, and turns that method's small
// number into an alert, a page change or the command's result. Exports go to the Velmora
// application as document commands, the web fanzine goes through an upload job or a delete
// request, and a material edit first makes a local copy the work context. The number codes are the
// contract between the methods and the handler, so a new code needs a branch there to have an
// effect.
constexpr uint32_t kVelmoraMissingAlert = 0x160045, kUploadFailedAlert = 0x16000a, kNoFanzineQuestion = 0x16003f,
                   kProjectJobAlert = 0x160014, kPackageInUseAlert = 0x160002, kFolderMissingAlert = 0x160064,
                   kAddressCopiedAlert = 0x160063, kPrintQuestion = 0x16000c,
                   kPrintFailedAlert = 0x16000b, kNoPrintOutputAlert = 0x160040, kFanzineWithdrawnAlert = 0x160062,
                   kNoLocalMaterialAlert = 0x16003c, kVersionTooNewAlert = 0x160025,
                   kMaterialPageFailedAlert = 0x160001, kPackageEditedAlert = 0x160003, kPackageJobAlert = 0x160005;
constexpr uint32_t kAnswerYes = 3;
constexpr int32_t kDocumentWindowPage = 4, kFanzineWebKind = 9, kSchemeFailurePage = 3;

// A null shared text reads as an empty one, so catalog fields can be passed on without a null
// check.
ZTString Text(const ZTSharedText& text) { return text ? *text : ZTString(); }

// Blanks and dots at the end are dropped by the family's system: "a. " names the file "a".
void DropTrailingBlanksAndDots(std::u16string& name) {
    while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.pop_back();
}

} // namespace

// Separators, ":", control and the other characters a file name cannot hold become "_"; blanks and dots
// at the end go; a device name ("CON", "com1.draft") takes a leading "_"; the name is cut so that the
// host's disks hold the file name (255 bytes); an empty name becomes "print". False for "." or "..".
bool RDInfoAreaController::MakePrintFileName(ZTString& out, const ZTString& name) {
    // Appended after the cut below; its four ASCII characters are taken off the byte limit there.
    static const std::u16string_view kExtension = u".cwp";
    std::u16string safe;
    for (char16_t c : name.GetView()) {
        const bool reserved = c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':' || c == u'*' ||
                              c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|';
        safe.push_back(reserved ? u'_' : c);
    }
    // Tested before the trimming, which would turn both names into an empty text and so into
    // "print". A longer run such as "..." passes here and does end as "print.cwp".
    if (safe == u"." || safe == u"..") return false;
    // Trimming comes before the device check, so "CON. " is tested as "CON" and becomes "_CON". A
    // name like "a/b: c. " is "a_b_ c" at this point.
    DropTrailingBlanksAndDots(safe);
    if (!safe.empty() && w32c::IsDeviceName(safe)) safe.insert(0, u"_");
    // The host counts a name in bytes: the whole name, extension included, is cut to fit at a character.
    const size_t fits = w32c::UnitsWithinHostBytes(safe, w32c::kHostNameBytes - kExtension.size());
    if (fits < safe.size()) {
        // The cut can leave a blank or dot as the new last character, so the end is trimmed a
        // second time.
        safe.resize(fits);
        DropTrailingBlanksAndDots(safe);
    }
    if (safe.empty()) safe = u"print";
    out = ZTString(safe + std::u16string(kExtension));
    return true;
}

// Answers 1 when the command was handed over, 2 when the version check for Velmora fails, and 0
// for the other failures, exceptions included. RunProjectOutput passes these numbers on unchanged.
int32_t RDInfoAreaController::SendVelmoraExport(const ZTString& outputFile, const ZTString& projectFile) {
    try {
        const auto progress = ZTProgress::Create(3, false);
        if (!IsAppVersionAtLeast(VelmoraAppId(), ZTString())) return 2;
        auto command = std::make_shared<ZTQUILInterProcessDocumentCommandParameter>();
        command->SetCommandType(ZTQUILInterProcessDocumentCommandParameter::kExport);
        command->SetCallerApplicationKey(QuilvaneAppId());
        // A project path that names an existing folder is refused with 0, since the command opens
        // a file.
        if (!IsEmpty(projectFile) && PathExists(projectFile) && IsFolder(projectFile)) return 0;
        command->SetOpenFilePath(projectFile);
        // An empty output path is left out of the command; the plain fanzine export uses this,
        // while the other three kinds name their target file.
        if (!IsEmpty(outputFile)) command->SetOutputFilePath(outputFile);
        // A command that did not reach Velmora started nothing: no notice, and the page stays.
        if (!SendDocumentCommands(VelmoraAppId(), {command})) return 0;
        ShowLaunchNotice();
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::RequestVelmoraExport(const ZTString& projectFile) {
    return SendVelmoraExport(ZTString(), projectFile);
}

// The target is derived from workPath, the package folder, while projectFile names the source to
// open. The file name is fixed, so a repeated export names the same target.
int32_t RDInfoAreaController::RequestVelmoraKindleExport(const ZTString& projectFile) {
    ZTString output;
    GetKindleDataFolder(output, workPath);
    AppendPath(output, ZTString("kindle.mobi"));
    return SendVelmoraExport(output, projectFile);
}

int32_t RDInfoAreaController::RequestVelmoraExportTo(const ZTString& outputFile, const ZTString& projectFile) {
    return SendVelmoraExport(outputFile, projectFile);
}

// Kinds 0, 1 and 2 are fanzine, Kindle and EPUB; any other value is taken as print. The source is
// the catalog's main data path in all cases.
int32_t RDInfoAreaController::RunProjectOutput(int32_t kind) {
    try {
        if (!workCatalog) return 0;
        ZTString project;
        workCatalog->GetMainDataPath(project);
        if (kind == 0) return RequestVelmoraExport(project);
        if (kind == 1) return RequestVelmoraKindleExport(project);
        ZTString output;
        if (kind == 2) {
            GetEpubDataFolder(output, workPath);
            AppendPath(output, ZTString("output.epub"));
            return RequestVelmoraExportTo(output, project);
        }
        // Print alone needs the catalog record, because its file is named after the project: "My:
        // Book" gives "My_ Book.cwp" in the print folder.
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, ZTString())) return 0;
        ZTString file;
        if (!MakePrintFileName(file, Text(info.name))) return 0;
        GetPrintDataFolder(output, workPath);
        AppendPath(output, file);
        return RequestVelmoraExportTo(output, project);
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::OutputFanzine() { return RunProjectOutput(0); }
int32_t RDInfoAreaController::OutputKindle() { return RunProjectOutput(1); }
int32_t RDInfoAreaController::OutputEpub() { return RunProjectOutput(2); }
int32_t RDInfoAreaController::OutputPrint() { return RunProjectOutput(3); }

// Answers 1 when the job was added, 2 when the folder has no web preview, 8 when the job
// controller takes no job for the folder, 9 when the uuid marker is found, and 0 otherwise. The
// folder checks come before the sign-in call, so a package that fails them never reaches it.
int32_t RDInfoAreaController::UploadWebFanzine() {
    RDWaitNotice notice;
    try {
        notice.Open();
        const auto progress = ZTProgress::Create(3, false);
        if (!workCatalog) return 0;
        const auto materials = GetMaterialManageModel();
        const auto jobs = GetJobManagementController();
        if (!materials || !materials->GetManager() || !jobs) return 0;
        // A copy, so the folder that was checked is the one given to the job even if workPath
        // changes during the sign-in.
        const ZTString folder = workPath;
        if (IsEmpty(folder) || !PathExists(folder)) return 0;
        if (!workCatalog->IsVersionSupported(ZTString())) return 0;
        if (!jobs->CanAddJobFor(folder, ZTString())) return 8;
        if (CheckUuidMarker(folder)) return 9;
        if (!HasWebPreviewXml(folder)) return 2;
        ZTString token, shownPage;
        int32_t pageShown = 0;
        if (EnsureLoggedIn(token, shownPage, pageShown) == 0 || IsEmpty(token)) return 0;
        // The two lists are parallel: a key and its value share an index, so both must grow
        // together, as with "uuid" below.
        std::vector<std::shared_ptr<ZTString>> keys{std::make_shared<ZTString>("auth_token")},
            values{std::make_shared<ZTString>(token)};
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, workUuid)) return 0;
        // A content id of 0 stands for none and is sent as an empty text; 42 is sent as "42".
        const ZTString contentId = info.contentId != 0 ? ZTString(std::to_string(info.contentId).c_str()) : ZTString();
        const ZTString catalogUuid = Text(info.catalogUuid);
        ZTString fanzineUuid;
        ReadWebPreviewUuid(fanzineUuid, folder);
        // DeleteUploadedFanzine falls back in the same way. The two must stay alike, or a
        // withdrawal would name another uuid than the upload did.
        if (IsEmpty(fanzineUuid)) fanzineUuid = catalogUuid;
        keys.push_back(std::make_shared<ZTString>("uuid"));
        values.push_back(std::make_shared<ZTString>(fanzineUuid));
        return jobs->AddFanzineUploadJob(folder, Text(info.name), token, contentId, catalogUuid, keys, values,
                                         ZTHTTPFilePartMap())
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

// Answers 1 when the service accepted the withdrawal and 0 otherwise. The local marker is cleared
// after that acceptance, so a refused request leaves the package's record of its upload in place.
int32_t RDInfoAreaController::DeleteUploadedFanzine() {
    const ZTExchangeDeadlineScope deadline(kWindowRequestDeadline);
    try {
        const auto progress = ZTProgress::Create(3, false);
        if (!workCatalog || IsEmpty(workPath) || !PathExists(workPath) || !workCatalog->IsVersionSupported(ZTString()))
            return 0;
        SCatalogInfo info;
        if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, workUuid)) return 0;
        ZTString token, shownPage;
        int32_t pageShown = 0;
        if (EnsureLoggedIn(token, shownPage, pageShown) == 0 || IsEmpty(token)) return 0;
        ZTString uuid;
        ReadWebPreviewUuid(uuid, workPath);
        if (IsEmpty(uuid)) uuid = Text(info.catalogUuid);
        if (RequestDeleteFanzine(token, uuid) != 1) return 0;
        ClearFanzineUploadedMarker(workPath);
        // Reopened after the marker is cleared, because the page reads the uploaded address while
        // it is built. The 1 keeps pageSubMode; with 0 on page 9, pageSubMode would become 9 and
        // the page to go back to would be lost.
        OpenProjectPage(kFanzineWebKind, 1, ZTString());
        AskHub(kFanzineWithdrawnAlert, 1, 2);
        return 1;
    } catch (...) {
        return 0;
    }
}

// The catalog uuid decides the lookup when there is one; the content id is used alone when it is
// empty. The answer is 0 when the download fails and 1 in all other cases, even after an alert, so
// 1 does not mean that the edit page is open.
int32_t RDInfoAreaController::OpenMaterialEditByIds(const ZTString& catalogUuid, const ZTString& contentId,
                                                    const ZTString& origin) {
    const bool scheme = ZTString::IsEqual(origin, ZTString("scheme"));
    // Alert 0 means no alert. A call whose origin is exactly "scheme" is also sent to the failure
    // page, with or without an alert.
    const auto fail = [&](uint32_t alert) {
        if (alert) AskHub(alert, 1, 1);
        if (scheme) ShowPage(kSchemeFailurePage, ZTString());
    };
    const int32_t found =
        !IsEmpty(catalogUuid) ? OpenLocalCopyOfCatalog(catalogUuid, contentId) : OpenLocalCopyOfContent(contentId);
    if (!found || !workCatalog) {
        fail(kNoLocalMaterialAlert);
        return 1;
    }
    if (!workCatalog->IsVersionSupported(ZTString())) {
        fail(kVersionTooNewAlert);
        return 1;
    }
    if (!EnsureMaterialDownloaded(workPath, workCatalog->IsTypeCatalog() ? 1 : 0)) {
        fail(0);
        return 0;
    }
    const int32_t answer = OpenMaterialDetailPage(1);
    if (answer == 1) {
        PostCodeEvent(5);
        return 1;
    }
    // The local copy had become the work context; it is dropped before the alert, since no page
    // was opened for it.
    ResetWorkContext();
    // Answers without a row give 0: an answer of 3 shows no alert, though a "scheme" call still
    // gets its failure page.
    fail(answer == 0   ? kMaterialPageFailedAlert
         : answer == 2 ? kPackageInUseAlert
         : answer == 4 ? kPackageJobAlert
         : answer == 5 ? kPackageEditedAlert
                       : 0);
    return 1;
}

// The return value tells whether the id belongs here; false leaves the command to the caller. What
// the command achieved goes into result, which stays 0 unless a branch sets it.
bool RDInfoAreaController::HandleProjectOutputCommand(uint32_t id, ZTEvent& event, uint32_t& result) {
    result = 0;
    // listKind is the pageSubMode value from which a started export goes back instead of closing
    // the project. Print has 0, which switches that step off.
    const struct {
        const ZTIdentifier* id;
        const char* word;
        int32_t (RDInfoAreaController::*output)();
        int32_t listKind;
    } outputs[] = {{&kCmdOutputFanzine, "fanzine", &RDInfoAreaController::OutputFanzine, 10},
                   {&kCmdOutputKindle, "kindle", &RDInfoAreaController::OutputKindle, 12},
                   {&kCmdOutputEpub, "epub", &RDInfoAreaController::OutputEpub, 15},
                   {&kCmdOutputPrint, "print", &RDInfoAreaController::OutputPrint, 0}};
    for (const auto& row : outputs) {
        if (id != row.id->Get()) continue;
        if (!EnsureDocumentDownloaded(workPath, ZTString(row.word), ZTString())) return true;
        const int32_t answer = (this->*row.output)();
        // An answer of 0 gets no alert here; like 2, it leaves the page and the work context as
        // they are.
        if (answer == 2) AskHub(kVelmoraMissingAlert, 1, 1);
        if (answer != 1) return true;
        // A Kindle export started while pageSubMode is 12 goes back and keeps the work context;
        // with another value the project is closed below and page kind 4 is shown.
        if (row.listKind != 0 && pageSubMode == row.listKind) {
            GoBackFromProjectPage();
            return true;
        }
        pageMode = 0;
        ResetWorkContext();
        ClearPageWorkFolder();
        ShowPageKind(kDocumentWindowPage);
        return true;
    }
    const struct {
        const ZTIdentifier* id;
        void (*folder)(ZTString&, const ZTString&);
    } folders[] = {{&kCmdOpenFanzineFolder, &GetFanzinePrintFolder},
                   {&kCmdOpenKindleFolder, &GetKindleDataFolder},
                   {&kCmdOpenEpubFolder, &GetEpubDataFolder}};
    for (const auto& row : folders) {
        if (id != row.id->Get()) continue;
        ZTString folder;
        row.folder(folder, workPath);
        // The folder is worked out even from an empty workPath, so workPath is tested again before
        // anything is opened.
        if (!IsEmpty(workPath) && PathExists(folder) && IsFolder(folder))
            OpenWithShell(folder);
        else
            AskHub(kFolderMissingAlert, 1, 4);
        return true;
    }
    if (id == kCmdOpenFanzine3dPreview) {
        ShowFanzinePreview();
        return true;
    }
    if (id == kCmdUploadFanzine) {
        // The job records the service's address in "uploaded" once it has run.
        const int32_t answer = UploadWebFanzine();
        // A started job alone sets result to 1. Answer 2 asks the user, and a yes leaves the page.
        if (answer == 1) {
            result = 1;
        } else if (answer == 0) {
            AskHub(kUploadFailedAlert, 1, 1);
        } else if (answer == 2) {
            if (AskHub(kNoFanzineQuestion, 3, 3) == kAnswerYes) GoBackFromProjectPage();
        } else if (answer == 8) {
            AskHub(kProjectJobAlert, 1, 1);
        } else if (answer == 9) {
            AskHub(kPackageInUseAlert, 1, 1);
        }
        return true;
    }
    if (id == kCmdCopyWebViewUrl) {
        ZTString address;
        if (!IsEmpty(workPath)) ReadFanzineUploadedText(address, workPath);
        // Without a recorded address the clipboard keeps what it holds.
        if (IsEmpty(address)) return true;
        // A clipboard that cannot be opened copied nothing, so nothing is confirmed.
        try {
            SetClipboardText(std::make_shared<ZTString>(address));
        } catch (...) {
            return true;
        }
        AskHub(kAddressCopiedAlert, 1, 2);
        return true;
    }
    if (id == kCmdDeleteFanzine) {
        DeleteUploadedFanzine();
        return true;
    }
    if (id == kCmdGoPrint) {
        // Any answer but yes counts as declined and sets result to 1, as a failed order (0) does
        // below; the other answers leave it 0.
        if (AskHub(kPrintQuestion, 3, 2) != kAnswerYes) {
            result = 1;
            return true;
        }
        const int32_t answer = OrderPrintOfOpenPackage();
        if (answer == 0) {
            AskHub(kPrintFailedAlert, 1, 1);
            result = 1;
        } else if (answer == 2) {
            AskHub(kNoPrintOutputAlert, 1, 1);
        } else if (answer == 8) {
            AskHub(kProjectJobAlert, 1, 1);
        } else if (answer == 9) {
            AskHub(kPackageInUseAlert, 1, 1);
        }
        return true;
    }
    if (id == kCmdEditMaterial) {
        ZTString uuid, contentId, origin;
        GetUuidParameter(uuid, event);
        GetContentIdParameter(contentId, event);
        GetCallParameter(origin, event);
        // Becomes 0 when the material's download failed and 1 otherwise.
        result = uint32_t(OpenMaterialEditByIds(uuid, contentId, origin));
        return true;
    }
    return false;
}

} // namespace Zantor::Rhodane
