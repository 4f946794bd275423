// The import commands of the earlier products' materials: the source folder confirmed in its dialog, the
// product's folder-tag branch made ready, then one conversion run per sub-folder with its own progress.
#include <memory>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/tags/ImportFolderTags.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/import/RDMaterialConvert.h"
#include "hub/import/RDSourceFolderDialog.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kToneMessage = 0x16007E, kMaterialMessage = 0x16007F, kPageMessage = 0x160080,
                   k3DMessage = 0x160081;
constexpr uint32_t kStoppedAlert = 0x160082, kSkippedAlert = 0x160083, kToneFailedAlert = 0x160084,
                   kNoToneFolderAlert = 0x160085, k3DFailedAlert = 0x160086, kNo3DFolderAlert = 0x160087;
constexpr uint32_t kTessardFolder = 0x10089, kMoldrinFolder = 0x1008A, k3DFolderName = 0x1008B;
constexpr uint32_t kFamilyFolderName = 0x18001A;

// The product decides which runs ImportProduct makes: kTessard goes without the Page run,
// kMoldrin3 without the two QUILVANE runs, and kMoldrin4 gets all five.
enum class Product { kTessard, kMoldrin4, kMoldrin3 };

// Called from the catch handlers of the imports as well, so it swallows its own failures; one
// thrown there would keep the refreshes after it from running.
void Alert(uint32_t id) {
    try {
        ShowResourceAlert(id, 1, id == kSkippedAlert ? 2 : 4, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package there is nothing to say.
    }
}

ZTString HubString(uint32_t id) {
    ZTString text;
    GetResourceString(text, id, GetHubModule());
    return text;
}

ZTString Joined(const ZTString& folder, std::initializer_list<const char*> parts) {
    ZTString out = folder;
    for (const char* part : parts) AppendPath(out, ZTString(part));
    return out;
}

bool IsExistingFolder(const ZTString& path) { return !IsEmpty(path) && PathExists(path) && IsFolder(path); }

// One conversion described as data. The member pointers belong to RDVandrelMaterialConvert, so the
// same table serves the different converters derived from it; Run applies them to the converter it
// has just made.
struct SRun {
    ZTString folder;
    RDConstStringListPtr (RDVandrelMaterialConvert::*tagPath)();
    RDConstStringListPtr (RDVandrelMaterialConvert::*filter)();
    // Filled by position, so the order counts: 1, 1, 1, 0, 1 for the QUILVANE materials means
    // writeOption 0 and the other four set.
    int32_t matchWholeNames, tagFlag, onePerFolder, writeOption, registerTags;
    uint32_t message;
};

// One run: skipped (answer 1) when its folder is missing.
template <class Converter>
int32_t Run(const std::shared_ptr<ZTMaterialManager>& manager, const SRun& run) {
    // The callers read 1 as success, so a source that holds just a Tone folder still imports.
    if (!PathExists(run.folder)) return 1;
    // Converter and progress are made anew for each run and released when it returns, so nothing
    // held in them carries over to the next folder.
    Converter converter;
    const auto progress = ZTProgress::Create(1, true);
    ProgressSetMessage(progress, GetHubModuleText(run.message));
    return converter.Convert(manager, nullptr, run.folder, (converter.*run.tagPath)(), (converter.*run.filter)(),
                             run.matchWholeNames, run.tagFlag, run.onePerFolder, run.writeOption, run.registerTags,
                             progress);
}

std::shared_ptr<ZTMaterialManager> ManagerOf(const RDInfoAreaController& controller) {
    const auto model = controller.GetMaterialManageModel();
    return model ? model->GetManager() : nullptr;
}

// The folder-tag branch of the product ready: false (after the alert) when the stored tags do not read.
bool PrepareTags(RDInfoAreaController& controller, const std::shared_ptr<ZTMaterialManager>& manager, uint32_t nameId,
                 uint32_t failure) {
    if (!PrepareImportFolderTags(manager, nameId)) {
        Alert(failure);
        RefreshMaterialFolderTags(manager, 0, 1);
        controller.RefreshMaterialLists();
        return false;
    }
    // Tags filed under a branch the store did not take would be deleted by the next sync.
    if (RefreshMaterialFolderTags(manager, 0, 1) != 1) {
        Alert(failure);
        controller.RefreshMaterialLists();
        return false;
    }
    LoadMaterialFolderTagTrees(manager);
    return true;
}

// Asks for the source folder, readies the tag branch, then makes the runs in order: Tone,
// Material, Page and the QUILVANE pair. The first run that fails ends the import; what earlier
// runs did is not undone here. Past the dialog, each way out refreshes the material lists.
template <class Converter>
void ImportProduct(RDInfoAreaController& controller, Product product, int32_t kind, const ZTString& defaultFolder) {
    const auto manager = ManagerOf(controller);
    if (!manager) return;
    const auto busy = ZTProgress::Create(3, false);
    ZTString source = defaultFolder;
    if (ShowSourceFolderDialog(source, kind) != 1) return;
    try {
        uint32_t nameId = 0;
        {
            // This converter is made only to ask for the name id; the braces end its life before
            // Run makes its own.
            Converter probe;
            nameId = probe.GetNameId();
        }
        if (!PrepareTags(controller, manager, nameId, kStoppedAlert)) return;
        const SRun tones{Joined(source, {"Tone"}), &RDVandrelMaterialConvert::GetToneTagPath,
                         &RDVandrelMaterialConvert::GetToneExtensions, 0, 0, 0, 1, 1, kToneMessage};
        const SRun materials{Joined(source, {"Material"}), &RDVandrelMaterialConvert::GetMaterialTagPath,
                             &RDVandrelMaterialConvert::GetMaterialInfoNames, 1, 1, 1, 1, 1, kMaterialMessage};
        const SRun pages{Joined(source, {"Page"}), &RDVandrelMaterialConvert::GetPageTagPath,
                         &RDVandrelMaterialConvert::GetPageExtensions, 0, 0, 1, 1, 1, kPageMessage};
        std::vector<const SRun*> runs{&tones, &materials};
        if (product != Product::kTessard) runs.push_back(&pages);
        bool skipped = false;
        // Turns a run's answer into go on or stop: 1 goes on, kConvertSkipped goes on and is
        // remembered for one alert at the end, 0 stops with an alert, and another value stops
        // without one.
        auto perform = [&](const SRun& run) {
            const int32_t answer = Run<Converter>(manager, run);
            if (answer == kConvertSkipped) skipped = true;
            if (answer == 0) Alert(kStoppedAlert);
            return answer == 1 || answer == kConvertSkipped;
        };
        for (const SRun* run : runs)
            if (!perform(*run)) return controller.RefreshMaterialLists();
        if (product != Product::kMoldrin3) {
            ZTString family = Joined(source, {"QUILVANE"});
            ZTString familyName;
            GetResourceString(familyName, kFamilyFolderName, GetFrameworkResource());
            AppendPath(family, familyName);
            // Both runs take the same folder and tag path: this one filters by the material info
            // names, the next by the tone extensions and with registerTags 0.
            const SRun familyMaterials{family, &RDVandrelMaterialConvert::GetQuilvaneMaterialTagPath,
                                       &RDVandrelMaterialConvert::GetMaterialInfoNames, 1, 1, 1, 0, 1, kMaterialMessage};
            const SRun familyTones{family, &RDVandrelMaterialConvert::GetQuilvaneMaterialTagPath,
                                   &RDVandrelMaterialConvert::GetToneExtensions, 0, 0, 0, 0, 0, kToneMessage};
            // Looked up afresh before each of the two runs.
            for (const SRun* run : {&familyMaterials, &familyTones}) {
                // Leaves the loop rather than the function, so the skipped alert and the list
                // refresh below still happen.
                if (!PathExists(family)) break;
                if (!perform(*run)) return controller.RefreshMaterialLists();
            }
        }
        if (skipped) Alert(kSkippedAlert);
        controller.RefreshMaterialLists();
    } catch (...) {
        Alert(kStoppedAlert);
        // The exception may have come after the tag branch was made or in the middle of a run, so
        // the tags are refreshed as well as the lists.
        RefreshMaterialFolderTags(manager, 0, 1);
        controller.RefreshMaterialLists();
    }
}

// One run over the validated folder of a collection.
template <class Converter>
void ImportCollection(RDInfoAreaController& controller, int32_t kind, uint32_t failure,
                      bool (*validate)(ZTString& folder, const ZTString& chosen, RDInfoAreaController& controller),
                      const SRun& pattern) {
    const auto manager = ManagerOf(controller);
    if (!manager) return;
    const auto busy = ZTProgress::Create(3, false);
    ZTString source;
    if (ShowSourceFolderDialog(source, kind) != 1) return;
    ZTString folder;
    // The validator shows its own alert, and it runs before PrepareTags so that a wrong folder
    // ends the import before the tag branch is prepared.
    if (!validate(folder, source, controller)) return;
    try {
        uint32_t nameId = 0;
        {
            Converter probe;
            nameId = probe.GetNameId();
        }
        if (!PrepareTags(controller, manager, nameId, failure)) return;
        SRun run = pattern;
        run.folder = folder;
        if (Run<Converter>(manager, run) == 0) Alert(failure);
        controller.RefreshMaterialLists();
    } catch (...) {
        Alert(failure);
        RefreshMaterialFolderTags(manager, 0, 1);
        controller.RefreshMaterialLists();
    }
}

// Looks below the chosen folder for MakerTone and accepts it when at least one of the makers'
// folders is inside. The folder handed back is MakerTone itself, so the run starts above the
// makers' folders.
bool ValidateToneFolder(ZTString& folder, const ZTString& chosen, RDInfoAreaController& controller) {
    folder = Joined(chosen, {"Material", "Settings", "Tone", "MakerTone"});
    if (!IsExistingFolder(folder)) {
        Alert(kNoToneFolderAlert);
        return false;
    }
    for (const char* maker : {"VANDREL", "SAM", "MAXON"})
        if (PathExists(Joined(folder, {maker}))) return true;
    Alert(kNoToneFolderAlert);
    controller.RefreshMaterialLists();
    return false;
}

// Accepts two choices: a folder that has the collection below it in Material\Settings, or a folder
// lying directly inside the collection. If the collection's name is N, choosing D:\Lib\N\Part
// hands back D:\Lib\N, so the run gets the collection and not just that part.
bool Validate3DFolder(ZTString& folder, const ZTString& chosen, RDInfoAreaController&) {
    const ZTString name = HubString(k3DFolderName);
    folder = Joined(chosen, {"Material", "Settings"});
    AppendPath(folder, name);
    if (IsExistingFolder(folder)) return true;
    ZTString parent, parentName;
    GetParentPath(parent, chosen);
    GetFileName(parentName, parent);
    // Without the test for an empty name, an empty resource text would match a parent that has no
    // name of its own.
    if (!IsEmpty(name) && parentName.GetView() == name.GetView() && IsExistingFolder(parent)) {
        folder = parent;
        return true;
    }
    Alert(kNo3DFolderAlert);
    return false;
}

ZTString DocumentsFolderWith(uint32_t id) {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderDocumentsAlias);
    AppendPath(folder, HubString(id));
    return folder;
}

} // namespace

void RDInfoAreaController::ImportTAMaterials() {
    ZTString folder;
    try {
        folder = DocumentsFolderWith(kTessardFolder);
    } catch (...) {
        // A failed lookup costs just the suggestion; the import goes on with an empty one.
        folder.Clear();
    }
    ImportProduct<RDTAMaterialConvert>(*this, Product::kTessard, 1, folder);
}

void RDInfoAreaController::ImportMO4Materials() {
    ZTString folder;
    try {
        folder = DocumentsFolderWith(kMoldrinFolder);
    } catch (...) {
        folder.Clear();
    }
    ImportProduct<RDMO4MaterialConvert>(*this, Product::kMoldrin4, 2, folder);
}

void RDInfoAreaController::ImportMO3Materials() {
    ZTString folder;
    try {
        ZTString roaming;
        GetSpecialFolderPath(roaming, kSpecialFolderRoamingAppData);
        // The first edition whose settings exist wins: with Tor and Fledge present and KX absent,
        // Tor is suggested. With none, the suggestion stays empty.
        for (const char* edition : {"KX", "Tor", "Fledge"}) {
            const ZTString candidate = Joined(roaming, {"VANDREL", "Moldrin", edition, "3.0", "Settings"});
            if (!PathExists(candidate)) continue;
            folder = candidate;
            break;
        }
    } catch (...) {
        folder.Clear();
    }
    ImportProduct<RDMO3MaterialConvert>(*this, Product::kMoldrin3, 3, folder);
}

void RDInfoAreaController::ImportToneCollection() {
    const SRun run{ZTString(), &RDVandrelMaterialConvert::GetToneTagPath, &RDVandrelMaterialConvert::GetToneExtensions,
                   0, 0, 0, 0, 1, kToneMessage};
    ImportCollection<RDToneCollectionConvert>(*this, 4, kToneFailedAlert, &ValidateToneFolder, run);
}

void RDInfoAreaController::Import3DCollection() {
    // The five options are those of the tone collection; tag path, filter and message set this run
    // apart. ImportCollection fills in the folder.
    const SRun run{ZTString(), &RDVandrelMaterialConvert::GetMaterialTagPath,
                   &RDVandrelMaterialConvert::GetFileMaterialExtensions, 0, 0, 0, 0, 1, k3DMessage};
    ImportCollection<RD3DCollectionConvert>(*this, 5, k3DFailedAlert, &Validate3DFolder, run);
}

} // namespace Zantor::Rhodane
