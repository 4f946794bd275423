#pragma once
// The physics preset tables: rigid bodies ("preset_bullet_rigidbody"), constraints
// ("preset_bullet_constraint") and the items that list them ("preset_bullet_item"); skirt collisions
// ("preset_skirtcollision"), skirt face arrays ("preset_facearray"), skirt nets ("preset_skirtnet", the one
// table at version 2) and the skirt presets that join them ("preset_skirt"). Names and locations are rows
// of the "name" and "location" tables. Presets come from downloaded files: a record is filled only once
// every reference of its row has resolved.
#include <memory>
#include <vector>

#include "velkor/core/VKDBulletPreset.h"
#include "velkor/core/VKDSkirtPreset.h"
#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

// The common part of these traits: value types in the compressed part.
template <int32_t Version>
struct VKUPresetFlags {
    static constexpr bool kPointer = false;
    static constexpr bool kCompressed = true;
    static constexpr int32_t kVersion = Version;
};

struct VKDNameLocationRefs {
    std::shared_ptr<VKIExporterT<VKDName>> names;
    std::shared_ptr<VKIExporterT<VKDLocation>> locations;
};
struct VKDNameLocationImportRefs {
    std::shared_ptr<VKIImporterT<VKDName>> names;
    std::shared_ptr<VKIImporterT<VKDLocation>> locations;
};

// "preset_bullet_rigidbody": names and location by row, the other fields in place; gravity is not stored.
template <>
struct serialize_traits<VKDBulletPresetRigidBody> : VKUPresetFlags<1> {
    // What a row read by label holds for a column the file lacks.
    struct Row {
        int32_t name = -1, nodeName = -1;
        uint32_t shape = 0, moveMode = 0;
        V3d size{0.0, 0.0, 0.0};
        int32_t location = -1;
        double mass = 0.0, translateDamping = 0.0, rotateDamping = 0.0, restitution = 0.0, friction = 0.0;
        uint32_t groupIndex = 0, targetIndex = 0;
        Zantor::ZTString nodeDescription;
    };
    using ExportRefs = VKDNameLocationRefs;
    using ImportRefs = VKDNameLocationImportRefs;
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_bullet_rigidbody"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelNodeName{"node_name"};
    static inline const Zantor::ZTString kSerializeLabelShape{"shape"};
    static inline const Zantor::ZTString kSerializeLabelMoveMode{"move_mode"};
    static inline const Zantor::ZTString kSerializeLabelSize{"size"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelMass{"mass"};
    static inline const Zantor::ZTString kSerializeLabelTranslateDamping{"translate_damping"};
    static inline const Zantor::ZTString kSerializeLabelRotateDamping{"rotate_damping"};
    static inline const Zantor::ZTString kSerializeLabelRestitution{"restitution"};
    static inline const Zantor::ZTString kSerializeLabelFriction{"friction"};
    static inline const Zantor::ZTString kSerializeLabelGroupIndex{"group_index"};
    static inline const Zantor::ZTString kSerializeLabelTargetIndex{"target_index"};
    static inline const Zantor::ZTString kSerializeLabelNodeDescription{"node_description"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDBulletPresetRigidBody& body);
    // A reference of -1 keeps the target's name or location; the flags take the cell's low 16 bits.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDBulletPresetRigidBody& out);
};

// "preset_bullet_constraint": the three names and the location by row, the six triples in place.
template <>
struct serialize_traits<VKDBulletPresetConstraint> : VKUPresetFlags<1> {
    struct Row {
        int32_t name = -1, master = -1, slave = -1, location = -1;
        V3d translateLimitMin{0.0, 0.0, 0.0}, translateLimitMax{0.0, 0.0, 0.0};
        V3d rotateLimitMin{0.0, 0.0, 0.0}, rotateLimitMax{0.0, 0.0, 0.0};
        V3d translateStiffness{0.0, 0.0, 0.0}, rotateStiffness{0.0, 0.0, 0.0};
    };
    using ExportRefs = VKDNameLocationRefs;
    using ImportRefs = VKDNameLocationImportRefs;
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_bullet_constraint"};
    static inline const Zantor::ZTString kSerializeLabelName{"name"};
    static inline const Zantor::ZTString kSerializeLabelMasterName{"master_name"};
    static inline const Zantor::ZTString kSerializeLabelSlaveName{"slave_name"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelTranslateLimitMin{"translate_limit_min"};
    static inline const Zantor::ZTString kSerializeLabelTranslateLimitMax{"translate_limit_max"};
    static inline const Zantor::ZTString kSerializeLabelRotateLimitMin{"rotate_limit_min"};
    static inline const Zantor::ZTString kSerializeLabelRotateLimitMax{"rotate_limit_max"};
    static inline const Zantor::ZTString kSerializeLabelTranslateStiffness{"translate_stiffness"};
    static inline const Zantor::ZTString kSerializeLabelRotateStiffness{"rotate_stiffness"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDBulletPresetConstraint& constraint);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row,
                           VKDBulletPresetConstraint& out);
};

// "preset_bullet_item": the bodies' rows, the constraints' rows; nothing is shared between items.
template <>
struct serialize_traits<VKDBulletPresetItem> : VKUPresetFlags<1> {
    struct Row {
        std::vector<int32_t> rigidBodies, constraints;
    };
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDBulletPresetRigidBody>> rigidBodies;
        std::shared_ptr<VKIExporterT<VKDBulletPresetConstraint>> constraints;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDBulletPresetRigidBody>> rigidBodies;
        std::shared_ptr<VKIImporterT<VKDBulletPresetConstraint>> constraints;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_bullet_item"};
    static inline const Zantor::ZTString kSerializeLabelRigidBody{"rigid_body"};
    static inline const Zantor::ZTString kSerializeLabelConstraint{"constraint"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDBulletPresetItem& item);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDBulletPresetItem& out);
};

// "preset_skirtcollision": bone name and location by row, radius and length in place.
template <>
struct serialize_traits<VKDSkirtPresetCollision> : VKUPresetFlags<1> {
    struct Row {
        int32_t boneName = -1, location = -1;
        double radius = 0.0, length = 0.0;
    };
    using ExportRefs = VKDNameLocationRefs;
    using ImportRefs = VKDNameLocationImportRefs;
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_skirtcollision"};
    static inline const Zantor::ZTString kSerializeLabelBoneName{"bone_name"};
    static inline const Zantor::ZTString kSerializeLabelLocation{"location"};
    static inline const Zantor::ZTString kSerializeLabelRadius{"radius"};
    static inline const Zantor::ZTString kSerializeLabelLength{"length"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDSkirtPresetCollision& collision);
    // A reference of -1 gives the nil name or the identity location.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPresetCollision& out);
};

// "preset_facearray": the mesh name by row, the face indices in place.
template <>
struct serialize_traits<VKDSkirtPresetFaceArray> : VKUPresetFlags<1> {
    struct Row {
        int32_t belongMeshName = -1;
        std::vector<uint32_t> indices;
    };
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDName>> names;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDName>> names;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_facearray"};
    static inline const Zantor::ZTString kSerializeLabelBelongMeshName{"belong_mesh_name"};
    static inline const Zantor::ZTString kSerializeLabelIndices{"indices"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDSkirtPresetFaceArray& faceArray);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPresetFaceArray& out);
};

// "preset_skirtnet", version 2: the 112 points column by column, the init world location by row. A
// shorter point array keeps the origin in the missing points; longer ones are cut.
template <>
struct serialize_traits<VKDSkirtPresetNet> : VKUPresetFlags<2> {
    struct Row {
        std::vector<V3d> coordinates;
        int32_t initWorldLocation = -1;
    };
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDLocation>> locations;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDLocation>> locations;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_skirtnet"};
    static inline const Zantor::ZTString kSerializeLabelCoordinate{"coordinate"};
    static inline const Zantor::ZTString kSerializeLabelInitWorldLocation{"initworldlocation"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDSkirtPresetNet& net);
    // A location row of -1 gives the identity location.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPresetNet& out);
};

// "preset_skirt": the net's row, the face arrays' rows, the five collisions' rows. A shorter collision
// list keeps default collisions in the missing slots; entries past the fifth are ignored.
template <>
struct serialize_traits<VKDSkirtPreset> : VKUPresetFlags<1> {
    struct Row {
        int32_t net = -1;
        std::vector<int32_t> faceArrays, collisions;
    };
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDSkirtPresetNet>> nets;
        std::shared_ptr<VKIExporterT<VKDSkirtPresetFaceArray>> faceArrays;
        std::shared_ptr<VKIExporterT<VKDSkirtPresetCollision>> collisions;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDSkirtPresetNet>> nets;
        std::shared_ptr<VKIImporterT<VKDSkirtPresetFaceArray>> faceArrays;
        std::shared_ptr<VKIImporterT<VKDSkirtPresetCollision>> collisions;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"preset_skirt"};
    static inline const Zantor::ZTString kSerializeLabelNet{"net"};
    static inline const Zantor::ZTString kSerializeLabelFaceArraySet{"face_array_set"};
    static inline const Zantor::ZTString kSerializeLabelCollisionArray{"collision_array"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void WriteRow(VKIExportStream& stream, const Row& row);
    static void ReadRow(VKIImportStream& stream, Row& row);
    static void ReadCell(size_t column, VKIImportStream& stream, Row& row);
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDSkirtPreset& preset);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDSkirtPreset& out);
};

VK_DECLARE_TABLE_FUNCTIONS(BulletPresetRigidBody, VKDBulletPresetRigidBody)
VK_DECLARE_TABLE_FUNCTIONS(BulletPresetConstraint, VKDBulletPresetConstraint)
VK_DECLARE_TABLE_FUNCTIONS(BulletPresetItem, VKDBulletPresetItem)
VK_DECLARE_TABLE_FUNCTIONS(SkirtPresetCollision, VKDSkirtPresetCollision)
VK_DECLARE_TABLE_FUNCTIONS(SkirtPresetFaceArray, VKDSkirtPresetFaceArray)
VK_DECLARE_TABLE_FUNCTIONS(SkirtPresetNet, VKDSkirtPresetNet)
VK_DECLARE_TABLE_FUNCTIONS(SkirtPreset, VKDSkirtPreset)

} // namespace Velkor::serialize
