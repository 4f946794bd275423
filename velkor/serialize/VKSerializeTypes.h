/*
 * Describes how names, locations, cameras and the scene presets become rows of labelled tables and
 * come back. A specialisation of serialize_traits gives its type a Row, column descriptions,
 * stream functions and conversions. Saving goes from the object through MakeRow to WriteRow;
 * loading goes through ReadRow or ReadCell to MakeObject. Tables point to one another by int32 row
 * numbers, which start at -1. The exporters and importers in ExportRefs and ImportRefs translate
 * them and have to be attached before a conversion runs. Base templates cover plain values,
 * pointer tables, image bytes, shared arrays and rows made of references alone.
 */
#pragma once
// The stored types of the 3D data file built so far: their traits and their get-or-create and attach
// functions. A type's traits hold its type label and column labels as constants made at start-up.
#include <memory>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"
#include "velkor/core/VKDPresetBoneGroupPair.h"
#include "velkor/core/VKDPresetCamera.h"
#include "velkor/serialize/VKCExporterT.h"
#include "velkor/serialize/VKSerializeCells.h"
#include "velkor/serialize/VKSerializeFinite.h"

namespace Velkor::serialize {

// The common part of the traits of value types that refer to no other table, stored in the compressed
// part at version 1.
template <class Traits>
struct VKULeafTraits {
    using ExportRefs = VKDNoRefs;
    using ImportRefs = VKDNoRefs;
    // The table holds values, in contrast to VKUPointerTraits, where an object referred to twice
    // has a single row.
    static constexpr bool kPointer = false;
    // The two image tables are the ones in this header that set this to false.
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = 1;
    // Types that do refer to other tables, such as the mesh and the node, derive from this
    // template as well. They declare their own refs and attach functions, and those hide the ones
    // here; leaving one out would quietly select this empty attachment.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& m, ExportRefs& r) { AttachNone(m, r); }
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& m, ImportRefs& r) { AttachNone(m, r); }
};

// One "name" table row: a text map (slot -> text) and the identifier.
struct VKDNameRow {
    // Slots and texts as stored. The context's text for slot 1 comes in later, in MakeObject, so a
    // row just read still shows what the file holds.
    VKDTextMap texts;
    // The key for the lookup in the context's name text table. An identifier the table does not
    // know leaves the stored texts in use.
    VKDUuid uuid;
};

// Other tables hold a name as a row number into this one, so the texts and the identifier are
// written here and not in their cells.
template <>
struct serialize_traits<VKDName> : VKULeafTraits<serialize_traits<VKDName>> {
    using Row = VKDNameRow;
    static inline const Zantor::ZTString kSerializeTypeLabel{"name"};
    static inline const Zantor::ZTString kSerializeLabelString{"string"};
    static inline const Zantor::ZTString kSerializeLabelUuid{"uuid"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    // Returned by reference, so the vector has to outlive the call; VKUImageBytesTraits::Columns
    // below does this with a function-local static.
    static const std::vector<VKDChunkColumn>& Columns();
    // Puts the cells out by position with no labels between them, so ReadRow has to take them in
    // the same order.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // The counterpart for reading by column: the caller names the column, and a column the table
    // lacks leaves its part of the row at the default.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    // The refs parameter has no name because a name points to no other table. It is kept so that
    // MakeRow has the same form as in the traits that need it.
    static Row MakeRow(ExportRefs&, const VKDName& name);
    // Slot 1 from the context's name text table when it knows the identifier.
    static void MakeObject(const VKDImporterContext& context, ImportRefs&, const Row& row, VKDName& out);
};

// "location": position and rotation; the rotation is normalised when read back.
template <>
struct serialize_traits<VKDLocation> : VKULeafTraits<serialize_traits<VKDLocation>> {
    // Position and rotation stand in the row themselves, so a location needs no other table and
    // can be resolved on its own.
    struct Row {
        V3d position{0.0, 0.0, 0.0};
        // Starts at 1, 0, 0, 0 and not at zeros, so a row whose rotation cell is not read has a
        // rotation of length 1.
        Quatd rotation{1.0, 0.0, 0.0, 0.0};
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"location"};
    static inline const Zantor::ZTString kSerializeLabelPosition{"position"};
    static inline const Zantor::ZTString kSerializeLabelRotation{"rotation"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // Fills the position or the rotation alone; normalising is left to MakeObject, so the row
    // keeps the rotation exactly as stored.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDLocation& location);
    // Through RowToLocation.
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDLocation& out);
};

// "camera_preset": the up guide stored as floats, the frustum's bottom before its top.
template <>
struct serialize_traits<VKDPresetCamera> : VKULeafTraits<serialize_traits<VKDPresetCamera>> {
    // Holds the camera's position and rotation inline. The camera table borrows two label texts
    // from the location table but has no reference to its rows.
    struct Row {
        V3d position{0.0, 0.0, 0.0};
        Quatd rotation{1.0, 0.0, 0.0, 0.0};
        double targetDistance = 0.0;
        // Narrower than the other vectors of this row, which are doubles, so this is the one place
        // where a camera loses digits on a save.
        Imath::V3f upGuide{0.0f, 0.0f, 0.0f};
        double twist = 0.0;
        // Bottom stands before top, as in the stored columns. The six planes have one type, so a
        // reader that took top first would get them exchanged without any error.
        double nearPlane = 0.0, farPlane = 0.0, left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
        // The yes or no is held as a 32-bit number, 0 when the column is missing.
        uint32_t orthographic = 0;
    };
    using Location = serialize_traits<VKDLocation>;
    static inline const Zantor::ZTString kSerializeTypeLabel{"camera_preset"};
    // The location's texts, shared by both tables; the camera's name for the position is spelt so.
    static inline const Zantor::ZTString& kSerializeLabelPosision = Location::kSerializeLabelPosition;
    // A reference and not a copy. It is bound before the texts are constructed at start-up, so it
    // does not depend on their order, but the location's traits have to be defined above.
    static inline const Zantor::ZTString& kSerializeLabelRotation = Location::kSerializeLabelRotation;
    static inline const Zantor::ZTString kSerializeLabelTargetDistance{"target_distance"};
    static inline const Zantor::ZTString kSerializeLabelUpGuide{"up_guide"};
    static inline const Zantor::ZTString kSerializeLabelTwist{"twist"};
    static inline const Zantor::ZTString kSerializeLabelFrustumNear{"frustum_near"};
    static inline const Zantor::ZTString kSerializeLabelFrustumFar{"frustum_far"};
    static inline const Zantor::ZTString kSerializeLabelFrustumLeft{"frustum_left"};
    static inline const Zantor::ZTString kSerializeLabelFrustumRight{"frustum_right"};
    static inline const Zantor::ZTString kSerializeLabelFrustumBottom{"frustum_bottom"};
    static inline const Zantor::ZTString kSerializeLabelFrustumTop{"frustum_top"};
    static inline const Zantor::ZTString kSerializeLabelIsOrthographic{"is_orthographic"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    // Through CameraPresetToRow and RowToCameraPreset.
    static Row MakeRow(ExportRefs&, const VKDPresetCamera& camera);
    // The row's values are enough by themselves, so neither the context nor the refs is used and
    // their parameters have no names.
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCamera& out);
};

// "preset_bonegrouppair": the flag, both chains stored as "name" table rows, the parent index unchanged.
template <>
struct serialize_traits<VKDPresetBoneGroupPair> {
    // The same three values as in VKULeafTraits, written out because this type is not derived from
    // it and brings its own refs.
    static constexpr bool kPointer = false;
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = 1;
    struct Row {
        int32_t isLongFormat = 0;
        // Rows of the "name" table in chain order. The two lists are separate cells and may differ
        // in length.
        std::vector<int32_t> sourceNames, destinationNames;
        // Not a row number that gets translated: the index is written and read back as it is, with
        // -1 as the start value.
        int32_t parent = -1;
    };
    // One name exporter serves both chains.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_bonegrouppair"};
    static inline const Zantor::ZTString kSerializeLabelIsLongFormat{"is_long_format"};
    static inline const Zantor::ZTString kSerializeLabelSrcName{"src_name"};
    static inline const Zantor::ZTString kSerializeLabelDstName{"dst_name"};
    static inline const Zantor::ZTString kSerializeLabelParent{"parent"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // Has to know the flag, the two lists and the parent by number in the order of Columns(). Both
    // lists have the same type, so exchanging them would swap source and destination unnoticed.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    // Takes the name exporter from the manager, so pairs add their names to the same table as
    // meshes, nodes and the rest.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Every name becomes a new row of the "name" table.
    static Row MakeRow(ExportRefs& refs, const VKDPresetBoneGroupPair& pair);
    // Turns the row numbers of both chains back into names through refs.names; the flag and the
    // parent index need no lookup.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetBoneGroupPair& out);
};

// The conversions between a camera preset and its row: the up guide rounded to floats and widened back,
// the rotation kept as stored.
serialize_traits<VKDPresetCamera>::Row CameraPresetToRow(const VKDPresetCamera& camera);
// Does not normalise: a stored rotation of (2, 0, 0, 0) stays as it is here, while RowToLocation
// makes it (1, 0, 0, 0). An up guide component that was 0.1 comes back as about 0.1000000015, the
// nearest float widened to a double.
void RowToCameraPreset(const serialize_traits<VKDPresetCamera>::Row& row, VKDPresetCamera& out);
// Location from a row with rotation normalised (zero quaternion turns into identity).
void RowToLocation(const serialize_traits<VKDLocation>::Row& row, VKDLocation& out);

// Tables that refer to names have to go through the manager's one exporter. Two exporters would
// number their rows separately, and a number from one would mean nothing in the other.
std::shared_ptr<VKIExporterT<VKDName>> GetOrCreateNameExporter(const std::shared_ptr<VKCExporterManager>& manager);
// The reading counterpart; row numbers in other tables are resolved against the rows of this
// importer.
std::shared_ptr<VKIImporterT<VKDName>> GetOrCreateNameImporter(const std::shared_ptr<VKCImporterManager>& manager);
// Puts the exporter into the slot a referring table keeps in its ExportRefs. The slot is a
// shared_ptr, so the exporter lives at least as long as those refs hold it.
void AttachNameExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDName>>& slot);
// Fills the matching slot of an ImportRefs, for instance the names member of the node's or the
// mesh's.
void AttachNameImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDName>>& slot);
// Serves meshes, nodes, displacements and character alignments, which store a location as a row
// number.
std::shared_ptr<VKIExporterT<VKDLocation>> GetOrCreateLocationExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDLocation>> GetOrCreateLocationImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
// Called for by the traits that have a locations slot. Until the slot is filled, their MakeRow has
// no way to get a location row.
void AttachLocationExporter(const std::shared_ptr<VKCExporterManager>& manager,
                            std::shared_ptr<VKIExporterT<VKDLocation>>& slot);
void AttachLocationImporter(const std::shared_ptr<VKCImporterManager>& manager,
                            std::shared_ptr<VKIImporterT<VKDLocation>>& slot);
// The camera table refers to no other table, so its exporter can be made without first making
// another.
std::shared_ptr<VKIExporterT<VKDPresetCamera>> GetOrCreateCameraPresetExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetCamera>> GetOrCreateCameraPresetImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachCameraPresetExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDPresetCamera>>& slot);
void AttachCameraPresetImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDPresetCamera>>& slot);

// Getting this exporter involves the name exporter too, since a pair can't be turned into a row
// without it.
std::shared_ptr<VKIExporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairImporter(
    const std::shared_ptr<VKCImporterManager>& manager);

// The type labels of every stored type built, for the check that they are unique.
std::vector<Zantor::ZTString> GetStoredTypeLabels();
// Fetches or makes an importer for each stored type built (so any file written so far can be read).
void CreateAllImporters(const std::shared_ptr<VKCImporterManager>& manager);

} // namespace Velkor::serialize

// ---- Scene presets: images, shared arrays, faces, textures, materials, meshes, shapes, skins, nodes,
// items, alignments, movable nodes, displacements and bone mappings ----
#include "velkor/core/VKDPresetBoneMappingInfo.h"
#include "velkor/core/VKDPresetCharacterAlignment.h"
#include "velkor/core/VKDPreset3DItem.h"
#include "velkor/core/VKDSaveDataMovableNode.h"
#include "velkor/core/VKIBoneMappingInfo.h"
#include "velkor/core/VKIMaterial.h"
#include "velkor/core/VKITexture.h"

namespace Zantor {
// A forward declaration is enough, as the header deals with the image by shared_ptr alone. Code
// that creates one or looks inside needs the full class.
class ZTVOffscreen;
}

namespace Velkor::serialize {

using VKDOffscreenPtr = std::shared_ptr<Zantor::ZTVOffscreen>;
using VKDTextureImagePtr = std::shared_ptr<VKITextureImage>;
using VKDTexturePtr = std::shared_ptr<VKITexture>;
using VKDMaterialPtr = std::shared_ptr<VKIMaterial>;
using VKDBoneMappingInfoPtr = std::shared_ptr<VKIBoneMappingInfo>;

// The stream form of an image, and an image back from it: empty for no image, for no bytes and for bytes
// the image reader rejects; bytes that end early throw ZTException code 1.
std::vector<uint8_t> WriteOffscreenData(const VKDOffscreenPtr& image);
// An empty pointer can mean that no image was stored or that the bytes were no usable image; the
// two can't be told apart from the result. Bytes that are cut short don't give an empty pointer
// but an exception.
VKDOffscreenPtr ReadOffscreenData(const std::vector<uint8_t>& bytes);

// The common part of the traits of tables held by pointer: one row per object, one object per row.
template <bool Compressed>
struct VKUPointerTraits {
    // Identity is kept: an object saved through two references has one row, and two references to
    // that row give one shared object when read back. With false, such an object would come back
    // as separate copies.
    static constexpr bool kPointer = true;
    // Chosen by the derived traits: false for the two image tables, true for the shared arrays,
    // textures, materials and bone mappings.
    static constexpr bool kCompressed = Compressed;
    static constexpr int32_t kVersion = 1;
};

// The traits of a table whose rows are one image's bytes.
template <class Derived>
struct VKUImageBytesTraits : VKUPointerTraits<false> {
    using Row = std::vector<uint8_t>;
    using ExportRefs = VKDNoRefs;
    using ImportRefs = VKDNoRefs;
    // Derived is still incomplete while this base is instantiated. Its label can be named inside a
    // function body, which is compiled on use, but not in a member declaration of this template.
    static const Zantor::ZTString& TypeLabel() { return Derived::kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns() {
        // Built on the first call and kept for the rest of the run, so the returned reference
        // stays valid. The label is constructed at start-up and has to exist by then.
        static const std::vector<VKDChunkColumn> columns = {
            VKDChunkColumn(Derived::ColumnLabel(), kShapeSingle, kKindData, kKindData)};
        return columns;
    }
    // The row is a single data cell, the byte vector, so the row and the cell have the same stream
    // form.
    static void WriteRow(VKIExportStream& stream, const Row& row) { stream.WriteData(row); }
    static void ReadRow(VKIImportStream& stream, Row& row) { row = stream.ReadData(); }
    // With one column there is nothing to pick, so the column number is ignored and the body
    // matches ReadRow.
    static void ReadCell(size_t, VKIImportStream& stream, Row& row) { row = stream.ReadData(); }
    // The bytes are complete in themselves, so there is no table to attach; the empty body keeps
    // the function set the same as in the traits that have refs.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>&, ExportRefs&) {}
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>&, ImportRefs&) {}
};

// "offscreen": a rejected image gives no image.
template <>
struct serialize_traits<VKDOffscreenPtr> : VKUImageBytesTraits<serialize_traits<VKDOffscreenPtr>> {
    // The same text is a column label in "texture_image". That is no clash, as type labels and
    // column labels are compared within their own kind.
    static inline const Zantor::ZTString kSerializeTypeLabel{"offscreen"};
    static inline const Zantor::ZTString kSerializeLabelOffscreenData{"offscreen_data"};
    static const Zantor::ZTString& ColumnLabel() { return kSerializeLabelOffscreenData; }
    // A null image goes through WriteOffscreenData as well and gives an empty row, which
    // ReadOffscreenData turns back into null.
    static Row MakeRow(ExportRefs&, const VKDOffscreenPtr& image) { return WriteOffscreenData(image); }
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDOffscreenPtr& out) {
        // Replaces out even when the bytes are empty or rejected, leaving it null. If the bytes
        // end early, the exception comes before the assignment and out keeps what it held.
        out = ReadOffscreenData(row);
    }
};

// "texture_image": an image without offscreen is an empty row, and an empty row reads back as one.
template <>
struct serialize_traits<VKDTextureImagePtr> : VKUImageBytesTraits<serialize_traits<VKDTextureImagePtr>> {
    static inline const Zantor::ZTString kSerializeTypeLabel{"texture_image"};
    static inline const Zantor::ZTString kSerializeLabelOffscreen{"offscreen"};
    static const Zantor::ZTString& ColumnLabel() { return kSerializeLabelOffscreen; }
    // An image object with no offscreen still gets a row, an empty one, so it stays distinct from
    // a texture that has no image at all and holds -1.
    static Row MakeRow(ExportRefs&, const VKDTextureImagePtr& image);
    // Through the texture-image store: the live image of equal pixels, or a new one.
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDTextureImagePtr& out);
};

// The shared arrays: one table each, one column "data"; rows read back through the shared-data store.
template <class Value, class Derived>
struct VKUSharedArrayTraits : VKUPointerTraits<true> {
    using Row = Value;
    using ExportRefs = VKDNoRefs;
    using ImportRefs = VKDNoRefs;
    // An instantiation has its own copy of this text, with the same content. What tells the tables
    // apart is the type label in the derived traits.
    static inline const Zantor::ZTString kSerializeLabelData{"data"};
    static const Zantor::ZTString& TypeLabel() { return Derived::kSerializeTypeLabel; }
    // The elements stand in the row itself, so a shared array refers to no other table. The face
    // arrays do, which is why they don't use this template.
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>&, ExportRefs&) {}
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>&, ImportRefs&) {}
    // There is one column, so reading the row is reading cell 0. The reader comes from Derived,
    // because how an element is read depends on its type.
    static void ReadRow(VKIImportStream& stream, Row& row) { Derived::ReadCell(0, stream, row); }
    // A coordinate, normal, texture coordinate or weight that is no number is refused both ways.
    static Row MakeRow(ExportRefs&, const VKDSharedData<Value>& data) {
        // Checked before the copy, so an array with a NaN stops the save here and is not written.
        // The argument is dereferenced at once and must refer to an array.
        RequireFiniteElements(data->GetData());
        return data->GetData();
    }
    // Takes the row from the stream as untrusted as MakeRow takes the object: the same element
    // check is applied in this direction.
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDSharedData<Value>& out) {
        // Has to stand before the store call. Otherwise a refused array could already sit in the
        // shared store, and out would have changed.
        RequireFiniteElements(row);
        // The store hands out shared data, so arrays of equal content can end up as one object in
        // memory even when they come from different rows.
        out = GetSharedData(row);
    }
};

// One table for two uses: the next-link arrays of "vertex_array" and the material-index arrays of
// "face_array" both refer to it.
template <>
struct serialize_traits<VKDSharedData<VKDIndexVector>>
    : VKUSharedArrayTraits<VKDIndexVector, serialize_traits<VKDSharedData<VKDIndexVector>>> {
    static inline const Zantor::ZTString kSerializeTypeLabel{"flyweight_data_uint32_array"};
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    // The column number is unnamed because ReadRow passes 0 and there is no other column.
    static void ReadCell(size_t, VKIImportStream& stream, Row& row);
};

// Coordinates and normals share this table. The row number alone doesn't say which of the two an
// array is; that follows from the member of the vertex array that holds it.
template <>
struct serialize_traits<VKDSharedData<VKDVec3fVector>>
    : VKUSharedArrayTraits<VKDVec3fVector, serialize_traits<VKDSharedData<VKDVec3fVector>>> {
    static inline const Zantor::ZTString kSerializeTypeLabel{"flyweight_data_vector3_array"};
    static const std::vector<VKDChunkColumn>& Columns();
    // Has to stay in step with ReadCell, which ReadRow also goes through, so these two functions
    // fix the stored form of the array.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadCell(size_t, VKIImportStream& stream, Row& row);
};

// A separate specialisation from the one above since the element is two floats wide; the check for
// finite values applies here as well.
template <>
struct serialize_traits<VKDSharedData<VKDVec2fVector>>
    : VKUSharedArrayTraits<VKDVec2fVector, serialize_traits<VKDSharedData<VKDVec2fVector>>> {
    static inline const Zantor::ZTString kSerializeTypeLabel{"flyweight_data_vector2_array"};
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadCell(size_t, VKIImportStream& stream, Row& row);
};

// Ascending keys; of a repeated key the first entry stays.
template <>
struct serialize_traits<VKDSharedData<VKDWeightMap>>
    : VKUSharedArrayTraits<VKDWeightMap, serialize_traits<VKDSharedData<VKDWeightMap>>> {
    static inline const Zantor::ZTString kSerializeTypeLabel{"flyweight_data_weightinfo_map"};
    static const std::vector<VKDChunkColumn>& Columns();
    // Walks the map by ascending key, so two equal maps give the same bytes whatever order their
    // entries were added in.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    // If key 3 occurs twice, the value read first is kept. The second entry still has to be taken
    // off the stream, or the next read would start in the middle of this cell.
    static void ReadCell(size_t, VKIImportStream& stream, Row& row);
};

// "face_data": four vertex indices; a stored count other than 4 is refused with code 100.
template <>
struct serialize_traits<VKDFaceData> : VKULeafTraits<serialize_traits<VKDFaceData>> {
    // The size is fixed at four in memory, yet the count is stored with the cell, which is what
    // makes the check in ReadCell possible.
    struct Row {
        // A row whose cell is not read names vertex 0 four times. That differs from the four -1
        // values that stand for a face row of -1 in a face array.
        uint32_t index[4] = {0, 0, 0, 0};
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"face_data"};
    static inline const Zantor::ZTString kSerializeLabelVertexIndex{"vertex_index"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadCell(0, stream, row); }
    // A stored count of 3 or 5 is refused rather than padded or cut, since either would yield a
    // face that was never saved.
    static void ReadCell(size_t, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDFaceData& face);
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDFaceData& out);
};

// The faces as rows of "face_data", one row per face (equal faces are not merged).
template <>
struct serialize_traits<VKDSharedData<VKDFaceVector>> : VKUPointerTraits<true> {
    using Row = std::vector<int32_t>;
    // A face array takes two steps: its own cell lists rows of "face_data", and those rows hold
    // the vertex indices.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDFaceData>> faces;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDFaceData>> faces;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"flyweight_data_face_array"};
    static inline const Zantor::ZTString kSerializeLabelData{"data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // The row is a list of int32 row numbers, so the general vector helper does the work and no
    // writer of its own is needed.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteInt32Vector(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadInt32Vector(stream, row); }
    static void ReadCell(size_t, VKIImportStream& stream, Row& row) { ReadInt32Vector(stream, row); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    // Has to run before MakeObject, as the row holds nothing but numbers and the indices come from
    // the face importer.
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Three faces stored as rows 10, 11 and 12 give the row {10, 11, 12}. The list order is the
    // face order, so a face that repeats needs its number, or an equal face's own row, in each
    // place.
    static Row MakeRow(ExportRefs& refs, const VKDSharedData<VKDFaceVector>& data);
    // A face row of -1 leaves that face at four -1 values.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                           VKDSharedData<VKDFaceVector>& out);
};

// "texture": its name, operation code, two wrap modes and image.
template <>
struct serialize_traits<VKDTexturePtr> : VKUPointerTraits<true> {
    // Two references with three plain codes between them. The name and the image are resolved by
    // MakeObject; the codes are copied.
    struct Row {
        int32_t name = -1;
        // Kept as a bare number, 0 when the column is missing.
        uint32_t operation = 0;
        // A stored list {5} gives {5, 0} and a stored list {5, 6, 7} gives {5, 6}. The third value
        // is still read, because the cells after it would otherwise be out of step.
        uint32_t wrap[2] = {0, 0};
        // A row of "texture_image" and not of "offscreen", although both tables hold image bytes.
        int32_t image = -1;
    };
    // The images are a pointer table, so two textures with the same image object store the same
    // row number.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDTextureImagePtr>> images;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDTextureImagePtr>> images;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"texture"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelTextureOperation{"texture_operation"};
    static inline const Zantor::ZTString kSerializeLabelWrapMode{"wrap_mode"};
    static inline const Zantor::ZTString kSerializeLabelImage{"image"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // The wrap modes go out as one cell, so the row has four cells: name, operation, wrap modes
    // and image.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // Wrap modes past the second are read and dropped; missing ones stay 0.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDTexturePtr& texture);
    // Gives back the texture by pointer. Two materials that name the same texture row therefore
    // share one texture object.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDTexturePtr& out);
};

// "material": colours, opacity, shininess and the four texture slots; the flag bits are not stored.
template <>
struct serialize_traits<VKDMaterialPtr> : VKUPointerTraits<true> {
    // Colours, opacity and shininess stand inline; the name and the textures are row numbers.
    struct Row {
        int32_t name = -1;
        // A table without a colour's column leaves the material's own default colour.
        Imath::V3f ambient{0.2f, 0.2f, 0.2f}, diffuse{0.8f, 0.8f, 0.8f}, specular{1.0f, 1.0f, 1.0f},
            emission{0.0f, 0.0f, 0.0f};
        // A table without this column leaves 0, where the colours above fall back to a material's
        // own defaults.
        float opacity = 0.0f;
        float shininess = 0.0f;
        // The position in the list is the texture slot, so an empty slot has to keep its place.
        // With rows {4, -1, 6, 7, 9} the first four fill the slots, and 9 is looked up but finds
        // none.
        std::vector<int32_t> textures;
    };
    // The texture exporter has refs of its own for names and images, so saving a material also
    // fills those tables.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDTexturePtr>> textures;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDTexturePtr>> textures;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"material"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelAmbient{"ambient"};
    static inline const Zantor::ZTString kSerializeLabelDiffuse{"diffuse"};
    static inline const Zantor::ZTString kSerializeLabelSpecular{"specular"};
    static inline const Zantor::ZTString kSerializeLabelEmission{"emission"};
    static inline const Zantor::ZTString kSerializeLabelOpacity{"opacity"};
    static inline const Zantor::ZTString kSerializeLabelShininess{"shininess"};
    static inline const Zantor::ZTString kSerializeLabelTexture{"texture"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Eight cells: the name, four colours, opacity, shininess and the texture list.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // The four colours have one type, so a wrong column number for one of them would exchange
    // colours without an error.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The flag bits don't enter the row, so two materials that differ in them alone give equal
    // rows.
    static Row MakeRow(ExportRefs& refs, const VKDMaterialPtr& material);
    // Every stored texture row is resolved; the first four fill the slots.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDMaterialPtr& out);
};

// The traits of value tables whose rows hold int32 references alone.
template <class Derived, size_t N>
struct VKUReferenceRowTraits : VKULeafTraits<Derived> {
    // Row is a parameter of the function and not of the class, because the derived traits declare
    // their Row after this base has been instantiated.
    template <class Row>
    static void WriteRow(VKIExportStream& stream, const Row& row) {
        // Ties the struct to the column count: adding a fifth member to a row declared with N = 4
        // stops the build here instead of shifting the stored cells.
        static_assert(kIsInt32Row<Row, N>);
        int32_t cells[N];
        // Copies the bytes instead of indexing through a pointer to the first member, which the
        // language leaves undefined. It relies on the row being N int32 values with no gaps.
        std::memcpy(cells, &row, sizeof cells);
        // The order of declaration in the struct is the order in the file: {5, 6, -1, 8} is
        // written as 5, 6, -1, 8. Swapping two members would compile and change the format.
        for (int32_t cell : cells) stream.WriteInt32(cell);
    }
    template <class Row>
    static void ReadRow(VKIImportStream& stream, Row& row) {
        static_assert(kIsInt32Row<Row, N>);
        int32_t cells[N];
        // Fills the local array first. If the stream throws halfway, the row has not been touched.
        for (int32_t& cell : cells) cell = stream.ReadInt32();
        // Overwrites the row as a whole; values it held before are gone, unlike in ReadCell.
        std::memcpy(&row, cells, sizeof cells);
    }
    template <class Row>
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row) {
        static_assert(kIsInt32Row<Row, N>);
        int32_t cells[N];
        // Starts from the row's present values so that the copy back changes one member alone. A
        // stored 7 for column 2 turns {-1, -1, -1, -1} into {-1, -1, 7, -1}.
        std::memcpy(cells, &row, sizeof cells);
        // The column number indexes the array directly and has to be below N.
        cells[column] = stream.ReadInt32();
        std::memcpy(&row, cells, sizeof cells);
    }
};

// "vertex_array": rows of the shared position, normal, uv and next-link arrays.
template <>
struct serialize_traits<VKDPresetVertexArray> : VKUReferenceRowTraits<serialize_traits<VKDPresetVertexArray>, 4> {
    // Four int32 members for the N = 4 given to the base; no other member type would fit the byte
    // copies there.
    struct Row {
        int32_t coordinate = -1, normal = -1, uv = -1, nextLinkIndex = -1;
    };
    // The vector3 exporter serves both coordinate and normal. If a preset uses one shared array
    // for the two, both cells hold the same number.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec3fVector>>> vector3;
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec2fVector>>> vector2;
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>> uint32;
    };
    // Three importers for four cells, as the coordinate and the normal are looked up in the same
    // table.
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec3fVector>>> vector3;
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec2fVector>>> vector2;
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>> uint32;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"vertex_array"};
    static inline const Zantor::ZTString kSerializeLabelCoordinate{"coordinate"};
    static inline const Zantor::ZTString kSerializeLabelNormal{"normal"};
    static inline const Zantor::ZTString kSerializeLabelUV{"uv"};
    static inline const Zantor::ZTString kSerializeLabelNextLinkIndex{"next_link_index"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The row itself is not merged with an equal one, since this is a value table. The arrays
    // behind it are pointer tables, so their rows can be shared.
    static Row MakeRow(ExportRefs& refs, const VKDPresetVertexArray& vertices);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetVertexArray& out);
};

// "face_array": rows of the shared face and material-index arrays.
template <>
struct serialize_traits<VKDPresetFaceArray> : VKUReferenceRowTraits<serialize_traits<VKDPresetFaceArray>, 2> {
    // Two int32 members for N = 2, in the order in which the cells are stored.
    struct Row {
        int32_t faceData = -1, materialIndex = -1;
    };
    // The uint32 exporter is the one the vertex arrays use for their next links; material indices
    // and links lie in one table.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDFaceVector>>> faces;
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>> uint32;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDFaceVector>>> faces;
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>> uint32;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"face_array"};
    static inline const Zantor::ZTString kSerializeLabelFaceData{"face_data"};
    static inline const Zantor::ZTString kSerializeLabelMaterialIndex{"material_index"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Adds the face array and the index array to their tables first, because their row numbers are
    // what this row consists of.
    static Row MakeRow(ExportRefs& refs, const VKDPresetFaceArray& faces);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetFaceArray& out);
};

// "mesh": names, location, arrays and materials by row; never merged.
template <>
struct serialize_traits<VKDPresetMesh> : VKULeafTraits<serialize_traits<VKDPresetMesh>> {
    struct Row {
        // The name and the node name are both rows of the "name" table. The node is known to the
        // mesh by its name and not by a row of "node".
        int32_t name = -1, nodeName = -1, location = -1, vertexArray = -1, faceArray = -1;
        // Materials are a pointer table, so two meshes with the same material object hold the same
        // number here.
        std::vector<int32_t> materials;
    };
    // Names, locations and both array tables hold values, so a mesh adds rows of its own there;
    // the material exporter is the one that gives a shared object a single row.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
        std::shared_ptr<VKIExporterT<VKDPresetVertexArray>> vertexArrays;
        std::shared_ptr<VKIExporterT<VKDPresetFaceArray>> faceArrays;
        std::shared_ptr<VKIExporterT<VKDMaterialPtr>> materials;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
        std::shared_ptr<VKIImporterT<VKDPresetVertexArray>> vertexArrays;
        std::shared_ptr<VKIImporterT<VKDPresetFaceArray>> faceArrays;
        std::shared_ptr<VKIImporterT<VKDMaterialPtr>> materials;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"mesh"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelNodeName{"nodename"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelVertexArray{"vertex_array"};
    static inline const Zantor::ZTString kSerializeLabelFaceArray{"face_array"};
    static inline const Zantor::ZTString kSerializeLabelMaterialData{"material_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Six cells: five references in declaration order, then the material list.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // Can't use the byte copy of VKUReferenceRowTraits, as the row ends in a vector; the columns
    // have to be told apart one by one.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Two meshes over the same geometry get separate rows in "vertex_array" and "face_array", and
    // those rows can point to the same shared arrays. So the large data is stored once even though
    // meshes are not merged.
    static Row MakeRow(ExportRefs& refs, const VKDPresetMesh& mesh);
    // Material list swapped in only after all of the row's materials were obtained.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetMesh& out);
};

// "shape": the deltas as three parallel arrays in ascending vertex order.
template <>
struct serialize_traits<VKDPresetShape> : VKULeafTraits<serialize_traits<VKDPresetShape>> {
    // Both names are rows of the "name" table; the mesh is referred to by name, so a shape needs
    // no mesh row to be read.
    struct Row {
        int32_t name = -1, meshName = -1;
        // Entry i of the three arrays belongs together: with indices {4, 9}, the second coordinate
        // and the second normal are the deltas of vertex 9.
        std::vector<uint32_t> indices;
        std::vector<Imath::V3f> coordinates, normals;
    };
    // The deltas stand inline in the row, which leaves the two names as the sole references.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"shape"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelMeshName{"mesh_name"};
    static inline const Zantor::ZTString kSerializeLabelDeformIndex{"deform_index"};
    static inline const Zantor::ZTString kSerializeLabelDeformCoordinate{"deform_coordinate"};
    static inline const Zantor::ZTString kSerializeLabelDeformNormal{"deform_normal"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Five cells, with each array carried as a cell of its own. A file can therefore hold arrays
    // of unequal length, and the check in MakeObject is what catches that.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The three arrays have to grow together, one entry of each per vertex, since MakeObject
    // refuses arrays of different lengths.
    static Row MakeRow(ExportRefs& refs, const VKDPresetShape& shape);
    // Arrays of different lengths are refused with code 100; present entries of the shape stay.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetShape& out);
};

// "skin": names by row, the weights as a shared map's row, the bind matrix inline.
template <>
struct serialize_traits<VKDPresetSkin> : VKULeafTraits<serialize_traits<VKDPresetSkin>> {
    // The bone and the mesh are given by name, the weights by a row of
    // "flyweight_data_weightinfo_map".
    struct Row {
        int32_t boneName = -1, meshName = -1, weightInfo = -1;
        // Has no start value of its own here; until its cell is read it holds whatever M44d's
        // default constructor makes.
        M44d bindMatrix;
    };
    // Weight maps are a pointer table, so two skins that share one map store it once.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDSharedData<VKDWeightMap>>> weights;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDSharedData<VKDWeightMap>>> weights;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"skin"};
    static inline const Zantor::ZTString kSerializeLabelBoneName{"bone_name"};
    static inline const Zantor::ZTString kSerializeLabelMeshName{"mesh_name"};
    static inline const Zantor::ZTString kSerializeLabelWeightInfo{"weight_info"};
    static inline const Zantor::ZTString kSerializeLabelBindMatrix{"bind_matrix"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // The first three columns have the same type and the matrix a different one, so an exchange
    // among the three would read without complaint.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDPresetSkin& skin);
    // Three of the four members need a lookup, two in the names and one in the weight maps; the
    // matrix is taken over from the row.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetSkin& out);
};

// "node": names and location by row, the scale inline; a row read by label starts at scale 0.
template <>
struct serialize_traits<VKDPresetNode> : VKULeafTraits<serialize_traits<VKDPresetNode>> {
    struct Row {
        // The parent is a row of the "name" table and not of "node". The hierarchy rests on names,
        // so a node can be stored ahead of its parent.
        int32_t name = -1, parentName = -1, location = -1;
        V3d scale{0.0, 0.0, 0.0};
    };
    // Both names go through the one name exporter.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"node"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelParentName{"parent_name"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelScale{"scale"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Four cells, the three references and then the scale as one cell.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDPresetNode& node);
    // Resolves the names and the location; the parent stays a name, and finding the node that
    // bears it is not part of this step.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetNode& out);
};

// "preset_3d_item": the five lists by row; last column holds the derived model kind.
template <>
struct serialize_traits<VKDPreset3DItem> : VKULeafTraits<serialize_traits<VKDPreset3DItem>> {
    // The eight cells of an item: name, identifier, five lists and the model kind. The identifier
    // stands in the row itself, next to the name, which is a reference.
    struct Row {
        int32_t name = -1;
        VKDUuid uuid;
        // Rigid nodes and bone nodes are both rows of the "node" table; what kind a node is
        // follows from the list that names it and not from its row.
        std::vector<int32_t> rigidNodes, meshes, boneNodes, skins, shapes;
        // A table without this column leaves 0.
        uint32_t derivedModelKind = 0;
    };
    // Five exporters for six referring cells, since one node exporter serves the rigid and the
    // bone nodes.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
        std::shared_ptr<VKIExporterT<VKDPresetNode>> nodes;
        std::shared_ptr<VKIExporterT<VKDPresetMesh>> meshes;
        std::shared_ptr<VKIExporterT<VKDPresetSkin>> skins;
        std::shared_ptr<VKIExporterT<VKDPresetShape>> shapes;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
        std::shared_ptr<VKIImporterT<VKDPresetNode>> nodes;
        std::shared_ptr<VKIImporterT<VKDPresetMesh>> meshes;
        std::shared_ptr<VKIImporterT<VKDPresetSkin>> skins;
        std::shared_ptr<VKIImporterT<VKDPresetShape>> shapes;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_3d_item"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelUuid{"uuid"};
    static inline const Zantor::ZTString kSerializeLabelRigidNode{"rigid_node"};
    static inline const Zantor::ZTString kSerializeLabelMesh{"mesh"};
    static inline const Zantor::ZTString kSerializeLabelBoneNode{"bone_node"};
    static inline const Zantor::ZTString kSerializeLabelSkin{"skin"};
    static inline const Zantor::ZTString kSerializeLabelShape{"shape"};
    static inline const Zantor::ZTString kSerializeLabelDerivedModelKind{"derived_model_kind"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Five cells in a row are lists of int32, so their order here and in ReadCell has to agree
    // exactly; an exchange would send the numbers to the wrong tables.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The elements of the lists are values, so a node that an item has in both node lists gets two
    // rows in "node".
    static Row MakeRow(ExportRefs& refs, const VKDPreset3DItem& item);
    // The five lists are replaced, a -1 giving a default element in its place.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPreset3DItem& out);
};

// "preset_displacement": the location by row and the pivot inline.
template <>
struct serialize_traits<VKDPresetDisplacement> : VKULeafTraits<serialize_traits<VKDPresetDisplacement>> {
    struct Row {
        // A row of "location", or -1 for none, as opposed to the pivot, which stands in this row.
        int32_t location = -1;
        V3d pivot{0.0, 0.0, 0.0};
    };
    // The movable nodes refer to displacements, and displacements refer to locations, so this is
    // the middle step of that chain.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_displacement"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelRotationPivot{"rotation_pivot"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    // Column 0 is the location and column 1 the pivot, in the order in which WriteRow puts them
    // out.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The exporter for locations has to be attached first, as the location's row number is needed
    // for this row.
    static Row MakeRow(ExportRefs& refs, const VKDPresetDisplacement& displacement);
    // A -1 location row gives the default location.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetDisplacement& out);
};

// One int32 cell, then a map of int32 to int32: the row of a character alignment.
struct VKDLocationPoseRow {
    int32_t location = -1;
    // From a name row to a location row. Keys count in one table and values in another, so the two
    // numbers of an entry can't be compared.
    std::map<int32_t, int32_t> pose;
};
// Writes the map by ascending name row, the order in which std::map walks its keys.
void WriteLocationPoseRow(VKIExportStream& stream, const VKDLocationPoseRow& row);
// Reads both parts in the written order, the reference and then the map; ReadLocationPoseCell
// below is for one of them alone.
void ReadLocationPoseRow(VKIImportStream& stream, VKDLocationPoseRow& row);
// Column 0 the reference, any other the map.
void ReadLocationPoseCell(size_t column, VKIImportStream& stream, VKDLocationPoseRow& row);

// "preset_character_alignment": the location by row, the pose as name rows to location rows.
template <>
struct serialize_traits<VKDPresetCharacterAlignment> : VKULeafTraits<serialize_traits<VKDPresetCharacterAlignment>> {
    using Row = VKDLocationPoseRow;
    // The location exporter serves the alignment's own location and those of the pose; the names
    // are needed for the keys of the pose.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_character_alignment"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelPose{"pose"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // The row struct stands outside these traits with its own stream functions, so the members
    // here just forward to them.
    static void WriteRow(VKIExportStream& stream, const Row& row) { WriteLocationPoseRow(stream, row); }
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadLocationPoseRow(stream, row); }
    // Defined apart from the free function ReadLocationPoseCell, which treats any column but 0 as
    // the map.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The bones in identifier order, so that a save is the same bytes every time.
    static Row MakeRow(ExportRefs& refs, const VKDPresetCharacterAlignment& alignment);
    // Resolves both halves of each pose entry, the key to a name and the value to a location. A
    // missing importer in either slot would leave the pose without a way back.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                           VKDPresetCharacterAlignment& out);
};

// "catalog_movable_node": key -> displacement row; a NaN key is refused with code 100.
template <>
struct serialize_traits<VKDSaveDataMovableNode> : VKULeafTraits<serialize_traits<VKDSaveDataMovableNode>> {
    using Row = std::map<double, int32_t>;
    // The keys stand in the row as doubles, so displacements are the one table that needs an
    // exporter.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDPresetDisplacement>> displacements;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDPresetDisplacement>> displacements;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_movable_node"};
    static inline const Zantor::ZTString kSerializeLabelDisplacement{"displacement"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    // The row is one cell holding the whole map.
    static void ReadRow(VKIImportStream& stream, Row& row) { ReadCell(0, stream, row); }
    // A NaN has to be kept out of the map: it compares false against any key, which breaks the
    // ordering std::map relies on and makes lookups unpredictable.
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Keys are copied as doubles without rounding. The tolerance comes in when MakeObject puts the
    // entries into a node.
    static Row MakeRow(ExportRefs& refs, const VKDSaveDataMovableNode& node);
    // Keys within the tolerance of one read before are dropped.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSaveDataMovableNode& out);
};

// Name row -> matrix, ascending by row; of a repeated key the first entry stays.
void WriteNameMatrixMap(VKIExportStream& stream, const std::map<int32_t, M44d>& entries);
// The second of two entries for the same name row is read in full and then dropped, so the stream
// stands at the right place for the next entry.
void ReadNameMatrixMap(VKIImportStream& stream, std::map<int32_t, M44d>& entries);

// "preset_bonemappinginfo": the pairs by row and both matrix maps keyed by name rows.
template <>
struct serialize_traits<VKDPresetBoneMappingInfo> : VKULeafTraits<serialize_traits<VKDPresetBoneMappingInfo>> {
    struct Row {
        // Rows of "preset_bonegrouppair", kept in list order.
        std::vector<int32_t> pairs;
        // Keyed by name rows of the one "name" table, with the matrices inline. A bone that occurs
        // in both maps has its matrix in each.
        std::map<int32_t, M44d> sourceMatrices, destinationMatrices;
    };
    // The pair exporter writes its chain names through the same name table that the matrix keys
    // use.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDPresetBoneGroupPair>> pairs;
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDPresetBoneGroupPair>> pairs;
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_bonemappinginfo"};
    static inline const Zantor::ZTString kSerializeLabelIsBoneGroupPair{"bone_group_pair"};
    static inline const Zantor::ZTString kSerializeLabelSrcNameMatrix{"src_name_matrix"};
    static inline const Zantor::ZTString kSerializeLabelDstNameMatrix{"dst_name_matrix"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    // Three cells: the pairs, the source matrices and the destination matrices. Both maps have the
    // same type, so the reader has to keep this order or the two sides are exchanged.
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The matrices in identifier order, so that a save is the same bytes every time.
    static Row MakeRow(ExportRefs& refs, const VKDPresetBoneMappingInfo& preset);
    // Needs both importers: the pairs are resolved as whole objects, while for the matrices just
    // the keys are looked up.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetBoneMappingInfo& out);
};

// "bone_mapping_info": each mapping object gets one row naming its preset row.
template <>
struct serialize_traits<VKDBoneMappingInfoPtr> : VKUPointerTraits<true> {
    struct Row {
        // A row of "preset_bonemappinginfo", where the content lies. This table adds the identity
        // of the object, so a mapping used in two places stays one object.
        int32_t preset = -1;
    };
    // One step away from the data: the preset exporter has refs of its own for pairs and names.
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDPresetBoneMappingInfo>> presets;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDPresetBoneMappingInfo>> presets;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"bone_mapping_info"};
    static inline const Zantor::ZTString kSerializeLabelPreset{"preset"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row) { stream.WriteInt32(row.preset); }
    static void ReadRow(VKIImportStream& stream, Row& row) { row.preset = stream.ReadInt32(); }
    // The single cell is the whole row, so the column number is not looked at.
    static void ReadCell(size_t, VKIImportStream& stream, Row& row) { row.preset = stream.ReadInt32(); }
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Flattens the linked mapping into a preset, for which BoneMappingInfoToPreset below is the
    // conversion, and stores the number of the preset's row.
    static Row MakeRow(ExportRefs& refs, const VKDBoneMappingInfoPtr& info);
    // Goes the other way round: the preset is resolved first and the mapping object is then built
    // from it.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDBoneMappingInfoPtr& out);
};

// The flat form of a mapping and back; no mapping, or one without a root pair, gives an empty result.
void BoneMappingInfoToPreset(const VKDBoneMappingInfoPtr& info, VKDPresetBoneMappingInfo& out);
// Rebuilds the linked form from the flat pairs and matrices. A preset without a root pair gives an
// empty pointer, so the caller has to allow for one.
VKDBoneMappingInfoPtr PresetToBoneMappingInfo(const VKDPresetBoneMappingInfo& preset);

// The get-or-create and attach functions of each table above.
std::shared_ptr<VKIExporterT<VKDOffscreenPtr>> GetOrCreateOffscreenExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
// Reads a table that no other traits in this header refer to, so it is reached by a direct call
// such as the one in CreateAllImporters.
std::shared_ptr<VKIImporterT<VKDOffscreenPtr>> GetOrCreateOffscreenImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachOffscreenExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDOffscreenPtr>>& slot);
void AttachOffscreenImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDOffscreenPtr>>& slot);

// Behind the image cell of "texture". The offscreen table also holds image bytes but has an
// exporter and a row numbering of its own.
std::shared_ptr<VKIExporterT<VKDTextureImagePtr>> GetOrCreateTextureImageExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDTextureImagePtr>> GetOrCreateTextureImageImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachTextureImageExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDTextureImagePtr>>& slot);
void AttachTextureImageImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDTextureImagePtr>>& slot);

// Shared by the vertex arrays and the face arrays; both have to get their uint32 slot from here
// for their row numbers to refer to the same table.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>> GetOrCreateUInt32ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>> GetOrCreateUInt32ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
// Fills the uint32 slot in the ExportRefs of the vertex array or of the face array.
void AttachUInt32ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                               std::shared_ptr<VKIExporterT<VKDSharedData<VKDIndexVector>>>& slot);
void AttachUInt32ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                               std::shared_ptr<VKIImporterT<VKDSharedData<VKDIndexVector>>>& slot);

// Holds coordinates and normals together, so a vertex array needs one slot for the two.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec3fVector>>> GetOrCreateVector3ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec3fVector>>> GetOrCreateVector3ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachVector3ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec3fVector>>>& slot);
void AttachVector3ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec3fVector>>>& slot);

// The element type differs from that of the vector3 table, so the two exporters can't be confused:
// passing the wrong slot does not compile.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec2fVector>>> GetOrCreateVector2ArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec2fVector>>> GetOrCreateVector2ArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachVector2ArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDSharedData<VKDVec2fVector>>>& slot);
void AttachVector2ArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDSharedData<VKDVec2fVector>>>& slot);

// Works on whole arrays of faces, "flyweight_data_face_array". GetOrCreateFaceDataExporter below
// is for the single faces in "face_data", and GetOrCreateFaceArrayExporter for the "face_array"
// rows that join faces and material indices.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDFaceVector>>> GetOrCreateFaceDataArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSharedData<VKDFaceVector>>> GetOrCreateFaceDataArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachFaceDataArrayExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                 std::shared_ptr<VKIExporterT<VKDSharedData<VKDFaceVector>>>& slot);
void AttachFaceDataArrayImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                 std::shared_ptr<VKIImporterT<VKDSharedData<VKDFaceVector>>>& slot);

// Used by the skins, which hold a weight map by row number.
std::shared_ptr<VKIExporterT<VKDSharedData<VKDWeightMap>>> GetOrCreateWeightInfoMapExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSharedData<VKDWeightMap>>> GetOrCreateWeightInfoMapImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachWeightInfoMapExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                 std::shared_ptr<VKIExporterT<VKDSharedData<VKDWeightMap>>>& slot);
void AttachWeightInfoMapImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                 std::shared_ptr<VKIImporterT<VKDSharedData<VKDWeightMap>>>& slot);

// The lowest of the three face tables; its rows hold vertex indices and refer to nothing else.
std::shared_ptr<VKIExporterT<VKDFaceData>> GetOrCreateFaceDataExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDFaceData>> GetOrCreateFaceDataImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachFaceDataExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDFaceData>>& slot);
void AttachFaceDataImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDFaceData>>& slot);

// Stands between materials and images: a material names texture rows, and a texture names an image
// row.
std::shared_ptr<VKIExporterT<VKDTexturePtr>> GetOrCreateTextureExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDTexturePtr>> GetOrCreateTextureImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachTextureExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDTexturePtr>>& slot);
void AttachTextureImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDTexturePtr>>& slot);

// Has to be the manager's one exporter, or a material shared by two meshes would be given rows in
// two numberings.
std::shared_ptr<VKIExporterT<VKDMaterialPtr>> GetOrCreateMaterialExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDMaterialPtr>> GetOrCreateMaterialImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachMaterialExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDMaterialPtr>>& slot);
void AttachMaterialImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDMaterialPtr>>& slot);

// Leads on to the shared arrays of vectors and indices through the refs of its traits.
std::shared_ptr<VKIExporterT<VKDPresetVertexArray>> GetOrCreateVertexArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetVertexArray>> GetOrCreateVertexArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachVertexArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetVertexArray>>& slot);
void AttachVertexArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetVertexArray>>& slot);

// Leads on to the face arrays and, for the material indices, to the same uint32 table as the
// vertex arrays.
std::shared_ptr<VKIExporterT<VKDPresetFaceArray>> GetOrCreateFaceArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetFaceArray>> GetOrCreateFaceArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachFaceArrayExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetFaceArray>>& slot);
void AttachFaceArrayImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetFaceArray>>& slot);

// Used by the 3D item and by the form tables of VKSerializeStage.h, so meshes of both lie in one
// "mesh" table.
std::shared_ptr<VKIExporterT<VKDPresetMesh>> GetOrCreateMeshExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetMesh>> GetOrCreateMeshImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachMeshExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetMesh>>& slot);
void AttachMeshImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetMesh>>& slot);

// Needs just the name exporter, since the deltas are stored in the shape's row.
std::shared_ptr<VKIExporterT<VKDPresetShape>> GetOrCreateShapeExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetShape>> GetOrCreateShapeImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachShapeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetShape>>& slot);
void AttachShapeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetShape>>& slot);

// Leads on to the names and the weight maps.
std::shared_ptr<VKIExporterT<VKDPresetSkin>> GetOrCreateSkinExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetSkin>> GetOrCreateSkinImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachSkinExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetSkin>>& slot);
void AttachSkinImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetSkin>>& slot);

// Serves the 3D item for its rigid and bone nodes and the stage tables for theirs.
std::shared_ptr<VKIExporterT<VKDPresetNode>> GetOrCreateNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetNode>> GetOrCreateNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetNode>>& slot);
void AttachNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetNode>>& slot);

// The top of the preset tables for a model: through its refs it leads to nodes, meshes, skins and
// shapes, and from there to their arrays, materials and images.
std::shared_ptr<VKIExporterT<VKDPreset3DItem>> GetOrCreate3DItemExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
// One call sets up reading for that whole group, which is how CreateAllImporters uses it.
std::shared_ptr<VKIImporterT<VKDPreset3DItem>> GetOrCreate3DItemImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void Attach3DItemExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPreset3DItem>>& slot);
void Attach3DItemImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPreset3DItem>>& slot);

// Reached from the movable nodes, whose maps hold displacement rows.
std::shared_ptr<VKIExporterT<VKDPresetDisplacement>> GetOrCreatePresetDisplacementExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetDisplacement>> GetOrCreatePresetDisplacementImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachPresetDisplacementExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetDisplacement>>& slot);
void AttachPresetDisplacementImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetDisplacement>>& slot);

// Also used by the situation tables of VKSerializeStage.h for their character alignment lists.
std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>> GetOrCreatePresetCharacterAlignmentExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>> GetOrCreatePresetCharacterAlignmentImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachPresetCharacterAlignmentExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                            std::shared_ptr<VKIExporterT<VKDPresetCharacterAlignment>>& slot);
void AttachPresetCharacterAlignmentImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                            std::shared_ptr<VKIImporterT<VKDPresetCharacterAlignment>>& slot);

// The start of the chain from movable node to displacement to location.
std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>> GetOrCreateMovableNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>> GetOrCreateMovableNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachMovableNodeExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDSaveDataMovableNode>>& slot);
void AttachMovableNodeImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDSaveDataMovableNode>>& slot);

// Handles the flat form, a value table; the mapping objects themselves go through
// GetOrCreateBoneMappingInfoExporter.
std::shared_ptr<VKIExporterT<VKDPresetBoneMappingInfo>> GetOrCreatePresetBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetBoneMappingInfo>> GetOrCreatePresetBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachPresetBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDPresetBoneMappingInfo>>& slot);
void AttachPresetBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDPresetBoneMappingInfo>>& slot);

// Handles the mapping objects by pointer and passes their content on to the flat table above, so
// that a mapping held in two places is stored once.
std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>> GetOrCreateBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>> GetOrCreateBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
// Gives a referring table the pointer version of the exporter. The slot's type keeps it apart from
// the one for the flat presets.
void AttachBoneMappingInfoExporter(
    const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDBoneMappingInfoPtr>>& slot);
void AttachBoneMappingInfoImporter(
    const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDBoneMappingInfoPtr>>& slot);

} // namespace Velkor::serialize
