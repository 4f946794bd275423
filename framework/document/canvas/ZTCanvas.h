#pragma once
// The drawing surface of a project: one row of "Canvas" with the page size, resolution, depth and default
// colour type, the canvas-level parameters, and, by load level, the layer tree or a composite mipmap.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTParameterMap.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTMath.h"

namespace Zantor {

class ZTColorManagement;
class ZTComicStoryInfo;
struct ZTEncodedPreview;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTLayerManager;
class ZTMipmap;
class ZTPrecompositeListener;
class ZTProgress;
class ZTSelectArea;
class ZTVOffscreen;

struct SCanvasColorType {
    int32_t index = 0;
    uint32_t black = 1;
    uint32_t white = 1;
    double toneLine = 60.0;
};

// A part of a layer that an open left out because its stored value could not be read; the rest of the
// project opened, and the stored bytes stay in the file as they were.
enum class ZTUnreadPart : int32_t {
    kVectorData = 1,
    kRulerData = 2,
    kImageRecord = 3,
    kLayerEffect = 4,
    kAdjustment = 5,
    kGradationFill = 6,
    kMonochromeFill = 7,
    kLayerObjects = 8,
    kLayerImage = 9,
    kModels3D = 10,
    kSpecialRulers = 11,
    kTextObjects = 12,
    // The canvas's brush styles and what they link to (told with layer id 0).
    kBrushStyles = 13,
    // The canvas items' bank: an item link that finds no row, or an item kept unread (told with layer id 0).
    kCanvasItems = 14,
    // Layers of a folder from a link the load could not follow on, told with the folder's id: a row not
    // found, one that cannot be read and one read before are each kept as stored through the link.
    kLayers = 15,
    // The time line's tracks or labels from a chain link the open could not follow, kept as stored (told with
    // layer id 0).
    kTimeLine = 16,
};
// Why an open or a load left a canvas unopened.
enum class ZTCanvasOpenFailure : int32_t {
    kNone = 0,
    // No Canvas row of that id belongs to the owner.
    kNoCanvas = 1,
    // The row holds a size, resolution or depth no canvas can have.
    kCanvasValues = 2,
    // The root folder's row, and with it every layer, cannot be found or read.
    kRootLayer = 3,
    // A layer kind refused the canvas's records.
    kKindRefused = 4,
};

struct SUnreadLayerPart {
    uint32_t layerId;
    ZTUnreadPart part;
};

// Pixel flags of a default colour type (33 colour, 17 grey, 1 monochrome) and back.
int32_t CanvasPixelFlags(const SCanvasColorType& type);
SCanvasColorType CanvasColorTypeFromPixelFlags(int32_t flags);

class ZTCanvas : public ZTElement {
public:
    // Source name, source profile, destination name, destination profile, rendering intent, library type.
    using ProfileColumns = ZTString[6];
    // Use flag, tone curve, level.
    using AdjustmentColumns = ZTString[3];

    ~ZTCanvas() override;

    // ---- schemes and records ----
    static void DeclareSchemes(ZTElementSchemeArray& schemes);
    static void DeclareTable(ZTElementScheme& canvas, const std::shared_ptr<ZTElementScheme>& layer);
    void WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added);
    // False when the row holds values no canvas can have (resolution, size or depth).
    bool ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& rootId, uint32_t& currentId);

    // ---- lifecycle ----
    static std::shared_ptr<ZTCanvas> Create(const std::shared_ptr<ZTElement>& owner);
    void Setup(const SLength& width, const SLength& height, double resolution, int32_t channelBytes);
    // What a stored canvas row may hold; anything else is refused on reading.
    static bool IsReadableSetup(const SLength& width, const SLength& height, double resolution, int32_t channelBytes);
    void SetupFromImage(const std::shared_ptr<ZTVOffscreen>& image, int32_t unit, double resolution,
                        const ZTString& layerName, bool buildMipmaps);
    // Empty when no row matches, when the row cannot be read or the layer tree's root cannot be found; then
    // failure, when given, says which.
    static std::shared_ptr<ZTCanvas> Open(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                          const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                                          int32_t level, bool zeroId, ZTCanvasOpenFailure* failure = nullptr);
    // False when the level could not be reached (GetLoadFailure says why); the canvas then keeps its previous
    // level.
    bool Load(ZTDB& db, int32_t level, bool zeroId);
    ZTCanvasOpenFailure GetLoadFailure() const { return m_loadFailure; }
    void Unload(int32_t level);
    void Save(ZTDB& db, bool keep, bool zeroId);
    // What the last load of the layer tree left out, in reading order, for the opener to tell the user.
    const std::vector<SUnreadLayerPart>& GetUnreadParts() const { return m_unreadParts; }
    // Noted by the kinds while the layer is read, or for the canvas's own records with the canvas (told with
    // layer id 0); a layer outside a canvas notes nothing.
    static void NoteUnreadPart(const std::shared_ptr<ZTElement>& layer, ZTUnreadPart part);
    // The pixels a layer shows (or its fill colour) as a new image-material layer of the canvas with the
    // source's look and name; empty for an adjustment layer or a layer with neither pixels nor colour.
    static std::shared_ptr<ZTLayer> RasterizeLayer(const std::shared_ptr<ZTCanvas>& canvas,
                                                   const std::shared_ptr<ZTLayer>& source);
    static std::shared_ptr<ZTLayer> MakeImageLayerFromLayer(const std::shared_ptr<ZTLayer>& source,
                                                            const std::shared_ptr<ZTCanvas>& canvas,
                                                            const SLayerColorType& target, bool preview);
    static std::shared_ptr<ZTCanvas> Duplicate(const std::shared_ptr<ZTCanvas>& source,
                                               const std::shared_ptr<ZTElement>& targetOwner, bool withMipmaps);

    // ---- element ----
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    std::shared_ptr<ZTCanvas> GetShared() { return m_self.lock(); }
    void NotifyChanged() override;
    int32_t IsLocked() override;
    void Lock() override { m_stateFlags |= 2; }
    int32_t GetChangeCount() const { return m_changeCount; }

    // ---- fields ----
    const SLength& GetWidth() const { return m_width; }
    const SLength& GetHeight() const { return m_height; }
    int32_t GetWidthInPixels() const;
    int32_t GetHeightInPixels() const;
    double GetResolution() const { return m_resolution; }
    int32_t GetChannelBytes() const { return m_channelBytes; }
    const SCanvasColorType& GetDefaultColorType() const { return m_colorType; }
    void SetDefaultColorType(const SCanvasColorType& type);
    uint32_t IsDoublePage() const { return m_doublePage; }
    void SetDoublePage(uint32_t on) { m_doublePage = on; }
    int32_t GetLoadLevel() const { return m_loadLevel; }
    std::shared_ptr<ZTLayerManager> GetLayerManager() const { return m_layerManager; }
    std::shared_ptr<ZTSelectArea> GetSelectArea() const { return m_selectArea; }
    std::shared_ptr<void> GetExtension() const { return m_extension; }
    std::shared_ptr<ZTMipmap> GetMipmap() const;
    uint32_t GetStateFlags() const { return m_stateFlags; }
    void SetStateFlags(uint32_t flags) { m_stateFlags = flags; }
    int32_t GetLayerPixelFlags() const;
    int32_t CountLayers() const;
    std::shared_ptr<ZTVOffscreen> GetPreviewImage() const { return m_previewImage; }
    // The picture the last save encoded, kept by the preview writer.
    std::shared_ptr<ZTEncodedPreview>& GetEncodedPreview() { return m_encodedPreview; }
    bool CopyPreviewImage(ZTVOffscreen& target) const;
    uint32_t GetDoSimulateColor() const { return m_doSimulateColor; }
    void SetDoSimulateColor(uint32_t on) { m_doSimulateColor = on; }

    // ---- colour management ----
    // The display and the proof settings; either may be absent.
    std::shared_ptr<ZTColorManagement> GetColorManagement() const { return m_colorManagement; }
    // The composite mipmap kept when the run-time data was released at level 2; empty otherwise.
    std::shared_ptr<ZTMipmap> GetKeptCompositeMipmap() const { return m_keptMipmap; }
    // Nothing in the program sets one; empty then.
    std::shared_ptr<ZTPrecompositeListener> GetPrecompositeListener() const { return m_precompositeListener; }
    void SetPrecompositeListener(const std::shared_ptr<ZTPrecompositeListener>& listener) {
        m_precompositeListener = listener;
    }
    std::shared_ptr<ZTColorManagement> GetSimulateColorManagement() const { return m_simulateColorManagement; }
    // Own copies of the source's settings; with deriveProof the proof settings follow from the display ones.
    void SetColorManagement(const std::shared_ptr<ZTColorManagement>& source, bool deriveProof);
    void SetSimulateColorManagement(const std::shared_ptr<ZTColorManagement>& source);
    // Stored profiles become temporary files that live as long as the object made from them; the names
    // and bytes as read stay with the object and its copies.
    static std::shared_ptr<ZTColorManagement> ReadColorManagement(const ZTDBTableRow& row, const ProfileColumns& columns,
                                                                  int32_t intent, int32_t libraryType,
                                                                  const ZTString (&names)[2], const ZTData (&profiles)[2]);
    // A profile the object still takes from the row's temporary file, or one that Update fell back on, is
    // written as the row held it; one the user set is written from its file.
    static void WriteColorManagement(const std::shared_ptr<ZTColorManagement>& colorManagement, ZTDBTableRow& row,
                                     const ProfileColumns& columns);
    static void ReadColorAdjustment(const ZTDBTableRow& row, const std::shared_ptr<ZTColorManagement>& proof,
                                    const AdjustmentColumns& columns, uint32_t useFlag, const ZTData& curve,
                                    const ZTData& level);
    static void WriteColorAdjustment(const std::shared_ptr<ZTColorManagement>& proof, ZTDBTableRow& row,
                                     const AdjustmentColumns& columns);

    // ---- parameters ----
    ZTParameterMap& Parameters() { return m_parameters; }
    bool HasParameter(uint32_t id) const { return m_parameters.Has(id); }
    bool IsParameterRemoved(uint32_t id) const { return m_parameters.IsRemoved(id); }
    void RemoveParameter(uint32_t id) { m_parameters.Remove(id); }
    template <class T>
    bool GetParameter(uint32_t id, T& out) const { return m_parameters.Get(id, out); }
    template <class T>
    void SetParameter(uint32_t id, const T& value) { m_parameters.Set(id, value); }
    bool GetParameterUInt(uint32_t id, uint32_t& out) const { return m_parameters.Get(id, out); }
    bool GetParameterInt(uint32_t id, int32_t& out) const { return m_parameters.Get(id, out); }
    void SetParameterUInt(uint32_t id, uint32_t value) { m_parameters.Set(id, value); }
    void SetParameterInt(uint32_t id, int32_t value) { m_parameters.Set(id, value); }
    bool GetComicStoryInfo(uint32_t id, std::shared_ptr<ZTComicStoryInfo>& out) const { return m_parameters.Get(id, out); }
    void SetComicStoryInfo(uint32_t id, const std::shared_ptr<ZTComicStoryInfo>& info) { m_parameters.Set(id, info); }

    // ---- save passes and previews ----
    bool UpdateShowImageArea(int32_t mode, bool withImage);
    bool RefreshFolderComposites();
    void RefreshCurrentLayerFolder();
    int32_t ChoosePreviewLevel(int32_t size, int32_t levelCount) const;
    void RenderPreviewLevels(const std::shared_ptr<ZTMipmap>& mipmap, int32_t first, int32_t end);
    void UpdatePreviewImage(int32_t size);
    std::vector<bool>& EmptyBlocksOf(const std::shared_ptr<ZTVOffscreen>& image);
    void RenderMipmap(bool fullSizeOnly);
    int32_t ValidateMipmap(const std::shared_ptr<ZTMipmap>& mipmap, ZTDB& db);

private:
    using ZTElement::ZTElement;
    bool LoadLevel(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, int32_t level, bool zeroId, bool existing);

    std::weak_ptr<ZTCanvas> m_self;
    ZTParameterMap m_parameters;
    int32_t m_loadLevel = 0;
    int32_t m_changeCount = 0;
    std::shared_ptr<ZTLayerManager> m_layerManager;
    std::shared_ptr<ZTSelectArea> m_selectArea;
    std::shared_ptr<void> m_extension;
    std::shared_ptr<ZTMipmap> m_keptMipmap;
    std::shared_ptr<ZTPrecompositeListener> m_precompositeListener;
    SLength m_width;
    SLength m_height;
    double m_resolution = 72.0;
    int32_t m_channelBytes = 1;
    SCanvasColorType m_colorType;
    uint32_t m_doublePage = 0;
    uint32_t m_doSimulateColor = 0;
    uint32_t m_stateFlags = 0;
    std::shared_ptr<ZTVOffscreen> m_previewImage;
    // The composite level m_previewImage was taken from.
    std::weak_ptr<ZTVOffscreen> m_previewSource;
    // Per composite level, the blocks this canvas drew that came out empty.
    std::vector<std::pair<std::weak_ptr<ZTVOffscreen>, std::vector<bool>>> m_emptyBlocks;
    std::shared_ptr<ZTEncodedPreview> m_encodedPreview;
    std::shared_ptr<ZTColorManagement> m_colorManagement;
    std::shared_ptr<ZTColorManagement> m_simulateColorManagement;
    std::vector<SUnreadLayerPart> m_unreadParts;
    ZTCanvasOpenFailure m_loadFailure = ZTCanvasOpenFailure::kNone;
};

} // namespace Zantor
