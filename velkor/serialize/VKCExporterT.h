#pragma once
// The one serialiser family: for each stored type T, VKCExporterT<T> turns objects into rows of T's table
// and writes it, VKCImporterT<T> reads the table back (positionally when the stored columns are T's own,
// else by label) and builds objects from rows on request. References between objects are row numbers in
// the referenced type's own table (-1: none). A type's serialize_traits give its label, version, columns,
// row record and the conversions; types held by pointer get one row per object and one object per row.
#include <algorithm>
#include <cstdint>
#include <map>
#include <new>
#include <memory>
#include <type_traits>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "framework/foundation/ZTException.h"
#include "velkor/file/VKCExporterManager.h"
#include "velkor/file/VKDChunkSchema.h"
#include "velkor/file/VKIExporter.h"
#include "velkor/file/VKUHugePages.h"
#include "velkor/serialize/VKSerializeCells.h"

namespace Velkor {

class VKCCatalogBank;
class VKICatalogItem;

namespace serialize {
template <class T>
struct serialize_traits;
}

template <class T>
class VKIExporterT : public VKIExporter {
public:
    // The row of the object in T's table.
    virtual int32_t Add(const T& object) = 0;
};

template <class T>
class VKIImporterT : public VKIImporter {
public:
    // A negative row leaves out alone; a row past the table throws ZTException code 100.
    virtual bool GetObject(int32_t row, T& out) = 0;
};

template <class T>
class VKIChunkCellImporterT {
public:
    virtual ~VKIChunkCellImporterT() = default;
    virtual bool Read(VKIImportStream& stream, typename serialize::serialize_traits<T>::Row& row) = 0;
};

// Reads one of T's own columns into a row.
template <class T>
class VKCChunkCellImporterT final : public VKIChunkCellImporterT<T> {
public:
    explicit VKCChunkCellImporterT(size_t column) : m_column(column) {}
    bool Read(VKIImportStream& stream, typename serialize::serialize_traits<T>::Row& row) override {
        serialize::serialize_traits<T>::ReadCell(m_column, stream, row);
        return true;
    }
    const Zantor::ZTString& GetLabel() const { return serialize::serialize_traits<T>::Columns()[m_column].GetLabel(); }

private:
    size_t m_column;
};

// Reads past a stored cell by its stored shape and kinds.
template <class T>
class VKCChunkCellIgnoreT final : public VKIChunkCellImporterT<T> {
public:
    explicit VKCChunkCellIgnoreT(std::shared_ptr<VKCChunkCellSkipper> skipper) : m_skipper(std::move(skipper)) {}
    bool Read(VKIImportStream& stream, typename serialize::serialize_traits<T>::Row&) override {
        return m_skipper->Skip(stream);
    }

private:
    std::shared_ptr<VKCChunkCellSkipper> m_skipper;
};

template <class T>
class VKCExporterT final : public VKIExporterT<T> {
public:
    using Traits = serialize::serialize_traits<T>;
    using Row = typename Traits::Row;

    bool IsCompressed() const override { return Traits::kCompressed; }
    Zantor::ZTString GetTypeLabel() const override { return Traits::TypeLabel(); }

    bool WriteTable(const std::shared_ptr<VKIExportStream>& stream) override {
        if (!stream) return false;
        BuildSchema().Write(*stream);
        WriteRows(*stream);
        return true;
    }

    // The body of the table: "table_begin", the row count, the rows in Add order, "table_end".
    void WriteRows(VKIExportStream& stream) const {
        serialize::WriteTableBegin(stream);
        stream.WriteUInt32(m_rowCount);
        m_encodedRows.CopyTo(stream);
        serialize::WriteTableEnd(stream);
    }

    int32_t Add(const T& object) override {
        if constexpr (Traits::kPointer) {
            if (!object) return -1;
            const auto found = m_rowOf.find(object.get());
            if (found != m_rowOf.end()) return found->second;
        }
        // Rows are kept encoded: they are only ever written, and this saves a pass over them.
        const Row row = Traits::MakeRow(m_refs, object);
        const auto index = int32_t(m_rowCount);
        Traits::WriteRow(m_encodedRows, row);
        ++m_rowCount;
        if constexpr (Traits::kPointer) {
            // Entered only once the row is complete; the exporter keeps the object alive.
            m_rowOf.emplace(object.get(), index);
            m_held.push_back(object);
        }
        return index;
    }

    static VKDChunkSchema BuildSchema() {
        VKDChunkSchema schema;
        schema.label = Traits::TypeLabel();
        schema.version = Traits::kVersion;
        schema.columns = Traits::Columns();
        return schema;
    }
    // The catalog serialisers' name for BuildSchema.
    static VKDChunkSchema MakeSchema() { return BuildSchema(); }

    typename Traits::ExportRefs& Refs() noexcept { return m_refs; }
    uint32_t GetRowCount() const noexcept { return m_rowCount; }

private:
    VKCBlockExportStream m_encodedRows;
    uint32_t m_rowCount = 0;
    typename Traits::ExportRefs m_refs;
    std::map<const void*, int32_t> m_rowOf;
    std::vector<T> m_held;
};

// An importer's account of the rows a load asked for. A writer stores a row only for an object that the
// root or another row refers to, so a row nobody asked for once the root is built means damaged links.
//
// The writer also numbers the rows of catalog items, and of their common data, in the order it reaches
// them from the root: an item's common data before its parts, the item's own row once its parts have theirs,
// and a row named again (one object shared by several owners) never again. A load that builds those rows
// in another order was handed a row of an owner the writer reached later: a list whose count was raised
// and whose extra entry is the next cell, or a link moved to another owner's row. Only a file whose bank
// and item tables are in this writer's layout is held to the order; tables of another version come from
// another writer.
class VKIRowUse {
public:
    virtual ~VKIRowUse() = default;
    virtual bool EveryRowAskedFor() const = 0;
    virtual bool ReadInOwnLayout() const = 0;
    virtual bool BuiltInWriterOrder() const = 0;
};

// Whether the load's root asked for every row of every table read and, in a file of the writer's own
// layout, built the rows of catalog items in the writer's order (see VKIRowUse).
inline bool RowsAsWritten(const VKCImporterManager& manager) {
    bool ownLayout = true, inOrder = true;
    for (const auto& table : manager.GetImporters()) {
        const auto* use = dynamic_cast<const VKIRowUse*>(table.get());
        if (!use) continue;
        if (!use->EveryRowAskedFor()) return false;
        ownLayout = ownLayout && use->ReadInOwnLayout();
        inOrder = inOrder && use->BuiltInWriterOrder();
    }
    return inOrder || !ownLayout;
}

// Refuses a load whose rows are not those its writer made for the root, with ZTException code 100.
inline void RequireRowsAsWritten(const VKCImporterManager& manager) {
    if (!RowsAsWritten(manager))
        throw Zantor::ZTException(100, __FILE__, __LINE__, "rows the root does not reach as its writer made them");
}

// The tables of catalog items.
template <class T>
struct VKUItemTable : std::false_type {};
template <class Item>
struct VKUItemTable<boost::intrusive_ptr<Item>> : std::is_base_of<VKICatalogItem, Item> {};
// The tables whose rows the writer numbers in the order it reaches them: catalog items and their common data.
template <class T>
struct VKUWriterOrdered : std::bool_constant<std::is_same_v<T, VKICatalogItem> || VKUItemTable<T>::value> {};
// The item tables and the bank, whose lists decide the order the ordered rows are reached in; no other table
// reaches them (the common data reaches none).
template <class T>
constexpr bool kDecidesItemOrder = VKUItemTable<T>::value || std::is_same_v<T, VKCCatalogBank>;

template <class T>
class VKCImporterT final : public VKIImporterT<T>, public VKIRowUse {
public:
    using Traits = serialize::serialize_traits<T>;
    using Row = typename Traits::Row;
    // Large tables go through the row blocks kept from earlier loads.
    using Rows = std::vector<Row, VKURowAllocator<Row>>;

    explicit VKCImporterT(VKDImporterContext context) : m_context(std::move(context)) {}

    Zantor::ZTString GetTypeLabel() const override { return Traits::TypeLabel(); }

    bool ReadTable(const std::shared_ptr<VKIImportStream>& stream, const VKDChunkSchema& schema) override {
        if (!stream) return false;
        try {
            std::vector<uint32_t> rowBytes;
            if (ReadsPositionally(schema))
                ReadRowsPositional(*stream, rowBytes);
            else
                ReadRowsByLabel(*stream, schema, rowBytes);
            m_rowBytes.swap(rowBytes);
            m_schema = schema;
            // A table without rows reaches no row, whatever writer stored it.
            m_ownLayout = !kDecidesItemOrder<T> || ReadsPositionally(schema) || m_rows.empty();
            m_built = 0;
            m_outOfOrder = false;
            m_asked.assign(m_rows.size(), false);
            if constexpr (Traits::kPointer) m_cache.assign(m_rows.size(), T());
        } catch (const std::bad_alloc&) {
            throw Zantor::ZTAllocException(400, "", 0, "", 0);
        }
        return true;
    }

    // Every object handed out is charged to the load's budget (a value row once per copy, a pointer row
    // once), so that rows naming one large row many times fail with ZTAllocException 400 instead of
    // building without bound.
    bool GetObject(int32_t row, T& out) override {
        if (row < 0) return true;
        if (uint32_t(row) >= m_rows.size()) throw Zantor::ZTException(100, "", 0, "");
        m_asked[size_t(row)] = true;
        try {
            if constexpr (Traits::kPointer) {
                T& cached = m_cache[size_t(row)];
                if (!cached) {
                    Charge(size_t(row));
                    T built;
                    Traits::MakeObject(m_context, m_refs, m_rows[size_t(row)], built);
                    cached = built;
                    NoteBuilt(row);
                }
                out = cached;
            } else {
                Charge(size_t(row));
                Traits::MakeObject(m_context, m_refs, m_rows[size_t(row)], out);
                NoteBuilt(row);
            }
        } catch (const std::bad_alloc&) {
            throw Zantor::ZTAllocException(400, "", 0, "", 0);
        }
        return true;
    }

    // Only a table of the current version whose columns are exactly T's own is read in T's own order.
    static bool ReadsPositionally(const VKDChunkSchema& schema) {
        const auto& own = Traits::Columns();
        if (schema.version != Traits::kVersion || schema.columns.size() != own.size()) return false;
        for (size_t i = 0; i < own.size(); ++i)
            if (!schema.columns[i].SameAs(own[i])) return false;
        return true;
    }

    // One cell importer per stored column: T's own column where label and encoding agree, else a skipper
    // (a known label stored in another encoding would desynchronise the row).
    static std::vector<std::unique_ptr<VKIChunkCellImporterT<T>>> BuildCellImporters(const VKDChunkSchema& schema) {
        const auto& own = Traits::Columns();
        std::vector<std::unique_ptr<VKIChunkCellImporterT<T>>> cells(schema.columns.size());
        for (size_t i = 0; i < own.size(); ++i)
            for (size_t j = 0; j < schema.columns.size(); ++j)
                if (schema.columns[j].SameAs(own[i])) cells[j] = std::make_unique<VKCChunkCellImporterT<T>>(i);
        for (size_t j = 0; j < cells.size(); ++j)
            if (!cells[j])
                cells[j] = std::make_unique<VKCChunkCellIgnoreT<T>>(serialize::CreateCellSkipper(schema.columns[j]));
        return cells;
    }

    bool EveryRowAskedFor() const override {
        return std::find(m_asked.begin(), m_asked.end(), false) == m_asked.end();
    }
    bool ReadInOwnLayout() const override { return m_ownLayout; }
    bool BuiltInWriterOrder() const override { return !m_outOfOrder; }

    typename Traits::ImportRefs& Refs() noexcept { return m_refs; }
    const Rows& GetRows() const noexcept { return m_rows; }
    const VKDChunkSchema& GetSchema() const noexcept { return m_schema; }

private:
    // What building a row may take: the object, and for each stored cell (a reference or an element)
    // room for a pointer-sized element or two.
    void Charge(size_t row) {
        if (!m_context.budget) return;
        const uint64_t stored = row < m_rowBytes.size() ? m_rowBytes[row] : 0;
        m_context.budget->Charge(sizeof(T) + 4 * stored);
    }

    // The writer gave each row of an ordered table the next number once the row was complete.
    void NoteBuilt(int32_t row) {
        if constexpr (VKUWriterOrdered<T>::value) {
            m_outOfOrder = m_outOfOrder || uint32_t(row) != m_built;
            ++m_built;
        }
    }

    // Reads one row, noting how many bytes it took.
    template <class ReadRow>
    static auto Measured(std::vector<uint32_t>& rowBytes, ReadRow readRow) {
        return [&rowBytes, readRow](VKIImportStream& in, Row& row) {
            const uint64_t before = in.GetRemaining();
            readRow(in, row);
            rowBytes.push_back(uint32_t(std::min<uint64_t>(before - in.GetRemaining(), UINT32_MAX)));
        };
    }

    void ReadRowsPositional(VKIImportStream& stream, std::vector<uint32_t>& rowBytes) {
        serialize::ReadTableRows(stream, VKCExporterT<T>::BuildSchema().MinimumRowBytes(), m_rows,
                                 Measured(rowBytes, [](VKIImportStream& in, Row& row) { Traits::ReadRow(in, row); }));
    }

    void ReadRowsByLabel(VKIImportStream& stream, const VKDChunkSchema& schema, std::vector<uint32_t>& rowBytes) {
        const auto cells = BuildCellImporters(schema);
        serialize::ReadTableRows(stream, schema.MinimumRowBytes(), m_rows,
                                 Measured(rowBytes, [&cells](VKIImportStream& in, Row& row) {
                                     for (const auto& cell : cells) cell->Read(in, row);
                                 }));
    }

    VKDImporterContext m_context;
    VKDChunkSchema m_schema;
    Rows m_rows;
    std::vector<uint32_t> m_rowBytes;
    std::vector<bool> m_asked;
    bool m_ownLayout = true;
    uint32_t m_built = 0;
    bool m_outOfOrder = false;
    std::vector<T> m_cache;
    typename Traits::ImportRefs m_refs;
};

namespace serialize {

template <class T>
std::shared_ptr<VKCExporterT<T>> CreateExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    auto exporter = std::make_shared<VKCExporterT<T>>();
    serialize_traits<T>::AttachExporters(manager, exporter->Refs());
    return exporter;
}

template <class T>
std::shared_ptr<VKCImporterT<T>> CreateImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    auto importer = std::make_shared<VKCImporterT<T>>(manager->GetContext());
    serialize_traits<T>::AttachImporters(manager, importer->Refs());
    return importer;
}

// The exporter registered under T's label, checked to be T's; else a new one, registered after the
// exporters of the types it refers to.
template <class T>
std::shared_ptr<VKIExporterT<T>> GetOrCreateExporter(const std::shared_ptr<VKCExporterManager>& manager) {
    if (auto found = manager->FindExporter(serialize_traits<T>::TypeLabel())) {
        auto typed = std::dynamic_pointer_cast<VKIExporterT<T>>(found);
        if (!typed) throw Zantor::ZTException(100, "", 0, "");
        return typed;
    }
    auto created = CreateExporter<T>(manager);
    manager->AddExporter(created);
    return created;
}

template <class T>
std::shared_ptr<VKIImporterT<T>> GetOrCreateImporter(const std::shared_ptr<VKCImporterManager>& manager) {
    if (auto found = manager->FindImporter(serialize_traits<T>::TypeLabel())) {
        auto typed = std::dynamic_pointer_cast<VKIImporterT<T>>(found);
        if (!typed) throw Zantor::ZTException(100, "", 0, "");
        return typed;
    }
    auto created = CreateImporter<T>(manager);
    manager->AddImporter(created);
    return created;
}

template <class U>
void AttachExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<U>>& slot) {
    slot = GetOrCreateExporter<U>(manager);
}

template <class U>
void AttachImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<U>>& slot) {
    slot = GetOrCreateImporter<U>(manager);
}

// The object of a reference the writer always stores (it never writes -1 there, as for an item's catalog
// data): a negative row is damage, refused with ZTException code 100.
template <class T, class Out>
bool GetStoredObject(VKIImporterT<T>& importer, int32_t row, Out& out) {
    if (row < 0) throw Zantor::ZTException(100, __FILE__, __LINE__, "a reference the writer always stores is -1");
    return importer.GetObject(row, out);
}

// Each row's object, in list order; -1 keeps a default object.
template <class T>
std::vector<T> ResolveRows(const std::vector<int32_t>& rows, VKIImporterT<T>& importer) {
    std::vector<T> objects(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) importer.GetObject(rows[i], objects[i]);
    return objects;
}

// Each row's object, in list order, for a list of distinct items (a bank's collection): its writer stores
// each item once and never -1, so a negative row or a row named twice is damage (ZTException code 100).
template <class T>
std::vector<T> ResolveItemRows(const std::vector<int32_t>& rows, VKIImporterT<T>& importer) {
    std::vector<int32_t> sorted(rows);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw Zantor::ZTException(100, __FILE__, __LINE__, "a list of items names one row twice");
    std::vector<T> objects(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) GetStoredObject(importer, rows[i], objects[i]);
    return objects;
}

// Each object's row, in list order.
template <class T, class List>
std::vector<int32_t> AddRows(const List& objects, VKIExporterT<T>& exporter) {
    std::vector<int32_t> rows;
    rows.reserve(objects.size());
    for (const auto& object : objects) rows.push_back(exporter.Add(object));
    return rows;
}

// The value a row names, starting from the one given (a row of -1 keeps it).
template <class T>
T Resolved(VKIImporterT<T>& importer, int32_t row, T value) {
    importer.GetObject(row, value);
    return value;
}

// For traits of types that refer to no other table.
struct VKDNoRefs {};
inline void AttachNone(const std::shared_ptr<VKCExporterManager>&, VKDNoRefs&) {}
inline void AttachNone(const std::shared_ptr<VKCImporterManager>&, VKDNoRefs&) {}

} // namespace serialize

} // namespace Velkor

// The declarations every table's traits share.
#define VK_TABLE_TRAITS_COMMON(Label, Type)                                                                          \
    static inline const Zantor::ZTString kSerializeTypeLabel{Label};                                              \
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }                                    \
    static const std::vector<VKDChunkColumn>& Columns();                                                          \
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);            \
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);            \
    static Row MakeRow(ExportRefs& refs, const Type& object);                                                     \
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, Type& out);

// Declares the create, get-or-create and attach functions of one table (Name: the functions' middle word).
#define VK_DECLARE_TABLE_FUNCTIONS(Name, Type)                                                                       \
    std::shared_ptr<VKIExporterT<Type>> Create##Name##Exporter(const std::shared_ptr<VKCExporterManager>& manager);  \
    std::shared_ptr<VKIImporterT<Type>> Create##Name##Importer(const std::shared_ptr<VKCImporterManager>& manager);  \
    std::shared_ptr<VKIExporterT<Type>> GetOrCreate##Name##Exporter(                                                 \
        const std::shared_ptr<VKCExporterManager>& manager);                                                         \
    std::shared_ptr<VKIImporterT<Type>> GetOrCreate##Name##Importer(                                                 \
        const std::shared_ptr<VKCImporterManager>& manager);                                                         \
    void Attach##Name##Exporter(const std::shared_ptr<VKCExporterManager>& manager,                                  \
                                std::shared_ptr<VKIExporterT<Type>>& slot);                                          \
    void Attach##Name##Importer(const std::shared_ptr<VKCImporterManager>& manager,                                  \
                                std::shared_ptr<VKIImporterT<Type>>& slot);

// Defines them, in a source file of the table.
#define VK_DEFINE_TABLE_FUNCTIONS(Name, Type)                                                                        \
    std::shared_ptr<VKIExporterT<Type>> Create##Name##Exporter(const std::shared_ptr<VKCExporterManager>& manager) { \
        return CreateExporter<Type>(manager);                                                                        \
    }                                                                                                                \
    std::shared_ptr<VKIImporterT<Type>> Create##Name##Importer(const std::shared_ptr<VKCImporterManager>& manager) { \
        return CreateImporter<Type>(manager);                                                                        \
    }                                                                                                                \
    std::shared_ptr<VKIExporterT<Type>> GetOrCreate##Name##Exporter(                                                 \
        const std::shared_ptr<VKCExporterManager>& manager) {                                                        \
        return GetOrCreateExporter<Type>(manager);                                                                   \
    }                                                                                                                \
    std::shared_ptr<VKIImporterT<Type>> GetOrCreate##Name##Importer(                                                 \
        const std::shared_ptr<VKCImporterManager>& manager) {                                                        \
        return GetOrCreateImporter<Type>(manager);                                                                   \
    }                                                                                                                \
    void Attach##Name##Exporter(const std::shared_ptr<VKCExporterManager>& manager,                                  \
                                std::shared_ptr<VKIExporterT<Type>>& slot) {                                         \
        AttachExporter(manager, slot);                                                                               \
    }                                                                                                                \
    void Attach##Name##Importer(const std::shared_ptr<VKCImporterManager>& manager,                                  \
                                std::shared_ptr<VKIImporterT<Type>>& slot) {                                         \
        AttachImporter(manager, slot);                                                                               \
    }
