#pragma once
// The motion tables: "catalog_motion" (one row per motion) and its information record
// "catalog_info_motion". Both rows are a row reference and a data cell holding the whole motion document
// in its binary tree form, written with the version "2.0.0". A motion without an action mixer is an empty
// cell, and an empty cell is no document: reading it leaves the mixer and the settings as they were. A
// checksummed document cut short or damaged fails with ZTException code 1, the target unchanged.
// The documents are made and read by the motion library through the codec it installs at start-up.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "velkor/core/VKICatalogMotion.h"
#include "velkor/serialize/VKSerializeCatalog.h"

namespace Zantor {
class ZTStream;
}

namespace Velkor {

using VKDCatalogMotionPtr = boost::intrusive_ptr<VKICatalogMotion>;

namespace serialize {

struct VKDMotionDocumentCodec {
    using Save = std::function<bool(const std::shared_ptr<Zantor::ZTStream>&, const std::shared_ptr<Zantor::ZTActionMixer>&,
                                    const VKDPoseCorrectionInfoMap&, const std::shared_ptr<VKDPoseCorrectionConfig>&,
                                    const Zantor::ZTString&)>;
    using Load = std::function<bool(const std::shared_ptr<Zantor::ZTStream>&, const std::shared_ptr<Zantor::ZTActionMixer>&,
                                    const VKDPoseCorrectionInfoMap&, const std::shared_ptr<VKDPoseCorrectionConfig>&)>;
    Save save;
    Load load;
};

// Replaces the codec for every thread; saving or reading a document without one throws ZTException.
void InstallMotionDocumentCodec(VKDMotionDocumentCodec codec);

// The version text every motion cell's document carries.
inline const Zantor::ZTString kMotionCellVersion{"2.0.0"};

// The document of a mixer and its settings; empty without a mixer.
Zantor::ZTData EncodeMotionCell(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const VKDPoseCorrectionData& settings);

// What a motion cell holds once read.
struct VKDDecodedMotion {
    std::shared_ptr<Zantor::ZTActionMixer> mixer;
    VKDPoseCorrectionData settings;
};
// False for an empty cell; a document cut short, damaged or turned down by the codec throws code 1.
bool DecodeMotionCell(const Zantor::ZTData& cell, VKDDecodedMotion& out);

// A row reference, then a data cell (shared with the document streams, not copied).
struct VKDRefDataRow {
    int32_t first = -1;
    Zantor::ZTData data;
};
using MotionInfoRow = VKDRefDataRow;
using MotionRow = VKDRefDataRow;

template <bool Pointer>
struct VKUMotionTraits : VKUCatalogTraits<Pointer, VKDRefDataRow> {
    static inline const Zantor::ZTString kSerializeLabelMotionData{"motion_data"};
    static void WriteRow(VKIExportStream& stream, const VKDRefDataRow& row) {
        stream.WriteInt32(row.first);
        stream.WriteData(row.data);
    }
    static void ReadCell(size_t column, VKIImportStream& stream, VKDRefDataRow& row) {
        if (column == 0)
            row.first = stream.ReadInt32();
        else
            stream.ReadData(row.data);
    }
    static void ReadRow(VKIImportStream& stream, VKDRefDataRow& row) {
        ReadCell(0, stream, row);
        ReadCell(1, stream, row);
    }
};

// "catalog_info_motion": common part, motion document.
template <>
struct serialize_traits<VKDCatalogInfoMotion> : VKUMotionTraits<false> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKDCatalogInfoBase>> bases;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKDCatalogInfoBase>> bases;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_info_motion"};
    static inline const Zantor::ZTString kSerializeLabelCommonInfo{"common_info"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    // The record's mixer goes into the document as it is.
    static Row MakeRow(ExportRefs& refs, const VKDCatalogInfoMotion& info);
    // The record changes only once the common part and the document have both been read; a document the
    // reader turns down leaves the mixer and the settings as they were.
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoMotion& out);
};

// "catalog_motion": catalog data, motion document; one row per motion.
template <>
struct serialize_traits<VKDCatalogMotionPtr> : VKUMotionTraits<true> {
    struct ExportRefs {
        std::shared_ptr<VKIExporterT<VKICatalogItem>> items;
    };
    struct ImportRefs {
        std::shared_ptr<VKIImporterT<VKICatalogItem>> items;
    };
    static inline const Zantor::ZTString kSerializeTypeLabel{"catalog_motion"};
    static inline const Zantor::ZTString kSerializeLabelCatalogData{"catalog_data"};
    static const Zantor::ZTString& TypeLabel() { return kSerializeTypeLabel; }
    static const std::vector<VKDChunkColumn>& Columns();
    static void AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs);
    static void AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs);
    static Row MakeRow(ExportRefs& refs, const VKDCatalogMotionPtr& motion);
    static void MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogMotionPtr& out);
};

VK_DECLARE_TABLE_FUNCTIONS(CatalogInfoMotion, VKDCatalogInfoMotion)
VK_DECLARE_TABLE_FUNCTIONS(CatalogMotion, VKDCatalogMotionPtr)

} // namespace serialize

} // namespace Velkor
