#pragma once
// The process-wide material manager model: it keeps the first material manage model it is given, from
// which the hub's pages and controllers reach the user's material catalog and its manager, and stores
// the manager's folder tags when the hub ends. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTMaterialManageModel;
class ZTMaterialManager;
class ZTMaterialSetAttribute;
}

namespace Zantor::Rhodane {

class RDMaterialManagerModel {
public:
    // Makes the process-wide model from the manage model unless one exists.
    static void Provide(const std::shared_ptr<ZTMaterialManageModel>& model);
    static std::shared_ptr<ZTMaterialManageModel> GetManageModel();
    // The manage model's manager; empty without a model.
    static std::shared_ptr<ZTMaterialManager> GetMaterialManager();
    // The manager's folder tags loaded (LoadMaterialFolderTags), stored, or read again from the store.
    static int32_t LoadFolderTags();
    static int32_t SaveFolderTags();
    static int32_t ReloadFolderTags();
    // The manager's material lists read again from the catalog: its lists are told to reload.
    static void RefreshFromCatalog(const std::shared_ptr<ZTMaterialManager>& manager);
    // At the hub's end: the folder tags stored, then the model dropped; nothing without one.
    static void Destroy();
    // Tests that run several areas in one process.
    static void Reset();
};

// The kinds the hub's material lists never show: "3dmodel" alone, the list emptied first.
void GetExcludedMaterialKinds(std::vector<std::shared_ptr<ZTString>>& list);
// The hub's filter on a search: no excluded kind, and no 3D item type installed with MaterialAlias 2.
void ApplyHubMaterialFilter(ZTMaterialSetAttribute& attribute);
// The manager's folder-tag tree read again from its store under the interface language's titles: 1. When
// the store holds no readable tree, the default tree takes its place on the manager and in the store
// (announced once written), and the answer is 0; 0 at once without a manager.
int32_t LoadMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager);
// The manager's folder-tag tree written to its store and announced: 1, or 0 when there is no tree or the
// store could not be written.
int32_t SaveMaterialFolderTags(const std::shared_ptr<ZTMaterialManager>& manager);

} // namespace Zantor::Rhodane
