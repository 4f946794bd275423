/*
 * Reads and writes the table row that ties a set of motion clips to a layer. Load finds the row,
 * matches its stored UUIDs against the live canvas, lets registered extensions build content, then
 * unpacks the clips through LoadActionMixer; WriteRecord runs the reverse way through
 * SaveActionMixer. Two members steer saving: m_changeCount decides whether WriteRecord stores the
 * full row or just its light columns, and m_modified makes IsModified answer true after a refused
 * document. Extensions live in one process-wide list that is copied under a lock before each round
 * of calls.
 */
#include "framework/document/animation/ZTTrack.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/3d/ZT3DVkManager.h"
#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/document/animation/ZTNamedValue.h"
#include "framework/document/animation/ZTNamedValueMapStream.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerObject.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/raster/ZTZLib.h"

namespace Zantor {

namespace {

const ZTString kTrackTable("Track");
const ZTString kNext("TrackNextIndex"), kMixer("TrackActionMixer"), kMixerSize("TrackActionMixerSize"),
    kValueMap("TrackValueMap"), kUuid("TrackUuid"), kLayerUuid("LayerUuidWithTrack"),
    kObjectUuid("TrackLayerObjectUuid"), kKind("TrackKind"), kOpen("TrackOpen"), kOptionFlag("TrackOptionFlag"),
    kContentOpen("TrackContentOpen");

constexpr uint32_t kTrackKind = kOwnerTrack;
constexpr uint32_t kTrackOwnerKeys = kOwnerRoot | kOwnerBank | kOwnerItem;
// deflate never expands more than this many times over its compressed bytes.
constexpr int64_t kInflateRatio = 1032;
constexpr double kEmptyClipLength = 1e-8;

struct Extensions {
    std::mutex lock;
    std::vector<std::shared_ptr<ZTTrackExtension>> list;
};

Extensions& TrackExtensions() {
    // Built on the first call, so an extension can register from a static initializer in another
    // source file, whatever order those run in.
    static Extensions extensions;
    return extensions;
}

// Hands out a copy so that extension calls run without the lock held: one that registers or
// unregisters from inside its own callback would otherwise lock the same mutex twice. The copied
// pointers also keep an extension alive until the round using it ends.
std::vector<std::shared_ptr<ZTTrackExtension>> RegisteredExtensions() {
    Extensions& e = TrackExtensions();
    std::lock_guard<std::mutex> guard(e.lock);
    return e.list;
}

void ReadUuid(ZTDBTableRow& row, const ZTString& column, const ZTData& bytes, const std::function<void(const ZTUuid&)>& take) {
    // A column that did not read leaves the member as it was, which for the object UUID of a new
    // track means an empty optional.
    if (row.GetReadResult(column) != 1) return;
    ZTUuid uuid;
    uuid.SetBytes(bytes.GetBytes(), bytes.GetSize());
    take(uuid);
}

} // namespace

void ZTTrackExtension::Register(const std::shared_ptr<ZTTrackExtension>& extension) {
    if (!extension) return;
    Extensions& e = TrackExtensions();
    std::lock_guard<std::mutex> guard(e.lock);
    e.list.push_back(extension);
}

void ZTTrackExtension::Unregister(const std::shared_ptr<ZTTrackExtension>& extension) {
    Extensions& e = TrackExtensions();
    std::lock_guard<std::mutex> guard(e.lock);
    e.list.erase(std::remove(e.list.begin(), e.list.end(), extension), e.list.end());
}

// Parses three runs of digits joined by dots, then compares them with 2.0.0 part by part. "1.12.3"
// passes because 1 is below 2, "2.0.1" fails on its last part, and "2.0" and "2.0.0b" fail on
// their shape.
bool IsReadableMotionVersion(const ZTString& version) {
    const std::u16string_view text = version.GetView();
    int64_t parts[3] = {0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (at >= text.size() || text[at] < u'0' || text[at] > u'9') return false;
        int64_t value = 0;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            // Capping after each digit keeps a long run of digits from overflowing. The cap is
            // still far above every part of newest, so the comparison comes out the same.
            value = std::min<int64_t>(value * 10 + (text[at] - u'0'), int64_t(1) << 40);
            ++at;
        }
        parts[i] = value;
        if (i < 2) {
            if (at >= text.size() || text[at] != u'.') return false;
            ++at;
        }
    }
    if (at != text.size()) return false;
    const int64_t newest[3] = {2, 0, 0};
    return !std::lexicographical_compare(newest, newest + 3, parts, parts + 3);
}

ZTTrack::ZTTrack(const ZTElementConstruction& construction) : ZTElement(construction) {}

ZTTrack::~ZTTrack() = default;

std::shared_ptr<ZTElementScheme> ZTTrack::DeclareTable(ZTElementSchemeArray& schemes) {
    // Extension columns are added only when the scheme is first made, so an extension has to be
    // registered before that to have its columns declared here.
    if (auto scheme = schemes.Find(kTrackTable)) return scheme;
    auto scheme = schemes.FindOrAdd(kTrackTable, kTrackKind);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kTrackOwnerKeys);
    scheme->AddParameter(kNext, 1, 6, 4, 2048);
    scheme->AddParameter(kMixer, 4, 0, 1, 0);
    scheme->AddParameter(kMixerSize, 1, 0, 1, 0);
    scheme->AddParameter(kValueMap, 4, 0, 1, 0);
    scheme->AddParameter(kUuid, 4, 0, 1, 0);
    scheme->AddParameter(kLayerUuid, 4, 0, 1, 0);
    scheme->AddParameter(kObjectUuid, 4, 0, 1, 0);
    scheme->AddParameter(kKind, 1, 0, 1, 0);
    scheme->AddParameter(kOpen, 1, 0, 0, 0);
    scheme->AddParameter(kOptionFlag, 1, 0, 0, 0);
    scheme->AddParameter(kContentOpen, 1, 0, 0, 0);
    for (const auto& extension : RegisteredExtensions()) extension->DeclareColumns(*scheme);
    return scheme;
}

std::shared_ptr<ZTTrack> ZTTrack::Create(const std::shared_ptr<ZTElementScheme>& scheme,
                                         const std::shared_ptr<ZTElement>& parent, uint32_t mainId) {
    auto track = std::make_shared<ZTTrack>(ZTElementConstruction{scheme, parent, mainId});
    // GetSelf depends on this pointer, so tracks are to be made through Create and not by the
    // constructor alone.
    track->m_self = track;
    return track;
}

std::shared_ptr<ZTTrack> ZTTrack::Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& parent,
                                       const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                                       const std::shared_ptr<ZTLayer>& root,
                                       const std::shared_ptr<ZTTrackBuildContentParameter>& parameter,
                                       uint32_t& next, bool* rowMissing) {
    ZTDBTableRow row;
    const bool found = FindLinkedElementRow(table, row, scheme, mainId, parent);
    if (rowMissing) *rowMissing = !found;
    if (!found) return nullptr;
    auto track = Create(scheme, parent, mainId);
    int32_t mixerSize = 0;
    ZTData mixer, values;
    row.GetValue(kNext, ZTDBRecvVariant::Link(&next));
    row.GetValue(kMixerSize, &mixerSize);
    row.GetValue(kMixer, &mixer);
    row.GetValue(kValueMap, &values);
    track->ReadRecord(db, table, row);
    // Without a size column the size counts as 0. Together with empty bytes that means no stored
    // document; with bytes present, LoadActionMixer refuses them.
    if (row.GetReadResult(kMixerSize) != 1) mixerSize = 0;

    // next is already filled, so a track dropped here or for want of its layer still lets the
    // caller go on along the chain. rowMissing is false in these cases, which tells them from a
    // broken link.
    if (!root) return nullptr;
    ZTLayerIterator layers(root);
    std::shared_ptr<ZTLayer> layer;
    while (layers.Next(layer))
        if (layer->GetUuid() == track->m_layerUuid) break;
    // The loop ends on a match or when the iterator runs out, and this test takes an empty layer
    // as the second case.
    if (!layer) return nullptr;
    track->SetLayer(layer);
    if (track->m_layerObjectUuid) {
        std::shared_ptr<ZTLayerObjectList> objects;
        if (layer->GetParameter(LayerParam::kLayerObjectList, objects) && objects) {
            for (const auto& object : *objects) {
                if (object && object->GetObjectUuid() && *object->GetObjectUuid() == *track->m_layerObjectUuid) {
                    track->m_layerObject = object;
                    break;
                }
            }
        }
    }

    track->m_values = std::make_shared<ZTNamedValueMap>();
    // The first extension to answer true ends the round. It has to come before LoadActionMixer,
    // which looks in m_properties for a second mixer that an extension may have put there, and
    // before the stored values are copied in, so that those land on top of what was built.
    for (const auto& extension : RegisteredExtensions())
        if (extension->BuildContent(*track, parameter)) break;
    if (values.GetSize() > 0) track->m_values->CopyValuesFrom(DecodeNamedValueMap(values));
    track->LoadActionMixer(mixer, mixerSize);
    for (const auto& extension : RegisteredExtensions()) {
        // Cleared for each extension, so that none starts with requests left by the track or by
        // the one before. The track's own GetReadResult checks are all done by this point.
        row.ClearRequests();
        extension->ReadRecord(*track, db, row);
    }
    // Building the content can raise the count through NotifyChanged, and that is not an edit to
    // save. m_modified is left alone, so the mark of a refused document survives.
    track->m_changeCount = 0;
    track->m_pending.clear();
    return track;
}

void ZTTrack::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row) {
    ZTData uuid, layerUuid, objectUuid;
    int32_t kind = 0;
    row.GetValue(kUuid, &uuid);
    row.GetValue(kLayerUuid, &layerUuid);
    row.GetValue(kObjectUuid, &objectUuid);
    row.GetValue(kKind, &kind);
    row.GetValue(kOpen, &m_open);
    row.GetValue(kOptionFlag, &m_optionFlags);
    // Written every save, so read back too: the flag is part of what the user left open.
    row.GetValue(kContentOpen, &m_contentOpen);
    ReadUnknownParameters(db, table, row, false);
    ReadUuid(row, kUuid, uuid, [&](const ZTUuid& u) { m_uuid = u; });
    ReadUuid(row, kLayerUuid, layerUuid, [&](const ZTUuid& u) { m_layerUuid = u; });
    ReadUuid(row, kObjectUuid, objectUuid, [&](const ZTUuid& u) { m_layerObjectUuid = u; });
    m_kind = kind;
}

bool ZTTrack::WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    ZTData compressed;
    int32_t size = 0;
    // Saved before the row is touched, whenever the row may be new: a mixer that cannot be saved leaves the
    // stored one in place.
    if ((m_changeCount != 0 || !IsRowCurrent()) && !SaveActionMixer(compressed, size)) return false;
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return false;
    // An unchanged track whose row exists rewrites just its link, its named values and its open
    // states; mixer, UUIDs, kind and option flags stay as stored.
    const bool changed = added || m_changeCount != 0;
    row.SetValue(kNext, ZTDBVariant(next));
    if (changed) {
        row.SetValue(kMixerSize, ZTDBVariant(size));
        row.SetValue(kMixer, ZTDBVariant(compressed));
    }
    auto values = EncodeNamedValueMap(m_values ? *m_values : ZTNamedValueMap());
    row.SetValue(kValueMap, ZTDBVariant(values));
    row.SetValue(kOpen, ZTDBVariant(m_open));
    row.SetValue(kContentOpen, ZTDBVariant(m_contentOpen));
    if (changed) {
        row.SetValue(kUuid, ZTDBVariant(m_uuid.GetBytes().data(), int32_t(m_uuid.GetBytes().size())));
        row.SetValue(kLayerUuid, ZTDBVariant(m_layerUuid.GetBytes().data(), int32_t(m_layerUuid.GetBytes().size())));
        if (m_layerObjectUuid)
            row.SetValue(kObjectUuid, ZTDBVariant(m_layerObjectUuid->GetBytes().data(),
                                                  int32_t(m_layerObjectUuid->GetBytes().size())));
        row.SetValue(kKind, ZTDBVariant(m_kind));
        row.SetValue(kOptionFlag, ZTDBVariant(m_optionFlags));
    }
    WriteUnknownParameters(db, table, row, added);
    for (const auto& extension : RegisteredExtensions()) {
        row.ClearRequests();
        extension->WriteRecord(*this, db, row, keep, changed);
    }
    ResetDirty(keep);
    return true;
}

// Null unless the kind matches and the property holds exactly a shared_ptr to a mixer. The pointer
// form of any_cast answers null for another type instead of throwing.
std::shared_ptr<ZTActionMixer> ZTTrack::GetSecondMixer() const {
    if (m_kind != kKindWithSecondMixer) return nullptr;
    auto found = m_properties.find(kSecondMixerProperty);
    if (found == m_properties.end()) return nullptr;
    const auto* mixer = std::any_cast<std::shared_ptr<ZTActionMixer>>(&found->second);
    return mixer ? *mixer : nullptr;
}

bool ZTTrack::SaveActionMixer(ZTData& compressed, int32_t& size) const {
    compressed.Clear();
    size = 0;
    // Nothing added since a refused load: what the user had is the stored document, not an empty one.
    if (m_mixer && m_mixer == m_refusedFor.lock() && m_mixer->GetClips().empty()) {
        // The match is by identity: a mixer set through SetActionMixer, or one that has gained a
        // clip, no longer qualifies and is saved as a document of its own.
        compressed.Assign(m_refusedMixer.GetBytes(), m_refusedMixer.GetSize());
        size = m_refusedMixerSize;
        return true;
    }
    auto stream = std::make_shared<ZTDataStream>();
    const auto mixer = m_mixer ? m_mixer : std::make_shared<ZTActionMixer>();
    // The version written must not exceed the newest one IsReadableMotionVersion accepts, also
    // 2.0.0, or the next load would refuse the document.
    if (!ZTMotionDocumentHook::Save(stream, mixer, GetSecondMixer(), ZTString("2.0.0"))) return false;
    const int64_t length = stream->GetSize();
    ZTZLib zlib;
    zlib.SetLevel(1);
    uint32_t outSize = 0;
    uint8_t* bytes = zlib.Compress(stream->GetBytes(), uint32_t(length), &outSize, false);
    compressed.Assign(bytes, int32_t(outSize));
    ZTAllocator::Free(bytes);
    // The length before compression, which LoadActionMixer needs to size its buffer.
    size = int32_t(length);
    return true;
}

void ZTTrack::LoadActionMixer(const ZTData& compressed, int32_t size) {
    m_mixer = std::make_shared<ZTActionMixer>();
    // The record of an earlier refusal goes first, so its bytes cannot be written back after a
    // later load that succeeds.
    m_refusedFor.reset();
    m_refusedMixer.Clear();
    m_refusedMixerSize = 0;
    // No stored document: an empty mixer, as written for a track without clips.
    if (compressed.GetSize() == 0 && size == 0) return;
    // Looks at what the mixer holds when called, so on a document that was read it has to run
    // after the empty clips are removed. If clips are left, the partial mixer stands and the
    // stored bytes are not kept; if none are, the bytes are held for SaveActionMixer, tied to this
    // mixer.
    const auto refuse = [&] {
        MarkModified();
        if (!m_mixer->GetClips().empty()) return;
        m_refusedMixer.Assign(compressed.GetBytes(), compressed.GetSize());
        m_refusedMixerSize = size;
        m_refusedFor = m_mixer;
    };
    const int64_t stored = compressed.GetSize();
    // The claimed size is checked before a buffer of that size is made. The first 4 stored bytes
    // are the length prefix, so 104 stored bytes can yield at most 100 * 1032 = 103200; a larger
    // claim is refused without inflating.
    if (size <= 0 || stored <= 4 || int64_t(size) > (stored - 4) * kInflateRatio) {
        refuse();
        return;
    }
    ZTData inflated;
    ZTZLib::InflateWithLength(compressed.GetBytes(), uint32_t(stored), inflated.SetSize(size), uint32_t(size), false,
                              nullptr, 0);
    auto stream = std::make_shared<ZTDataStream>();
    stream->SwapData(inflated);
    bool accepted = ZTMotionDocumentHook::Load(stream, m_mixer, GetSecondMixer());
    if (accepted) accepted = IsReadableMotionVersion(ZTMotionDocumentHook::GetLastVersion());
    // A copy, since RemoveClip changes the mixer's own list while the loop runs.
    const auto clips = m_mixer->GetClips();
    for (auto clip = clips.rbegin(); clip != clips.rend(); ++clip)
        if (*clip && std::fabs((*clip)->GetTimelineRange().GetLength()) <= kEmptyClipLength) m_mixer->RemoveClip(*clip);
    ZTMotionDocumentHook::UpdateCharacterTransitions(m_mixer);
    if (!accepted) refuse();
}

void ZTTrack::SetLayer(const std::shared_ptr<ZTLayer>& layer) {
    // A null layer drops the binding but keeps the UUID, so the row can still name the layer.
    if (layer) m_layerUuid = layer->GetUuid();
    m_layer = layer;
}

void ZTTrack::NotifyChanged() {
    // A count above 0 makes the next WriteRecord store the mixer and the identity columns too.
    ++m_changeCount;
    if (auto parent = GetParent()) parent->NotifyChanged();
}

bool ZTTrack::IsModified() {
    auto layer = m_layer.lock();
    // A track whose layer no longer exists counts as modified.
    if (!layer) return true;
    if (layer->IsModified()) return true;
    if (auto object = m_layerObject.lock()) {
        if (Has3DVkManager(layer) && Is3DObjectChainModified(layer, object, true) == 1) return true;
        if (object->IsModified()) return true;
    }
    // Set by MarkModified; nothing in the class clears it again.
    return m_modified != 0;
}

} // namespace Zantor
