/*
 * Turns forms, situations, layouts and stages, with their information records, into table rows and
 * back. On a save, AttachExporters fills ExportRefs, MakeRow flattens an object into row numbers
 * and plain values, and WriteRow puts them on the stream. On a load, AttachImporters fills
 * ImportRefs, ReadRow or ReadCell rebuilds the row, and MakeObject resolves its numbers to
 * objects. Four row structs serve the eight tables; for forms, situations and layouts the record
 * and the item use the same one. A row struct, its writer, its cell reader and the column count
 * have to be changed together.
 */
#pragma once
// The tables of a stage and of what it groups: forms ("catalog_form"), situations ("catalog_situation"),
// layouts ("catalog_layout") and stages ("catalog_stage"), and their information records. A situation
// names its angle, form and layout by identifier only; the situation and layout item tables label their
// catalog-data column "catalog_cata". The information tables share the item tables' rows and cell
// readers, with the common-information row in place of the catalog-data row. Hash containers are written
// in identifier order, so that one item saved twice gives the same bytes.
#include <map>
#include <memory>
#include <vector>

#include "velkor/core/VKICatalogStage.h"
#include "velkor/serialize/VKSerializeCatalog.h"

namespace Velkor {

using VKDCatalogFormPtr = boost::intrusive_ptr<VKICatalogForm>;
using VKDCatalogSituationPtr = boost::intrusive_ptr<VKICatalogSituation>;
using VKDCatalogLayoutPtr = boost::intrusive_ptr<VKICatalogLayout>;
using VKDCatalogStagePtr = boost::intrusive_ptr<VKICatalogStage>;

namespace serialize {

// A row reference, then a list of row references.
struct VKDRefListRow {
    // A row of the common-information table in the information records and of the catalog-data
    // table in a form; the traits using the struct decide which. It stands at -1 until MakeRow or
    // the cell reader sets it.
    int32_t first = -1;
    // Mesh rows for forms and form records, node rows for stage records. The position in the list
    // is the position of the element in the object, so sorting the list or dropping repeated
    // numbers would change what is read back.
    std::vector<int32_t> list;
};
// Has to put the cells out in the order in which ReadRefListCell numbers them, since
// VKURowTraits::ReadRow takes them back by position as columns 0 and 1.
void WriteRefListRow(VKIExportStream& stream, const VKDRefListRow& row);
// Takes one cell per call, picked by its column number. That lets the same function serve a read
// of the whole row in order and a read of single columns in whatever order a table has them.
void ReadRefListCell(size_t column, VKIImportStream& stream, VKDRefListRow& row);

// A row reference, three identifiers, a list of character alignment rows.
struct VKDSituationRow {
    // Means a common-information row in "catalog_info_situation" and a catalog-data row in
    // "catalog_situation". The struct can't tell the two apart, so a row must be resolved with the
    // refs of the traits that made it.
    int32_t catalog = -1;
    // These go into the row as they are, with no exporter involved. Saving a situation therefore
    // does not by itself put its angle, form or layout into the file.
    VKDUuid angleId, formId, layoutId;
    // Rows of the "preset_character_alignment" table.
    std::vector<int32_t> characterAlignments;
};
// One reference, three identifiers and one list make 1 + 3 + 1 = 5 cells. That 5 is passed to
// VKURowTraits twice, for the record and for the item, and both have to follow when a cell is
// added here.
void WriteSituationRow(VKIExportStream& stream, const VKDSituationRow& row);
// Column 0 is the reference, 1 to 3 are the identifiers and 4 is the list. The identifiers have
// one type, so mixing up two of their columns would read without an error and give a wrong link.
void ReadSituationCell(size_t column, VKIImportStream& stream, VKDSituationRow& row);

// A row reference, name row -> location row, name row -> scale, a list of name rows.
struct VKDLayoutRow {
    // Shared by the record and the item in the same way as in VKDSituationRow.
    int32_t catalog = -1;
    // Key and value are both row numbers, but of different tables: the key counts in "name", the
    // value in "location". A std::map holds one entry per name row and walks them in ascending
    // order, which gives the writer a fixed order.
    std::map<int32_t, int32_t> locations;
    // The key is a name row as in locations, while the scale stands in the cell itself. The two
    // maps are independent, so a name can have a location without a scale and the other way round.
    std::map<int32_t, V3d> scales;
    // Rows of the "name" table, with no value attached.
    std::vector<int32_t> disabled;
};
// Puts out four cells: the reference, the two maps and the list. The 4 given to VKURowTraits for
// both layout tables has to stay equal to this.
void WriteLayoutRow(VKIExportStream& stream, const VKDLayoutRow& row);
void ReadLayoutCell(size_t column, VKIImportStream& stream, VKDLayoutRow& row);

// A row reference, then the node rows and the rows of the five groups in column order.
struct VKDStageRow {
    // Column 0 of the stage table, a row of the catalog-data table.
    int32_t catalog = -1;
    // With catalog as column 0 these are columns 1 to 6: nodes 1, angles 2, forms 3, movables 4,
    // layouts 5, situations 6. Together that makes the 7 given to VKURowTraits. The numbers in one
    // list belong to that list's own table, so a 0 in nodes and a 0 in forms name different
    // things.
    std::vector<int32_t> nodes, angles, forms, movables, layouts, situations;
};
// The six lists have the same cell type. If two of them were written in swapped order, the row
// would still parse, and its numbers would then be looked up in the wrong tables.
void WriteStageRow(VKIExportStream& stream, const VKDStageRow& row);
// Has to number the lists exactly as WriteStageRow orders them, movables as 4 and layouts as 5.
void ReadStageCell(size_t column, VKIImportStream& stream, VKDStageRow& row);

// The common part of the traits below: the row's writer and cell reader, and the positional read.
template <bool Pointer, class RowType, void (*Write)(VKIExportStream&, const RowType&),
          void (*Read)(size_t, VKIImportStream&, RowType&), size_t ColumnCount>
struct VKURowTraits : VKUCatalogTraits<Pointer, RowType> {
    // The writer is a template argument, so it is bound at compile time, and a function for
    // another row type does not compile.
    static void WriteRow(VKIExportStream& stream, const RowType& row) { Write(stream, row); }
    // Fills one column. Members whose column is not read keep the defaults of the row struct,
    // which is why those defaults matter for a table that lacks a column.
    static void ReadCell(size_t column, VKIImportStream& stream, RowType& row) { Read(column, stream, row); }
    // Rebuilds a row whose cells lie in the stream in column order, with no labels consulted.
    static void ReadRow(VKIImportStream& stream, RowType& row) {
        // For a layout, ColumnCount is 4 and the calls are for columns 0, 1, 2 and 3. A count
        // below the number of cells written would leave cells on the stream, and the rows after
        // this one would be read out of step.
        for (size_t column = 0; column < ColumnCount; ++column) Read(column, stream, row);
    }
};

using VKURefListTraits = VKURowTraits<false, VKDRefListRow, WriteRefListRow, ReadRefListCell, 2>;

// "catalog_info_form": common part, mesh rows in list order.
template <>
struct serialize_traits<VKDCatalogInfoForm> : VKURefListTraits {
    // One exporter for each table a form record points into. MakeRow gets its row numbers from
    // these, so AttachExporters has to run before it.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPresetMesh>> meshes;
    };
    // The reading side of the same two tables; MakeObject needs both importers in place to turn
    // row numbers back into the common part and the meshes.
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPresetMesh>> meshes;
    };
    // Identifies the table, so it must differ from the type labels of the other stored types.
    // GetStoredTypeLabels returns this text among the others for that check.
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_form"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelMeshData{"mesh_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    // The descriptions have to stand in the order of the cells of VKDRefListRow, as the cell
    // reader knows a column by its number alone.
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Handing the common part and the meshes to their exporters is what yields the numbers of the
    // row. The meshes are handed over in the record's order, because the list stores that order
    // and nothing else does.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoForm& info);
    // The record changes only once every row has been resolved.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoForm& out);
};

// "catalog_form": catalog data, mesh rows; one row per form.
template <>
struct serialize_traits<VKDCatalogFormPtr>
    : VKURowTraits<true, VKDRefListRow, WriteRefListRow, ReadRefListCell, 2> {
    // Refers to catalog items where the record refers to common information. Apart from what
    // column 0 points to, a form and a form record have the same row.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPresetMesh>> meshes;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPresetMesh>> meshes;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_form"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static inline const Zantor::ZTString kSerializeLabelMeshData{"mesh_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogFormPtr& form);
    // Delivers the form through the pointer out, whereas the record's version fills a record that
    // the caller holds.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogFormPtr& out);
};

using VKUSituationTraits = VKURowTraits<false, VKDSituationRow, WriteSituationRow, ReadSituationCell, 5>;

// "catalog_info_situation": common part, the three identifiers, character alignment rows.
template <>
struct serialize_traits<VKDCatalogInfoSituation> : VKUSituationTraits {
    // There is no exporter for angles, forms or layouts here, as their three cells hold
    // identifiers and not row numbers.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>> alignments;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>> alignments;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_situation"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelAngleID{"angle_id"};
    static inline const Zantor::ZTString kSerializeLabelFormID{"form_id"};
    static inline const Zantor::ZTString kSerializeLabelLayoutID{"layout_id"};
    static inline const Zantor::ZTString kSerializeLabelCharacterAlignment{"character_alignment"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoSituation& info);
    // Restores the three identifiers without looking up what they name; ImportRefs has no importer
    // for angles, forms or layouts. The tables can therefore be read without regard to which of
    // them comes first.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                           VKDCatalogInfoSituation& out);
};

// "catalog_situation": catalog data ("catalog_cata"), identifiers, character alignment rows.
template <>
struct serialize_traits<VKDCatalogSituationPtr>
    : VKURowTraits<true, VKDSituationRow, WriteSituationRow, ReadSituationCell, 5> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>> alignments;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>> alignments;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_situation"};
    // The text is part of the stored format and differs from the "catalog_data" of the form and
    // stage tables. Under another text the column of an existing file would not be matched.
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_cata"};
    // Bound to the record's text, so the two tables can't drift apart. Binding a reference to a
    // static object takes place before the texts are constructed at start-up, so the order of
    // construction does not matter. The record's traits have to be declared above this point.
    static inline const Zantor::ZTString& kSerializeLabelAngleID =
        serialize_traits<VKDCatalogInfoSituation>::kSerializeLabelAngleID;
    static inline const Zantor::ZTString& kSerializeLabelFormID =
        serialize_traits<VKDCatalogInfoSituation>::kSerializeLabelFormID;
    static inline const Zantor::ZTString& kSerializeLabelLayoutID =
        serialize_traits<VKDCatalogInfoSituation>::kSerializeLabelLayoutID;
    static inline const Zantor::ZTString& kSerializeLabelCharacterAlignment =
        serialize_traits<VKDCatalogInfoSituation>::kSerializeLabelCharacterAlignment;
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogSituationPtr& situation);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogSituationPtr& out);
};

using VKULayoutTraits = VKURowTraits<false, VKDLayoutRow, WriteLayoutRow, ReadLayoutCell, 4>;

// "catalog_info_layout": common part, locations and scales by name row, disabled name rows.
template <>
struct serialize_traits<VKDCatalogInfoLayout> : VKULayoutTraits {
    // One name exporter serves three cells: the keys of both maps and the disabled list. A name
    // that occurs in more than one of them goes through the same table.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    // Without the name importer neither map could be keyed again, since the row holds row numbers
    // and no identifiers.
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_layout"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelScale{"scale"};
    static inline const Zantor::ZTString kSerializeLabelDisabledNodeName{"disabled_node_name"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The numbers that names and locations get depend on the order in which they are handed to the
    // exporters. That is why the order has to be fixed before the maps are filled: the std::map in
    // the row sorts by those numbers and could not undo a changing order.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoLayout& info);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoLayout& out);
};

// "catalog_layout": catalog data ("catalog_cata"), location, scale and disable data.
template <>
struct serialize_traits<VKDCatalogLayoutPtr>
    : VKURowTraits<true, VKDLayoutRow, WriteLayoutRow, ReadLayoutCell, 4> {
    // As in the record, with catalog items in place of the common information.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_layout"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_cata"};
    // The item table uses other column texts than the record, "location_data" against "location",
    // so these are texts of their own and not references as in the situation tables.
    static inline const Zantor::ZTString kSerializeLabelLocationData{"location_data"};
    static inline const Zantor::ZTString kSerializeLabelScaleData{"scale_data"};
    static inline const Zantor::ZTString kSerializeLabelDisableData{"disable_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogLayoutPtr& layout);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogLayoutPtr& out);
};

// "catalog_info_stage": common part, node rows in list order.
template <>
struct serialize_traits<VKDCatalogInfoStage> : VKURefListTraits {
    // The list of VKDRefListRow holds node rows here, where the form tables use the same cell for
    // mesh rows.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIExporterT<VKDPresetNode>> nodes;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
        std::shared_ptr<VKIImporterT<VKDPresetNode>> nodes;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_stage"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static inline const Zantor::ZTString kSerializeLabelNodeData{"node_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoStage& info);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoStage& out);
};

// "catalog_stage": catalog data, nodes, then angles, forms, movables, layouts and situations by row (the
// table puts movables before layouts). Items held by two stages are one row; nodes are never shared.
template <>
struct serialize_traits<VKDCatalogStagePtr> : VKURowTraits<true, VKDStageRow, WriteStageRow, ReadStageCell, 7> {
    // One exporter per column, seven in all. Forms, layouts and situations go to the exporters of
    // the tables above, so saving a stage also puts its items into those tables.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIExporterT<VKDPresetNode>> nodes;
        std::shared_ptr<VKIExporterT<VKDCatalogAnglePtr>> angles;
        std::shared_ptr<VKIExporterT<VKDCatalogFormPtr>> forms;
        std::shared_ptr<VKIExporterT<VKDCatalogMovablePtr>> movables;
        std::shared_ptr<VKIExporterT<VKDCatalogLayoutPtr>> layouts;
        std::shared_ptr<VKIExporterT<VKDCatalogSituationPtr>> situations;
    };
    // Resolving a stage row draws on all seven tables, and AttachImporters has to fill each of
    // these before MakeObject runs.
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
        std::shared_ptr<VKIImporterT<VKDPresetNode>> nodes;
        std::shared_ptr<VKIImporterT<VKDCatalogAnglePtr>> angles;
        std::shared_ptr<VKIImporterT<VKDCatalogFormPtr>> forms;
        std::shared_ptr<VKIImporterT<VKDCatalogMovablePtr>> movables;
        std::shared_ptr<VKIImporterT<VKDCatalogLayoutPtr>> layouts;
        std::shared_ptr<VKIImporterT<VKDCatalogSituationPtr>> situations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_stage"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    // The record's text again, as both tables name their node column alike.
    static inline const Zantor::ZTString& kSerializeLabelNodeData =
        serialize_traits<VKDCatalogInfoStage>::kSerializeLabelNodeData;
    static inline const Zantor::ZTString kSerializeLabelAngle{"angle"};
    static inline const Zantor::ZTString kSerializeLabelForm{"form"};
    static inline const Zantor::ZTString kSerializeLabelMovable{"movable"};
    static inline const Zantor::ZTString kSerializeLabelLayout{"layout"};
    static inline const Zantor::ZTString kSerializeLabelSituation{"situation"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // A stage with nodes at rows 0 and 1 and a single form at row 0 gives nodes {0, 1}, forms {0}
    // and empty lists for the other groups.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogStagePtr& stage);
    // Every reference is resolved before the new stage takes any of it; a group refuses an empty
    // entry and an item it already holds, and the rest go on.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogStagePtr& out);
};

// The create, get-or-create and attach functions of the tables above.
VK_DECLARE_TABLE_FUNCTIONS(FormInfo, VKDCatalogInfoForm)
VK_DECLARE_TABLE_FUNCTIONS(CatalogForm, VKDCatalogFormPtr)
VK_DECLARE_TABLE_FUNCTIONS(SituationInfo, VKDCatalogInfoSituation)
VK_DECLARE_TABLE_FUNCTIONS(CatalogSituation, VKDCatalogSituationPtr)
VK_DECLARE_TABLE_FUNCTIONS(LayoutInfo, VKDCatalogInfoLayout)
VK_DECLARE_TABLE_FUNCTIONS(CatalogLayout, VKDCatalogLayoutPtr)
VK_DECLARE_TABLE_FUNCTIONS(CatalogInfoStage, VKDCatalogInfoStage)
VK_DECLARE_TABLE_FUNCTIONS(CatalogStage, VKDCatalogStagePtr)

} // namespace serialize

} // namespace Velkor
