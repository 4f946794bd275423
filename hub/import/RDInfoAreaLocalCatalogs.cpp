// The material page's list of local catalogs and its file "LocalCatalogList.dat" in the material database
// folder. The material window's list is the one written when there is a window; without one the area's
// own copy, which every change keeps beside it.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/LocalCatalogListFile.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialController.h"

namespace Zantor::Rhodane {

namespace {

ZTString LocalCatalogListPath() {
    ZTString path;
    GetNamedString(MaterialDBFolder.Get(), path);
    if (IsEmpty(path)) return path;
    AppendPath(path, ZTString("LocalCatalogList.dat"));
    return path;
}

} // namespace

void RDInfoAreaController::WriteLocalCatalogList() { SaveLocalCatalogList(); }

void RDInfoAreaController::SaveLocalCatalogList() {
    try {
        const ZTString path = LocalCatalogListPath();
        if (IsEmpty(path)) return;
        std::vector<SCatalogLocation> entries;
        if (auto feature = GetMaterialFeatureController(materialController)) {
            const int32_t count = feature->GetLocationCount();
            entries.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i) feature->GetLocation(i, entries[size_t(i)]);
        } else {
            entries = m_localCatalogs;
        }
        ZTData bytes;
        FormatLocalCatalogList(bytes, int32_t(entries.size()),
                               [&entries](int32_t i, ZTString& uuid, int32_t& contentId, ZTString& label) {
                                   const SCatalogLocation& e = entries[size_t(i)];
                                   uuid = e.uuid;
                                   contentId = e.contentId;
                                   label = e.label;
                               });
        // The new list goes to a side file that takes the name only once it is whole.
        ZTTemporaryFilePath written(path);
        if (IsEmpty(written.GetWritePath())) return;
        {
            ZTFileStream stream(written.GetWritePath(), 3, 2, 0);
            stream.SetSize(0);
            stream.Write(bytes.GetBytes(), bytes.GetSize());
            stream.Close();
        }
        written.Commit();
    } catch (...) {
        // The old list stays; the next change writes it again.
    }
}

void RDInfoAreaController::LoadLocalCatalogList() {
    try {
        const ZTString path = LocalCatalogListPath();
        if (IsEmpty(path) || !PathExists(path) || IsFolder(path)) return;
        ZTData bytes;
        {
            ZTFileStream stream(path, 2, 1, 0);
            const int64_t size = stream.GetSize();
            if (size <= 0 || size > INT32_MAX) return;
            stream.Read(bytes.SetSize(int32_t(size)), int32_t(size));
        }
        ParseLocalCatalogList(bytes.GetBytes(), size_t(bytes.GetSize()),
                              [this](const ZTString& uuid, int32_t contentId, const ZTString& label) {
                                  KeepLocalCatalogEntry(SCatalogLocation{uuid, contentId, label}, 1);
                              });
    } catch (...) {
        // A list that cannot be read is an empty one.
    }
}

int32_t RDInfoAreaController::UpdateLocalCatalogLabels(ZTEvent& event) {
    const auto model = GetMaterialManageModel();
    if (!model || !model->GetManager()) return 0;
    std::shared_ptr<ZTStringList> list;
    if (!event.GetParameters().GetValue(ParamRemovedPaths.Get(), list) || !list) return 0;
    try {
        const auto busy = ZTProgress::Create(3, false);
        for (const auto& path : *list) {
            if (!path || !PathExists(*path)) return 0;
            const auto catalog = OpenCatalogData(*path, 1, ZTString());
            SCatalogInfo info;
            if (!catalog || !InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) return 0;
            SCatalogLocation entry;
            entry.uuid = PageText(info.catalogUuid);
            entry.contentId = info.contentId;
            catalog->AddCountLabel(entry.label, PageText(info.name));
            KeepLocalCatalogEntry(entry, 0);
            SaveLocalCatalogList();
        }
    } catch (...) {
        // The labels updated so far stay saved.
    }
    return 1;
}

} // namespace Zantor::Rhodane
