#include "framework/document/render/ZTOffscreenPlugIn.h"

#include <memory>
#include <mutex>

#include "framework/document/canvas/ZTPlugInEntryGuard.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace Zantor {

static_assert(sizeof(SOffscreenFunctionsForPlugIn) == 21 * sizeof(void*));

namespace {

using PlugInEntry::Guarded;

constexpr int32_t kOffscreenVersion[3] = {2, 1, 0};

ZTWrapOffscreen* LiveOffscreen(ZTWrapOffscreen* handle) {
    return handle && ZTPlugInHandle::IsLive(handle) && handle->GetOffscreen() ? handle : nullptr;
}

void LayOut(ZTVOffscreen& image, int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder,
            int32_t oneBit) {
    if (oneBit) image.InitBinary(width, height, channelOrder);
    else image.InitKind(width, height, channelBytes, channelOrder);
}

void WalkOver(ZTWrapOffscreen& h, const SRect& rect) {
    h.SetBlockGetter(std::make_unique<ZTVBlockGetter>(h.GetOffscreen().get(), rect, 1));
}

ZTWrapOffscreen* CreateOffscreenEntry(int32_t width, int32_t height, int32_t channelBytes, int32_t channelOrder,
                                      int32_t oneBit) {
    return Guarded<ZTWrapOffscreen*>(nullptr, [&]() -> ZTWrapOffscreen* {
        auto image = ZTVOffscreen::Create();
        if (!image) return nullptr;
        LayOut(*image, width, height, channelBytes, channelOrder, oneBit);
        return new ZTWrapOffscreen(image);
    });
}

int32_t InitOffscreenEntry(ZTWrapOffscreen* handle, int32_t width, int32_t height, int32_t channelBytes,
                           int32_t channelOrder, int32_t oneBit) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        LayOut(*h->GetOffscreen(), width, height, channelBytes, channelOrder, oneBit);
        return 1;
    });
}

int32_t GetSizeEntry(ZTWrapOffscreen* handle, int32_t* width, int32_t* height) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        const int32_t w = h ? h->GetOffscreen()->GetWidth() : 0, hh = h ? h->GetOffscreen()->GetHeight() : 0;
        if (width) *width = w;
        if (height) *height = hh;
        return hh;
    });
}

int32_t GetChannelOrderEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetOffscreen()->GetChannelOrder() : 0;
}

int32_t GetBytesPerComponentEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetOffscreen()->GetChannelDepth() : 0;
}

int32_t GetBlockSizeEntry(ZTWrapOffscreen* handle, int32_t* width, int32_t* height) {
    auto* h = LiveOffscreen(handle);
    const ZTVBlockDataLayout* layout = h ? &h->GetOffscreen()->GetLayout() : nullptr;
    const int32_t w = layout ? layout->HorizontalBlockWide : 0, hh = layout ? layout->VerticalBlockWide : 0;
    if (width) *width = w;
    if (height) *height = hh;
    return hh;
}

void GetVersionEntry(ZTWrapOffscreen*, int32_t* major, int32_t* minor, int32_t* patch) {
    if (major) *major = kOffscreenVersion[0];
    if (minor) *minor = kOffscreenVersion[1];
    if (patch) *patch = kOffscreenVersion[2];
}

int32_t LockAllEntry(ZTWrapOffscreen* handle, int32_t mode) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        WalkOver(*h, h->GetOffscreen()->GetBounds());
        return h->GetAccessor().LockAll(mode);
    });
}

int32_t LockRectEntry(ZTWrapOffscreen* handle, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t mode) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        const SRect rect{left, top, right, bottom};
        WalkOver(*h, rect);
        return h->GetAccessor().Lock(mode, rect);
    });
}

int32_t UnlockEntry(ZTWrapOffscreen* handle) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        h->GetAccessor().Unlock();
        return 1;
    });
}

int32_t BeginBlocksEntry(ZTWrapOffscreen* handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        WalkOver(*h, SRect{left, top, right, bottom});
        return 1;
    });
}

int32_t NextBlockEntry(ZTWrapOffscreen* handle, SRect* rect) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h || !h->GetBlockGetter()) return 0;
        SRect piece{0, 0, 0, 0};
        if (!h->GetBlockGetter()->NextBlock(piece)) return 0;
        if (rect) *rect = piece;
        return 1;
    });
}

int32_t MoveToPixelEntry(ZTWrapOffscreen* handle, int32_t x, int32_t y) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        // The accessor reaches whole blocks; a plug-in reaches only the rectangle it locked.
        ZTVOffscreenAccessor& accessor = h->GetAccessor();
        if (!accessor.IsOpen() || !accessor.GetOpenRect().ContainsPoint(SPoint{x, y})) return 0;
        return accessor.PixelAddress(x, y);
    });
}

uint8_t* GetAlphaPointerEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetAccessor().AlphaAddress() : nullptr;
}

uint8_t* GetColorPointerEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetAccessor().ColorAddress() : nullptr;
}

int32_t GetAlphaRowStepEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetAccessor().GetAlphaRowBytes() : 0;
}

int32_t GetColorRowStepEntry(ZTWrapOffscreen* handle) {
    auto* h = LiveOffscreen(handle);
    return h ? h->GetAccessor().GetImageRowBytes() : 0;
}

int32_t CopyRectEntry(ZTWrapOffscreen* target, int32_t dx, int32_t dy, int32_t width, int32_t height,
                      ZTWrapOffscreen* source, int32_t sx, int32_t sy, int32_t inkMask) {
    return Guarded<int32_t>(0, [&] {
        auto* t = LiveOffscreen(target);
        auto* s = LiveOffscreen(source);
        if (!t || !s) return 0;
        return ZTVOffscreen::CopyRect(t->GetOffscreen().get(), dx, dy, width, height, s->GetOffscreen().get(), sx, sy,
                                      inkMask);
    });
}

int32_t ReleaseEmptyBlocksEntry(ZTWrapOffscreen* handle) {
    return Guarded<int32_t>(0, [&] {
        auto* h = LiveOffscreen(handle);
        if (!h) return 0;
        ZTVOffscreen::DiscardUniformBlocks(h->GetOffscreen().get());
        return 1;
    });
}

} // namespace

SOffscreenFunctionsForPlugIn* GetOffscreenFunctionsForPlugIn() {
    static SOffscreenFunctionsForPlugIn table;
    static std::once_flag built;
    std::call_once(built, [] {
        table = SOffscreenFunctionsForPlugIn{};
        table.size = sizeof(table);
        table.CreateOffscreen = &CreateOffscreenEntry;
        table.Release = &ReleaseWrapper;
        table.InitOffscreen = &InitOffscreenEntry;
        table.GetSize = &GetSizeEntry;
        table.GetChannelOrder = &GetChannelOrderEntry;
        table.GetBytesPerComponent = &GetBytesPerComponentEntry;
        table.GetBlockSize = &GetBlockSizeEntry;
        table.GetVersion = &GetVersionEntry;
        table.LockAll = &LockAllEntry;
        table.LockRect = &LockRectEntry;
        table.Unlock = &UnlockEntry;
        table.BeginBlocks = &BeginBlocksEntry;
        table.NextBlock = &NextBlockEntry;
        table.MoveToPixel = &MoveToPixelEntry;
        table.GetAlphaPointer = &GetAlphaPointerEntry;
        table.GetColorPointer = &GetColorPointerEntry;
        table.GetAlphaRowStep = &GetAlphaRowStepEntry;
        table.GetColorRowStep = &GetColorRowStepEntry;
        table.CopyRect = &CopyRectEntry;
        table.ReleaseEmptyBlocks = &ReleaseEmptyBlocksEntry;
    });
    return &table;
}

} // namespace Zantor
