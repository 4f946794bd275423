/*
 * Walks a source folder and hands each matching file to the ConvertMaterial of the converter in
 * use. Convert first registers folder tags if asked, then RunConversion makes two passes:
 * CountSourceFiles sets the progress range and ConvertFolder does the work. Both passes share the
 * tests for links, folders and candidate files, so a change to one walk usually belongs in the
 * other too. m_handled carries the progress position through the recursion. Answers travel
 * upwards: a failure or cancel ends the run, while a skip is remembered and reported at the end.
 * The last methods gather layers for converters.
 */
#include "hub/import/RDMaterialConvert.h"

#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/parameters/ZTProjectCommonParameterFactory.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/material/MaterialFolderTagTrees.h"
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kToneTagId = 0x18008B;
constexpr uint32_t kMaterialTagId = 0x180017;
constexpr uint32_t kPageTagId = 0x180019;
constexpr uint32_t kQuilvaneMaterialTagId = 0x18001A;

// Builds the fixed name and extension lists anew on each call. A null answer reads as "no filter"
// in IsCandidateFile, which then accepts files of any name.
RDConstStringListPtr MakeList(std::initializer_list<const char*> texts) {
    try {
        auto list = std::make_shared<RDConstStringList>();
        for (const char* text : texts) list->push_back(std::make_shared<const ZTString>(text));
        return list;
    } catch (...) {
        // The slots answer an empty pointer when the list cannot be made.
        return nullptr;
    }
}

ZTString FrameworkText(uint32_t id) {
    ZTString text;
    GetResourceString(text, id, GetFrameworkResource());
    return text;
}

// A run answers its first failure or cancel at once; 3 is remembered in skipped.
bool Continues(int32_t answer, bool& skipped) {
    // False tells the caller to return the answer unchanged. After the answers done, skipped, done
    // the flag is still true, because it is set here and never cleared, so the folder ends as
    // kConvertSkipped.
    if (answer == kConvertSkipped) skipped = true;
    return answer == kConvertDone || answer == kConvertSkipped;
}

} // namespace

RDMaterialConvert::~RDMaterialConvert() = default;

// The base converter reads nothing: it resets info, so no values of an earlier file remain, and
// answers 1, the value ConvertFolder takes as success.
int32_t RDMaterialConvert::ReadMaterialInfo(SMaterialConvertInfo& info, const ZTString&) {
    info = SMaterialConvertInfo();
    return 1;
}

bool RDMaterialConvert::IsConvertible(const SMaterialConvertInfo&) { return true; }

// Does no work yet answers kConvertDone, so a walk simply goes on to the next file.
int32_t RDMaterialConvert::ConvertMaterial(const std::shared_ptr<ZTMaterialManager>&, const std::shared_ptr<void>&,
                                           const SMaterialConvertInfo&, const ZTString&, const ZTString&, int32_t) {
    return kConvertDone;
}

int32_t RDVandrelMaterialConvert::ReadMaterialInfo(SMaterialConvertInfo& info, const ZTString& path) {
    // m_chunks is a member, so successive reads through one converter object use the same one.
    return ReadMaterialInfoAt(info, path, m_chunks);
}

bool RDVandrelMaterialConvert::IsConvertible(const SMaterialConvertInfo& info) {
    return IsMaterialInfoConvertible(info);
}

// Gives the converter's own name followed by the text of tagId. An id of 0 gives the name alone,
// which the collection converters use.
RDConstStringListPtr RDVandrelMaterialConvert::MakeTagPath(uint32_t tagId) {
    try {
        auto list = std::make_shared<RDConstStringList>();
        list->push_back(std::make_shared<const ZTString>(FrameworkText(GetNameId())));
        if (tagId != 0) list->push_back(std::make_shared<const ZTString>(FrameworkText(tagId)));
        return list;
    } catch (...) {
        // No resource package or no memory: the slot answers an empty pointer.
        return nullptr;
    }
}

RDConstStringListPtr RDVandrelMaterialConvert::GetToneTagPath() { return MakeTagPath(kToneTagId); }
RDConstStringListPtr RDVandrelMaterialConvert::GetMaterialTagPath() { return MakeTagPath(kMaterialTagId); }
RDConstStringListPtr RDVandrelMaterialConvert::GetPageTagPath() { return MakeTagPath(kPageTagId); }
RDConstStringListPtr RDVandrelMaterialConvert::GetQuilvaneMaterialTagPath() {
    return MakeTagPath(kQuilvaneMaterialTagId);
}
RDConstStringListPtr RDVandrelMaterialConvert::GetToneExtensions() { return MakeList({"tne"}); }
// A whole file name, unlike the extension lists around it, so it is meant to be matched with
// matchWholeNames set. Convert also uses it as the folder marker when onePerFolder is off.
RDConstStringListPtr RDVandrelMaterialConvert::GetMaterialInfoNames() { return MakeList({"info.mfd"}); }
RDConstStringListPtr RDVandrelMaterialConvert::GetFileMaterialExtensions() {
    return MakeList({"bmp", "dib", "jpg", "jpeg", "png", "tga", "tif", "tiff", "lwo", "obj", "6kt", "6kh"});
}
RDConstStringListPtr RDVandrelMaterialConvert::GetPageExtensions() { return MakeList({"mpz"}); }

// The collection converters put their materials directly under their own name, without a second
// level for the kind.
RDConstStringListPtr RDToneCollectionConvert::GetToneTagPath() { return MakeTagPath(0); }
RDConstStringListPtr RD3DCollectionConvert::GetMaterialTagPath() { return MakeTagPath(0); }
RDConstStringListPtr RD3DCollectionConvert::GetFileMaterialExtensions() { return MakeList({"lwo", "lws"}); }

// Both walks ask this before going down, so a refused folder is left out of the count and the
// conversion along with everything below it.
bool RDVandrelMaterialConvert::IsEnteredFolder(const ZTString& path) {
    if (IsFileHidden(path)) return false;
    ZTString name;
    GetFileName(name, path);
    return !ZTString::IsEqual(name, ZTString("Object")) && !ZTString::IsEqual(name, ZTString("Objects"));
}

// With matchWholeNames the filter holds file names, such as info.mfd, and hidden files are
// accepted; otherwise it holds extensions, such as lwo, and hidden files are refused. A null or
// empty filter accepts every name under the same rule for hidden files.
bool RDVandrelMaterialConvert::IsCandidateFile(const ZTString& path, const RDConstStringList* filter,
                                               int32_t matchWholeNames) {
    if (!filter || filter->empty()) return matchWholeNames || !IsFileHidden(path);
    ZTString name, extension;
    GetFileName(name, path);
    if (!matchWholeNames) GetExtension(extension, path);
    for (const auto& entry : *filter) {
        if (!entry) continue;
        if (matchWholeNames ? ZTString::IsEqual(name, *entry, 1) : ZTString::IsEqual(extension, *entry, 1))
            return matchWholeNames || !IsFileHidden(path);
    }
    return false;
}

// Joins the tag path and the folders between root and file with colons. For the tag path A, B, the
// root /src and the file /src/x/y/f.tne the result is A:B:x:y; with onePerFolder it is A:B:x,
// because the file's own folder is left out.
void RDVandrelMaterialConvert::MakeTagText(ZTString& out, const RDConstStringList* tagPath, const ZTString& filePath,
                                           const ZTString& root, int32_t onePerFolder) {
    out = ZTString();
    const auto add = [&out](const ZTString& name) {
        if (!IsEmpty(out)) out.Append(ZTString(":"));
        out.Append(name);
    };
    if (tagPath)
        for (const auto& entry : *tagPath)
            if (entry) add(*entry);
    // The folders from the file up to the root's child, gathered upwards.
    std::vector<ZTString> names;
    ZTString folder;
    GetParentPath(folder, filePath);
    // With one material per folder, the innermost folder stands for the material itself and not
    // for a group, so the first name on the way up is dropped.
    bool skipOwn = onePerFolder != 0;
    // Stops below root, whose own name is not part of the text. The empty and disk root tests end
    // the climb for a file that does not lie under root.
    while (!IsEmpty(folder) && !IsSamePathText(folder, root) && !IsRootPath(folder)) {
        ZTString name, parent;
        GetFileName(name, folder);
        if (skipOwn) skipOwn = false;
        else names.push_back(name);
        GetParentPath(parent, folder);
        // A folder that is its own parent would keep the loop running forever.
        if (IsSamePathText(parent, folder)) break;
        folder = parent;
    }
    // The names were gathered innermost first, so they are added in reverse to read from the
    // outside in.
    for (auto it = names.rbegin(); it != names.rend(); ++it) add(*it);
}

// Entry point of a run. Folder tags are registered before any file is converted, and a failure
// there ends the run with no material written.
int32_t RDVandrelMaterialConvert::Convert(const std::shared_ptr<ZTMaterialManager>& manager,
                                          const std::shared_ptr<void>& reserved, const ZTString& sourceFolder,
                                          const RDConstStringListPtr& tagPath, const RDConstStringListPtr& filter,
                                          int32_t matchWholeNames, int32_t tagFlag, int32_t onePerFolder,
                                          int32_t writeOption, int32_t registerFolderTags,
                                          const std::shared_ptr<ZTProgress>& progress) {
    try {
        if (!manager || !PathExists(sourceFolder)) return kConvertFailed;
        if (registerFolderTags) {
            // Names the files that mark a folder as a material: the filter itself when each folder
            // gives one material, otherwise the info file names.
            const RDConstStringListPtr names = onePerFolder ? filter : GetMaterialInfoNames();
            ZTStringList titles;
            if (tagPath)
                for (const auto& entry : *tagPath) titles.push_back(std::make_shared<ZTString>(entry ? *entry : ZTString()));
            ZTFolderMarkerList markers;
            if (names)
                for (const auto& entry : *names) markers.push_back(std::make_shared<ZTString>(entry ? *entry : ZTString()));
            if (!ImportDiskFolderIntoMaterialFolderTags(manager, titles, sourceFolder, &markers, tagFlag != 0))
                return kConvertFailed;
            RefreshFolderTagTree(manager, true, true);
        }
        // The source folder is passed twice, as the folder to walk and as the root. Only the first
        // changes during the recursion; the root stays fixed for MakeTagText.
        return RunConversion(manager, reserved, tagPath, sourceFolder, sourceFolder, filter, matchWholeNames,
                             onePerFolder, writeOption, progress);
    } catch (...) {
        // A failure thrown while walking ends the run as failed; materials written stay.
        return kConvertFailed;
    }
}

int32_t RDVandrelMaterialConvert::RunConversion(const std::shared_ptr<ZTMaterialManager>& manager,
                                                const std::shared_ptr<void>& reserved,
                                                const RDConstStringListPtr& tagPath, const ZTString& folder,
                                                const ZTString& root, const RDConstStringListPtr& filter,
                                                int32_t matchWholeNames, int32_t onePerFolder, int32_t writeOption,
                                                const std::shared_ptr<ZTProgress>& progress) {
    if (!PathExists(folder)) return kConvertFailed;
    int32_t count = 0;
    const int32_t counted = CountSourceFiles(count, folder, filter.get(), matchWholeNames, onePerFolder, progress);
    // A cancel or failure while counting is handed on before any file has been converted.
    if (counted != kConvertDone) return counted;
    ProgressSetRange(progress, count);
    // Reset for each run, as the member would otherwise carry on from the position of the previous
    // one.
    m_handled = 0;
    return ConvertFolder(manager, reserved, tagPath, folder, root, filter.get(), matchWholeNames, onePerFolder,
                         writeOption, progress);
}

// Adds to count through the whole recursion, so the caller sets it to zero first. It goes by names
// and attributes alone and reads no material, which makes the result an estimate of the work for
// the progress display.
int32_t RDVandrelMaterialConvert::CountSourceFiles(int32_t& count, const ZTString& folder,
                                                   const RDConstStringList* filter, int32_t matchWholeNames,
                                                   int32_t onePerFolder, const std::shared_ptr<ZTProgress>& progress,
                                                   int32_t depth) {
    if (!PathExists(folder)) return kConvertFailed;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        // Passing over links keeps the walk from circling through a link that leads back to a
        // folder above.
        if (IsLinkPath(path)) continue;
        if (IsFolder(path)) {
            // The depth limit bounds the recursion; folders beyond it are left out without an
            // error, here and in ConvertFolder.
            if (!IsEnteredFolder(path) || depth >= kFolderTagTreeDepthLimit) continue;
            const int32_t answer =
                CountSourceFiles(count, path, filter, matchWholeNames, onePerFolder, progress, depth + 1);
            if (answer != kConvertDone) return answer;
            continue;
        }
        if (!IsCandidateFile(path, filter, matchWholeNames)) continue;
        ProgressUpdate(progress);
        if (ProgressIsCancelled(progress)) return kConvertCancelled;
        ++count;
        // One candidate is enough for a folder, so its remaining entries are not looked at.
        if (onePerFolder) break;
    }
    return kConvertDone;
}

int32_t RDVandrelMaterialConvert::ConvertFolder(const std::shared_ptr<ZTMaterialManager>& manager,
                                                const std::shared_ptr<void>& reserved,
                                                const RDConstStringListPtr& tagPath, const ZTString& folder,
                                                const ZTString& root, const RDConstStringList* filter,
                                                int32_t matchWholeNames, int32_t onePerFolder, int32_t writeOption,
                                                const std::shared_ptr<ZTProgress>& progress, int32_t depth) {
    // Belongs to this folder alone; a skip in a subfolder arrives through its answer and is taken
    // over by Continues.
    bool skipped = false;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        if (IsLinkPath(path)) continue;
        if (IsFolder(path)) {
            if (!IsEnteredFolder(path) || depth >= kFolderTagTreeDepthLimit) continue;
            const int32_t answer = ConvertFolder(manager, reserved, tagPath, path, root, filter, matchWholeNames,
                                                 onePerFolder, writeOption, progress, depth + 1);
            if (!Continues(answer, skipped)) return answer;
            continue;
        }
        if (!IsCandidateFile(path, filter, matchWholeNames)) continue;
        // Without a progress object nothing is counted and this loop cannot be cancelled. The test
        // comes before the file is read, so a cancel seen here leaves no material half made.
        if (progress) {
            ++m_handled;
            ProgressSetPosition(progress, m_handled);
            ProgressUpdate(progress);
            if (ProgressIsCancelled(progress)) return kConvertCancelled;
        }
        SMaterialConvertInfo info;
        if (ReadMaterialInfo(info, path) != 1) {
            // A damaged source is reported as a skipped one, so that the user hears of it.
            skipped = true;
            continue;
        }
        // A source that reads well but is not meant for conversion is passed over silently; unlike
        // a damaged one it does not set skipped.
        if (!IsConvertible(info)) continue;
        ZTString tagText;
        MakeTagText(tagText, tagPath.get(), path, root, onePerFolder);
        const int32_t answer = ConvertMaterial(manager, reserved, info, path, tagText, writeOption);
        if (!Continues(answer, skipped)) return answer;
        // Reached only after ConvertMaterial has answered done or skipped. An unreadable or
        // unsuitable candidate has already gone on to the next entry, so another file of the
        // folder can still provide the material.
        if (onePerFolder) break;
    }
    return skipped ? kConvertSkipped : kConvertDone;
}

// Lists a layer before its children, depth first, so a folder always precedes what it holds. The
// starting layer is included and a null layer adds nothing.
void RDVandrelMaterialConvert::CollectLayers(RDLayerList& list, const std::shared_ptr<ZTLayer>& layer) {
    if (!layer) return;
    list.push_back(layer);
    for (int32_t i = 0; i < layer->GetChildCount(); ++i) CollectLayers(list, layer->GetChildAt(i));
}

// Appends to list without clearing it, and adds nothing if there is no manager or root. The whole
// tree is flattened first and then filtered, keeping the order of CollectLayers.
void RDVandrelMaterialConvert::CollectContentLayers(RDLayerList& list, const std::shared_ptr<ZTLayerManager>& manager) {
    const auto root = manager ? manager->GetRoot() : nullptr;
    if (!root) return;
    RDLayerList tree;
    CollectLayers(tree, root);
    for (const auto& layer : tree) {
        if (layer == root || IsSelectAreaLayer(layer) || IsFilterLayer(layer) || IsMonochromeFillLayer(layer)) continue;
        // A layer inside a selected folder is left out because the folder already brings it along.
        // If the selected folder F holds A and B, F is listed and A and B are not; listing them
        // too would take their content twice.
        const auto parent = layer->GetParent();
        // The parent's test covers every folder up to the root.
        if (parent && parent != root && parent->IsSelectedInHierarchy()) continue;
        list.push_back(layer);
    }
}

} // namespace Zantor::Rhodane
