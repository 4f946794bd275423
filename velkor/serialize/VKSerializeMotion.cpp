/*
 * Turns motions and their information records into table rows and back, each row pairing a
 * reference into another table with a cell that holds the encoded motion document. On saving,
 * MakeRow passes the mixer and settings to EncodeMotionCell, which runs the installed codec over
 * an in-memory stream. On loading, MakeObject resolves the reference while DecodeMotionCell
 * verifies the checksum and then lets the codec parse the bytes. Both tables share one
 * process-wide codec behind a mutex, so it has to be installed before the first motion with a
 * mixer is saved or the first non-empty cell is read.
 */
#include "velkor/serialize/VKSerializeMotion.h"

#include <cstring>
#include <mutex>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKCCatalogMotion.h"

namespace Velkor::serialize {

namespace {

std::mutex g_codecMutex;
std::shared_ptr<const VKDMotionDocumentCodec> g_codec;

// Takes its own reference under the lock and returns it, so a codec replaced by another thread
// stays alive until the running save or load is done, and the callbacks run without the mutex
// held. A codec with only one of its two functions set counts as none, even for the direction it
// could serve.
std::shared_ptr<const VKDMotionDocumentCodec> InstalledCodec() {
    std::shared_ptr<const VKDMotionDocumentCodec> codec;
    {
        std::lock_guard<std::mutex> lock(g_codecMutex);
        codec = g_codec;
    }
    if (!codec || !codec->save || !codec->load)
        throw Zantor::ZTException(100, __FILE__, __LINE__, "no motion document codec is installed");
    return codec;
}

VKDChunkColumn DataColumn(const Zantor::ZTString& label) {
    return VKDChunkColumn(label, kShapeSingle, kKindData, kKindData);
}

// Decoded content handed to a motion's own settings.
VKDPoseCorrectionData SettingsOf(const VKDPoseCorrectionInfoMap& corrections, const VKDPoseCorrectionConfig& config) {
    VKDPoseCorrectionData settings;
    // The map is the table the codec filled; the configuration's own correction list is not
    // consulted, which matches how EncodeMotionCell writes it.
    settings.SetCorrectionInfoMap(corrections);
    settings.SetAttachInfo(config.GetAttachInfo());
    settings.SetFeaturePointInfoList(config.GetFeaturePointInfoList());
    settings.SetBoneLengthInfo(config.GetBoneLengthInfo());
    return settings;
}

// The binary tree form with a checksum: signature, tag, CRC-32 of the tree body, the body.
constexpr char kSignature[] = "cmt 0100";
constexpr char kChecksummedTag[] = "binc";
// The checksum sits between tag and body: 8 + 4 puts it at bytes 12 to 15, and the body starts at
// 16.
constexpr size_t kSignatureBytes = 8, kTagBytes = 4, kHeaderBytes = 16;

// A checksummed document whose body does not match its checksum: the reader would take it for another
// form and answer that it is none, and the motion would be lost without a word.
bool IsCutOrDamaged(const Zantor::ZTData& data) {
    const uint8_t* cell = data.GetBytes();
    const size_t size = size_t(data.GetSize());
    // Data too short for signature and tag, or carrying another tag, is not judged here; it goes
    // on to the codec, which accepts or refuses it.
    if (size < kSignatureBytes + kTagBytes || std::memcmp(cell, kSignature, kSignatureBytes) != 0 ||
        std::memcmp(cell + kSignatureBytes, kChecksummedTag, kTagBytes) != 0)
        return false;
    // With 12 to 15 bytes the tag is whole but the checksum is not, so the document was certainly
    // cut.
    if (size < kHeaderBytes) return true;
    // The checksum is stored low byte first and put together by hand, so the result does not
    // depend on the host's byte order or on alignment: bytes 78 56 34 12 give 0x12345678.
    const uint32_t stored = uint32_t(cell[12]) | uint32_t(cell[13]) << 8 | uint32_t(cell[14]) << 16 | uint32_t(cell[15]) << 24;
    return ComputeCrc32(cell + kHeaderBytes, size - kHeaderBytes) != stored;
}

} // namespace

void InstallMotionDocumentCodec(VKDMotionDocumentCodec codec) {
    // Built before the lock is taken, so the allocation and the move of the callbacks do not hold
    // up other threads.
    auto installed = std::make_shared<const VKDMotionDocumentCodec>(std::move(codec));
    std::lock_guard<std::mutex> lock(g_codecMutex);
    g_codec = std::move(installed);
}

Zantor::ZTData EncodeMotionCell(const std::shared_ptr<Zantor::ZTActionMixer>& mixer, const VKDPoseCorrectionData& settings) {
    // Returns before the codec is looked up, so motions without a mixer can be saved even when no
    // codec is installed.
    if (!mixer) return {};
    const auto codec = InstalledCodec();
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    // The per-name corrections travel in the table; the configuration's own list stays empty.
    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    config->SetAttachInfo(settings.GetAttachInfo());
    config->SetFeaturePointInfoList(settings.GetFeaturePointInfoList());
    config->SetBoneLengthInfo(settings.GetBoneLengthInfo());
    codec->save(stream, mixer, settings.GetCorrectionInfoMap(), config, kMotionCellVersion);
    Zantor::ZTData written;
    stream->SwapData(written);
    return written;
}

// The checksum test comes before the codec lookup, so a damaged document reports code 1 whether or
// not a codec is installed. The output is written only after the codec has accepted the document.
bool DecodeMotionCell(const Zantor::ZTData& cell, VKDDecodedMotion& out) {
    if (cell.GetSize() == 0) return false;
    if (IsCutOrDamaged(cell)) throw Zantor::ZTException(1, __FILE__, __LINE__, "a motion document cut short or damaged");
    const auto codec = InstalledCodec();
    // SwapData exchanges contents with its argument, so it needs a modifiable object of its own;
    // the caller's cell is const.
    Zantor::ZTData data = cell;
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    stream->SwapData(data);
    auto mixer = std::make_shared<Zantor::ZTActionMixer>();
    auto corrections = std::make_shared<VKDPoseCorrectionInfoTable>();
    auto config = std::make_shared<VKDPoseCorrectionConfig>();
    // Only an empty cell is no document: one the codec turns down is a motion that would be lost.
    if (!codec->load(stream, mixer, corrections, config))
        throw Zantor::ZTException(1, __FILE__, __LINE__, "a motion document the codec does not read");
    out.mixer = std::move(mixer);
    out.settings = SettingsOf(corrections, *config);
    return true;
}

// ---- catalog_info_motion ----

using MotionInfoTraits = serialize_traits<VKDCatalogInfoMotion>;

// The order here, reference then data, has to match WriteRow and ReadCell in the shared row
// traits.
const std::vector<VKDChunkColumn>& MotionInfoTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCommonInfo),
                                                        DataColumn(kSerializeLabelMotionData)};
    return columns;
}

void MotionInfoTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogInfoBaseExporter(manager, refs.bases);
}

void MotionInfoTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogInfoBaseImporter(manager, refs.bases);
}

MotionInfoTraits::Row MotionInfoTraits::MakeRow(ExportRefs& refs, const VKDCatalogInfoMotion& info) {
    Row row;
    // Encoding comes first because it can throw: the base is then not yet added for a record that
    // never gets its row.
    row.data = EncodeMotionCell(info.actionMixer, info.correctionSettings);
    row.first = refs.bases->Add(info.base);
    return row;
}

void MotionInfoTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogInfoMotion& out) {
    // Work goes on in a copy, so an exception from the lookup or the decoding leaves the record
    // untouched.
    VKDCatalogInfoBase base = out.base;
    refs.bases->GetObject(row.first, base);
    VKDDecodedMotion decoded;
    const bool read = DecodeMotionCell(row.data, decoded);
    out.base = std::move(base);
    // With an empty cell the common part has already been replaced at this point; only the mixer
    // and settings keep their old values.
    if (!read) return;
    out.actionMixer = std::move(decoded.mixer);
    out.correctionSettings = std::move(decoded.settings);
}

// ---- catalog_motion ----

using MotionTraits = serialize_traits<VKDCatalogMotionPtr>;

const std::vector<VKDChunkColumn>& MotionTraits::Columns() {
    static const std::vector<VKDChunkColumn> columns = {Ref(kSerializeLabelCatalogData),
                                                        DataColumn(kSerializeLabelMotionData)};
    return columns;
}

void MotionTraits::AttachExporters(const std::shared_ptr<VKCExporterManager>& manager, ExportRefs& refs) {
    AttachCatalogItemExporter(manager, refs.items);
}

void MotionTraits::AttachImporters(const std::shared_ptr<VKCImporterManager>& manager, ImportRefs& refs) {
    AttachCatalogItemImporter(manager, refs.items);
}

// The motion must not be null, since it is dereferenced for its settings and its catalog data. As
// with the information record, the document is encoded before the item is added.
MotionTraits::Row MotionTraits::MakeRow(ExportRefs& refs, const VKDCatalogMotionPtr& motion) {
    Row row;
    // The motion's own mixer where it is one of ours: the document only reads it.
    const auto* own = dynamic_cast<const VKCCatalogMotion*>(motion.get());
    row.data = EncodeMotionCell(own ? own->GetInfo().actionMixer : motion->GetActionMixer(),
                                motion->GetCorrectionSettings());
    row.first = refs.items->Add(*motion);
    return row;
}

// Fills a newly created motion and assigns it last, so a document that throws leaves the caller's
// pointer as it was. With an empty cell the new motion keeps the mixer and settings that Create
// gave it.
void MotionTraits::MakeObject(const VKDImporterContext&, ImportRefs& refs, const Row& row, VKDCatalogMotionPtr& out) {
    auto motion = VKCCatalogMotion::Create();
    GetStoredObject(*refs.items, row.first, *motion);
    VKDDecodedMotion decoded;
    if (DecodeMotionCell(row.data, decoded)) {
        motion->AdoptActionMixer(std::move(decoded.mixer));
        motion->SetCorrectionSettings(decoded.settings);
    }
    out = motion;
}

// ---- factories ----

VK_DEFINE_TABLE_FUNCTIONS(CatalogInfoMotion, VKDCatalogInfoMotion)
VK_DEFINE_TABLE_FUNCTIONS(CatalogMotion, VKDCatalogMotionPtr)

} // namespace Velkor::serialize
