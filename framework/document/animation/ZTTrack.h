#pragma once
// One lane of an animation time line: one "Track" row bound to a layer, and optionally to one object of
// that layer, carrying the motion clips that drive them and a map of named values.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTActionMixer;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTLayer;
class ZTLayerObject;
class ZTNamedValueMap;
class ZTTrack;

// What the reader of a time line hands to each track it reads.
class ZTTrackBuildContentParameter {
public:
    ZTTrackBuildContentParameter(int32_t width, int32_t height, double resolution, std::shared_ptr<void> reference)
        : m_width(width), m_height(height), m_resolution(resolution), m_reference(std::move(reference)) {}
    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    double GetResolution() const noexcept { return m_resolution; }
    const std::shared_ptr<void>& GetReference() const noexcept { return m_reference; }

private:
    int32_t m_width;
    int32_t m_height;
    double m_resolution;
    std::shared_ptr<void> m_reference;
};

// Columns and content that other modules add to tracks.
class ZTTrackExtension {
public:
    virtual ~ZTTrackExtension() = default;
    virtual void WriteRecord(ZTTrack& track, ZTDB& db, ZTDBTableRow& row, bool keep, bool changed) = 0;
    virtual void ReadRecord(ZTTrack& track, ZTDB& db, ZTDBTableRow& row) = 0;
    virtual void DeclareColumns(ZTElementScheme& scheme) = 0;
    // True when it built the track's content, which ends the round.
    virtual bool BuildContent(ZTTrack& track, const std::shared_ptr<ZTTrackBuildContentParameter>& parameter) = 0;

    static void Register(const std::shared_ptr<ZTTrackExtension>& extension);
    static void Unregister(const std::shared_ptr<ZTTrackExtension>& extension);
};

class ZTTrack : public ZTElement {
public:
    // The kind whose second mixer is held under kSecondMixerProperty.
    static constexpr int32_t kKindWithSecondMixer = 3101;
    static constexpr uint32_t kSecondMixerProperty = 220;

    explicit ZTTrack(const ZTElementConstruction& construction);
    ~ZTTrack() override;

    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // A new track of the parent's file (MainId 0 asks the scheme for one).
    static std::shared_ptr<ZTTrack> Create(const std::shared_ptr<ZTElementScheme>& scheme,
                                           const std::shared_ptr<ZTElement>& parent, uint32_t mainId = 0);
    // Empty without the row (next untouched), without a root layer, or when no layer of the canvas has
    // the track's layer UUID.
    static std::shared_ptr<ZTTrack> Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElement>& parent,
                                         const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                                         const std::shared_ptr<ZTLayer>& root,
                                         const std::shared_ptr<ZTTrackBuildContentParameter>& parameter,
                                         uint32_t& next, bool* rowMissing = nullptr);
    // False, with the stored mixer columns left alone, when the mixer cannot be saved.
    bool WriteRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);

    // The compressed motion document (a 32-bit little-endian length, then the zlib stream) and its size
    // before compression; false when the document cannot be written.
    bool SaveActionMixer(ZTData& compressed, int32_t& size) const;
    // Rebuilds the mixer; a document that cannot be read, is newer or is damaged marks the track modified.
    // One that leaves the mixer empty is kept as stored: while the mixer is that empty one, a save writes it
    // back rather than a document of nothing.
    void LoadActionMixer(const ZTData& compressed, int32_t size);

    void SetLayer(const std::shared_ptr<ZTLayer>& layer);
    std::shared_ptr<ZTLayer> GetLayer() const { return m_layer.lock(); }
    std::shared_ptr<ZTLayerObject> GetLayerObject() const { return m_layerObject.lock(); }

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    // Counts the change and passes it to the time line.
    void NotifyChanged() override;
    bool IsModified() override;
    void MarkModified() noexcept { m_modified = 1; }

    const ZTUuid& GetTrackUuid() const { return m_uuid; }
    void SetTrackUuid(const ZTUuid& uuid) { m_uuid = uuid; }
    int32_t GetKind() const noexcept { return m_kind; }
    void SetKind(int32_t kind) noexcept { m_kind = kind; }
    uint32_t GetOpen() const noexcept { return m_open; }
    void SetOpen(uint32_t open) noexcept { m_open = open; }
    int32_t GetOptionFlags() const noexcept { return m_optionFlags; }
    void SetOptionFlags(int32_t flags) noexcept { m_optionFlags = flags; }
    uint32_t GetContentOpen() const noexcept { return m_contentOpen; }
    void SetContentOpen(uint32_t open) noexcept { m_contentOpen = open; }
    const ZTUuid& GetLayerUuid() const { return m_layerUuid; }
    const std::optional<ZTUuid>& GetLayerObjectUuid() const { return m_layerObjectUuid; }
    void SetLayerObjectUuid(const std::optional<ZTUuid>& uuid) { m_layerObjectUuid = uuid; }
    std::map<uint32_t, std::any>& GetProperties() { return m_properties; }
    const std::shared_ptr<ZTActionMixer>& GetActionMixer() const { return m_mixer; }
    void SetActionMixer(const std::shared_ptr<ZTActionMixer>& mixer) { m_mixer = mixer; }
    const std::shared_ptr<ZTNamedValueMap>& GetValueMap() const { return m_values; }
    void SetValueMap(const std::shared_ptr<ZTNamedValueMap>& values) { m_values = values; }
    int32_t GetChangeCount() const noexcept { return m_changeCount; }

private:
    void ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row);
    std::shared_ptr<ZTActionMixer> GetSecondMixer() const;

    ZTUuid m_uuid;
    int32_t m_kind = 0;
    uint32_t m_open = 0;
    int32_t m_optionFlags = 0;
    std::map<uint32_t, std::any> m_properties;
    std::set<uint32_t> m_pending;
    std::shared_ptr<ZTActionMixer> m_mixer;
    // The stored document a load refused, and the empty mixer it left in its place.
    ZTData m_refusedMixer;
    int32_t m_refusedMixerSize = 0;
    std::weak_ptr<ZTActionMixer> m_refusedFor;
    std::shared_ptr<ZTNamedValueMap> m_values;
    ZTUuid m_layerUuid;
    std::optional<ZTUuid> m_layerObjectUuid;
    uint32_t m_contentOpen = 0;
    std::weak_ptr<ZTTrack> m_self;
    int32_t m_changeCount = 0;
    int32_t m_modified = 0;
    std::weak_ptr<ZTLayer> m_layer;
    std::weak_ptr<ZTLayerObject> m_layerObject;
};

using ZTTrackList = std::vector<std::shared_ptr<ZTTrack>>;

// Whether a motion document's version text is one this version reads: three decimal numbers joined by
// "." and not above 2.0.0.
bool IsReadableMotionVersion(const ZTString& version);

} // namespace Zantor
