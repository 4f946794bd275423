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

namespace Velkor::serialize {

// The common part of the traits of value types that refer to no other table, stored in the compressed
// part at version 1.
template <class Traits>
struct VKULeafTraits {
    using ExportRefs = VKDNoRefs;
    using ImportRefs = VKDNoRefs;
    static constexpr bool kPointer = false;
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = 1;
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& m, ExportRefs& r) { AttachNone(m, r); }
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& m, ImportRefs& r) { AttachNone(m, r); }
};

// A row of the "name" table: a text map (slot -> text) and the identifier.
struct VKDNameRow {
    VKDTextMap texts;
    VKDUuid uuid;
};

template <>
struct serialize_traits<VKDName> : VKULeafTraits<serialize_traits<VKDName>> {
    using Row = VKDNameRow;
    static inline const Zantor::ZTString kSerializeTypeLabel{"name"};
    static inline const Zantor::ZTString kSerializeLabelString{"string"};
    static inline const Zantor::ZTString kSerializeLabelUuid{"uuid"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDName& name);
    // Slot 1 from the context's name text table when it knows the identifier.
    static void MakeObject(const VKDImporterContext& context, ImportRefs&, const Row& row, VKDName& out);
};

// "location": position and rotation; the rotation is normalised when read back.
template <>
struct serialize_traits<VKDLocation> : VKULeafTraits<serialize_traits<VKDLocation>> {
    struct Row {
        V3d position{0.0, 0.0, 0.0};
        Quatd rotation{1.0, 0.0, 0.0, 0.0};
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"location"};
    static inline const Zantor::ZTString kSerializeLabelPosition{"position"};
    static inline const Zantor::ZTString kSerializeLabelRotation{"rotation"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static Row MakeRow(ExportRefs&, const VKDLocation& location);
    // Through RowToLocation.
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDLocation& out);
};

// "camera_preset": the up guide stored as floats, the frustum's bottom before its top.
template <>
struct serialize_traits<VKDPresetCamera> : VKULeafTraits<serialize_traits<VKDPresetCamera>> {
    struct Row {
        V3d position{0.0, 0.0, 0.0};
        Quatd rotation{1.0, 0.0, 0.0, 0.0};
        double targetDistance = 0.0;
        Imath::V3f upGuide{0.0f, 0.0f, 0.0f};
        double twist = 0.0;
        double nearPlane = 0.0, farPlane = 0.0, left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
        uint32_t orthographic = 0;
    };
    using Location = serialize_traits<VKDLocation>;
    static inline const Zantor::ZTString kSerializeTypeLabel{"camera_preset"};
    // The location's texts, shared by both tables; the camera's name for the position is spelt so.
    static inline const Zantor::ZTString& kSerializeLabelPosision = Location::kSerializeLabelPosition;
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
    static void MakeObject(const VKDImporterContext&, ImportRefs&, const Row& row, VKDPresetCamera& out);
};

// "preset_bonegrouppair": the flag, both chains as rows of the "name" table, the parent index unchanged.
template <>
struct serialize_traits<VKDPresetBoneGroupPair> {
    static constexpr bool kPointer = false;
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = 1;
    struct Row {
        int32_t isLongFormat = 0;
        std::vector<int32_t> sourceNames, destinationNames;
        int32_t parent = -1;
    };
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
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // Every name becomes a new row of the "name" table.
    static Row MakeRow(ExportRefs& refs, const VKDPresetBoneGroupPair& pair);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDPresetBoneGroupPair& out);
};

// The conversions between a camera preset and its row: the up guide rounded to floats and widened back,
// the rotation kept as stored.
serialize_traits<VKDPresetCamera>::Row CameraPresetToRow(const VKDPresetCamera& camera);
void RowToCameraPreset(const serialize_traits<VKDPresetCamera>::Row& row, VKDPresetCamera& out);
// The location of a row, its rotation normalised (a zero quaternion becomes the identity).
void RowToLocation(const serialize_traits<VKDLocation>::Row& row, VKDLocation& out);

std::shared_ptr<VKIExporterT<VKDName>> GetOrCreateNameExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDName>> GetOrCreateNameImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachNameExporter(const std::shared_ptr<VKCExporterManager>& manager, std::shared_ptr<VKIExporterT<VKDName>>& slot);
void AttachNameImporter(const std::shared_ptr<VKCImporterManager>& manager, std::shared_ptr<VKIImporterT<VKDName>>& slot);
std::shared_ptr<VKIExporterT<VKDLocation>> GetOrCreateLocationExporter(const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDLocation>> GetOrCreateLocationImporter(const std::shared_ptr<VKCImporterManager>& manager);
void AttachLocationExporter(const std::shared_ptr<VKCExporterManager>& manager,
                            std::shared_ptr<VKIExporterT<VKDLocation>>& slot);
void AttachLocationImporter(const std::shared_ptr<VKCImporterManager>& manager,
                            std::shared_ptr<VKIImporterT<VKDLocation>>& slot);
std::shared_ptr<VKIExporterT<VKDPresetCamera>> GetOrCreateCameraPresetExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetCamera>> GetOrCreateCameraPresetImporter(
    const std::shared_ptr<VKCImporterManager>& manager);
void AttachCameraPresetExporter(const std::shared_ptr<VKCExporterManager>& manager,
                                std::shared_ptr<VKIExporterT<VKDPresetCamera>>& slot);
void AttachCameraPresetImporter(const std::shared_ptr<VKCImporterManager>& manager,
                                std::shared_ptr<VKIImporterT<VKDPresetCamera>>& slot);

std::shared_ptr<VKIExporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairExporter(
    const std::shared_ptr<VKCExporterManager>& manager);
std::shared_ptr<VKIImporterT<VKDPresetBoneGroupPair>> GetOrCreateBoneGroupPairImporter(
    const std::shared_ptr<VKCImporterManager>& manager);

// The type labels of every stored type built, for the check that they are unique.
std::vector<Zantor::ZTString> GetStoredTypeLabels();
// Gets or creates the importers of every stored type built (a reader of any file made so far).
void CreateAllImporters(const std::shared_ptr<VKCImporterManager>& manager);

} // namespace Velkor::serialize
