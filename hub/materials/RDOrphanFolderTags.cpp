#include "hub/materials/RDOrphanFolderTags.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTCaseFold.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tags/ZTTagTables.h"

namespace Zantor::Rhodane {

namespace {

// The fallback folder: its parent and child names, joined by the folder-tag path separator.
constexpr uint32_t kFallbackParentName = 0x180059, kFallbackChildName = 0x180062;

// Every tree folder's title path and alternate path, case folded; empty when no tree is loaded.
std::unordered_set<std::u16string> TreeNames(ZTMaterialManager& manager) {
    std::unordered_set<std::u16string> names;
    for (const auto& root : manager.GetFolderTagTreeRoots()) {
        ZTStringList titles, paths;
        if (!manager.CollectFolderTagPaths(root, titles, paths)) continue;
        // A folder without a title or a path still stands for the empty text, as a tree item does.
        for (size_t i = 0; i < titles.size(); ++i) {
            names.insert(titles[i] ? FoldedCopy(titles[i]->GetView()) : std::u16string());
            names.insert(i < paths.size() && paths[i] ? FoldedCopy(paths[i]->GetView()) : std::u16string());
        }
    }
    return names;
}

ZTStringList StoredTitles(ZTMaterialManager& manager) {
    ZTStringList titles;
    if (!manager.OpenReadOnly()) return titles;
    try {
        ZTDBTable table;
        if (manager.GetOpenConnection().OpenExistingTable(table, ZTString("FolderTag"))) {
            ZTDBTableRow row;
            for (bool more = table.SelectRows(row); more; more = table.NextRow(row)) {
                ZTString title;
                row.GetValue(ZTString("Title"), &title);
                row.ReadValues();
                const bool read = row.GetReadResult(ZTString("Title")) == 1;
                row.ClearRequests();
                if (read && title.GetLength() > 0) titles.push_back(std::make_shared<ZTString>(title));
            }
            table.ClearRowList();
        }
    } catch (...) {
        manager.CloseReadOnly();
        throw;
    }
    manager.CloseReadOnly();
    return titles;
}

} // namespace

ZTStringList FindOrphanMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager) {
    ZTStringList orphans;
    if (!manager) return orphans;
    const std::unordered_set<std::u16string> tree = TreeNames(*manager);
    if (tree.empty()) return orphans;
    for (const auto& title : StoredTitles(*manager))
        if (!tree.count(FoldedCopy(title->GetView()))) orphans.push_back(title);
    return orphans;
}

void PurgeOrphanMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager) {
    const ZTStringList orphans = FindOrphanMaterialFolderTags(manager);
    if (orphans.empty()) return;
    ZTMaterialSetAttribute attribute;
    ZTFolderTagItemList tags;
    for (const auto& title : orphans) {
        auto item = std::make_shared<ZTFolderTagCloudItem>();
        item->SetTitle(*title);
        tags.push_back(item);
    }
    attribute.AddFolderTags(tags);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    std::vector<std::shared_ptr<ZTMaterialModel>> models;
    // A material whose unit was not taken, or that a failed read left unseen, still maps an orphan: its tags
    // stay for the next purge.
    bool moved = true;
    for (;;) {
        auto record = std::make_shared<ZTMaterialModifier>(1);
        const auto found = enumerator.NextOrUnread(*record, true);
        if (found == ZTMaterialEnumerator::Lookup::kUnread) moved = false;
        if (found != ZTMaterialEnumerator::Lookup::kFound) break;
        if (auto model = manager->MakeModel(record, 0)) models.push_back(model);
    }
    if (!models.empty()) {
        // The orphans by folded title, each text once: a material's tag matches them as the catalog folds.
        std::unordered_map<std::u16string, std::vector<const ZTString*>> byFolded;
        std::unordered_set<std::u16string> listed;
        for (const auto& title : orphans)
            if (listed.emplace(title->GetView()).second) byFolded[FoldedCopy(title->GetView())].push_back(title.get());
        ZTString fallback = GetFrameworkModuleText(kFallbackParentName);
        fallback.Append(ZTString(":"));
        fallback.Append(GetFrameworkModuleText(kFallbackChildName));
        for (const auto& model : models) {
            ZTFolderTagItemList before, after;
            model->GetFolderTags(before);
            // Each material is its own unit of work; one that cannot be opened for is skipped.
            if (!manager->OpenWritable()) {
                moved = false;
                continue;
            }
            try {
                // Only the orphans the material carries are taken off it, each once: a look-up per tag it holds.
                std::unordered_set<const ZTString*> removed;
                for (const auto& tag : before) {
                    if (!tag) continue;
                    const auto same = byFolded.find(FoldedCopy(tag->GetTitle().GetView()));
                    if (same == byFolded.end()) continue;
                    // A package that cannot be written keeps the orphan, and so the orphan stays.
                    for (const ZTString* title : same->second)
                        if (removed.insert(title).second && !manager->RemoveFolderTag(*model, *title, 0, 0))
                            moved = false;
                }
                model->GetFolderTags(after);
                if (!before.empty() && after.empty() && !manager->AddFolderTag(*model, fallback, 0, 0)) moved = false;
            } catch (...) {
                manager->CloseWritable();
                throw;
            }
            if (manager->CloseWritable() != 1) moved = false;
        }
        manager->ReleaseModels(models);
    }
    if (!moved || !manager->OpenWritable()) return;
    try {
        for (const auto& title : orphans) DeleteFolderTag(manager->GetWritableConnection(), *title);
    } catch (...) {
        manager->CloseWritable();
        throw;
    }
    manager->CloseWritable();
}

} // namespace Zantor::Rhodane
