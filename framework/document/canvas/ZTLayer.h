#pragma once
// One layer of a drawing project: one row of "Layer", its bits, offsets and palette colour, its typed
// parameters, its images with their mipmaps and thumbnails, and its place in the canvas's layer tree.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTParameterMap.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTGradationFillInfo;
class ZTLayerEffectInfo;
class ZTLightTableReferInfo;
class ZTMonochromeFillInfo;
class ZTMipmap;
class ZTProgress;
class ZTResizableImageInfo;
class ZTThumbnail;
class ZTVOffscreen;

namespace LayerBits {
constexpr uint32_t kTypeRenderOwn = 0x1;
constexpr uint32_t kTypeMaskOwn = 0x2;
constexpr uint32_t kTypeCanvasOwned = 0x100;
constexpr uint32_t kTypeFlag200 = 0x200;
constexpr uint32_t kTypeFilter = 0x1000;
constexpr uint32_t kAttrLocked = 0x3;
constexpr uint32_t kAttrNotEditable = 0x4;
constexpr uint32_t kAttrSpecialRender = 0x10;
constexpr uint32_t kAttrOwnMaskOpen = 0x400;
constexpr uint32_t kAttrMasksOpen = 0x1000;
constexpr uint32_t kAttrHidden = 0x310000;
constexpr uint32_t kAttrMaskSuppressed = 0x20000;
constexpr int32_t kCompositePassThrough = 30;
} // namespace LayerBits

// Loads of link chains stop at this depth of folders; a deeper file counts as damaged.
constexpr int32_t kMaxLayerDepth = 256;

class ZTLayer : public ZTElement {
public:
    ~ZTLayer() override;

    // ---- creation (a new layer is in no folder) ----
    static std::shared_ptr<ZTLayer> Create(const std::shared_ptr<ZTElement>& owner);
    static std::shared_ptr<ZTLayer> CreateWithColorType(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                        int32_t height, const SLayerColorType& colorType,
                                                        int32_t channelBytes, int32_t canvasWidth, int32_t canvasHeight);
    // CreateWithColorType for a layer the owner keeps for itself and never stores (the selection's): it has
    // no scheme, so neither it nor its images, mipmaps and thumbnails take ids from the document.
    static std::shared_ptr<ZTLayer> CreateUnstoredWithColorType(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                                int32_t height, const SLayerColorType& colorType,
                                                                int32_t channelBytes, int32_t canvasWidth,
                                                                int32_t canvasHeight);
    // A folder; with a size, a colour composite image of that size.
    static std::shared_ptr<ZTLayer> CreateWithOffscreen(const std::shared_ptr<ZTElement>& owner, int32_t width,
                                                        int32_t height, int32_t channelBytes, int32_t canvasWidth,
                                                        int32_t canvasHeight);
    static std::shared_ptr<ZTLayer> Duplicate(const std::shared_ptr<ZTElement>& owner, const std::shared_ptr<ZTLayer>& source,
                                              bool keepIdentity, bool fromSource, bool withMask,
                                              const std::shared_ptr<void>& first, const std::shared_ptr<ZTUuidMap>& second,
                                              bool update);
    static std::shared_ptr<ZTLayer> DuplicateWithMask(const std::shared_ptr<ZTElement>& owner,
                                                      const std::shared_ptr<ZTLayer>& source, bool keepIdentity, bool update);

    // ---- element ----
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    std::shared_ptr<ZTLayer> GetShared() { return m_self.lock(); }
    void MarkRemoved() override;
    void UnmarkRemoved() override;
    void NotifyChanged() override;
    int32_t IsLocked() override;
    void Lock() override;
    uint32_t GetChangeCount() const { return m_changeCount; }

    // ---- records ----
    // Makes sure of "Mipmap" and "LayerThumbnail", adds "Layer" and lets the factories add their columns.
    static std::shared_ptr<ZTElementScheme> DeclareScheme(ZTElementSchemeArray& schemes);
    static void DeclareTable(ZTElementScheme& layer, const std::shared_ptr<ZTElementScheme>& mipmap,
                             const std::shared_ptr<ZTElementScheme>& thumbnail);
    // With a queue, the factories' columns of the record go in the record's own statement, and the queue
    // keeps what each factory finishes with.
    void WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool force, uint32_t next, uint32_t firstChild,
                     bool keep, std::vector<std::shared_ptr<void>>* factoryQueue = nullptr);
    void SaveRecord(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next, uint32_t firstChild);
    // False when the stored offsets put an image beyond the canvas plane: the layer is not to be used.
    bool ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& next, uint32_t& firstChild,
                    int32_t canvasWidth, int32_t canvasHeight, bool& uuidMissing,
                    std::vector<std::shared_ptr<void>>* factoryQueue = nullptr);
    // Empty when the owner has no row of that MainId.
    static std::shared_ptr<ZTLayer> Load(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                         const std::shared_ptr<ZTElement>& owner, uint32_t mainId, int32_t canvasWidth,
                                         int32_t canvasHeight, uint32_t& next, uint32_t& firstChild, bool& uuidMissing,
                                         bool linked);
    void RegisterOffscreenLinks();
    void CopyParametersToThumbnail();
    void ResetAfterLoad();

    // ---- fields ----
    const ZTUuid& GetUuid() const { return m_uuid; }
    const ZTString& GetName() const { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    uint32_t TestTypeFlags(uint32_t mask) const { return m_type & mask; }
    void SetTypeFlags(uint32_t mask, bool on) { Apply(m_type, mask, on); }
    void ClearTypeFlag200(bool on) { Apply(m_type, LayerBits::kTypeFlag200, !on); }
    uint32_t TestAttributeFlags(uint32_t mask) const { return m_attributes & mask; }
    void SetAttributeFlags(uint32_t mask, bool on) { Apply(m_attributes, mask, on); }
    void SetUpdateState(int32_t value) { m_updateState = value; }
    int32_t GetUpdateState() const { return m_updateState; }
    uint32_t GetSelectBits() const { return m_select; }
    bool IsSelected() const { return m_select & 1; }
    void SetSelected(bool on) { Apply(m_select, 1, on); }
    void SetSelectFlags(uint32_t mask, bool on) { Apply(m_select, mask, on); }
    bool TestSelectBit1() const { return m_select & 0x2; }
    void SetSelectBit8(bool on) { Apply(m_select, 0x100, on); }
    bool TestSelectBit9() const { return m_select & 0x200; }
    // The selection test of a move: with LayerSelect bit 0x2 its bit 0x100; else true without bit 0x4;
    // else bit 0x100 when LayerMasking has bit 0x40, bit 0x200 otherwise.
    bool TestSelectFlags() const;
    void SetSelectBit9(bool on) { Apply(m_select, 0x200, on); }
    // Which select bit stands for the layer's drawing target.
    bool ResolveSelectFlag() const;
    uint32_t GetVisibilityBits() const { return m_visibility; }
    bool IsVisible() const { return m_visibility & 1; }
    void SetVisible(bool on) { Apply(m_visibility, 1, on); }
    bool TestVisibilityBit2() const { return m_visibility & 0x4; }
    void SetVisibilityBit2(bool on) { Apply(m_visibility, 0x4, on); }
    bool IsMaskShown() const { return (m_visibility & 2) && !(m_attributes & LayerBits::kAttrMaskSuppressed); }
    uint32_t GetLockBits() const { return m_lock; }
    bool HasOwnLock() const { return (m_lock & 1) || (m_attributes & LayerBits::kAttrLocked); }
    bool TestLockBit(int32_t bit) const { return m_lock & (1u << bit); }
    // Bits 4, 5 and 6; nothing while the layer is locked.
    void SetLockBit(int32_t bit, bool on);
    bool TestLockBit4() const { return TestLockBit(4); }
    bool TestLockBit5() const { return TestLockBit(5); }
    bool TestLockBit6() const { return TestLockBit(6); }
    void SetLockBit4(bool on) { SetLockBit(4, on); }
    void SetLockBit5(bool on) { SetLockBit(5, on); }
    void SetLockBit6(bool on) { SetLockBit(6, on); }
    bool IsClipping() const { return m_clip & 1; }
    void SetClipping(bool on) { Apply(m_clip, 1, on); }
    uint32_t GetMaskingBits() const { return m_masking; }
    bool IsMasking() const { return m_masking & 1; }
    void SetMaskingFlags(uint32_t mask, bool on) { Apply(m_masking, mask, on); }
    void SetMasking(bool on) { Apply(m_masking, 0x1, on); }
    bool TestMaskingBit1() const { return m_masking & 0x2; }
    void SetMaskingBit1(bool on) { Apply(m_masking, 0x2, on); }
    void SetMaskingBit4(bool on) { Apply(m_masking, 0x10, on); }
    void SetMaskingBit5(bool on) { Apply(m_masking, 0x20, on); }
    void SetMaskingBit6(bool on) { Apply(m_masking, 0x40, on); }
    uint32_t GetFolderBits() const { return m_folder; }
    bool IsFolder() const { return m_folder & 1; }
    // Changed only on folders.
    void SetFolderBit4(bool on) {
        if (IsFolder()) Apply(m_folder, 0x10, on);
    }
    int32_t GetOpacity() const { return m_opacity; }
    int32_t GetComposite() const { return m_composite; }
    void SetComposite(int32_t value) { m_composite = value; }
    uint32_t GetUsePaletteColor() const { return m_usePalette; }
    void SetUsePaletteColor(uint32_t value) { m_usePalette = value; }
    const ZTRGBColor& GetPaletteColor() const { return m_palette; }
    void SetPaletteColor(const ZTRGBColor& color) { m_palette = color; }
    bool TestNoticeablePaletteColor(uint32_t mask) const { return m_noticeable & mask; }
    void SetNoticeablePaletteColor(uint32_t mask, bool on) { Apply(m_noticeable, mask, on); }
    ZTCriticalSection& GetLock() { return m_critical; }
    void CopyAttributesFrom(const ZTLayer& source);

    // ---- parameters ----
    ZTParameterMap& Parameters() { return m_parameters; }
    const ZTParameterMap& Parameters() const { return m_parameters; }
    bool HasParameter(uint32_t id) const { return m_parameters.Has(id); }
    void RemoveParameter(uint32_t id) { m_parameters.Remove(id); }
    bool IsParameterRemoved(uint32_t id) const { return m_parameters.IsRemoved(id); }
    template <class T>
    bool GetParameter(uint32_t id, T& out) const { return m_parameters.Get(id, out); }
    template <class T>
    void SetParameter(uint32_t id, const T& value) { m_parameters.Set(id, value); }
    bool GetParameterUInt(uint32_t id, uint32_t& out) const { return m_parameters.Get(id, out); }
    // The free-transform record under 100, 2100 or 2101; empty when absent or of another type.
    std::shared_ptr<ZTResizableImageInfo> GetResizableImageInfo(uint32_t id) const;
    bool GetParameterInt(uint32_t id, int32_t& out) const { return m_parameters.Get(id, out); }
    bool GetParameterColor(uint32_t id, ZTRGBColor& out) const { return m_parameters.Get(id, out); }
    // False with out unchanged when absent or of another type.
    bool GetParameterUuid(uint32_t id, ZTUuid& out) const { return m_parameters.Get(id, out); }
    void SetParameterUInt(uint32_t id, uint32_t value) { m_parameters.Set(id, value); }
    void SetParameterInt(uint32_t id, int32_t value) { m_parameters.Set(id, value); }
    void SetParameterColor(uint32_t id, const ZTRGBColor& value) { m_parameters.Set(id, value); }
    // The light-table reference list (parameter 2020), in display order.
    bool GetParameterLightTableRefers(uint32_t id, std::vector<std::shared_ptr<ZTLightTableReferInfo>>& out) const {
        return m_parameters.Get(id, out);
    }
    bool GetParameterLayerEffectInfo(uint32_t id, std::shared_ptr<ZTLayerEffectInfo>& out) const {
        return m_parameters.Get(id, out);
    }
    void SetParameterLayerEffectInfo(uint32_t id, const std::shared_ptr<ZTLayerEffectInfo>& value) {
        m_parameters.Set(id, value);
    }
    // The monochrome fill record under 900; empty when absent or of another type.
    std::shared_ptr<ZTMonochromeFillInfo> GetMonochromeFillInfo() const {
        std::shared_ptr<ZTMonochromeFillInfo> info;
        m_parameters.Get(LayerParam::kMonochromeFill, info);
        return info;
    }
    void SetMonochromeFillInfo(const std::shared_ptr<ZTMonochromeFillInfo>& info) {
        m_parameters.Set(LayerParam::kMonochromeFill, info);
    }
    // The gradation fill record under 800; empty when absent or of another type.
    std::shared_ptr<ZTGradationFillInfo> GetGradationFillInfo() const {
        std::shared_ptr<ZTGradationFillInfo> info;
        m_parameters.Get(LayerParam::kGradationFill, info);
        return info;
    }
    void SetGradationFillInfo(const std::shared_ptr<ZTGradationFillInfo>& info) {
        m_parameters.Set(LayerParam::kGradationFill, info);
    }
    bool GetPreviewRenderColorType(uint32_t id, SPreviewRenderColorType& out) const { return m_parameters.Get(id, out); }
    void SetPreviewRenderColorType(uint32_t id, const SPreviewRenderColorType& value) { m_parameters.Set(id, value); }
    // Empty when absent or of another type.
    std::shared_ptr<ZTMipmap> GetMipmap(uint32_t id) const {
        std::shared_ptr<ZTMipmap> mipmap;
        return m_parameters.Get(id, mipmap) ? mipmap : nullptr;
    }
    // 0 when absent.
    uint32_t GetUIntOrZero(uint32_t id) const;
    int32_t GetIntOrZero(uint32_t id) const;
    // Stores LayerColorType and hands it to the render thumbnail.
    void SetLayerColorType(const SLayerColorType& type);
    void DisableDrawUpperMipmap() { m_parameters.Remove(LayerParam::kDrawUpperMipmapInUse); }
    void ClearEffectLevelFixed() { m_parameters.Remove(LayerParam::kEffectLevelFixed); }
    void ClearEffectMipmapInUse() { m_parameters.Remove(LayerParam::kEffectMipmapInUse); }
    // Lets the layer's effect data recompute after a change of mask, opacity or preview.
    void TellLayerEffect();

    // ---- tree ----
    std::shared_ptr<ZTLayer> GetParent() const { return m_parent.lock(); }
    int32_t GetChildCount() const { return int32_t(m_children.size()); }
    const std::shared_ptr<ZTLayer>& GetChildAt(int32_t index) const { return m_children[size_t(index)]; }
    int32_t IndexOfChild(const std::shared_ptr<ZTLayer>& layer) const;
    bool ContainsDescendant(const std::shared_ptr<ZTLayer>& layer) const;
    bool AppendChild(const std::shared_ptr<ZTLayer>& child);
    bool InsertChild(const std::shared_ptr<ZTLayer>& child, int32_t index);
    void AppendChildUnchecked(const std::shared_ptr<ZTLayer>& child);
    // The stored link at which the load of this layer's children stopped (a row it could not find or read),
    // written back after the last child so that the rows beyond stay part of the project; 0 when none.
    // Copies do not take it: the rows it leads to are not theirs.
    uint32_t GetUnreadChildLink() const { return m_unreadChildLink; }
    void SetUnreadChildLink(uint32_t link) { m_unreadChildLink = link; }

    // ---- hierarchy ----
    bool IsVisibleInHierarchy();
    bool IsSelectedInHierarchy() const;
    bool IsEditable();
    std::shared_ptr<ZTVOffscreen> GetDrawTarget(SPoint& origin);
    void SetLocked(bool on);
    std::shared_ptr<ZTLayer> GetClipBase();
    bool IsPassThrough() const;

    // ---- images and placement ----
    SPoint GetOffset() const { return m_offset; }
    SPoint GetRenderOffscreenOffset() const { return m_renderOffset; }
    SPoint GetMaskOffset() const { return m_maskOffset; }
    SPoint GetMaskOffscreenOffset() const { return m_maskOffscreenOffset; }
    SPoint GetRenderOffscreenOrigin() const;
    SPoint GetMaskOrigin() const;
    SPoint GetMaskOffscreenOrigin() const;
    SPoint GetMaskOffsetInRenderOffscreen() const;
    SRect GetRenderOffscreenRect() const;
    SRect GetMaskOffscreenRect() const;
    void SetOffset(int32_t x, int32_t y);
    void MoveOffset(int32_t dx, int32_t dy);
    void SetRenderOffscreenOffset(int32_t x, int32_t y);
    void MoveRenderOffscreenOffset(int32_t dx, int32_t dy);
    void SetMaskOffset(int32_t x, int32_t y);
    void MoveMaskOffset(int32_t dx, int32_t dy);
    void SetMaskOffscreenOffset(int32_t x, int32_t y);
    void MoveMaskOffscreenOffset(int32_t dx, int32_t dy);
    void SetMaskShown(bool on);
    static SRect CanvasToOffscreenRect(const std::shared_ptr<ZTLayer>& layer, bool mask, const SRect& rect);
    static bool ShiftRect(const SPoint& point, const SRect& rect, const SPoint& size, SRect& out);

    std::shared_ptr<ZTVOffscreen> GetRenderOffscreen() const { return m_renderOffscreen; }
    std::shared_ptr<ZTVOffscreen> GetMaskOffscreen() const { return m_maskOffscreen; }
    std::shared_ptr<ZTVOffscreen> GetClipCompositeOffscreen() const { return m_clipOffscreen; }
    std::shared_ptr<ZTMipmap> GetRenderMipmap() const { return m_renderMipmap; }
    std::shared_ptr<ZTMipmap> GetMaskMipmap() const { return m_maskMipmap; }
    std::shared_ptr<ZTMipmap> GetClipCompositeMipmap() const { return m_clipMipmap; }
    std::shared_ptr<ZTThumbnail> GetRenderThumbnail() const { return m_renderThumbnail; }
    std::shared_ptr<ZTThumbnail> GetMaskThumbnail() const { return m_maskThumbnail; }
    void SetRenderOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, bool ownContent);
    void SetMaskOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen, bool ownContent);
    void CreateClipComposite(int32_t width, int32_t height, int32_t channelBytes);
    void ReleaseClipComposite();
    int32_t GetRenderChannelOrder() const;
    SLayerColorType GetEffectiveColorType() const;

    void BuildMipmaps(const SRect& rect, bool fill);
    void UpdateMipmapsToQuarter(const SRect& rect, bool fill);
    void RefreshThumbnail();
    void RefreshMaskThumbnail();
    void SetThumbnailRefresh(int32_t width, int32_t height);
    void RequestThumbnailRefresh();
    void SetThumbnailFixMode(int32_t mode, bool mask);
    void SetRenderThumbnail(const std::shared_ptr<ZTThumbnail>& thumbnail) { m_renderThumbnail = thumbnail; }
    void ClearRenderThumbnail() { m_renderThumbnail.reset(); }
    bool ExpandOffscreensToCanvas(int32_t width, int32_t height, bool& changed);
    bool ResizeOffscreensToCanvas(int32_t width, int32_t height, bool& changed);
    void FixOffsetAndExpand(int32_t width, int32_t height, bool& changed, const std::shared_ptr<ZTProgress>& progress);
    void FixOffsetAndExpandNow(int32_t width, int32_t height, bool& changed) { FixOffsetAndExpand(width, height, changed, nullptr); }
    // The common move step: the layer's own images grow to cover the canvas (0, 0, width, height); 1.
    uint32_t MoveOffsetAndExpand(int32_t width, int32_t height, uint32_t word, uint32_t& changed);
    // 0 with out untouched for an empty rect; else 1 and out = rect moved by move and grown by grow (a
    // component <= 0 extends the left or top side, a positive one the right or bottom side).
    static uint32_t RenderBoundForLayerMove(const SRect& rect, const SPoint& move, const SPoint& grow, SRect& out);
    // Carries a changed rectangle of the render or mask image into its reduced levels and thumbnail,
    // which are left up to date over it; out is the rectangle. Nothing for another image.
    void UpdateMipmapRect(SRect& out, const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen);
    // Every level of that image stale over rect, level 0 included, to be drawn again.
    void UpdateMipmapRectForced(SRect& out, const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen);

    void AddDependentMipmap(const std::shared_ptr<ZTMipmap>& mipmap);
    void RemoveDependentMipmap(const std::shared_ptr<ZTMipmap>& mipmap);
    void PruneDependentMipmaps();
    void NotifyDependentMipmaps(const SRect& rect);
    size_t GetDependentMipmapCount() const { return m_dependents.size(); }
    void RecordRenderCost(int64_t startMilliseconds, const SRect& rect);
    const std::deque<uint32_t>& GetRenderCosts() const { return m_costs; }

    // ---- change propagation ----
    SRect ReportOffscreenChange(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                const std::shared_ptr<ZTProgress>& progress, bool withBase);
    SRect ReportOffscreenChangeLevels(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                      const std::shared_ptr<ZTProgress>& progress) {
        return ReportOffscreenChange(rect, offscreen, progress, false);
    }
    SRect ReportOffscreenChangeAll(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen,
                                   const std::shared_ptr<ZTProgress>& progress) {
        return ReportOffscreenChange(rect, offscreen, progress, true);
    }
    static void ReportWholeOffscreenChange(const std::shared_ptr<ZTLayer>& layer, bool mask);
    SRect UpdateFolderComposite(const SRect& rect, const std::shared_ptr<ZTLayer>& fromChild, bool toRoot);
    SRect UpdateWholeFolderComposite(const std::shared_ptr<ZTLayer>& fromChild, bool toRoot);
    SRect UpdateFolderCompositeRect(const SRect& rect, const std::shared_ptr<ZTLayer>& fromChild, bool toRoot) {
        return UpdateFolderComposite(rect, fromChild, toRoot);
    }
    SRect PropagateRectToParent(const SRect& rect, const std::shared_ptr<ZTLayer>& child, bool toRoot);
    // Reports a changed canvas rectangle of layer (this one) up through its parent folders (to the root
    // with flag); the rectangle changed there.
    SRect NotifyRectChanged(const SRect& rect, const std::shared_ptr<ZTLayer>& layer, int32_t flag);
    // The common step before the layer's offscreens move by (dx, dy) or are fixed after a move (fixed):
    // the cached content bounds of its images are dropped, to be measured again where they now lie.
    void PrepareOffsetChange(uint32_t flag, uint32_t fixed, int32_t dx, int32_t dy);
    void InvalidateParentComposite();
    void InvalidateFolderComposites();
    SRect WidenChangedRect(const SRect& rect, const std::shared_ptr<ZTVOffscreen>& offscreen);
    void SetOpacity(int32_t value);
    bool ClipRectToMask(SRect& rect, double scale);
    bool ClipRectToDrawableArea(SRect& rect, double scale);

private:
    using ZTElement::ZTElement;
    static std::shared_ptr<ZTLayer> Make(const std::shared_ptr<ZTElementScheme>& scheme,
                                         const std::shared_ptr<ZTElement>& owner, uint32_t mainId);
    static void Apply(uint32_t& word, uint32_t mask, bool on) { word = on ? (word | mask) : (word & ~mask); }
    static std::shared_ptr<ZTLayer> WithColorType(std::shared_ptr<ZTLayer> layer, int32_t width, int32_t height,
                                                  const SLayerColorType& colorType, int32_t channelBytes,
                                                  int32_t canvasWidth, int32_t canvasHeight);
    // Marks and widens for one of the layer's own images (steps 1 and 2 of a report); false when the
    // image is neither of them.
    bool MarkOwnImage(SRect& result, const std::shared_ptr<ZTVOffscreen>& offscreen, bool withBase);
    SRect HookRect(const SRect& rect) const;
    void AttachImage(std::shared_ptr<ZTVOffscreen>& field, std::shared_ptr<ZTMipmap>& mipmap,
                     const std::shared_ptr<ZTVOffscreen>& offscreen);
    bool FitImageToCanvas(std::shared_ptr<ZTVOffscreen>& image, const std::shared_ptr<ZTMipmap>& mipmap,
                          SPoint origin, SPoint& offset, int32_t width, int32_t height, bool& changed);
    std::shared_ptr<ZTVOffscreen> CopyImage(const std::shared_ptr<ZTVOffscreen>& source, bool fromSource);

    std::weak_ptr<ZTLayer> m_self;
    uint32_t m_changeCount = 0;
    // The row's tree links, switches, UUID and picture links as the file holds them.
    ZTDBStoredValues m_stored;
    ZTParameterMap m_parameters;
    std::shared_ptr<ZTVOffscreen> m_renderOffscreen;
    std::shared_ptr<ZTVOffscreen> m_maskOffscreen;
    std::shared_ptr<ZTVOffscreen> m_clipOffscreen;
    std::shared_ptr<ZTMipmap> m_renderMipmap;
    std::shared_ptr<ZTMipmap> m_maskMipmap;
    std::shared_ptr<ZTMipmap> m_clipMipmap;
    // The stored render and mask image links that read no image, written back until an image takes their place.
    uint32_t m_unreadImageLinks[2] = {};
    uint32_t m_unreadChildLink = 0;
    std::shared_ptr<ZTThumbnail> m_renderThumbnail;
    std::shared_ptr<ZTThumbnail> m_maskThumbnail;
    std::vector<std::weak_ptr<ZTMipmap>> m_dependents;
    std::deque<uint32_t> m_costs;
    ZTString m_name;
    uint32_t m_type = 0;
    int32_t m_updateState = 0;
    uint32_t m_attributes = 0;
    uint32_t m_select = 0;
    uint32_t m_visibility = 1;
    uint32_t m_lock = 0;
    uint32_t m_clip = 0;
    uint32_t m_masking = 0;
    SPoint m_offset{0, 0};
    SPoint m_renderOffset{0, 0};
    SPoint m_maskOffset{0, 0};
    SPoint m_maskOffscreenOffset{0, 0};
    int32_t m_opacity = 256;
    int32_t m_composite = 0;
    uint32_t m_usePalette = 0;
    ZTRGBColor m_palette;
    uint32_t m_noticeable = 0;
    uint32_t m_folder = 0;
    std::weak_ptr<ZTLayer> m_parent;
    std::vector<std::shared_ptr<ZTLayer>> m_children;
    ZTUuid m_uuid;
    ZTCriticalSection m_critical;
};

// Drops a mipmap's reduced levels and builds them again for rect, all of them or down to a quarter.
void RebuildMipmapLevels(const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect, bool all);
void RebuildAllMipmapLevels(const std::shared_ptr<ZTMipmap>& mipmap, const SRect& rect, bool fill);
// Grows the base image of a mipmap that follows the canvas by whole blocks until it covers the canvas;
// shift is the move of its origin. False when it covered it already or could not grow.
bool GrowOffscreenToCover(const std::shared_ptr<ZTMipmap>& mipmap, int32_t width, int32_t height, SPoint origin,
                          SPoint& shift);

// 33 colour for index 0; otherwise 17 grey when both checked flags are set, else 1 monochrome.
int32_t PixelFlagsFromColorType(int32_t index, uint32_t black, uint32_t white);
inline int32_t PixelFlagsFromColorType(const SLayerColorType& type) {
    return PixelFlagsFromColorType(type.index, type.black, type.white);
}
// Colour (0x20) gives index 0, grey (0x10) index 1, alpha only (0x1) index 1 without white; black checked
// in each. Other values leave the record.
void SetColorTypeFromPixelFlags(SLayerColorType& type, int32_t channelOrder);

// The tests of layer kinds the canvas model asks (from the parameter map alone).
bool IsSelectAreaLayer(const std::shared_ptr<ZTLayer>& layer);
bool HasLayerEffect(const std::shared_ptr<ZTLayer>& layer);
bool IsMonochromeFillLayer(const std::shared_ptr<ZTLayer>& layer);
// Layer parameter 2010 of a link layer (0 for any other layer): the link stands for its target.
uint32_t GetLinkOption(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
