#pragma once
// The one table of functions through which this library reaches the platform layer (which sits above
// it): resolution and system font, monitors and versions, key mapping, cursors, form-data items and the
// data of a drag. The platform installs it at start-up; tests install recording tables of their own.
// An entry that is not installed makes its caller throw ZTException code 1.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTSystemInfo.h"

namespace Zantor {

class ZTData;
class ZTFixedFormData;
class ZTFixedFormDataImageInfo;
class ZTFreeFormData;
class ZTString;
class ZTVOffscreen;

namespace Legacy {
struct SLegacyCursor;
struct SLegacyFormDataMedium;
struct SLegacyDrag;
} // namespace Legacy

struct SPlatformServices {
    // Screen and system.
    void (*computeResolution)() = nullptr;
    void (*getResolution)(ScreenFactor& horizontal, ScreenFactor& vertical) = nullptr;
    // Size in points of a system font kind; throws ZTException code 1 for an unknown kind or a failing query.
    double (*getSystemFontPoints)(int32_t kind) = nullptr;
    void (*getOSVersion)(SVersionNumber& version) = nullptr;
    int32_t (*getWindowsBitness)() = nullptr;
    int32_t (*getProcessorCount)() = nullptr;
    void (*getUserNameHex)(ZTString& out) = nullptr;
    void (*getComputerName)(ZTString& out) = nullptr;
    long (*getBrowserVersion)(SVersionNumber& version) = nullptr;
    bool (*getPrimaryMonitor)(SMonitorInfo& info) = nullptr;
    bool (*getAllMonitors)(std::vector<SMonitorInfo>& monitors) = nullptr;
    void (*getMonitorAtRect)(SMonitorInfo& info, const SRect& rect) = nullptr;
    void (*getMonitorAtPoint)(SMonitorInfo& info, const SPoint& point) = nullptr;

    // Keys: the character a framework key code types in the current layout, 0 for none.
    uint32_t (*mapKeyToCharacter)(uint32_t keyCode) = nullptr;

    // Cursors: a standard kind's shared cursor (null for other kinds), one drawn from part of an image
    // with its hot spot in image pixels, and the release of either.
    Legacy::SLegacyCursor* (*createStandardCursor)(int32_t kind) = nullptr;
    Legacy::SLegacyCursor* (*createImageCursor)(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect,
                                                const SPoint& hotSpot) = nullptr;
    void (*destroyCursor)(Legacy::SLegacyCursor* cursor) = nullptr;

    // Form data: the platform items of the fixed and registered formats, keyed by a platform format
    // descriptor (the platform's name of one of its formats).
    void (*createFormatTable)() = nullptr;
    void (*destroyFormatTable)() = nullptr;
    void (*getPlatformFormats)(std::vector<std::shared_ptr<ZTString>>& out, uint32_t format) = nullptr;
    void (*registerFormat)(uint32_t format, const ZTString& name) = nullptr;
    Legacy::SLegacyFormDataMedium* (*makeTextMedium)(const ZTString& text, const ZTString& descriptor) = nullptr;
    Legacy::SLegacyFormDataMedium* (*makePathsMedium)(const std::vector<std::shared_ptr<ZTString>>& paths,
                                                      const ZTString& descriptor) = nullptr;
    Legacy::SLegacyFormDataMedium* (*makeImageMedium)(const std::shared_ptr<ZTVOffscreen>& image,
                                                      const ZTFixedFormDataImageInfo& info,
                                                      const ZTString& descriptor) = nullptr;
    Legacy::SLegacyFormDataMedium* (*makeDataMedium)(uint32_t format, const ZTData& bytes) = nullptr;
    void (*freeMedium)(Legacy::SLegacyFormDataMedium* medium) = nullptr;

    // Clipboard: the platform's list of the blocks it keeps for the clipboard; puts (platform items and
    // promised formats; text in the platform's text formats; only the in-process marker), emptying
    // without owner, the formats, text and bytes of the system clipboard, and setting one platform item
    // while the platform has the clipboard open to render.
    void (*createClipboardBlocks)() = nullptr;
    void (*destroyClipboardBlocks)() = nullptr;
    void (*freeClipboardBlocks)() = nullptr;
    void (*putClipboard)(const std::vector<std::shared_ptr<ZTFixedFormData>>& items,
                         const std::vector<uint32_t>& promisedFormats) = nullptr;
    void (*putClipboardText)(const ZTString& text) = nullptr;
    void (*claimClipboard)() = nullptr;
    void (*clearClipboard)() = nullptr;
    void (*getClipboardFormats)(std::vector<uint32_t>& out) = nullptr;
    void (*getClipboardText)(ZTString& out) = nullptr;
    void (*getClipboardBytes)(ZTData& out, uint32_t format) = nullptr;
    void (*renderClipboardItem)(const ZTFixedFormData& item) = nullptr;

    // The data of a drag over a window: whether it was put up by this process, and its formats and bytes;
    // for a drag of this process, the process's own items.
    bool (*isOwnDrag)(const Legacy::SLegacyDrag* drag) = nullptr;
    bool (*dragHasFormat)(const Legacy::SLegacyDrag* drag, uint32_t format) = nullptr;
    void (*dragGetData)(const Legacy::SLegacyDrag* drag, ZTData& out, uint32_t format) = nullptr;
    bool (*ownDragHasFormat)(uint32_t format) = nullptr;
    std::shared_ptr<ZTFreeFormData> (*ownDragItem)(uint32_t format) = nullptr;
};

// Replaces the whole table (not synchronised with use: installed before the first request).
void SetPlatformServices(const SPlatformServices& services);
const SPlatformServices& GetPlatformServices() noexcept;

[[noreturn]] void ThrowMissingPlatformService();

// The entry, or ZTException code 1 when it is not installed.
template <class F>
F RequirePlatformService(F entry) {
    if (!entry) ThrowMissingPlatformService();
    return entry;
}

} // namespace Zantor
