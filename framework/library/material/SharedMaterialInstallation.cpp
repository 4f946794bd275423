// The regular shared installation: the group folders of the common install folder against those of the
// user's install folder, then the packages of each new group copied in, the copies of each vanished group
// withdrawn, and the delete lists handled once each. Each group folder made and each package copied is
// written first in the run's record, so that the next run finishes or undoes a step a kill cut by what the
// record names.
#include "framework/library/material/SharedMaterialInstallation.h"

#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTOperationRecord.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/MaterialDownloadState.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

using ZTNameList = std::vector<std::shared_ptr<ZTString>>;

// The alias codes a shared package's copy may already carry: an install with cloud content, its
// placeholder, an install without cloud content.
constexpr int32_t kSharedCopyAliases[] = {3, 403, 2};
constexpr int32_t kInstalledCopyAlias = 2;
// Withdrawn copies with cloud content stay as placeholders when the user synchronises materials.
constexpr int32_t kKeepPlaceholder = 1;
constexpr int32_t kInformationIcon = 2;
// The names a copy takes where its package's name is held by an entry that is not the run's: a counter after
// a short word, whatever the package's name.
constexpr const char* kSideCopyName = "SharedPackage";
constexpr int32_t kMostSideCopyNames = 1000;

// A folder of the registry; empty when the key has none.
ZTString RegisteredFolder(ZTIdentifier& key) {
    ZTString out;
    try {
        GetNamedString(key.Get(), out);
    } catch (const ZTException&) {
        // A key the start-up did not fill: the run treats the folder as missing.
        out.Clear();
    }
    return out;
}

bool IsExistingFolder(const ZTString& path) { return !IsEmpty(path) && PathExists(path) && IsFolder(path); }

ZTString Child(const ZTString& folder, const ZTString& name) {
    ZTString out(folder);
    AppendPath(out, name);
    return out;
}

bool HasName(const ZTNameList& list, const ZTString& name) {
    for (const auto& each : list)
        if (each && ZTString::IsEqual(*each, name, kStringFoldCase)) return true;
    return false;
}

bool PassesFilter(const ZTString& name, const ZTString& filter) {
    SRange hit;
    return IsEmpty(filter) || ZTString::FindInWhole(hit, name, filter, kStringFoldCase);
}

// The sub-folders of folder, as full paths.
std::vector<ZTString> SubFolders(const ZTString& folder) {
    std::vector<ZTString> out;
    if (!IsExistingFolder(folder)) return out;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);)
        if (IsFolder(path)) out.push_back(path);
    return out;
}

size_t SubEntryCount(const ZTString& folder) {
    size_t count = 0;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) ++count;
    return count;
}

// The names of folder's sub-folders, appended.
void ListGroupNames(ZTNameList& out, const ZTString& folder) {
    for (const ZTString& path : SubFolders(folder)) {
        auto name = std::make_shared<ZTString>();
        GetFileName(*name, path);
        out.push_back(name);
    }
}

void SelectGroups(ZTNameList& all, ZTNameList& selected, const ZTString& folder, const ZTString& filter) {
    ListGroupNames(all, folder);
    for (const auto& name : all)
        if (PassesFilter(*name, filter)) selected.push_back(name);
}

bool IsDeleteGroup(const ZTString& name) { return ZTString::IsEqual(name, ZTString(u"Delete"), kStringFoldCase); }

// In a user's group folder until the last of its packages came in: a group that holds it is installed again,
// its packages already in the catalog left as they are.
constexpr const char16_t* kGroupPendingName = u"GroupInstall.pending";
// Beside the material folder, where no walk of the library looks: the run's record, made at its first step.
constexpr const char* kRecordName = "MaterialInstall.record";
constexpr const char* kRecordKind = "shared material install";
// The steps written in the record before they are taken: a group folder being made, empty until the next
// step; the run's group folder being given its marker; a copy's folder being made, empty until the next step;
// a package being copied into it; a whole copy being registered; nothing in hand.
constexpr const char* kStepMakingGroup = "making group";
constexpr const char* kStepGroup = "group";
constexpr const char* kStepMaking = "making";
constexpr const char* kStepCopying = "copying";
constexpr const char* kStepRegistering = "registering";
constexpr const char* kStepIdle = "idle";

bool IsGroupPending(const ZTString& group) {
    const ZTString marker = Child(group, ZTString(kGroupPendingName));
    return PathExists(marker) && !IsFolder(marker);
}

class SharedInstallRun {
public:
    explicit SharedInstallRun(const SSharedInstallArguments& arguments) : m_args(arguments) {}

    void Run() {
        if (m_args.progress) ProgressSetCancellable(m_args.progress, false);
        ReadFolders();
        // A forced reinstallation cut short left copies parked or half replaced, as its record names them:
        // put right before anything counts the groups' folders.
        try {
            if (IsExistingFolder(m_userInstall))
                m_reinstallRecovered = RecoverSharedReinstallWorkIn(m_userInstall, m_args.manager);
        } catch (const ZTException&) {
            // What cannot be put back stays for the reinstallation, which stops at it; the groups go on.
        }
        // A run of this kind cut short: its step finished or undone first. A record that cannot be put
        // right keeps it, and the run stops here (ZTException) rather than step beside it.
        if (!IsEmpty(m_userInstall)) {
            m_recordPath = SharedInstallSidePath(m_userInstall, ZTString(kRecordName));
            m_recovered = Recover();
        }
        CollectNames();
        // A close that ended the notice: nothing was copied yet, and the next start installs all of it.
        if (m_args.progress && !Announce()) return;
        // A stop (the hub closing) ends the run between packages; each step it did not reach is left as
        // the next run finds it, a group begun keeping its pending marker.
        for (const auto& name : m_selectedCommon)
            if (!Stopped() && !HasName(m_selectedUser, *name)) InstallGroup(*name);
        // A group vanished only from a common folder that stands and was read: a missing one (the program
        // folder moved, a build folder removed) withdraws nothing.
        if (m_commonListed)
            for (const auto& name : m_user)
                if (!Stopped() && !IsDeleteGroup(*name) && !HasName(m_common, *name)) WithdrawGroup(*name);
        for (const auto& path : m_deleteLists)
            if (!Stopped()) HandleDeleteList(*path);
        if (m_record) m_record->Remove();
    }

    int32_t GetRecovered() const noexcept { return m_recovered; }
    int32_t GetReinstallRecovered() const noexcept { return m_reinstallRecovered; }

private:
    void ReadFolders() {
        m_commonInstall = RegisteredFolder(CommonInstallFolder);
        m_commonDelete = RegisteredFolder(CommonInstallDeleteFolder);
        m_userInstall = RegisteredFolder(MaterialInstallFolder);
        m_userDelete = RegisteredFolder(MaterialInstallDeleteFolder);
        m_userMaterial = RegisteredFolder(MaterialFolder);
        m_sourceInstall = m_userInstall;
        if (!m_args.migrated) return;
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        if (!config || IsEmpty(config->dataFolderPath)) return;
        ZTString source = RegisteredFolder(DefaultDataFolder);
        AppendPath(source, ZTString(u"Material"));
        AppendPath(source, ZTString(u"Install"));
        m_sourceInstall = source;
    }

    void CollectNames() {
        if (IsExistingFolder(m_commonInstall)) {
            SelectGroups(m_common, m_selectedCommon, m_commonInstall, m_args.filter);
            m_commonListed = true;
        }
        if (IsExistingFolder(m_userInstall)) {
            SelectGroups(m_user, m_selectedUser, m_sourceInstall, m_args.filter);
            std::erase_if(m_selectedUser, [&](const auto& name) { return IsGroupPending(Child(m_sourceInstall, *name)); });
        }
        if (!IsExistingFolder(m_commonDelete)) return;
        ZTFilePathEnumerator entries(m_commonDelete);
        for (ZTString path; entries.Next(path);) {
            if (IsFolder(path) || !HasExtension(path, ZTString(u"txt"))) continue;
            ZTString name;
            GetFileName(name, path);
            SRange hit;
            if (!ZTString::FindInWhole(hit, name, ZTString(u"Delete"), kStringFoldCase)) continue;
            if (!IsEmpty(m_userDelete) && PathExists(Child(m_userDelete, name))) continue;
            m_deleteLists.push_back(std::make_shared<ZTString>(path));
        }
    }

    // The progress range, and the notice when there is work to do; false when the hub closes meanwhile.
    bool Announce() {
        int64_t total = int64_t(m_deleteLists.size());
        for (const auto& name : m_selectedCommon)
            if (!HasName(m_selectedUser, *name)) total += int64_t(SubFolders(Child(m_commonInstall, *name)).size());
        for (const auto& name : m_user)
            if (!IsDeleteGroup(*name) && !HasName(m_common, *name))
                total += int64_t(SubFolders(Child(m_sourceInstall, *name)).size());
        if (total != 0) {
            ZTString text;
            GetResourceString(text, kSharedInstallNoticeText, GetFrameworkResource());
            ShowAlert(text, ZTString(), kAlertOk, kInformationIcon, 0);
            if (Legacy::AreModalLoopsEnding()) return false;
        }
        ProgressSetRange(m_args.progress, total);
        return true;
    }

    // The next step shown; false when a stop was asked: the step is left undone.
    bool Advance() {
        if (!m_args.progress) return true;
        ProgressSetPosition(m_args.progress, ++m_position);
        m_args.progress->Update();
        return !Stopped();
    }

    bool Stopped() const { return ProgressIsStopRequested(m_args.progress); }

    // The record's state for a step, with the places it names.
    static std::string StepState(const char* step, const ZTString& group, const ZTString& copy,
                                 const ZTString& source) {
        return ZTOperationRecord::Line("step", step) +
               ZTOperationRecord::Line("group", ZTOperationRecord::PathText(group)) +
               ZTOperationRecord::Line("copy", ZTOperationRecord::PathText(copy)) +
               ZTOperationRecord::Line("source", ZTOperationRecord::PathText(source));
    }

    // The step written in the run's record before it is taken, the record made (idle) at the first one;
    // ZTFileException when it cannot be (something else at the record's place): the step is not taken.
    void Step(const char* step, const ZTString& group = ZTString(), const ZTString& copy = ZTString(),
              const ZTString& source = ZTString()) {
        const std::string state = StepState(step, group, copy, source);
        if (!m_record) {
            const std::string idle = ZTOperationRecord::Line("step", kStepIdle);
            m_record = std::make_unique<ZTOperationRecord>(m_recordPath, kRecordKind, idle);
        }
        m_record->Write(state);
    }

    // What a run whose owner is gone left, by its record: a group or copy folder still empty where the run
    // was making it goes; a group folder the run made without its marker gets one (or goes, when none can be
    // made); a whole copy without a row is
    // registered; a copy cut part way, or one whose rows are refused, goes to the recycle bin and the group,
    // still pending, makes it again. Nothing outside the user's install folder, nothing without the record.
    int32_t Recover() {
        std::unique_ptr<ZTOperationRecord> left;
        if (ZTOperationRecord::TakeLeft(left, m_recordPath, kRecordKind) != ZTOperationRecord::Left::kTaken)
            return kSharedInstallLeftNothing;
        // A record is never empty once in place (ZTOperationRecord): an empty file there is a user's.
        if (left->GetState().empty()) return kSharedInstallLeftNothing;
        const std::string step = left->GetValue("step");
        const ZTString group = ZTOperationRecord::PathFromText(left->GetValue("group"));
        const ZTString copy = ZTOperationRecord::PathFromText(left->GetValue("copy"));
        const ZTString source = ZTOperationRecord::PathFromText(left->GetValue("source"));
        int32_t outcome = kSharedInstallLeftNothing;
        if (step == kStepMakingGroup)
            outcome = RecoverUnmadeFolder(group);
        else if (step == kStepGroup)
            outcome = RecoverGroup(group);
        else if (step == kStepMaking)
            outcome = IsRecordedFolder(group) ? RecoverUnmadeFolder(copy) : kSharedInstallUndone;
        else if (step == kStepCopying || step == kStepRegistering)
            outcome = RecoverCopy(*left, group, copy, source, step == kStepRegistering);
        left->Remove();
        return outcome;
    }

    int32_t RecoverGroup(const ZTString& group) {
        if (!IsRecordedFolder(group)) return kSharedInstallUndone;
        if (IsGroupPending(group)) return kSharedInstallFinished;
        // The run's folder holds nothing before its marker: one that holds anything is not the run's.
        if (SubEntryCount(group) != 0) return kSharedInstallUndone;
        bool made = false;
        try {
            made = MakePendingMarker(Child(group, ZTString(kGroupPendingName)));
        } catch (const ZTException&) {
            made = false;
        }
        if (made) return kSharedInstallFinished;
        // No room for the marker: the folder the run made goes unless something came into it meanwhile.
        RemoveEmptyFolder(group);
        return PathExists(group) ? kSharedInstallFinished : kSharedInstallUndone;
    }

    // A place named before its folder was made: an empty folder there may be the run's and goes; one that
    // holds anything is not the run's.
    int32_t RecoverUnmadeFolder(const ZTString& folder) const {
        if (IsRecordedFolder(folder)) RemoveEmptyFolder(folder);
        return kSharedInstallUndone;
    }

    int32_t RecoverCopy(ZTOperationRecord& left, const ZTString& group, const ZTString& copy, const ZTString& source,
                        bool whole) {
        if (!IsRecordedFolder(copy) || !IsRecordedFolder(group)) return kSharedInstallUndone;
        ZTCatalogData data;
        SCatalogInfo info;
        const bool readable = data.Open(&copy, 1, ZTString()) == 1 && InitCatalogInfo(info) == 1 &&
                              data.ReadCatalogInfo(info, ZTString()) == 1;
        if (readable)
            for (int32_t alias : kSharedCopyAliases)
                if (FindSharedPackageRow(m_args.manager, info, alias)) return kSharedInstallFinished;
        if (whole) {
            ZTCatalogData registered;
            try {
                if (RegisterCopy(registered, copy)) return kSharedInstallFinished;
            } catch (const ZTException&) {
                // Recycled below like a copy that could not be registered.
            }
            // A catalog a sibling keeps from being written refused the rows, not the copy: it stays, named by
            // the record, for a start that can write them.
            if (!IsCatalogWritable())
                throw ZTException(1, __FILE__, __LINE__, "the material catalog could not be written");
            // From here on no longer whole: a removal cut part way is never registered.
            left.Write(StepState(kStepCopying, group, copy, source));
        }
        RemovePartialCopy(copy, source);
        return kSharedInstallUndone;
    }

    // The folder a record names, as it names it: inside the user's install folder, no link, and no case
    // twin the case-blind lookup would find in its stead.
    bool IsRecordedFolder(const ZTString& folder) const {
        return IsExistingFolder(folder) && IsSpeltAsStored(folder) && !IsLinkPath(folder) &&
               IsPathInside(folder, m_userInstall);
    }

    static void RemoveEmptyFolder(const ZTString& folder) {
        try {
            if (PathExists(folder) && SubEntryCount(folder) == 0) RemoveFolder(folder);
        } catch (const ZTException&) {
            // A folder that cannot go stays, a group without a marker the next run counts as installed.
        }
    }

    void InstallGroup(const ZTString& name) {
        const ZTString target = Child(m_userInstall, name);
        const ZTString marker = Child(target, ZTString(kGroupPendingName));
        if (!IsExistingFolder(target) ? !MakePendingGroup(target) : !MakePendingMarker(marker)) return;
        bool complete = true;
        for (const ZTString& package : SubFolders(Child(m_commonInstall, name))) {
            if (!Advance()) return;
            complete = InstallPackage(package, target) && complete;
            Step(kStepIdle);
        }
        if (complete) DeleteFile(marker);
    }

    static bool MakePendingMarker(const ZTString& marker) {
        ZTFileHandle pending(marker, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, ZTFileHandle::kFlushOnClose);
        return pending.Close();
    }

    // A group folder never stands without its marker, which a full disk or a kill could otherwise leave
    // out: the folder is made exclusively under the record, which names it to the next run until the marker
    // stands; one the marker cannot be made in goes again. Only once the folder is made is it the run's: a
    // folder that appears at the name before is the user's, whatever the next run finds there.
    bool MakePendingGroup(const ZTString& target) {
        Step(kStepMakingGroup, target);
        // Never a folder or link that appeared at the group's name: not the run's.
        if (!CreateDirectoryW(ToSystemPath(target), nullptr)) {
            Step(kStepIdle);
            return false;
        }
        Step(kStepGroup, target);
        const ZTString marker = Child(target, ZTString(kGroupPendingName));
        bool made = false;
        try {
            made = MakePendingMarker(marker);
        } catch (const ZTException&) {
            made = false;
        }
        if (!made) {
            if (PathExists(marker)) DeleteFile(marker);
            RemoveFolder(target);
        }
        Step(kStepIdle);
        return made;
    }

    // A package that cannot be read or copied is left out, to be tried again by the next run: the others of
    // its group still come in. True when the package is in the catalog.
    bool InstallPackage(const ZTString& package, const ZTString& group) {
        const std::shared_ptr<ZTCatalogData> source = OpenPackageCatalogData(package);
        if (!source) return false;
        SCatalogInfo info;
        if (InitCatalogInfo(info) != 1 || source->ReadCatalogInfo(info, ZTString()) != 1) return false;
        for (int32_t alias : kSharedCopyAliases)
            if (FindSharedPackageRow(m_args.manager, info, alias)) return true;
        ZTString name;
        GetFileName(name, package);
        // Named by the record like any copy.
        const ZTString copy = FreeSharedCopyPlace(group, name);
        if (IsEmpty(copy)) return false;
        Step(kStepMaking, group, copy, package);
        // Made exclusively: what appeared at the name meanwhile is not the run's either.
        if (!CreateDirectoryW(ToSystemPath(copy), nullptr)) return false;
        // Only from here on is the folder at the place the run's.
        Step(kStepCopying, group, copy, package);
        if (source->CopyPackageInto(copy) != 1) {
            RemovePartialCopy(copy, package);
            return false;
        }
        Step(kStepRegistering, group, copy, package);
        ZTCatalogData data;
        try {
            if (RegisterCopy(data, copy)) return true;
        } catch (...) {
            // Handled below like a copy that could not be registered.
        }
        // Taken away again, no longer whole: a removal cut part way is made again, never registered.
        Step(kStepCopying, group, copy, package);
        // A catalog that a sibling keeps from being written refuses every package after this one too: the
        // run stops and the next start goes on. The copy it just made holds nothing but the shared files.
        if (!IsCatalogWritable()) {
            if (IsExistingFolder(copy) && IsPathInside(copy, m_userInstall)) ZTCatalogData::DeleteFolderTree(copy);
            Step(kStepIdle);
            throw ZTException(1, __FILE__, __LINE__, "the material catalog could not be written");
        }
        if (!data.MoveToRecycleBin(0)) RemovePartialCopy(copy, package);
        return false;
    }

    // Whether the catalog takes writes now: false while a sibling keeps it from being written.
    bool IsCatalogWritable() const {
        if (m_args.manager->OpenWritableSilently() != 1) return false;
        m_args.manager->CloseWritable();
        return true;
    }

    bool RegisterCopy(ZTCatalogData& data, const ZTString& copy) {
        if (data.Open(&copy, 1, ZTString()) != 1) return false;
        SCatalogInfo info;
        if (InitCatalogInfo(info) != 1 || data.ReadCatalogInfo(info, ZTString()) != 1 || !data.SavePacked())
            return false;
        return m_args.manager->AddMaterial(copy, info, 1, kInstalledCopyAlias, 0, 0, 0, DownloadNotYetOf(data), 0) !=
               nullptr;
    }

    // What a failed copy left in the user's install folder; never the source.
    void RemovePartialCopy(const ZTString& copy, const ZTString& source) {
        if (!IsExistingFolder(copy) || !IsSpeltAsStored(copy) || ResolvesToSamePath(copy, source) ||
            !IsPathInside(copy, m_userInstall))
            return;
        try {
            RecycleFolder(copy);
        } catch (const ZTException&) {
            // A copy the recycle bin refuses stays; the next run sees the group as installed anyway.
        }
    }

    void WithdrawGroup(const ZTString& name) {
        const ZTString group = Child(m_userInstall, name);
        try {
            for (const ZTString& package : SubFolders(group)) {
                if (!Advance()) return;
                if (HasCatalogFile(package)) m_args.manager->RemoveMaterial(package, ZTString(), 1, 1, kKeepPlaceholder);
            }
            if (IsGroupPending(group)) DeleteFile(Child(group, ZTString(kGroupPendingName)));
            if (IsExistingFolder(group)) RemoveFolder(group);
        } catch (...) {
            // One group that fails does not hold up the others; its rest stays for the next run.
        }
    }

    // A list is marked done only when each of its lines was withdrawn or found in no row of a catalog that
    // was read: a busy catalog leaves it for the next run.
    void HandleDeleteList(const ZTString& path) {
        if (!Advance() || !PathExists(path)) return;
        ZTString text;
        ReadUTF8File(text, path);
        ZTStringList lines;
        ZTString::Split(lines, text, ZTString(u"\r\n"));
        bool settled = true;
        for (const auto& line : lines)
            if (line && !IsEmpty(*line)) settled = WithdrawCatalog(*line) && settled;
        if (!settled || IsEmpty(m_userDelete)) return;
        if (!PathExists(m_userDelete)) CreateFolderTree(m_userDelete);
        ZTString name;
        GetFileName(name, path);
        CopyFileByEvent(Child(m_userDelete, name), path);
    }

    // True when the catalog holds no installed copy of the catalog uuid any more, or one whose folder is
    // gone (nothing is left on disk to withdraw).
    bool WithdrawCatalog(const ZTString& catalogUuid) {
        ZTMaterialSetAttribute attribute;
        attribute.SetMaterialAlias(kInstalledCopyAlias);
        attribute.SetCatalogUuid(&catalogUuid);
        ZTMaterialEnumerator enumerator(m_args.manager);
        enumerator.SetAttribute(attribute);
        ZTMaterialModifier record(m_args.manager->GetMetadataFlag());
        const ZTMaterialEnumerator::Lookup found = enumerator.NextOrUnread(record, true);
        if (found != ZTMaterialEnumerator::Lookup::kFound) return found == ZTMaterialEnumerator::Lookup::kNone;
        ZTString stored, folder;
        if (!record.GetPath(stored)) return false;
        ResolveRelativePath(folder, stored, m_userMaterial);
        if (!PathExists(folder) || !HasCatalogFile(folder)) return true;
        const std::shared_ptr<ZTCatalogData> data = OpenCatalogData(folder, 1, ZTString());
        if (!data) return false;
        SCatalogInfo info;
        if (InitCatalogInfo(info) != 1 || data->ReadCatalogInfo(info, ZTString()) != 1) return false;
        return m_args.manager->RemoveMaterial(folder, info.uuid ? *info.uuid : ZTString(), 1, 1, kKeepPlaceholder) == 1;
    }

    const SSharedInstallArguments& m_args;
    ZTString m_commonInstall, m_commonDelete, m_userInstall, m_userDelete, m_userMaterial, m_sourceInstall;
    ZTNameList m_common, m_selectedCommon, m_user, m_selectedUser, m_deleteLists;
    ZTString m_recordPath;
    std::unique_ptr<ZTOperationRecord> m_record;
    int64_t m_position = 0;
    int32_t m_recovered = kSharedInstallLeftNothing, m_reinstallRecovered = kSharedInstallLeftNothing;
    bool m_commonListed = false;
};

} // namespace

ZTString FreeSharedCopyPlace(const ZTString& group, const ZTString& name) {
    ZTString place = Child(group, name);
    for (int32_t n = 1; PathExists(place) || IsLinkPath(place); ++n) {
        if (n > kMostSideCopyNames) return ZTString();
        place = Child(group, ZTString((std::string(kSideCopyName) + std::to_string(n)).c_str()));
    }
    return place;
}

std::shared_ptr<ZTMaterialModifier> FindSharedPackageRow(const std::shared_ptr<ZTMaterialManager>& manager,
                                                         const SCatalogInfo& info, int32_t alias) {
    ZTMaterialSetAttribute attribute;
    attribute.SetMaterialAlias(alias);
    attribute.SetCatalogUuid(info.catalogUuid.get());
    attribute.SetMaterialUuid(info.uuid.get());
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    auto record = std::make_shared<ZTMaterialModifier>(manager->GetMetadataFlag());
    switch (enumerator.NextOrUnread(*record, true)) {
    case ZTMaterialEnumerator::Lookup::kFound: return record;
    case ZTMaterialEnumerator::Lookup::kNone: return nullptr;
    case ZTMaterialEnumerator::Lookup::kUnread: break;
    }
    throw ZTException(1, __FILE__, __LINE__, "the material catalog could not be read");
}

void ShowRecoveredSharedInstall(int32_t recovered, int32_t reinstallRecovered) {
    // A hub closing meanwhile shows no window any more.
    if (Legacy::AreModalLoopsEnding()) return;
    // The reinstallation's first: a start puts it right before the regular run's.
    const struct {
        int32_t outcome;
        uint32_t undone, finished;
    } told[] = {{reinstallRecovered, kSharedReinstallUndoneText, kSharedReinstallFinishedText},
                {recovered, kSharedInstallUndoneText, kSharedInstallFinishedText}};
    ZTString message;
    for (const auto& each : told) {
        if (each.outcome == kSharedInstallLeftNothing) continue;
        ZTString text;
        GetResourceString(text, each.outcome == kSharedInstallFinished ? each.finished : each.undone,
                          GetFrameworkResource());
        if (!IsEmpty(message)) message.Append(ZTString(u"\n\n"));
        message.Append(text);
    }
    if (IsEmpty(message)) return;
    ShowAlert(message, ZTString(), kAlertOk, kInformationIcon, 0);
}

int32_t InstallSharedMaterials(SSharedInstallArguments arguments, int32_t* reinstallRecovered) {
    if (reinstallRecovered) *reinstallRecovered = kSharedInstallLeftNothing;
    if (!arguments.manager) return kSharedInstallLeftNothing;
    std::unique_ptr<ZTInterProcessLock> lock;
    try {
        lock = std::make_unique<ZTInterProcessLock>(ZTString(u"InstallAliasDBProcessLock"));
    } catch (const ZTException&) {
        // Without the shared lock folder no run can be kept apart from the siblings': none is made.
        return kSharedInstallLeftNothing;
    }
    const bool shared = false;
    ZTInterProcessLockGuard hold(lock.get(), shared, ZTTimeSecond(kSharedInstallLockSeconds));
    if (!hold.IsTaken()) return kSharedInstallLeftNothing;
    SharedInstallRun run(arguments);
    try {
        run.Run();
    } catch (...) {
        // The run ends where it failed; what it did so far stays, its record naming the step it was in, and
        // the next start goes on from there.
    }
    if (reinstallRecovered) *reinstallRecovered = run.GetReinstallRecovered();
    return run.GetRecovered();
}

} // namespace Zantor
