#include "velkor/serialize/VKCCatalogBank.h"

#include <set>

#include "framework/foundation/ZTException.h"
#include "velkor/core/VKCCatalogItemPool.h"

namespace Velkor {

template <class Ptr>
bool VKCCatalogBank::AddTo(std::map<VKDUuid, Ptr>& collection, const Ptr& item) {
    if (!item || !collection.emplace(item->GetUuid(), item).second) return false;
    if (auto* pooled = dynamic_cast<VKCPooledItem*>(item.get())) pooled->JoinItemPool();
    return true;
}

bool VKCCatalogBank::AddCharacter(const VKDCatalogCharacterPtr& character) { return AddTo(m_characters, character); }
bool VKCCatalogBank::Add3DObject(const VKDCatalog3DObjectPtr& object) { return AddTo(m_objects, object); }
bool VKCCatalogBank::AddStage(const VKDCatalogStagePtr& stage) { return AddTo(m_stages, stage); }

bool VKCCatalogBank::Save(VKIExportStream& stream) const {
    auto manager = serialize::CreateExporterManager();
    serialize::GetOrCreateCatalogBankExporter(manager)->Add(*this);
    manager->Export(stream, GetCatalogKindName(kCatalogKindBank));
    return true;
}

bool VKCCatalogBank::Load(VKIImportStream& stream) {
    auto manager = serialize::CreateImporterManager(GetCatalogKindName(kCatalogKindBank));
    auto importer = serialize::GetOrCreateCatalogBankImporter(manager);
    manager->Import(stream);
    const auto characters = m_characters;
    const auto objects = m_objects;
    const auto stages = m_stages;
    importer->GetObject(0, *this);
    // Links shifted by a damaged count can still name rows of the right tables; what they then leave out
    // shows as rows the bank's items never asked for, what they borrow as rows built out of the writer's order.
    if (!RowsAsWritten(*manager)) {
        m_characters = characters;
        m_objects = objects;
        m_stages = stages;
        RequireRowsAsWritten(*manager);
    }
    return true;
}

namespace serialize {

void WriteBankRow(VKIExportStream& stream, const VKDBankRow& row) {
    for (const auto& list : row.lists) WriteInt32Vector(stream, list);
}

void ReadBankCell(size_t column, VKIImportStream& stream, VKDBankRow& row) { ReadInt32Vector(stream, row.lists[column]); }

using BankTraits = serialize_traits<VKCCatalogBank>;

const std::vector<VKDChunkColumn>& BankTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {RefList(kSerializeLabelCharacter), RefList(kSerializeLabel3DObject),
                                                        RefList(kSerializeLabelStage)};
    return columns;
}

void BankTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogCharacterExporter(manager, refs.characters);
    AttachCatalog3DObjectExporter(manager, refs.objects);
    AttachCatalogStageExporter(manager, refs.stages);
}

void BankTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogCharacterImporter(manager, refs.characters);
    AttachCatalog3DObjectImporter(manager, refs.objects);
    AttachCatalogStageImporter(manager, refs.stages);
}

BankTraits::Row BankTraits::MakeRow(ExportRefs& refs, const VKCCatalogBank& bank) {
    Row row;
    row.lists[0] = AddRows(bank.GetCharacters(), *refs.characters);
    row.lists[1] = AddRows(bank.Get3DObjects(), *refs.objects);
    row.lists[2] = AddRows(bank.GetStages(), *refs.stages);
    return row;
}

namespace {

// A bank's writer stores each item once: two items of one identifier in one list are damage, and adding
// both would keep one and drop the other at the next save.
template <class Ptr>
void RequireOneItemPerIdentifier(const std::vector<Ptr>& items) {
    std::set<VKDUuid> seen;
    for (const auto& item : items)
        if (item && !seen.insert(item->GetUuid()).second)
            throw Zantor::ZTException(100, __FILE__, __LINE__, "two items of one identifier");
}

} // namespace

void BankTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKCCatalogBank& out) {
    const auto characters = ResolveItemRows(row.lists[0], *refs.characters);
    const auto objects = ResolveItemRows(row.lists[1], *refs.objects);
    const auto stages = ResolveItemRows(row.lists[2], *refs.stages);
    RequireOneItemPerIdentifier(characters);
    RequireOneItemPerIdentifier(objects);
    RequireOneItemPerIdentifier(stages);
    // An identifier the bank held before the load keeps the bank's own item.
    for (const auto& character : characters) out.AddCharacter(character);
    for (const auto& object : objects) out.Add3DObject(object);
    for (const auto& stage : stages) out.AddStage(stage);
}

VK_DEFINE_TABLE_FUNCTIONS(CatalogBank, VKCCatalogBank)

} // namespace serialize

} // namespace Velkor
