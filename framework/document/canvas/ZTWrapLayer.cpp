/*
 * Gives plug-ins two tables of plain functions, one for canvases and one for layers, working on
 * opaque handles. A handle registers its address when constructed, and an entry looks that address
 * up before using it, so a null or released handle yields zero, null or no action. Entries that
 * return an object make a new handle, which the plug-in owns and gives back through
 * ReleaseWrapper. Each table is filled once, on first request, and then offered to the project
 * parameter managers so that they can add their own operations.
 */
#include "framework/document/canvas/ZTWrapLayer.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerManager.h"
#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/document/canvas/ZTThumbnail.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/foundation/ZTColor.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

// Plug-ins are compiled separately and find the entries by their offset, so the layout is a
// contract. These checks catch a changed size, but not two members that have swapped places.
static_assert(sizeof(SCanvasFunctionsForPlugIn) == 11 * sizeof(void*));
static_assert(sizeof(SLayerFunctionsForPlugIn) == 44 * sizeof(void*));

// ---- handles -------------------------------------------------------------------------------------------

namespace {
// Created at first use, so a handle made during static initialisation already finds a working
// mutex.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
// The set is allocated and deliberately never deleted: a handle destroyed while the program exits
// can still remove itself from it.
std::unordered_set<const void*>& Registry() {
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}
} // namespace

// Stores the address of this base object, whereas lookups pass the address of the whole handle.
// The two agree only while ZTPlugInHandle sits at the very start of the derived class.
ZTPlugInHandle::ZTPlugInHandle() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().insert(this);
}

// When the deletion comes from ReleaseWrapper the address has already been removed, and erasing it
// again does nothing.
ZTPlugInHandle::~ZTPlugInHandle() {
    std::lock_guard<std::mutex> guard(RegistryLock());
    Registry().erase(this);
}

// Only compares addresses and never reads through the pointer, so it can be asked about a handle
// that has already been deleted.
bool ZTPlugInHandle::IsLive(const void* handle) {
    std::lock_guard<std::mutex> guard(RegistryLock());
    return Registry().count(handle) != 0;
}

// Removing the address decides who deletes: of two releases of the same handle only the first
// finds it, and the other returns without touching the memory. Null and unknown pointers are
// ignored.
void ReleaseWrapper(void* handle) {
    if (!handle) return;
    {
        // The guard has its own block so that the mutex is free again before the delete. The
        // destructor locks the same non-recursive mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(RegistryLock());
        if (!Registry().erase(handle)) return;
    }
    // The caller is a plug-in, so an exception from a destructor must not travel out of this
    // function.
    try {
        delete static_cast<ZTPlugInHandle*>(handle);
    } catch (...) {
    }
}

// Being 0, it makes CreateMaskEntry pass false to SetMaskingBit1.
int32_t GetMaskOffscreenOption() { return 0; }

// The registry is asked first, because GetLayer already reads the handle's memory.
std::shared_ptr<ZTLayer> PlugInLayerOf(ZTWrapLayer* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle->GetLayer() : nullptr;
}

// The accessor gets a raw pointer; the shared pointer in m_offscreen keeps the offscreen alive for
// it.
ZTWrapOffscreen::ZTWrapOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen)
    : m_offscreen(offscreen), m_accessor(std::make_unique<ZTVOffscreenAccessor>(offscreen.get())) {}

// Defined here because destroying the unique pointers needs the complete accessor and block getter
// types, whose headers this file includes.
ZTWrapOffscreen::~ZTWrapOffscreen() = default;

// Takes ownership; a getter set earlier is destroyed by the assignment.
void ZTWrapOffscreen::SetBlockGetter(std::unique_ptr<ZTVBlockGetter> blocks) { m_blocks = std::move(blocks); }

// Names the layer and puts it into the folder. A negative index appends, while 0 and above go to
// InsertChild, and null comes back when the folder refuses. A null name or a count of 0 or less
// leaves the layer's name as it was made.
std::shared_ptr<ZTLayer> InsertPlugInLayer(const std::shared_ptr<ZTLayer>& folder, const std::shared_ptr<ZTLayer>& layer,
                                           int32_t index, const char16_t* name, int32_t unitCount) {
    if (!folder || !layer) return nullptr;
    // The name is given before the insertion, so the layer already carries it when it enters the
    // folder.
    if (name && unitCount > 0) layer->SetName(ZTString(name, unitCount));
    const bool inserted = index < 0 ? folder->AppendChild(layer) : folder->InsertChild(layer, index);
    return inserted ? layer : nullptr;
}

// Codes 0 to 8 pass through and everything else becomes 0, so 9 and -1 both end up as 0.
int32_t ValidUnitCode(int32_t unit) { return unit >= 0 && unit <= 8 ? unit : 0; }

namespace {

// Handles made here are registered by their constructor; a null pointer stands for "nothing".
template <class T>
T* Live(T* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) ? handle : nullptr;
}

std::shared_ptr<ZTCanvas> CanvasOf(ZTWrapCanvas* handle) {
    auto* h = Live(handle);
    return h ? h->GetCanvas() : nullptr;
}

std::shared_ptr<ZTLayer> LayerOf(ZTWrapLayer* handle) { return PlugInLayerOf(handle); }

// Null stays null, so a lookup that found nothing reaches the plug-in as a null handle. Otherwise
// each call allocates a new handle: asking twice for the same layer gives two different pointers,
// and both need releasing.
ZTWrapLayer* Wrap(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTCanvas>& canvas) {
    return layer ? new ZTWrapLayer(layer, canvas) : nullptr;
}

ZTWrapOffscreen* Wrap(const std::shared_ptr<ZTVOffscreen>& offscreen) {
    return offscreen ? new ZTWrapOffscreen(offscreen) : nullptr;
}

using PlugInEntry::Guarded;

// ---- canvas entries ----

int32_t SetupEntry(ZTWrapCanvas* handle, double width, double height, int32_t unit, double resolution,
                   int32_t channelBytes) {
    return Guarded(0, [&] {
        auto canvas = CanvasOf(handle);
        // A canvas that already has a layer manager is refused, so set-up can't be repeated over
        // existing layers.
        if (!canvas || canvas->GetLayerManager()) return 0;
        // Width and height share one unit code, with an unknown code replaced by 0 before the
        // values are judged.
        const SLength w{width, ValidUnitCode(unit)}, h{height, ValidUnitCode(unit)};
        if (!ZTCanvas::IsReadableSetup(w, h, resolution, channelBytes)) return 0;
        canvas->Setup(w, h, resolution, channelBytes);
        return 1;
    });
}

// Either output may be null. For a handle that isn't live neither is written, so the caller should
// initialise them.
void GetPixelSizeEntry(ZTWrapCanvas* handle, int32_t* width, int32_t* height) {
    Guarded([&] {
        auto canvas = CanvasOf(handle);
        if (!canvas) return;
        if (width) *width = canvas->GetWidthInPixels();
        if (height) *height = canvas->GetHeightInPixels();
    });
}

// 0.0 stands for a missing canvas.
double GetResolutionEntry(ZTWrapCanvas* handle) {
    return Guarded(0.0, [&] {
        auto canvas = CanvasOf(handle);
        return canvas ? canvas->GetResolution() : 0.0;
    });
}

ZTWrapLayer* GetRootFolderEntry(ZTWrapCanvas* handle) {
    // The result type is spelled out because a bare nullptr as fallback would deduce
    // std::nullptr_t. The other entries that return handles do the same.
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto canvas = CanvasOf(handle);
        // Without a layer manager, as before SetupEntry has succeeded, there is no root to give
        // and the result is null.
        auto manager = canvas ? canvas->GetLayerManager() : nullptr;
        return manager ? Wrap(manager->GetRoot(), canvas) : nullptr;
    });
}

ZTWrapLayer* GetCurrentLayerEntry(ZTWrapCanvas* handle) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto canvas = CanvasOf(handle);
        auto manager = canvas ? canvas->GetLayerManager() : nullptr;
        return manager ? Wrap(manager->GetCurrentLayer(), canvas) : nullptr;
    });
}

// Returns 1 once the request has reached the manager, not when the selection moved; that is what
// changed reports. A layer handle that isn't live is passed on as a null layer.
int32_t SetCurrentLayerEntry(ZTWrapCanvas* handle, ZTWrapLayer* layer, int32_t deselectOthers, int32_t* changed) {
    return Guarded(0, [&] {
        auto canvas = CanvasOf(handle);
        auto manager = canvas ? canvas->GetLayerManager() : nullptr;
        if (!manager) return 0;
        bool didChange = false;
        manager->SetCurrentLayer(LayerOf(layer), deselectOthers != 0, didChange);
        if (changed) *changed = didChange ? 1 : 0;
        return 1;
    });
}

// The flag is set on the handle, not on the canvas, so it is visible only to code that looks at
// this same handle.
void MarkModifiedEntry(ZTWrapCanvas* handle) {
    if (auto* h = Live(handle)) h->SetModifiedFlag(1);
}

// Black and white arrive signed and are stored unsigned, so -1 becomes 0xFFFFFFFF.
int32_t SetDefaultColorTypeEntry(ZTWrapCanvas* handle, int32_t index, int32_t black, int32_t white) {
    return Guarded(0, [&] {
        auto canvas = CanvasOf(handle);
        if (!canvas) return 0;
        canvas->SetDefaultColorType(SCanvasColorType{index, uint32_t(black), uint32_t(white), 60.0});
        return 1;
    });
}

// ---- layer entries ----

ZTWrapLayer* CreateLayerEntry(ZTWrapLayer* handle, int32_t index, const char16_t* name, int32_t unitCount,
                              int32_t width, int32_t height, int32_t colorTypeIndex, int32_t black, int32_t white) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = LayerOf(handle);
        // The handle is read for its canvas only after LayerOf has shown that it is live.
        auto canvas = handle && folder ? handle->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder()) return nullptr;
        const int32_t cw = canvas->GetWidthInPixels(), ch = canvas->GetHeightInPixels();
        const SLayerColorType type{colorTypeIndex, uint32_t(black), uint32_t(white)};
        // A width or height of 0 means the canvas's own. On a 1000 x 800 canvas, 0 and 300 make a
        // layer of 1000 x 300. Negative sizes aren't replaced.
        auto layer = ZTLayer::CreateWithColorType(canvas, width ? width : cw, height ? height : ch, type,
                                                  canvas->GetChannelBytes(), cw, ch);
        // If the folder refuses the layer, nothing here holds on to it and the plug-in gets null.
        return Wrap(InsertPlugInLayer(folder, layer, index, name, unitCount), canvas);
    });
}

ZTWrapLayer* CreateFolderEntry(ZTWrapLayer* handle, int32_t index, const char16_t* name, int32_t unitCount,
                               int32_t folderFlag) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto folder = LayerOf(handle);
        auto canvas = handle && folder ? handle->GetCanvas() : nullptr;
        if (!canvas || !folder->IsFolder()) return nullptr;
        const int32_t cw = canvas->GetWidthInPixels(), ch = canvas->GetHeightInPixels();
        // The folder gets an offscreen of the full canvas size; the caller has no say in its
        // dimensions.
        auto layer = ZTLayer::CreateWithOffscreen(canvas, cw, ch, canvas->GetChannelBytes(), cw, ch);
        layer->SetFolderBit4(folderFlag != 0);
        // Brings the levels up to date over the whole canvas before the folder is inserted.
        layer->UpdateMipmapsToQuarter(SRect{0, 0, cw, ch}, false);
        return Wrap(InsertPlugInLayer(folder, layer, index, name, unitCount), canvas);
    });
}

ZTWrapOffscreen* GetRenderOffscreenEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapOffscreen*>(nullptr, [&]() -> ZTWrapOffscreen* {
        auto layer = LayerOf(handle);
        return layer ? Wrap(layer->GetRenderOffscreen()) : nullptr;
    });
}

// Null covers both a handle that isn't live and a layer without a mask.
ZTWrapOffscreen* GetMaskOffscreenEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapOffscreen*>(nullptr, [&]() -> ZTWrapOffscreen* {
        auto layer = LayerOf(handle);
        return layer ? Wrap(layer->GetMaskOffscreen()) : nullptr;
    });
}

// Gives the layer a new mask and switches its masking state to match. The size comes from the
// caller unchanged; only the bit depth follows the canvas.
void CreateMaskEntry(ZTWrapLayer* handle, int32_t width, int32_t height, int32_t startVisible) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        auto canvas = layer ? handle->GetCanvas() : nullptr;
        if (!canvas) return;
        auto mask = ZTVOffscreen::CreateElement(layer);
        // The canvas's default colour type decides the form: index 2 gets a one-bit alpha mask,
        // any other index an alpha mask of the canvas's channel depth.
        if (canvas->GetDefaultColorType().index == 2) mask->InitAlpha1Bit(width, height);
        else mask->InitAlpha(width, height, canvas->GetChannelBytes());
        if (startVisible) {
            // Edits a copy of the current initial colour, so its other fields keep their values.
            // All bits set gives the highest alpha, so the mask starts by showing everything.
            ZTVInitColorData initial = mask->GetInitColor();
            initial.DoInitialize = 1;
            initial.AlphaValue = 0xFFFFFFFFu;
            mask->SetInitColor(initial);
        }
        layer->SetMaskOffscreen(mask, true);
        layer->SetSelectBit8(true);
        layer->SetMasking(startVisible != 0);
        layer->SetMaskingBit1(GetMaskOffscreenOption() != 0);
        const int32_t cw = canvas->GetWidthInPixels(), ch = canvas->GetHeightInPixels();
        // Either thumbnail may be absent. SetCanvasSize marks pictures stale only when the size
        // differs from the one it holds.
        for (const auto& thumbnail : {layer->GetRenderThumbnail(), layer->GetMaskThumbnail()})
            if (thumbnail) thumbnail->SetCanvasSize(cw, ch);
        layer->NotifyChanged();
    });
}

// Each flag keeps its own bit position, so locks 4 and 6 together give 0x50. The layer's own lock,
// bit 0, isn't included; GetLockFlagsEntry adds it.
int32_t LockFlagsOf(const ZTLayer& layer) {
    return (layer.TestLockBit4() ? 0x10 : 0) | (layer.TestLockBit5() ? 0x20 : 0) | (layer.TestLockBit6() ? 0x40 : 0);
}

// The outputs are optional and are written only when there is a target, so after a null result
// they hold whatever the caller put there. The flags tell the plug-in which of locks 4 to 6 are
// set on the layer it is about to draw on.
ZTWrapOffscreen* GetDrawTargetEntry(ZTWrapLayer* handle, int32_t* originX, int32_t* originY, int32_t* flags) {
    return Guarded<ZTWrapOffscreen*>(nullptr, [&]() -> ZTWrapOffscreen* {
        auto layer = LayerOf(handle);
        if (!layer) return nullptr;
        SPoint origin{0, 0};
        auto target = layer->GetDrawTarget(origin);
        if (!target) return nullptr;
        if (originX) *originX = origin.x;
        if (originY) *originY = origin.y;
        if (flags) *flags = LockFlagsOf(*layer);
        return Wrap(target);
    });
}

// Bit 0 is the layer's visibility and bit 1 the mask's, so 3 means both are shown. 0 can also mean
// that the handle isn't live.
int32_t GetVisibilityEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        return layer ? (layer->IsVisible() ? 1 : 0) | (layer->IsMaskShown() ? 2 : 0) : 0;
    });
}

// Replaces both states at once: passing 1 shows the layer and turns the mask off. To change one,
// start from the value GetVisibilityEntry gives.
int32_t SetVisibilityEntry(ZTWrapLayer* handle, int32_t bits) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        if (!layer) return 0;
        layer->SetVisible(bits & 1);
        layer->SetMaskShown(bits & 2);
        layer->NotifyChanged();
        return 1;
    });
}

int32_t GetLockFlagsEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        return layer ? (layer->HasOwnLock() ? 1 : 0) | LockFlagsOf(*layer) : 0;
    });
}

// Sets all four locks from the bits, and a bit left out clears its lock. 0x11 sets the own lock
// and lock 4 and clears 5 and 6. Bits 1 to 3 are ignored.
void SetLockFlagsEntry(ZTWrapLayer* handle, int32_t bits) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        layer->SetLocked(bits & 1);
        layer->SetLockBit4(bits & 0x10);
        layer->SetLockBit5(bits & 0x20);
        layer->SetLockBit6(bits & 0x40);
        layer->NotifyChanged();
    });
}

// The two switches choose one of four offsets: the layer's or the mask's, and within each the
// plain one or that of its offscreen.
int64_t GetOffsetEntry(ZTWrapLayer* handle, int32_t mask, int32_t offscreen) {
    return Guarded(int64_t(0), [&] {
        auto layer = LayerOf(handle);
        if (!layer) return int64_t(0);
        const SPoint p = mask ? (offscreen ? layer->GetMaskOffscreenOffset() : layer->GetMaskOffset())
                              : (offscreen ? layer->GetRenderOffscreenOffset() : layer->GetOffset());
        // x fills the low half and y the high half: (-1, 2) becomes 0x00000002FFFFFFFF. Without
        // the cast to uint32_t a negative x would be sign-extended and overwrite y.
        return int64_t((uint64_t(uint32_t(p.y)) << 32) | uint32_t(p.x));
    });
}

void SetOffsetEntry(ZTWrapLayer* handle, int32_t x, int32_t y, int32_t mask, int32_t offscreen) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        // Uses the same meaning of mask and offscreen as GetOffsetEntry, so a value read there can
        // be written back with the same switches.
        if (!mask && !offscreen) layer->SetOffset(x, y);
        else if (!mask) layer->SetRenderOffscreenOffset(x, y);
        else if (!offscreen) layer->SetMaskOffset(x, y);
        else layer->SetMaskOffscreenOffset(x, y);
        layer->NotifyChanged();
    });
}

int32_t IsClippingEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        return layer && layer->IsClipping() ? 1 : 0;
    });
}

void SetClippingEntry(ZTWrapLayer* handle, int32_t on) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        layer->SetClipping(on != 0);
        layer->NotifyChanged();
    });
}

// The layer counts opacity in steps of 1/256, so 128 is reported as 0.5 and 256 as 1.0.
double GetOpacityEntry(ZTWrapLayer* handle) {
    return Guarded(0.0, [&] {
        auto layer = LayerOf(handle);
        return layer ? layer->GetOpacity() / 256.0 : 0.0;
    });
}

void SetOpacityEntry(ZTWrapLayer* handle, double opacity) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        // NaN has to be stopped here, because it would pass both range comparisons below and reach
        // the integer conversion.
        if (!layer || !std::isfinite(opacity)) return;
        const double v = opacity * 256.0;
        // Rounds to the nearest step, with halves going away from zero: 0.3 gives 76.8, then
        // 77.30000001, then 77. The sign test makes negative values round the same way.
        const double rounded = std::trunc(v >= 0 ? v + 0.50000001 : v - 0.50000001);
        // Converting a double outside the int32 range is undefined, so such values are dropped.
        // There is no clamp to 0 to 1 here: 2.0 is passed on as 512.
        if (rounded < -2147483648.0 || rounded > 2147483647.0) return;
        layer->SetOpacity(int32_t(rounded));
        layer->NotifyChanged();
    });
}

int32_t GetCompositeEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        return layer ? layer->GetComposite() : 0;
    });
}

void SetCompositeEntry(ZTWrapLayer* handle, int32_t composite) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        layer->SetComposite(composite);
        layer->NotifyChanged();
    });
}

// rgb must have room for three values. When the layer doesn't use its palette colour the result is
// 0 and rgb is left untouched.
int32_t GetPaletteColorEntry(ZTWrapLayer* handle, int32_t* rgb) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        if (!layer || !rgb || !layer->GetUsePaletteColor()) return 0;
        const ZTRGBColor& color = layer->GetPaletteColor();
        rgb[0] = color.GetRed8();
        rgb[1] = color.GetGreen8();
        rgb[2] = color.GetBlue8();
        return 1;
    });
}

void SetPaletteColorEntry(ZTWrapLayer* handle, int32_t red, int32_t green, int32_t blue) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        // Only the low eight bits of each component count, so 256 becomes 0 and -1 becomes 255.
        layer->SetPaletteColor(ZTRGBColor(uint8_t(red), uint8_t(green), uint8_t(blue)));
        // Without this the colour would be stored but GetPaletteColorEntry would go on returning
        // 0.
        layer->SetUsePaletteColor(1);
        layer->NotifyChanged();
    });
}

ZTWrapLayer* GetChildAtEntry(ZTWrapLayer* handle, int32_t index) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto layer = LayerOf(handle);
        // The range is checked here, so GetChildAt is called only with 0 up to the child count
        // less one.
        if (!layer || index < 0 || index >= layer->GetChildCount()) return nullptr;
        return Wrap(layer->GetChildAt(index), handle->GetCanvas());
    });
}

int32_t GetChildCountEntry(ZTWrapLayer* handle) {
    return Guarded(0, [&] {
        auto layer = LayerOf(handle);
        return layer ? layer->GetChildCount() : 0;
    });
}

// A layer without a parent gives null, which lets a plug-in climb until it reaches the top.
ZTWrapLayer* GetParentEntry(ZTWrapLayer* handle) {
    return Guarded<ZTWrapLayer*>(nullptr, [&]() -> ZTWrapLayer* {
        auto layer = LayerOf(handle);
        return layer ? Wrap(layer->GetParent(), handle->GetCanvas()) : nullptr;
    });
}

// Brings the derived images in line after a plug-in has changed pixels. The whole canvas is
// refreshed, because the entry isn't told which part was edited.
void UpdateAfterEditEntry(ZTWrapLayer* handle) {
    Guarded([&] {
        auto layer = LayerOf(handle);
        if (!layer) return;
        auto canvas = handle->GetCanvas();
        if (!canvas) {
            // With no canvas there is no size to work from, so the update is asked for with an
            // empty rectangle.
            layer->UpdateMipmapsToQuarter(SRect{0, 0, 0, 0}, false);
            return;
        }
        const int32_t w = canvas->GetWidthInPixels(), h = canvas->GetHeightInPixels();
        const SRect whole{0, 0, w, h};
        if (!layer->IsFolder()) {
            bool changed = false;
            // Comes before the levels because it may change the image they are made from. If it
            // reports a change they are built anew; otherwise an update is enough.
            layer->FixOffsetAndExpandNow(w, h, changed);
            if (changed) layer->BuildMipmaps(whole, false);
            else layer->UpdateMipmapsToQuarter(whole, false);
        } else {
            layer->UpdateMipmapsToQuarter(whole, false);
            // A folder's composite is refreshed after its own levels, over the same rectangle.
            layer->UpdateFolderCompositeRect(whole, nullptr, false);
        }
        // The edit may have moved or grown the images and their levels: the save writes them.
        layer->NotifyChanged();
    });
}

} // namespace

// ---- tables --------------------------------------------------------------------------------------------

void BuildCanvasFunctionsForPlugIn(SCanvasFunctionsForPlugIn& table) {
    // Entries that aren't assigned below stay null unless the broadcast fills them. The size is
    // written after the clearing, which would otherwise wipe it.
    std::memset(&table, 0, sizeof table);
    table.size = sizeof table;
    table.Setup = &SetupEntry;
    table.GetPixelSize = &GetPixelSizeEntry;
    table.GetResolution = &GetResolutionEntry;
    table.GetRootFolder = &GetRootFolderEntry;
    table.GetCurrentLayer = &GetCurrentLayerEntry;
    table.SetCurrentLayer = &SetCurrentLayerEntry;
    table.MarkModified = &MarkModifiedEntry;
    table.SetDefaultColorType = &SetDefaultColorTypeEntry;
    // Comes last so that the managers receive the finished table; done earlier, the assignments
    // above could overwrite what they registered.
    ZTProjectParameterManager::BroadcastRegisterCanvasOperations(&table);
}

// The broadcast runs only in the first call, so a manager that appears later gets no chance to add
// to this table. A manager must not call this function from within the broadcast: re-entering
// call_once on the same flag deadlocks.
SCanvasFunctionsForPlugIn* GetCanvasFunctionsForPlugIn() {
    static SCanvasFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] { BuildCanvasFunctionsForPlugIn(table); });
    return &table;
}

void BuildLayerFunctionsForPlugIn(SLayerFunctionsForPlugIn& table) {
    std::memset(&table, 0, sizeof table);
    table.size = sizeof table;
    table.CreateLayer = &CreateLayerEntry;
    table.CreateFolder = &CreateFolderEntry;
    // The one release function for canvas, layer and offscreen handles alike, although it is found
    // in the layer table.
    table.ReleaseWrapper = &ReleaseWrapper;
    table.GetRenderOffscreen = &GetRenderOffscreenEntry;
    table.GetMaskOffscreen = &GetMaskOffscreenEntry;
    table.CreateMask = &CreateMaskEntry;
    table.GetDrawTarget = &GetDrawTargetEntry;
    table.GetVisibility = &GetVisibilityEntry;
    table.SetVisibility = &SetVisibilityEntry;
    table.GetLockFlags = &GetLockFlagsEntry;
    table.SetLockFlags = &SetLockFlagsEntry;
    table.GetOffset = &GetOffsetEntry;
    table.SetOffset = &SetOffsetEntry;
    table.IsClipping = &IsClippingEntry;
    table.SetClipping = &SetClippingEntry;
    table.GetOpacity = &GetOpacityEntry;
    table.SetOpacity = &SetOpacityEntry;
    table.GetComposite = &GetCompositeEntry;
    table.SetComposite = &SetCompositeEntry;
    table.GetPaletteColor = &GetPaletteColorEntry;
    table.SetPaletteColor = &SetPaletteColorEntry;
    table.GetChildAt = &GetChildAtEntry;
    table.GetChildCount = &GetChildCountEntry;
    table.GetParent = &GetParentEntry;
    table.UpdateAfterEdit = &UpdateAfterEditEntry;
    ZTProjectParameterManager::BroadcastRegisterLayerOperations(&table);
}

// Returns the same static table every time, so the plug-in must not free it. The limits of the
// canvas table's single build apply here too.
SLayerFunctionsForPlugIn* GetLayerFunctionsForPlugIn() {
    static SLayerFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] { BuildLayerFunctionsForPlugIn(table); });
    return &table;
}

} // namespace Zantor
