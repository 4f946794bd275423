#include "velkor/items/ZTCanvas3DModelLoader.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKCCatalog3DObject.h"
#include "velkor/serialize/VKCCatalogBank.h"
#include "velkor/serialize/VKCCatalogCharacter.h"
#include "velkor/serialize/VKCCatalogStage.h"

namespace Zantor {

namespace {

const ZTString kLoaderTable("Canvas3DModelLoader");
const ZTString kModelData("ModelData"), kModelUuid("ModelUuid"), kModelType("ModelType"), kNextIndex("NextIndex");

// The item as a 3D data file of its kind; empty for an item of another make; none for an item the writer
// refuses (a place, turn or array value that is no finite number), which no file may hold.
template <class Concrete, class Ptr>
std::shared_ptr<ZTData> SaveModel(const Ptr& item) {
    auto data = std::make_shared<ZTData>();
    if (const auto* concrete = dynamic_cast<const Concrete*>(item.get())) {
        Velkor::VKCBinaryExportStream stream;
        try {
            concrete->SaveToStream(stream);
        } catch (const ZTException&) {
            return nullptr;  // the write answers false, the row as it was
        }
        const auto& bytes = stream.GetBytes();
        *data = ZTData(bytes.data(), int32_t(bytes.size()));
    }
    return data;
}

// Empty when the bytes are no 3D data file of that kind.
template <class Concrete>
boost::intrusive_ptr<Concrete> LoadModel(const ZTData& data) {
    if (data.GetSize() <= 0) return nullptr;
    auto item = Concrete::Create();
    try {
        Velkor::VKCBinaryImportStream stream(data.GetBytes(), size_t(data.GetSize()));
        item->LoadFromStream(stream);
    } catch (const ZTException&) {
        // A damaged model stays out of the catalog; its loader keeps the row.
        return nullptr;
    }
    return item;
}

// Whether the model was read and taken by the catalog. A second model of an identifier the catalog holds
// is refused there: its row is kept as read, like a model that cannot be read.
template <class Ptr, class Add>
bool Added(const Ptr& item, Add add, Velkor::VKCCatalogBank& catalog) {
    return item && (catalog.*add)(item);
}

} // namespace

std::shared_ptr<ZTCanvas3DModelLoader> ZTCanvas3DModelLoader::Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                                                   const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                                   uint32_t mainId) {
    auto loader = std::make_shared<ZTCanvas3DModelLoader>(ZTElementConstruction{scheme, bank, mainId});
    loader->m_self = loader;
    return loader;
}

std::shared_ptr<ZTCanvas3DModelLoader> CreateCanvas3DModelLoader(const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                                 int32_t kind, const Velkor::VKDUuid& uuid) {
    auto loader = ZTCanvas3DModelLoader::Make(SchemeInFile(bank, kLoaderTable), bank, 0);
    loader->m_kind = kind;
    loader->m_uuid = uuid;
    return loader;
}

std::shared_ptr<ZTCanvas3DModelLoader> LoadCanvas3DModelLoader(ZTDB& db, ZTDBTable& table,
                                                               const std::shared_ptr<ZTElementScheme>& scheme,
                                                               const std::shared_ptr<ZTCanvasItemBank>& bank,
                                                               uint32_t mainId,
                                                               const std::shared_ptr<Velkor::VKCCatalogBank>& catalog,
                                                               uint32_t& next) {
    ZTDBTableRow row;
    if (!FindElementRow(table, row, scheme, mainId, bank)) return nullptr;
    auto loader = ZTCanvas3DModelLoader::Make(scheme, bank, mainId);
    ZTString uuidText;
    int32_t kind = 0;
    ZTData data;
    row.GetValue(kNextIndex, ZTDBRecvVariant::Link(&next));
    row.GetValue(kModelUuid, &uuidText);
    row.GetValue(kModelType, &kind);
    row.GetValue(kModelData, &data);
    loader->ReadUnknownParameters(db, table, row, false);
    loader->m_kind = kind;
    if (!loader->m_uuid.Parse(uuidText)) loader->m_uuid = Velkor::VKDUuid();
    if (!catalog) return loader;
    switch (kind) {
    case kCanvas3DModelCharacter:
        loader->m_unreadModel =
            !Added(LoadModel<Velkor::VKCCatalogCharacter>(data), &Velkor::VKCCatalogBank::AddCharacter, *catalog);
        break;
    case kCanvas3DModelObject:
        loader->m_unreadModel =
            !Added(LoadModel<Velkor::VKCCatalog3DObject>(data), &Velkor::VKCCatalogBank::Add3DObject, *catalog);
        break;
    case kCanvas3DModelStage:
        loader->m_unreadModel =
            !Added(LoadModel<Velkor::VKCCatalogStage>(data), &Velkor::VKCCatalogBank::AddStage, *catalog);
        break;
    default:
        break;
    }
    return loader;
}

bool ZTCanvas3DModelLoader::Write(ZTDB& db, ZTDBTable& table, const std::shared_ptr<Velkor::VKCCatalogBank>& catalog,
                                  bool copy, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, copy, row, added)) return false;
    row.SetValue(kNextIndex, ZTDBVariant(next));
    if (added) {
        std::shared_ptr<ZTData> data = std::make_shared<ZTData>();
        if (catalog) {
            switch (m_kind) {
            case kCanvas3DModelCharacter:
                data = SaveModel<Velkor::VKCCatalogCharacter>(catalog->FindCharacter(m_uuid));
                break;
            case kCanvas3DModelObject:
                data = SaveModel<Velkor::VKCCatalog3DObject>(catalog->Find3DObject(m_uuid));
                break;
            case kCanvas3DModelStage:
                data = SaveModel<Velkor::VKCCatalogStage>(catalog->FindStage(m_uuid));
                break;
            default:
                break;
            }
        }
        if (!data) {
            // The row made for the model goes again, so that the next save makes it afresh and tries the
            // model once more; a row left would read as a model that did not read, forever.
            if (copy)
                table.DeleteRowById(row.GetRowId());
            else
                DeleteRow(table);
            return false;
        }
        row.SetValue(kModelUuid, ZTDBVariant(std::make_shared<ZTString>(m_uuid.ToString())));
        row.SetValue(kModelType, ZTDBVariant(m_kind));
        row.SetValue(kModelData, ZTDBVariant(data));
    }
    const bool written = WriteUnknownParameters(db, table, row, added);
    ResetDirty(copy);
    return written;
}

} // namespace Zantor
