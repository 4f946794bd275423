// The local copy of an item a page names by its cloud identifiers: found in the material catalog by two
// queries (ordinary rows and alias rows, in the order each operation needs) and opened as the work context.
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"

namespace Zantor::Rhodane {

namespace {

// Where workUuid comes from once the row is found.
enum : int32_t { kUuidGiven = 0, kUuidFromPackage = 1, kUuidEmpty = 2 };

struct SLocalCopyQuery {
    bool alias;
    // -1 leaves the InCatalog column out of the query.
    int32_t inCatalog;
    bool byCatalog;
    bool byMaterial;
};

// The first row of the query, its record in record.
bool FindRow(const std::shared_ptr<ZTMaterialManager>& manager, const SLocalCopyQuery& q, const ZTString& catalogUuid,
             const ZTString& materialUuid, int32_t contentId, ZTMaterialModifier& record) {
    ZTMaterialSetAttribute attribute;
    if (q.byCatalog) attribute.SetCatalogUuid(&catalogUuid);
    attribute.SetCatalogContentId(contentId);
    if (q.byMaterial) attribute.SetMaterialUuid(&materialUuid);
    attribute.SetMaterialAlias(q.alias ? 1 : 0);
    if (q.inCatalog >= 0) attribute.SetInCatalog(q.inCatalog);
    ZTMaterialEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    return enumerator.Next(record, true);
}

// The two queries of one lookup and where workUuid comes from after each.
struct SLocalCopyLookup {
    SLocalCopyQuery first, second;
    int32_t firstUuid, secondUuid;
};

// One lookup: the row of the first query, else of the second, opened as the work context.
int32_t RunLocalCopyLookup(RDInfoAreaController& controller, const SLocalCopyLookup& lookup,
                           const ZTString& catalogUuid, const ZTString& materialUuid, const ZTString& contentIdText) {
    int32_t contentId = 0;
    if (!ParsePageContentId(contentIdText, contentId)) return 0;
    const auto materials = controller.GetMaterialManageModel();
    const auto manager = materials ? materials->GetManager() : nullptr;
    if (!manager) return 0;
    auto record = std::make_shared<ZTMaterialModifier>(1);
    int32_t uuidSource = lookup.firstUuid;
    if (!FindRow(manager, lookup.first, catalogUuid, materialUuid, contentId, *record)) {
        record = std::make_shared<ZTMaterialModifier>(1);
        if (!FindRow(manager, lookup.second, catalogUuid, materialUuid, contentId, *record)) return 0;
        uuidSource = lookup.secondUuid;
    }
    // The row's folder as the manager resolves stored paths (common or user material folder).
    const auto model = manager->MakeModel(record, 0);
    if (!model) {
        controller.ResetWorkContext();
        return 0;
    }
    model->GetPath(controller.workPath);
    return controller.OpenFoundLocalCopy(uuidSource, materialUuid);
}

} // namespace

int32_t RDInfoAreaController::OpenFoundLocalCopy(int32_t uuidSource, const ZTString& materialUuid) {
    try {
        auto reopened = std::make_shared<ZTCatalogData>();
        const ZTString path = workPath;
        if (!PathExists(path) || reopened->Open(&path, 1, ZTString()) != 1) {
            ResetWorkContext();
            return 0;
        }
        workCatalog = reopened;
        workUuid.Clear();
        if (uuidSource == kUuidGiven) {
            workUuid = materialUuid;
        } else if (uuidSource == kUuidFromPackage) {
            SCatalogInfo info;
            if (!InitCatalogInfo(info) || !workCatalog->ReadCatalogInfo(info, ZTString())) {
                ResetWorkContext();
                return 0;
            }
            workUuid = PageText(info.uuid);
        }
        if (!workCatalog->NumberElements()) {
            ResetWorkContext();
            return 0;
        }
        return 1;
    } catch (...) {
        ResetWorkContext();
        return 0;
    }
}

int32_t RDInfoAreaController::OpenLocalCopy(const ZTString& catalogUuid, const ZTString& materialUuid,
                                            const ZTString& contentId) {
    try {
        if (IsEmpty(materialUuid)) {
            const SLocalCopyLookup lookup{{true, 0, true, false}, {false, -1, true, false}, kUuidGiven, kUuidFromPackage};
            return RunLocalCopyLookup(*this, lookup, catalogUuid, materialUuid, contentId);
        }
        const SLocalCopyLookup lookup{{false, -1, true, true}, {true, 1, true, true}, kUuidGiven, kUuidGiven};
        return RunLocalCopyLookup(*this, lookup, catalogUuid, materialUuid, contentId);
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::OpenLocalCopyOfCatalog(const ZTString& catalogUuid, const ZTString& contentId) {
    try {
        const SLocalCopyLookup lookup{{false, -1, true, false}, {true, 0, true, false}, kUuidFromPackage, kUuidEmpty};
        return RunLocalCopyLookup(*this, lookup, catalogUuid, ZTString(), contentId);
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::OpenLocalCopyOfContent(const ZTString& contentId) {
    try {
        const SLocalCopyLookup lookup{{false, -1, false, false}, {true, 0, false, false}, kUuidFromPackage, kUuidEmpty};
        return RunLocalCopyLookup(*this, lookup, ZTString(), ZTString(), contentId);
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
