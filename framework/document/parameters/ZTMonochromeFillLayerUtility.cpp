/*
 * Implements layers filled with a single colour. No pixels are painted: the colour is the init
 * colour of the level images, so drawing a block comes down to marking it clean. The layer's fill
 * record holds the mode; in draw-colour mode the image stays black and the visible colour is the
 * layer's draw colour, otherwise record and image carry it. BuildMonochromeFillLayer must have
 * attached the record before SetMonochromeFillColor can do anything. In files the record takes one
 * column, and the hooks are found again by their type numbers.
 */
#include "framework/document/parameters/ZTMonochromeFillLayerUtility.h"

#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerCopyParameterInfo.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/canvas/ZTWrapLayer.h"
#include "framework/document/parameters/ZTLayerEffectAccessors.h"
#include "framework/document/parameters/ZTLayerRecordRead.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/parameters/ZTSelectAreaLayerUtility.h"
#include "framework/document/render/LayerLockHold.h"
#include "framework/document/render/ZTLayerEffectComposite.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/render/ZTMonochromeFillInfo.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

namespace {

// These numbers tie each hook to its column value. InstallOperations hands them over with the
// hooks and ReadLayerParameters accepts nothing else, so a changed number would leave rows with
// the earlier one without their hooks. The offscreen and special render hooks have numbers of
// their own.
constexpr int32_t kCode = 31;
constexpr int32_t kOffscreenCode = 61;
constexpr int32_t kSpecialRenderCode = 20;
constexpr uint32_t kFillLayerName = 0x370004;
const ZTString kColumn("MonochromeFillInfo");

ZTString C(const char* name) { return ZTString(name); }

// Compares labels by text and skips null entries. Callers use it to avoid adding a column twice
// when another declaration has already brought it in.
bool HasColumn(const ZTElementScheme& scheme, const ZTString& label) {
    for (const auto& p : scheme.GetParameters())
        if (p && p->GetLabel().GetView() == label.GetView()) return true;
    return false;
}

void InstallOperations(const std::shared_ptr<ZTLayer>& layer, bool drawColor) {
    SetLayerDrawToRenderMipmap(layer, &MonochromeFillDrawToRenderMipmap, kCode);
    SetLayerDrawToRenderOffscreen(layer, &MonochromeFillDrawToRenderOffscreen, kOffscreenCode);
    // The special render is installed only in draw-colour mode; all the other hooks serve both
    // modes.
    if (drawColor) SetLayerSpecialRender(layer, &MonochromeFillSpecialRender, kSpecialRenderCode);
    SetLayerMoveOffsetAndExpand(layer, &DefaultMoveOffsetAndExpand, kCode);
    SetLayerFixOffsetAndExpand(layer, &DefaultFixOffsetAndExpand, kCode);
    SetLayerRenderBoundForLayerMove(layer, &DefaultRenderBoundForLayerMove, kCode);
    SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kCode);
    SetLayerDrawRenderThumbnail(layer, &MonochromeFillDrawRenderThumbnail, kCode);
}

// Shared body of the two plug-in entries. With defaultName the resource text is used and name is
// ignored; otherwise a null name leaves the layer's name untouched.
ZTWrapLayer* MakeFillLayer(ZTWrapLayer* parent, int32_t index, bool named, const char16_t* name, int32_t nameLength,
                           const ZTRGBColor& color, bool defaultName) {
    return PlugInEntry::Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = parent && ZTPlugInHandle::IsLive(parent) ? parent->GetLayer() : nullptr;
        auto canvas = folder ? parent->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder()) return nullptr;
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        auto layer = NewMonochromeFillLayer(canvas, w, h, w, h);
        if (!layer) return nullptr;
        // Colour and name are set before the layer enters the tree, so it appears there complete.
        SetMonochromeFillColor(layer, color);
        if (defaultName) {
            ZTString text;
            GetResourceString(text, kFillLayerName, GetFrameworkResource());
            layer->SetName(text);
        } else if (named && name) {
            layer->SetName(ZTString(std::u16string_view(name, size_t(nameLength > 0 ? nameLength : 0))));
        }
        const bool placed = index < 0 ? folder->AppendChild(layer) : folder->InsertChild(layer, index);
        // When the folder refuses the position, no handle is made and the layer goes away with its
        // last shared pointer.
        if (!placed) return nullptr;
        return new ZTWrapLayer(layer, canvas);
    });
}

} // namespace

// ---- factory ----

void ZTMonochromeFillLayerUtility::RegisterLayerOperations(SLayerOperationTable* table) {
    if (!table) return;
    table->MonochromeFillEntries[0] = reinterpret_cast<void*>(&CreateMonochromeFillLayer);
    table->MonochromeFillEntries[1] = reinterpret_cast<void*>(&CreateDefaultMonochromeFillLayer);
}

void ZTMonochromeFillLayerUtility::CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) {
    if (!info || !info->GetNewLayer() || !info->GetSourceLayer()) return;
    if (auto record = info->GetSourceLayer()->GetMonochromeFillInfo())
        info->GetNewLayer()->SetMonochromeFillInfo(CloneMonochromeFillInfo(*record));
    else if (info->GetRemoveAbsent())
        info->GetNewLayer()->RemoveParameter(LayerParam::kMonochromeFill);
}

void ZTMonochromeFillLayerUtility::WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                        int32_t, bool writeAll) {
    if (!writeAll || !layer || !row) return;
    // A removed record is written as an empty variant to replace the stored one. A layer that
    // never had a record leaves the column unset.
    if (auto record = layer->GetMonochromeFillInfo()) row->SetValue(kColumn, ZTDBVariant(WriteMonochromeFillInfo(*record)));
    else if (layer->IsParameterRemoved(LayerParam::kMonochromeFill)) row->SetValue(kColumn, ZTDBVariant());
    row->WriteValues();
}

void ZTMonochromeFillLayerUtility::ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB*, ZTDBTableRow* row,
                                                       std::shared_ptr<void>) {
    if (!layer || !row) return;
    // The position ties a name to codes[i] and to the is() tests below, so entries cannot be moved
    // on their own.
    const char* const columns[8] = {"DrawToRenderOffscreenType", "DrawToRenderMipmapType", "SpecialRenderType",
                                    "MoveOffsetAndExpandType",   "FixOffsetAndExpandType", "RenderBoundForLayerMoveType",
                                    "SetRenderThumbnailInfoType", "DrawRenderThumbnailType"};
    int32_t codes[8] = {};
    ZTData record;
    for (int32_t i = 0; i < 3; ++i) row->GetValue(C(columns[i]), &codes[i]);
    row->GetValue(kColumn, &record);
    for (int32_t i = 3; i < 8; ++i) row->GetValue(C(columns[i]), &codes[i]);
    row->ReadValues();
    // True only for a delivered column holding exactly this kind's number.
    // DrawToRenderOffscreenType 30, for example, is the comic frame line's and is passed over
    // here.
    auto is = [&](int32_t i, int32_t code) { return row->GetReadResult(C(columns[i])) == 1 && codes[i] == code; };
    if (is(0, kOffscreenCode)) SetLayerDrawToRenderOffscreen(layer, &MonochromeFillDrawToRenderOffscreen, kOffscreenCode);
    if (is(1, kCode)) SetLayerDrawToRenderMipmap(layer, &MonochromeFillDrawToRenderMipmap, kCode);
    if (is(2, kSpecialRenderCode)) SetLayerSpecialRender(layer, &MonochromeFillSpecialRender, kSpecialRenderCode);
    if (is(3, kCode)) SetLayerMoveOffsetAndExpand(layer, &DefaultMoveOffsetAndExpand, kCode);
    if (is(4, kCode)) SetLayerFixOffsetAndExpand(layer, &DefaultFixOffsetAndExpand, kCode);
    if (is(5, kCode)) SetLayerRenderBoundForLayerMove(layer, &DefaultRenderBoundForLayerMove, kCode);
    if (is(6, kCode)) {
        SetLayerSetRenderThumbnailInfo(layer, &FillLayerSetRenderThumbnailInfo, kCode);
        // Refreshed after the thumbnail hook is in place, the same order a newly built layer
        // follows.
        layer->RefreshThumbnail();
    }
    if (is(7, kCode)) SetLayerDrawRenderThumbnail(layer, &MonochromeFillDrawRenderThumbnail, kCode);
    // The hooks above do not depend on the record, so they stay installed even when the column is
    // missing.
    if (row->GetReadResult(kColumn) != 1) return;
    auto info = ReadLayerRecord(layer, ZTUnreadPart::kMonochromeFill, [&] { return ReadMonochromeFillInfo(record); });
    // A record that cannot be read leaves the layer's fill info as it was. For a layer that has
    // none, GetMonochromeFillColor answers black.
    if (!info) return;
    layer->SetMonochromeFillInfo(info);
    layer->SetUpdateState(2);
    if (!info->useDrawColor) return;
    // A fill in draw-colour mode is not left with certain settings a row may carry. An output
    // attribute of 0, 2 or 3 stays, while another value, such as 1, is removed; a refer layer and
    // clipping are dropped too.
    uint32_t output = 0;
    if (layer->GetParameterUInt(LayerParam::kOutputAttribute, output) && output != 0 && output != 2 && output != 3)
        layer->RemoveParameter(LayerParam::kOutputAttribute);
    if (GetLayerReferLayer(layer) != 0) layer->RemoveParameter(LayerParam::kReferLayer);
    if (layer->IsClipping()) layer->SetClipping(false);
}

void ZTMonochromeFillLayerUtility::DeclareFillAndSelectionColumns(const std::shared_ptr<ZTElementScheme>& scheme) {
    if (!scheme) return;
    // Both table and columns are looked up first, so calling this on a scheme that is already
    // filled adds nothing twice.
    if (auto array = scheme->GetArray(); array && !array->Find(C("Mipmap"))) ZTMipmap::DeclareTable(*array);
    if (!HasColumn(*scheme, kColumn)) scheme->AddParameter(kColumn, 4, 0, 1, 0);
    // Written and read by the selection layers; declared here so that the columns exist in new files.
    for (const char* name : {"SelectAreaLayerInfo", "SelectAreaQuickMask"})
        if (!HasColumn(*scheme, C(name))) scheme->AddParameter(C(name), 1, 0, 0, 0);
}

void ZTMonochromeFillLayerUtility::DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) {
    DeclareFillAndSelectionColumns(scheme);
}

bool ZTMonochromeFillLayerUtility::IsLayerDrawable(std::shared_ptr<ZTLayer> layer) {
    // A layer without a fill record counts as mode 0 and is therefore reported as drawable.
    return IsMonochromeFillDrawColorMode(layer) == 0;
}

ZTVInitColorData FillInitColor(const ZTRGBColor& color) {
    ZTVInitColorData init;
    init.DoInitialize = 1;
    init.AlphaValue = 0xFFFFFFFFu;
    // The image values go in the order blue, green, red, so pure red has its value in the third
    // place. Alpha is set apart from them, with all bits on.
    init.ImageValues = {color.GetBlue(), color.GetGreen(), color.GetRed(), 0};
    return init;
}

void RegisterMonochromeFillLayerUtility() {
    ZTProjectParameterManager::RegisterFactory(std::make_shared<ZTMonochromeFillLayerUtility>());
}

// ---- the kind's functions ----

std::shared_ptr<ZTMonochromeFillInfo> GetMonochromeFillInfo(const std::shared_ptr<ZTLayer>& layer) {
    return layer ? layer->GetMonochromeFillInfo() : nullptr;
}

int32_t IsMonochromeFillDrawColorMode(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetMonochromeFillInfo(layer);
    return info ? info->useDrawColor : 0;
}

ZTRGBColor GetMonochromeFillColor(const std::shared_ptr<ZTLayer>& layer) {
    auto info = GetMonochromeFillInfo(layer);
    if (!info) return ZTRGBColor(uint32_t(0), uint32_t(0), uint32_t(0));
    // In draw-colour mode the record is no help, because SetMonochromeFillColor keeps it black
    // there; the layer's draw colour is asked instead, and black remains if it has none.
    if (!info->useDrawColor) return info->color;
    ZTRGBColor color(uint32_t(0), uint32_t(0), uint32_t(0));
    GetLayerDrawColor(layer, color);
    return color;
}

void SetMonochromeFillColor(const std::shared_ptr<ZTLayer>& layer, const ZTRGBColor& color) {
    auto info = GetMonochromeFillInfo(layer);
    if (!info) return;
    // Setting (200, 0, 0) in draw-colour mode stores black in the record and the images and passes
    // (200, 0, 0) to the layer's draw colour below. In the other mode record and images get (200,
    // 0, 0) themselves.
    info->color = info->useDrawColor ? ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0)) : color;
    const ZTVInitColorData init = FillInitColor(info->color);
    if (auto mipmap = layer->GetRenderMipmap()) {
        for (int32_t i = 0; i < mipmap->GetLevelCount(); ++i) {
            auto image = mipmap->GetLevel(i);
            if (!image) continue;
            // Every level gets the colour, since the level used for drawing depends on the scale.
            image->SetInitColor(init);
            // Reduced blocks made from the old colour are made again from level 0.
            if (i > 0) image->MarkAllUpdated();
        }
        InvalidateLayerEffectForToneArea(layer);
    }
    if (info->useDrawColor) {
        SetLayerDrawColorEnable(layer, 1);
        SetLayerDrawColor(layer, color);
    }
}

// Returns a black layer that has no name and is in no tree. Its colour is set afterwards through
// SetMonochromeFillColor, which relies on the record attached here.
std::shared_ptr<ZTLayer> BuildMonochromeFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                  int32_t drawColor) {
    auto layer = ZTLayer::Create(canvas);
    if (!layer) return nullptr;
    auto offscreen = ZTVOffscreen::CreateElement(layer);
    offscreen->InitKind(width, height, 1, 33);
    offscreen->SetInitColor(FillInitColor(ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0))));
    layer->SetRenderOffscreen(offscreen, true);
    // Needs the render offscreen to be on the layer already, as the reduced levels are made from
    // it.
    layer->UpdateMipmapsToQuarter(offscreen->GetBounds(), false);
    layer->SetUpdateState(2);
    auto info = CreateMonochromeFillInfo();
    info->useDrawColor = drawColor;
    layer->SetMonochromeFillInfo(info);
    InstallOperations(layer, drawColor != 0);
    if (drawColor) layer->SetTypeFlags(0x200 | 0x10 | 0x20 | 0x400, true);
    else layer->SetTypeFlags(0x200, false);
    return layer;
}

std::shared_ptr<ZTLayer> NewMonochromeFillLayer(const std::shared_ptr<ZTCanvas>& canvas, int32_t width, int32_t height,
                                                int32_t thumbnailWidth, int32_t thumbnailHeight) {
    // The 1 selects draw-colour mode, so the layers made by both plug-in entries are of that mode.
    auto layer = BuildMonochromeFillLayer(canvas, width, height, 1);
    if (!layer) return nullptr;
    layer->SetThumbnailRefresh(thumbnailWidth, thumbnailHeight);
    layer->RefreshThumbnail();
    return layer;
}

// This is the whole drawing step of a fill: the init colour already supplies the pixels, and only
// the blocks' stale marks have to go.
void MarkRenderBlocksUpToDate(const std::shared_ptr<ZTVOffscreen>& offscreen, const SRect& rect,
                              const std::shared_ptr<ZTProgress>& progress) {
    if (!offscreen) return;
    // Counting goes on from the progress's current position, so one progress can span several
    // calls.
    int64_t position = progress ? progress->GetPosition() : 0;
    ZTVBlockGetter getter(offscreen.get(), rect, 1);
    SRect piece;
    while (getter.NextBlock(piece)) {
        if (!offscreen->IsBlockCleanAt(piece.left, piece.top)) offscreen->MarkBlockCleanAt(piece.left, piece.top);
        if (!progress) continue;
        ProgressSetPosition(progress, ++position);
        // Cancelling leaves the remaining blocks stale and the earlier ones clean, so a later call
        // can finish the area.
        if (ProgressIsCancelled(progress)) return;
        progress->Update();
    }
}

void MonochromeFillDrawToRenderOffscreen(std::shared_ptr<ZTLayer> layer, SRect rect, std::shared_ptr<ZTProgress> progress) {
    if (layer) MarkRenderBlocksUpToDate(layer->GetRenderOffscreen(), rect, progress);
}

void MonochromeFillDrawToRenderMipmap(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t level) {
    auto offscreen = layer ? layer->GetRenderOffscreen() : nullptr;
    if (!offscreen) return;
    // The rectangle arrives in the pixels of the given level and is brought to level 0, where the
    // offscreen lies. At a scale of 0.25 the factor is int(4.50000001) = 4, so an edge at 10 moves
    // to 40. Adding a half rounds the quotient instead of cutting it off. A scale of nearly zero
    // would break the division, so the rectangle is then left as it is.
    if (level != 0) {
        const double s = MipmapLevelScale(level);
        if (!(s > -1e-8 && s < 1e-8)) {
            const int32_t factor = int32_t(1.0 / s + 0.50000001);
            rect = SRect{rect.left * factor, rect.top * factor, rect.right * factor, rect.bottom * factor};
        }
    }
    if (!layer->ClipRectToDrawableArea(rect, 1.0)) return;
    // Stale marks are kept per block, so the area is widened to whole blocks before it is tested
    // and marked.
    rect = ZTVOffscreen::BlockAlignedRect(rect);
    if (offscreen->IsRectClean(rect.left, rect.top, rect.right, rect.bottom)) return;
    // The base has to be marked clean before the reduced levels are updated from it. With a null
    // progress the pass cannot be cancelled halfway.
    MonochromeFillDrawToRenderOffscreen(layer, rect, nullptr);
    SRect changed;
    layer->UpdateMipmapRect(changed, rect, offscreen);
}

// The fill's colour blended over what lies beneath by the mode and opacity (clipped when asked); the
// renderer draws a fill through its ordinary composite, with the mask and effects.
void MonochromeFillSpecialRender(std::shared_ptr<ZTLayer> layer, SRect rect, int32_t opacity, ZTVOffscreenAccessor& target,
                                 ZTBlockRender& render, double scale, int32_t mode, uint32_t inClip, uint32_t,
                                 std::shared_ptr<ZTMipmap> mipmap) {
    if (!layer || !mipmap || mipmap->GetLevelCount() == 0) return;
    const int32_t level = mipmap->FindLevelForScale(scale);
    const auto image = mipmap->GetLevel(level);
    if (!image) return;
    SCompositeColors colors;
    // The draw colour is handed to the composite only if the layer supplies one; otherwise the
    // image's own colour is used.
    colors.useFirst = GetLayerDrawColor(layer, colors.first) ? 1u : 0u;
    // The origin is brought to the scale of rect before the two are combined.
    const SPoint origin = ScaledOrigin(layer->GetRenderOffscreenOrigin(), scale);
    // The sign -1 takes the origin off, turning the target area into image coordinates: a left
    // edge of 100 with an origin of 30 reads the image from 70.
    CompositeOffscreenRect(target, render, SCompositeSource{image.get(), MovedHeld(rect, origin, -1), origin}, opacity,
                           mode, int32_t(inClip), 0, colors);
    // Marks the same area, again in image coordinates, once it has been composited.
    image->MarkRectClean(rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y);
}

uint32_t MonochromeFillDrawRenderThumbnail(std::shared_ptr<ZTLayer> layer, std::shared_ptr<ZTVOffscreen> offscreen,
                                           SRect rect, uint32_t, int32_t, int32_t) {
    ZTRGBColor color = GetMonochromeFillColor(layer);
    ZTRGBColor drawColor;
    // Matters for a fill outside draw-colour mode whose layer has a draw colour enabled; in
    // draw-colour mode the first call has already returned that colour.
    if (GetLayerDrawColorEnable(layer) != 0 && GetLayerDrawColor(layer, drawColor)) color = drawColor;
    const ZTChannel opaque(uint8_t(255));
    ZTVOffscreen::FillRect(offscreen.get(), rect, color, &opaque);
    return 1;
}

void FillLayerSetRenderThumbnailInfo(std::shared_ptr<ZTLayer> layer) {
    if (!layer) return;
    auto thumbnail = layer->GetRenderThumbnail();
    // An existing thumbnail is set up again rather than replaced, so the hook may run repeatedly.
    if (!thumbnail) {
        thumbnail = ZTThumbnail::Create(layer);
        layer->SetRenderThumbnail(thumbnail);
    }
    thumbnail->SetFixMode(0);
    // No source image is attached; MonochromeFillDrawRenderThumbnail fills the thumbnail from the
    // colour alone.
    thumbnail->AttachSource(nullptr, layer);
}

ZTWrapLayer* CreateMonochromeFillLayer(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t nameLength,
                                       uint32_t red, uint32_t green, uint32_t blue) {
    return MakeFillLayer(parent, index, true, name, nameLength, ZTRGBColor(red, green, blue), false);
}

ZTWrapLayer* CreateDefaultMonochromeFillLayer(ZTWrapLayer* parent, int32_t index) {
    // White, with the casts choosing eight-bit components; CreateMonochromeFillLayer passes its
    // components as uint32_t.
    return MakeFillLayer(parent, index, false, nullptr, 0, ZTRGBColor(uint8_t(255), uint8_t(255), uint8_t(255)), true);
}

} // namespace Zantor
