#include "framework/library/material/MaterialFolders.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTMath.h"
#include "framework/foundation/ZTShownPath.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialRestoreRun.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/net/CloudFeature.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "win32compat/Windows.h"

namespace Zantor {

ZTIdentifier CommonMaterialFolder;
ZTIdentifier CommonInstallFolder;
ZTIdentifier CommonInstallDeleteFolder;
ZTIdentifier PrintCoInfoFolder;
ZTIdentifier DocumentDBFolder;
ZTIdentifier PreferenceFolder;
ZTIdentifier MaterialFolder;
ZTIdentifier MaterialInstallFolder;
ZTIdentifier MaterialInstall2Folder;
ZTIdentifier MaterialInstallDeleteFolder;
ZTIdentifier MaterialAliasFolder;
ZTIdentifier MaterialUpdateFolder;
ZTIdentifier MaterialUpdateCatalogFolder;
ZTIdentifier DocumentFolder;
ZTIdentifier DocumentUpdateFolder;
ZTIdentifier ModuleFolder;

namespace {

std::atomic<int32_t> g_writerFlag{0};
std::atomic<bool> g_folderFailure{false};
// What the start put right of a restore cut short, for the notice once the window is up.
std::atomic<int32_t> g_recoveredRestore{kRestoreLeftNothing};
std::mutex g_namesLock;
ZTString g_recoveredMaterialFolder;
// While the start registers its folders before its window is up (first, then again for a data folder
// given up or after a migration): an unpacked folder a cut restore left is swept once the window is up,
// where its progress shows (tens of thousands of files take seconds). The material folders whose unpacked
// folder waits for that sweep.
std::atomic<bool> g_sweepAfterWindow{false};
std::vector<ZTString> g_unsweptMaterialFolders;
// The material folders whose restore waits: past its swap, for the catalog rebuild the start can do once its
// window is up; or for the store's lock, which the start's own return to the default data folder holds.
std::vector<ZTString> g_pendingMaterialFolders;
// What the start found standing at a restore's names that no recovery puts right, to be told with its place.
std::vector<ZTString> g_restoreWorkInTheWay;

// folder added to folders that do not hold it yet.
void NoteFolder(std::vector<ZTString>& folders, const ZTString& folder) {
    const auto same = [&folder](const ZTString& f) { return f.GetView() == folder.GetView(); };
    if (std::none_of(folders.begin(), folders.end(), same)) folders.push_back(folder);
}

// RegisterDataFolders for the start, before its window is up.
void RegisterDataFoldersBeforeWindow() {
    g_sweepAfterWindow.store(true);
    struct SEnd {
        ~SEnd() { g_sweepAfterWindow.store(false); }
    } end;
    RegisterDataFolders();
}
ZTString g_familyFolderName;
ZTString g_defaultDataFolder;
ZTString g_programFileForTests;

ZTString Joined(const ZTString& base, std::initializer_list<const char*> components) {
    ZTString path = base;
    for (const char* c : components) AppendPath(path, ZTString(c));
    return path;
}

ZTString FamilyFolderName() {
    std::lock_guard<std::mutex> hold(g_namesLock);
    return g_familyFolderName;
}

ZTString DefaultDataFolderPath() {
    std::lock_guard<std::mutex> hold(g_namesLock);
    return g_defaultDataFolder;
}

void CreateWhenMissing(const ZTString& path) {
    if (!PathExists(path)) CreateFolderTree(path);
}

void CreateAndRegister(ZTIdentifier& key, const ZTString& path) {
    CreateWhenMissing(path);
    SetNamedString(key.Get(), path);
}

ZTString Registered(ZTIdentifier& key) {
    ZTString out;
    GetNamedString(key.Get(), out);
    return out;
}

// What a "CommonFolder.txt" in the given folder points at, provided that is a folder.
bool CommonFolderFrom(ZTString& out, const ZTString& folder) {
    const ZTString file = Joined(folder, {"CommonFolder.txt"});
    if (!PathExists(file) || IsFolder(file)) return false;
    ReadUTF8File(out, file);
    return PathExists(out) && IsFolder(out);
}

// This process writes the configuration for the life of the scope, whatever it did before.
class WriterFlagScope {
public:
    WriterFlagScope() : m_saved(g_writerFlag.exchange(1)) {}
    ~WriterFlagScope() { g_writerFlag.store(m_saved); }
    WriterFlagScope(const WriterFlagScope&) = delete;
    WriterFlagScope& operator=(const WriterFlagScope&) = delete;

private:
    int32_t m_saved;
};

// The message asking whether to go back to the default data folder (one "%s": the configured folder).
constexpr uint32_t kDataFolderFailedTextId = 0x390003;

void RecycleWhenFolder(ZTIdentifier& key) {
    const ZTString path = Registered(key);
    if (path.GetLength() > 0 && PathExists(path) && IsFolder(path)) RecycleFolder(path);
}

// Sibling programs may hold the catalogs open: only with all four locks taken are they recycled.
class CatalogLocks {
public:
    CatalogLocks() {
        for (const char* key : {"ReadDBProcessLock", "ReadDBProcessLockD", "ReadFolderDBProcessLock",
                                "ReadFolderDBProcessLockD"}) {
            auto lock = std::make_unique<ZTInterProcessLock>(ZTString(key));
            if (!lock->TimedLock(false, ZTTimeSecond(int64_t(10000)))) return;
            m_taken.push_back(std::move(lock));
        }
        m_all = true;
    }
    ~CatalogLocks() {
        for (auto it = m_taken.rbegin(); it != m_taken.rend(); ++it) (*it)->Unlock(false);
    }
    CatalogLocks(const CatalogLocks&) = delete;
    CatalogLocks& operator=(const CatalogLocks&) = delete;
    bool AllTaken() const noexcept { return m_all; }

private:
    std::vector<std::unique_ptr<ZTInterProcessLock>> m_taken;
    bool m_all = false;
};

} // namespace

int32_t GetConfigWriterFlag() noexcept { return g_writerFlag.load(); }
void SetConfigWriterFlag(int32_t flag) noexcept { g_writerFlag.store(flag); }
bool HasDataFolderFailure() noexcept { return g_folderFailure.load(); }
void GetFamilyFolderName(ZTString& out) { out = FamilyFolderName(); }

void SetProgramFilePathForTests(const ZTString& path) {
    std::lock_guard<std::mutex> hold(g_namesLock);
    g_programFileForTests = path;
}

void ResetUserFolderStateForTests() {
    g_writerFlag.store(0);
    g_folderFailure.store(false);
    g_recoveredRestore.store(kRestoreLeftNothing);
    g_sweepAfterWindow.store(false);
    SetCloudFeatureOn(false);
    std::lock_guard<std::mutex> hold(g_namesLock);
    g_unsweptMaterialFolders.clear();
    g_pendingMaterialFolders.clear();
    g_restoreWorkInTheWay.clear();
    g_familyFolderName.Clear();
    g_defaultDataFolder.Clear();
}

void ResolveCommonDataFolder(ZTString& out, const ZTString& name) {
    ZTString program;
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        program = g_programFileForTests;
    }
    if (program.GetLength() == 0) GetSpecialFolderPath(program, kSpecialFolderProgramFile);
    const ZTString family = FamilyFolderName();
    ZTString programFolder, above, common;
    GetParentPath(programFolder, program);
    GetParentPath(above, programFolder);
    for (const ZTString* folder : {&above, &programFolder})
        if (CommonFolderFrom(common, *folder)) {
            out = common;
            AppendPath(out, family);
            AppendPath(out, name);
            return;
        }
    GetSpecialFolderPath(out, kSpecialFolderDocuments);
    AppendPath(out, family);
    AppendPath(out, name);
}

void InitUserFolders(const ZTString& dataFolderName, const ZTString& familyFolderName, int32_t writerFlag,
                     int32_t cloudFlag) {
    g_writerFlag.store(writerFlag);
    SetCloudFeatureOn((cloudFlag & 1) != 0);
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        g_familyFolderName = familyFolderName;
    }
    CreateNamedStrings();

    ZTString common;
    bool known = false;
    try {
        known = GetCommonMaterialFolder(common);
    } catch (const ZTException&) {
        // No application registry: no common folder either.
    }
    if (!known) common.Clear();
    SetNamedString(CommonMaterialFolder.Get(), common);

    ZTString dataFolder;
    ResolveCommonDataFolder(dataFolder, dataFolderName);
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        g_defaultDataFolder = dataFolder;
    }
    const bool hasCommon = common.GetLength() > 0;
    SetNamedString(CommonInstallFolder.Get(), hasCommon ? Joined(common, {"Install"}) : ZTString());
    SetNamedString(CommonInstallDeleteFolder.Get(), hasCommon ? Joined(common, {"Install", "Delete"}) : ZTString());

    CreateAndRegister(DefaultDataFolder, dataFolder);
    CreateAndRegister(PrintCoInfoFolder, Joined(dataFolder, {"PrintCoInfo"}));
    RegisterDatabaseFolders();
    CreateAndRegister(PreferenceFolder, Joined(dataFolder, {"Preference"}));
    SeedAppConfigDefaults(std::make_shared<SAppConfig>());
    RegisterDataFoldersBeforeWindow();

    ZTString module;
    GetSpecialFolderPath(module, kSpecialFolderDocuments);
    AppendPath(module, familyFolderName);
    AppendPath(module, ZTString("QuilvaneModule"));
    CreateAndRegister(ModuleFolder, module);
    SeedGlobalRandom();
}

void RegisterDatabaseFolders() {
    const ZTString dataFolder = DefaultDataFolderPath();
    CreateAndRegister(MaterialDBFolder, Joined(dataFolder, {"MaterialDB"}));
    CreateAndRegister(DocumentDBFolder, Joined(dataFolder, {"DocumentDB"}));
}

void RegisterDataFolders() {
    ZTString dataFolder = DefaultDataFolderPath();
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (config && config->dataFolderPath.GetLength() > 0) dataFolder = config->dataFolderPath;
    RegisterFoldersUnder(dataFolder);
}

void GetMaterialRestoreFolders(ZTString& unpacked, ZTString& aside, const ZTString& materialFolder) {
    unpacked = materialFolder;
    unpacked.Append(ZTString(".restoring"));
    // Inside a folder of its own, so that it keeps its name when it reaches the recycle bin.
    ZTString name;
    GetFileName(name, materialFolder);
    aside = materialFolder;
    aside.Append(ZTString(".replaced"));
    AppendPath(aside, name);
}

// The notices of a restore cut short that the start put right.
constexpr uint32_t kRestoreUndoneTextId = 0x390004, kRestoreCompletedTextId = 0x390005;
// Two "%s": where the set-aside library is kept, where it belongs.
constexpr uint32_t kRestoreKeptAsideTextId = 0x390006;
// One "%s": what stands at a restore's own names that no recovery puts right.
constexpr uint32_t kRestoreWorkInTheWayTextId = 0x39000D;
constexpr uint32_t kRestoreRebuildPendingTextId = 0x39000E;
constexpr int32_t kInformationIcon = 2, kWarningIcon = 4;

void ShowRecoveredRestore(int32_t outcome, const ZTString& materialFolder) {
    if (outcome == kRestoreLeftNothing) return;
    ZTString message;
    if (outcome == kRestoreKeptAside) {
        ZTString format, unpacked, aside;
        GetResourceString(format, kRestoreKeptAsideTextId, GetFrameworkResource());
        GetMaterialRestoreFolders(unpacked, aside, materialFolder);
        ZTString::Format(message, format, ShownPath(aside), ShownPath(materialFolder));
        ShowAlert(message, ZTString(), kAlertOk, kWarningIcon, 0);
        return;
    }
    GetResourceString(message, outcome == kRestoreCompleted ? kRestoreCompletedTextId : kRestoreUndoneTextId,
                      GetFrameworkResource());
    ShowAlert(message, ZTString(), kAlertOk, kInformationIcon, 0);
}

void ShowRestoreWorkInTheWay(const ZTString& place) {
    ZTString format, message;
    GetResourceString(format, kRestoreWorkInTheWayTextId, GetFrameworkResource());
    ZTString::Format(message, format, ShownPath(place));
    ShowAlert(message, ZTString(), kAlertOk, kWarningIcon, 0);
}

void ShowRestoreRebuildPending() {
    ZTString message;
    GetResourceString(message, kRestoreRebuildPendingTextId, GetFrameworkResource());
    ShowAlert(message, ZTString(), kAlertOk, kWarningIcon, 0);
}

bool TellRestoreWorkInTheWay(const ZTString& materialFolder) {
    const ZTString place = FindRestoreWorkInTheWay(materialFolder);
    if (IsEmpty(place)) return false;
    ShowRestoreWorkInTheWay(place);
    return true;
}

namespace {

// The progress window shown after a few seconds of work, and the texts it shows while a cut restore's
// unpacked folder is swept and while its former library is recycled.
constexpr int32_t kWindowAfterDelayMode = 1;
constexpr int32_t kIndeterminate = 1, kDeterminate = 0;
constexpr uint32_t kRestoreSweepTextId = 0x390007, kRestoreRecycleTextId = 0x39000C;

// The entries below folder, children before their folder; links are entries, never followed. The look
// through a deep tree takes seconds: the progress goes on before each folder; false once a close was asked.
bool CollectSweptEntries(std::vector<ZTString>& out, const ZTString& folder, const std::shared_ptr<ZTProgress>& progress) {
    ProgressUpdate(progress);
    if (ProgressIsStopRequested(progress)) return false;
    ZTFilePathEnumerator children(folder);
    for (ZTString child; children.Next(child);) {
        if (!children.IsEntryLink() && children.IsEntryFolder() && !CollectSweptEntries(out, child, progress))
            return false;
        out.push_back(child);
    }
    return true;
}

std::shared_ptr<ZTProgress> RestoreStepProgress(uint32_t textId) {
    auto progress = ZTProgress::Create(kWindowAfterDelayMode, false);
    ZTString message;
    GetResourceString(message, textId, GetFrameworkResource());
    ProgressSetMessage(progress, message);
    return progress;
}

} // namespace

bool SweepRestoreUnpackedWithProgress(const ZTString& unpacked) {
    const auto progress = RestoreStepProgress(kRestoreSweepTextId);
    std::vector<ZTString> entries;
    ProgressSetKind(progress, kIndeterminate);
    if (!CollectSweptEntries(entries, unpacked, progress)) return false;
    ProgressSetKind(progress, kDeterminate);
    ProgressSetRange(progress, int64_t(entries.size()));
    int64_t done = 0;
    for (const ZTString& entry : entries) {
        ProgressSetPosition(progress, ++done);
        ProgressUpdate(progress);
        if (ProgressIsStopRequested(progress)) return false;
        try {
            if (!IsLinkPath(entry) && IsFolder(entry)) RemoveFolder(entry);
            else DeleteFile(entry);
        } catch (const ZTException&) {
            // What refuses here is tried once more as the whole tree below.
        }
    }
    return true;
}

bool RecycleRestoreAsideWithProgress(const ZTString& aside) {
    const auto progress = RestoreStepProgress(kRestoreRecycleTextId);
    ProgressSetKind(progress, kIndeterminate);
    return RecycleFolder(aside, [&progress] {
        ProgressUpdate(progress);
        return !ProgressIsStopRequested(progress);
    });
}

int32_t SettleRecoveredRestore(const ZTString& materialFolder, const SRestoreRecovery& recovered, bool* stopped) {
    const SRestoreLeftWork work =
        FinishLeftRestoreWork(materialFolder, SweepRestoreUnpackedWithProgress, RecycleRestoreAsideWithProgress);
    if (stopped) *stopped = work.stopped;
    if (work.done != kRestoreLeftNothing || recovered.longStepLeft) return work.done;
    return recovered.outcome;
}

void NoticeRecoveredRestore() {
    int32_t outcome = g_recoveredRestore.exchange(kRestoreLeftNothing);
    ZTString materialFolder;
    std::vector<ZTString> unswept, pending, inTheWay;
    {
        std::lock_guard<std::mutex> hold(g_namesLock);
        materialFolder = g_recoveredMaterialFolder;
        unswept.swap(g_unsweptMaterialFolders);
        pending.swap(g_pendingMaterialFolders);
        inTheWay.swap(g_restoreWorkInTheWay);
    }
    for (const ZTString& place : inTheWay) ShowRestoreWorkInTheWay(place);
    // A restore past its swap whose catalog could not be rebuilt before the window was up, or one whose
    // store the start itself held, is put right now.
    for (const ZTString& folder : pending) {
        const SRestoreRecovery later = RecoverMaterialRestoreStep(folder, false);
        if (later.outcome == kRestoreLeftNothing) {
            // The start could not look while the store was held: what no recovery puts right is told now.
            if (!later.busy && !later.catalogPending) TellRestoreWorkInTheWay(folder);
            continue;
        }
        outcome = later.outcome;
        materialFolder = folder;
        if (later.longStepLeft) NoteFolder(unswept, folder);
    }
    // Each restore whose long step was left told by whoever finishes it: here once it is put right (another
    // process may have), by the next start when it stops or fails.
    SRestoreRecovery left;
    left.longStepLeft = true;
    for (const ZTString& folder : unswept) {
        bool stopped = false;
        const int32_t done = SettleRecoveredRestore(folder, left, &stopped);
        // A long step that failed (a former library the recycle does not take) is told where it stands.
        if (done == kRestoreLeftNothing && !stopped) TellRestoreWorkInTheWay(folder);
        if (folder.GetView() == materialFolder.GetView()) outcome = done;
        else ShowRecoveredRestore(done, folder);
    }
    ShowRecoveredRestore(outcome, materialFolder);
}

void RegisterFoldersUnder(const ZTString& dataFolder) {
    // Before the material folder is made anew where a cut restore left none.
    const ZTString materialFolder = Joined(dataFolder, {"Material"});
    const bool later = g_sweepAfterWindow.load();
    const SRestoreRecovery recovered = RecoverMaterialRestoreStep(materialFolder, !later);
    if (recovered.catalogPending || recovered.busy) {
        std::lock_guard<std::mutex> hold(g_namesLock);
        NoteFolder(g_pendingMaterialFolders, materialFolder);
    }
    if (const int32_t outcome = recovered.outcome) {
        {
            std::lock_guard<std::mutex> hold(g_namesLock);
            g_recoveredMaterialFolder = materialFolder;
            if (recovered.longStepLeft) NoteFolder(g_unsweptMaterialFolders, materialFolder);
        }
        g_recoveredRestore.store(outcome);
    }
    // Before an empty library is made in its place: what a restore left without a record it can read (an
    // earlier build's, or one damaged) stays as it is, and is told with its place once the window is up.
    if (recovered.outcome == kRestoreLeftNothing && !recovered.busy && !recovered.catalogPending) {
        const ZTString place = FindRestoreWorkInTheWay(materialFolder);
        std::lock_guard<std::mutex> hold(g_namesLock);
        if (!IsEmpty(place)) NoteFolder(g_restoreWorkInTheWay, place);
    }
    const struct {
        ZTIdentifier& key;
        std::initializer_list<const char*> components;
    } keys[] = {
        {MaterialFolder, {"Material"}},
        {MaterialInstallFolder, {"Material", "Install"}},
        {MaterialInstall2Folder, {"Material", "Install2"}},
        {MaterialInstallDeleteFolder, {"Material", "Install", "Delete"}},
        {MaterialAliasFolder, {"Material", "Alias"}},
        {MaterialUpdateFolder, {"Material", "Update"}},
        {MaterialUpdateCatalogFolder, {"Material", "UpdateCatalog"}},
        {DocumentFolder, {"Document"}},
        {DocumentUpdateFolder, {"Document", "Update"}},
    };
    for (const auto& k : keys) {
        try {
            CreateAndRegister(k.key, Joined(dataFolder, k.components));
        } catch (const ZTException&) {
            g_folderFailure.store(true);
            SetNamedString(k.key.Get(), ZTString());
        }
    }
}

int32_t RecoverDataFolder() {
    if (!g_folderFailure.load()) return 0;
    try {
        ZTString format;
        GetResourceString(format, kDataFolderFailedTextId, GetFrameworkResource());
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        if (!config || config->dataFolderPath.GetLength() == 0) return 0;
        ZTString message;
        ZTString::Format(message, format, ShownPath(config->dataFolderPath));
        if (ShowAlert(message, ZTString(), kAlertYesNo, 3, 0) != kAlertResultYes) return 0;

        CatalogLocks locks;
        if (!locks.AllTaken()) return 0;
        config->dataFolderPath.Clear();
        config->oldDataFolderPath.Clear();
        {
            WriterFlagScope writer;
            WriteAppConfig(config);
        }
        RecycleWhenFolder(MaterialDBFolder);
        RecycleWhenFolder(DocumentDBFolder);
        RegisterDatabaseFolders();
        RegisterDataFoldersBeforeWindow();
        return 1;
    } catch (...) {
        return 0;
    }
}

void RefreshDataFoldersAfterMigration() {
    WriterFlagScope writer;
    RegisterDataFoldersBeforeWindow();
    std::shared_ptr<SAppConfig> config;
    LoadAppConfig(config);
    if (config) WriteAppConfig(config);
}

void GetMaterialFolder(ZTString& out) { GetNamedString(MaterialFolder.Get(), out); }
void GetMaterialAliasFolder(ZTString& out) { GetNamedString(MaterialAliasFolder.Get(), out); }
void GetMaterialInstallFolder(ZTString& out) { GetNamedString(MaterialInstallFolder.Get(), out); }
void GetMaterialInstall2Folder(ZTString& out) { GetNamedString(MaterialInstall2Folder.Get(), out); }

void GetMaterialCatalogPaths(ZTString& commonFolder, ZTString& materialFolder, ZTString& catalogPath,
                             ZTString& folderTagPath) {
    commonFolder = Registered(CommonMaterialFolder);
    materialFolder = Registered(MaterialFolder);
    const ZTString db = Registered(MaterialDBFolder);
    catalogPath = Joined(db, {"CatalogMaterial.cmdb"});
    GetMaterialFolderTagPath(folderTagPath);
}

void GetMaterialFolderTagPath(ZTString& out) { out = Joined(Registered(MaterialDBFolder), {"MaterialFolderTag.mfta"}); }

void GetDocumentFolderTagPath(ZTString& out) { out = Joined(Registered(DocumentDBFolder), {"DocumentFolderTag.mfta"}); }

void GetDocumentCatalogPaths(ZTString& documentFolder, ZTString& catalogPath, ZTString& folderTagPath) {
    documentFolder = Registered(DocumentFolder);
    catalogPath = Joined(Registered(DocumentDBFolder), {"CatalogDocument.cmdb"});
    GetDocumentFolderTagPath(folderTagPath);
}

} // namespace Zantor
