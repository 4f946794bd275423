/*
 * Turns catalog items and their information records into flat table rows and back, with one traits
 * specialization for each table. On export, MakeRow hands an object's parts to the exporters in
 * ExportRefs and keeps the row numbers they return, and WriteRow puts that row on the stream. On
 * import, ReadRow or ReadCell fills a row and MakeObject turns its numbers back into objects
 * through the importers in ImportRefs. The refs must be attached through a manager before either
 * conversion runs, as a row number means something only in the table that issued it. The templates
 * ahead of the traits convert names, maps and groups, and a few plain row structs serve several
 * tables at once.
 */
#pragma once
// The catalog's tables: the common data of every item ("catalog_catalog_info"), the common part of every
// information record ("catalog_info_base"), the information records of angles, alignments and movables,
// and the item tables of those three kinds. Entries of hash containers are written in identifier order,
// so that one item saved twice gives the same bytes.
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "velkor/core/VKCCatalogGroupT.h"
#include "velkor/core/VKDCatalogInfoAlignment.h"
#include "velkor/core/VKDCatalogInfoAngle.h"
#include "velkor/core/VKDCatalogInfoMovable.h"
#include "velkor/core/VKICatalogAlignment.h"
#include "velkor/core/VKICatalogAngle.h"
#include "velkor/core/VKICatalogMovable.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor {

using VKDCatalogAnglePtr = boost::intrusive_ptr<VKICatalogAngle>;
using VKDCatalogAlignmentPtr = boost::intrusive_ptr<VKICatalogAlignment>;
using VKDCatalogMovablePtr = boost::intrusive_ptr<VKICatalogMovable>;

namespace serialize {

// Two row references, then a list of row references.
struct VKDRefRefListRow {
    // Row numbers into other tables. Both start at -1, which stands for no row, so a cell that is
    // never read leaves an absent reference and not a link to row 0.
    int32_t first = -1, second = -1;
    // Kept in the order it was filled, with duplicates, since a vector neither sorts nor merges.
    std::vector<int32_t> list;
};
// Shared by the angle record table and the angle item table, which have the same row shape. A
// change of layout here changes both tables, and ReadRefRefListCell has to follow it.
void WriteRefRefListRow(VKIExportStream& stream, const VKDRefRefListRow& row);
// Fills one column of the row and is told which by number, not by label, so the column order in
// Columns() of both angle tables has to agree with the numbering used here.
void ReadRefRefListCell(size_t column, VKIImportStream& stream, VKDRefRefListRow& row);

// Two row references, then a map of row references.
struct VKDRefRefMapRow {
    // Start at -1 for no row, as in VKDRefRefListRow.
    int32_t first = -1, second = -1;
    // Name row to value row. An ordered map, so walking it gives ascending name rows whatever the
    // order of insertion, which keeps the written bytes repeatable.
    std::map<int32_t, int32_t> map;
};
// Shared by the alignment record table and the alignment item table, so the layout of both is
// decided in one place.
void WriteRefRefMapRow(VKIExportStream& stream, const VKDRefRefMapRow& row);
// The counterpart of WriteRefRefMapRow for a single column, chosen by its number. Both alignment
// tables forward their ReadCell to it.
void ReadRefRefMapCell(size_t column, VKIImportStream& stream, VKDRefRefMapRow& row);

// Column descriptors of row references: one, a list, a map of them.
inline VKDChunkColumn Ref(const Zantor::ZTString& label) { return VKDChunkColumn(label, kShapeSingle, kKindInt32, kKindInt32); }
// Unlike Ref and RefMap, which pass the int32 kind twice, a list passes the index array kind first
// and the int32 kind second.
inline VKDChunkColumn RefList(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeArray, kKindIndexArray, kKindInt32);
}
// Describes a map such as VKDRefRefMapRow::map, where key and value are both int32 row numbers.
inline VKDChunkColumn RefMap(const Zantor::ZTString& label) { return VKDChunkColumn(label, kShapeMap, kKindInt32, kKindInt32); }

// Names of a set or keys of a map to rows, in identifier order; values are added before their names.
template <class Map, class AddValue>
std::map<int32_t, std::invoke_result_t<AddValue, const typename Map::mapped_type&>> NamedRows(
    const Map& map, VKIExporterT<VKDName>& names, AddValue&& addValue) {
    // The value type is whatever addValue returns: a row number when it adds the value to another
    // table, or a plain value that is then stored in the row itself.
    std::map<int32_t, std::invoke_result_t<AddValue, const typename Map::mapped_type&>> rows;
    // The names are added in this order, and the order of adding can decide which row each gets.
    // Walking a hash map directly would let its bucket order leak into the output.
    for (const auto* entry : SortedByName(map)) {
        // A statement of its own, because C++ leaves the order of evaluating function arguments
        // open. Written inside the emplace call, the name could be added before its value on one
        // compiler and after it on another, and the row numbers would differ.
        auto value = addValue(entry->second);
        // emplace doesn't overwrite, so if two keys were given the same name row, the value of the
        // earlier one in identifier order would stay.
        rows.emplace(names.Add(entry->first), std::move(value));
    }
    // Sorted by name row, not by identifier: names added as rows 7 and then 3 come out as 3, 7.
    return rows;
}

// Adds names to the name table and returns their rows, one for each name. A VKDNameSet has no
// order of its own, so it is walked by identifier; any other container keeps the order it has,
// duplicates included.
template <class Names>
std::vector<int32_t> NameRows(const Names& names, VKIExporterT<VKDName>& exporter) {
    std::vector<int32_t> rows;
    rows.reserve(names.size());
    // Chosen at compile time, and the other branch is discarded for the given type. A sequence
    // type therefore never needs a SortedByName overload.
    if constexpr (std::is_same_v<Names, VKDNameSet>) {
        // SortedByName yields pointers to the entries, hence the dereference.
        for (const auto* name : SortedByName(names)) rows.push_back(exporter.Add(*name));
    } else {
        // The sequence is taken as meaningful: names A, B, A give three rows in that order, the
        // first and last for the same name.
        for (const auto& name : names) rows.push_back(exporter.Add(name));
    }
    return rows;
}

// The entries in ascending name-row order; of names with one identifier the first stays.
template <class Map, class ValueImporter>
Map ResolveNamedRows(const std::map<int32_t, int32_t>& rows, VKIImporterT<VKDName>& names, ValueImporter& values) {
    // Starts empty, so a row without entries yields an empty map.
    Map map;
    // A std::map iterates in ascending key order, and that is what makes the winner among equal
    // names predictable.
    for (const auto& [nameRow, valueRow] : rows) {
        VKDName name;
        names.GetObject(nameRow, name);
        // Declared inside the loop, so a fresh value is used for each entry and nothing from the
        // previous entry can remain in it.
        typename Map::mapped_type value;
        values.GetObject(valueRow, value);
        // emplace leaves an existing key alone. With rows {2: 7, 5: 9}, if name rows 2 and 5
        // resolve to the same identifier, the object from value row 7 stays and the one from row 9
        // is dropped.
        map.emplace(name, value);
    }
    return map;
}

// The same for values stored in the row itself.
template <class Map>
Map ResolveNamedValues(const std::map<int32_t, typename Map::mapped_type>& rows, VKIImporterT<VKDName>& names) {
    // Needs no value importer, as the row already holds the finished values. The exporting side is
    // NamedRows with an addValue that returns the value itself.
    Map map;
    for (const auto& [nameRow, value] : rows) {
        VKDName name;
        names.GetObject(nameRow, name);
        // Copies the value, so the row stays intact and can be resolved again.
        map.emplace(name, value);
    }
    return map;
}

// Resolves rows to names position by position. Length, order and duplicates are kept: rows {4, 1,
// 4} give three names, the first and last from row 4. It reverses the sequence branch of NameRows.
inline std::vector<VKDName> ResolveNameList(const std::vector<int32_t>& rows, VKIImporterT<VKDName>& names) {
    // Sized up front with default names, so that GetObject can write straight into each element.
    std::vector<VKDName> resolved(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) names.GetObject(rows[i], resolved[i]);
    return resolved;
}

// Reverses the set branch of NameRows. Rows that resolve to equal names collapse into one entry,
// so the result can be smaller than the list of rows.
inline VKDNameSet ResolveNames(const std::vector<int32_t>& rows, VKIImporterT<VKDName>& names) {
    const std::vector<VKDName> resolved = ResolveNameList(rows, names);
    // Built from a finished list, so if resolving a row throws, no partly filled set reaches the
    // caller.
    return VKDNameSet(resolved.begin(), resolved.end());
}

// A group's items from index 0 to its count less one.
template <class Item>
std::vector<boost::intrusive_ptr<Item>> GroupItems(const VKDCatalogGroupPtr<Item>& group) {
    std::vector<boost::intrusive_ptr<Item>> items;
    // A null group counts as empty and gives an empty list, with no call made on it.
    const int32_t count = group ? group->GetCount() : 0;
    // The cast relies on GetCount never being negative, since a negative count would turn into a
    // huge size.
    items.reserve(size_t(count));
    // The index order is kept, because AddToGroup adds the items back in the order of the list.
    for (int32_t i = 0; i < count; ++i) items.push_back(group->GetItem(i));
    return items;
}

// A group's writer stores every item it held once, in an order the group takes; an item the group refuses
// (an empty entry from -1, one it holds already) is damage, refused with ZTException code 100.
template <class Item>
void AddToGroup(const VKDCatalogGroupPtr<Item>& group, const std::vector<boost::intrusive_ptr<Item>>& items) {
    // The group must not be null unless the list is empty. Items are added one at a time, so when
    // one is refused those before it are already in the group: with the third of five refused, two
    // have been added by the time of the throw. A caller that must not show a half-filled group
    // should fill a new one first.
    for (const auto& item : items)
        if (!group->AddItem(item)) throw Zantor::ZTException(100, __FILE__, __LINE__, "a group entry the group refuses");
}

// The rows of the item tables under their own names.
using AngleRow = VKDRefRefListRow;
using AlignmentRow = VKDRefRefMapRow;
using MovableRow = VKDLocationPoseRow;

// The common part of the catalog's traits: compressed, version 1.
template <bool Pointer>
struct VKUCatalogFlags {
    // True for the item tables, whose objects are handled through intrusive pointers, and false
    // for the information records and the common item data, which are filled in place through a
    // reference.
    static constexpr bool kPointer = Pointer;
    // Compression and version are set here for every traits type that derives from this struct, so
    // changing either one affects all the catalog tables in this header. A table that needs its
    // own value has to declare a member of the same name, which then hides this one.
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = 1;
};

// Adds the row type for tables that use a shared row struct. The two tables with a Row of their
// own derive from VKUCatalogFlags directly.
template <bool Pointer, class RowType>
struct VKUCatalogTraits : VKUCatalogFlags<Pointer> {
    using Row = RowType;
};

// "catalog_info_base": name row, comment.
template <>
struct serialize_traits<VKDCatalogInfoBase> : VKUCatalogFlags<false> {
    struct Row {
        // Row in the name table, or -1 for none.
        int32_t name = -1;
        // Stored in the row itself, not as a reference to another table.
        Zantor::ZTString comment;
    };
    // Passed by reference to AttachExporters to be filled, then to MakeRow. Shared ownership keeps
    // the name table's exporter alive for as long as these refs exist.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    // An inline variable, so the header can define it and still leave a single string for the
    // whole program.
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_base"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelComment{"comment"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    // Takes a whole row, while ReadCell below takes one numbered column. Both fill the same Row,
    // so they have to agree on the type of each member.
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    // Must have run before MakeRow, which gets its exporter from refs and has no access to the
    // manager.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // refs isn't const, since making a row also adds the record's name to the name table. The
    // record itself is only read.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoBase& info);
    // The record's name stays when the name row is -1; the comment is always replaced.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoBase& out);
};

// "catalog_catalog_info": an item's name row, identifier, comment and thumbnail row. Reading sets an
// existing item through its setters, the identifier last to none.
template <>
struct serialize_traits<VKICatalogItem> : VKUCatalogFlags<false> {
    // The name and thumbnail are references into other tables, while the identifier and comment
    // are stored directly.
    struct Row {
        int32_t name = -1;
        VKDUuid uuid;
        Zantor::ZTString comment;
        // Stays -1 for an item without a thumbnail row.
        int32_t thumbnail = -1;
    };
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        // The thumbnails are a table of pointers to offscreen images, so the row holds only a
        // number and the image data stays out of this table.
        std::shared_ptr<VKIExporterT<VKDOffscreenPtr>> thumbnails;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDOffscreenPtr>> thumbnails;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_catalog_info"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelUuid{"uuid"};
    static inline const Zantor::ZTString kSerializeLabelComment{"comment"};
    static inline const Zantor::ZTString kSerializeLabelThumbnail{"thumbnail"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    // Row has two references, an identifier and a text, a shape that none of the shared row
    // structs offers, so this table declares its own readers and writer.
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Takes the item by reference to its common interface. The angle, alignment and movable tables
    // all hold an exporter for this type, so the common data of all three kinds ends up in one
    // table.
    static Row MakeRow(ExportRefs& refs, const VKICatalogItem& item);
    // Both rows are resolved before the item is touched.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKICatalogItem& item);
};

// "catalog_info_angle": common part, camera (stored perspective), invisible node names.
template <>
struct serialize_traits<VKDCatalogInfoAngle> : VKUCatalogTraits<false, VKDRefRefListRow> {
    // An angle record draws on three tables: its common part, its camera and the names of its
    // invisible nodes.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPresetCamera>> cameras;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPresetCamera>> cameras;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_angle"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelCamera{"camera"};
    // Differs from the label in the angle item table, which is "invisible_node", although both
    // columns hold a list of name rows. The two can't be merged into one constant.
    static inline const Zantor::ZTString kSerializeLabelInVisibleNodeName{"invisible_node_name"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    // Three columns that have to line up with VKDRefRefListRow, two references and then the list,
    // since the shared row functions know nothing of this table's labels.
    static const std::vector<VKDChunkColumn>& Columns();
    // Forwards to the shared writer. The row holds bare numbers, so nothing in it tells which
    // table they point into; only the refs of this traits type do.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteRefRefListRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadRefRefListCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Adds the common part, the camera and the names to their own tables and keeps just the row
    // numbers.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoAngle& info);
    // The record changes only once every row has been resolved.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoAngle& out);
};

// "catalog_info_alignment": common part, location, node layout (name row -> location row).
template <>
struct serialize_traits<VKDCatalogInfoAlignment> : VKUCatalogTraits<false, VKDRefRefMapRow> {
    // The names are needed for the keys of the node layout and the locations for its values,
    // besides the record's own location.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_alignment"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    // The alignment item table calls its column "object_location" instead, while "node_layout" is
    // the same in both.
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelNodeLayout{"node_layout"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // A layout of two nodes is written as two pairs, such as {3: 8, 5: 9}: the node named in name
    // row 3 has the location in row 8.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteRefRefMapRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadRefRefMapCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Location rows come both from the record itself and from its node layout, all out of one
    // location exporter, so the numbers share one range.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoAlignment& info);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                           VKDCatalogInfoAlignment& out);
};

// "catalog_info_movable": common part, movable data (name row -> "catalog_movable_node" row).
template <>
struct serialize_traits<VKDCatalogInfoMovable> : VKUCatalogTraits<false, VKDLocationPoseRow> {
    // Needs no location exporter of its own, since the data of each movable node goes through the
    // node table.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>> nodes;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>> nodes;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_movable"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    // The same kind of map as the "preset" column of the movable item table, under another label.
    static inline const Zantor::ZTString kSerializeLabelMovableData{"movable_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // The row struct and its functions are those of the location pose tables, taken over whole
    // because the shape fits: one reference and a map from name rows to other rows. Changing them
    // affects the pose tables too.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteLocationPoseRow(stream, row); }
    // Forwards to the shared reader, whereas the angle and alignment traits declare a ReadRow of
    // their own.
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadLocationPoseRow(stream, row); }
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadLocationPoseCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoMovable& info);
    // Fills an existing record through the reference and returns nothing, so a failure can only be
    // reported by an exception.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoMovable& out);
};

// "catalog_angle": catalog data, camera (stored perspective), invisible nodes; one row per angle.
template <>
struct serialize_traits<VKDCatalogAnglePtr> : VKUCatalogTraits<true, AngleRow> {
    // Differs from the refs of the angle record in its first member alone: an item refers to the
    // common item data, a record to the common part of records.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPresetCamera>> cameras;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPresetCamera>> cameras;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_angle"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelCamera{"camera"};
    static inline const Zantor::ZTString kSerializeLabelInvisibleNode{"invisible_node"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // AngleRow is another name for VKDRefRefListRow, so the angle record's writer serves here
    // unchanged.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteRefRefListRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadRefRefListCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogAnglePtr& angle);
    // out is a reference to the pointer itself, so the caller's pointer can be replaced as well as
    // the angle behind it changed.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogAnglePtr& out);
};

// "catalog_alignment": catalog data, object location, node layout; one row per alignment.
template <>
struct serialize_traits<VKDCatalogAlignmentPtr> : VKUCatalogTraits<true, AlignmentRow> {
    // The location exporter serves the object location as well as the values of the node layout.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_alignment"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    // Names the alignment item's own location; those of its nodes are in the "node_layout" column.
    static inline const Zantor::ZTString kSerializeLabelObjectLocation{"object_location"};
    static inline const Zantor::ZTString kSerializeLabelNodeLayout{"node_layout"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteRefRefMapRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadRefRefMapCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Takes the pointer by const reference, which avoids raising the reference count for the call.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogAlignmentPtr& alignment);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogAlignmentPtr& out);
};

// "catalog_movable": catalog data, preset (name row -> "catalog_movable_node" row); one row per movable.
template <>
struct serialize_traits<VKDCatalogMovablePtr> : VKUCatalogTraits<true, MovableRow> {
    // The same name and node tables as in the movable record's refs, so a node saved from either
    // side has its row in the same kind of table.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>> nodes;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>> nodes;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_movable"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelPreset{"preset"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // MovableRow is another name for VKDLocationPoseRow, so the pose functions apply here as they
    // do for the movable record.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteLocationPoseRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadLocationPoseRow(stream, row); }
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) { ReadLocationPoseCell(column, stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogMovablePtr& movable);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogMovablePtr& out);
};

// The create, get-or-create and attach functions of the tables above.
std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> CreateCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> CreateCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager);
// Meant for tables that several others refer to. The angle, alignment and movable records all
// point into this one, and their row numbers agree only if they share a single exporter per
// manager.
std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> GetOrCreateCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> GetOrCreateCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager);
// slot is a member of some refs struct, such as bases in the angle record's ExportRefs, and is set
// through the reference.
void AttachCatalogInfoBaseExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>>& slot);
void AttachCatalogInfoBaseImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>>& slot);

std::shared_ptr<VKIExporterT<VKICatalogItem>> CreateCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKICatalogItem>> CreateCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager);
// Three item tables refer to this one, so they too need to reach the same exporter through the
// manager.
std::shared_ptr<VKIExporterT<VKICatalogItem>> GetOrCreateCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKICatalogItem>> GetOrCreateCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager);
// Suits the items member found in the refs of all three item tables.
void AttachCatalogItemExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKICatalogItem>>& slot);
void AttachCatalogItemImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKICatalogItem>>& slot);

// The record tables for angles, alignments and movables follow the same six-function pattern. None
// of the refs structs above points to them, so they are entry points and not parts of another
// catalog table.
std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>> CreateAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>> CreateAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>> GetOrCreateAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>> GetOrCreateAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachAngleInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoAngle>>& slot);
void AttachAngleInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoAngle>>& slot);

std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>> CreateAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>> CreateAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>> GetOrCreateAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>> GetOrCreateAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachAlignmentInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoAlignment>>& slot);
void AttachAlignmentInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoAlignment>>& slot);

std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>> CreateMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>> CreateMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>> GetOrCreateMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>> GetOrCreateMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachMovableInfoExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogInfoMovable>>& slot);
void AttachMovableInfoImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogInfoMovable>>& slot);

// The item tables exchange intrusive pointers, so this importer hands out an angle handle and does
// not fill a record held by the caller.
std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>> CreateCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>> CreateCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>> GetOrCreateCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>> GetOrCreateCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachCatalogAngleExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>>& slot);
void AttachCatalogAngleImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>>& slot);

std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>> CreateCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>> CreateCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>> GetOrCreateCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>> GetOrCreateCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachCatalogAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogAlignmentPtr>>& slot);
void AttachCatalogAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogAlignmentPtr>>& slot);

std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> CreateCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> CreateCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager);
std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> GetOrCreateCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> GetOrCreateCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachCatalogMovableExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>>& slot);
// The importer has to come from the manager that serves the file being read, because the row
// numbers of one file mean nothing in another.
void AttachCatalogMovableImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>>& slot);

// The catalog's importers, for readers of any 3D data file.
void CreateCatalogImporters(const std::shared_ptr<VKCImporterManager>& manager);

} // namespace serialize

} // namespace Velkor
