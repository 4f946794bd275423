#pragma once
// What makes a layer a link: the linked canvas item (parameter 1800), the UUID of the linked layer (1801)
// and the link option (2010), with the tests of the three link forms and the reads over them.
#include <cstdint>
#include <memory>
#include <optional>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTCanvas;
class ZTCanvasItemBase;
class ZTCanvasItemFilePath;
class ZTLayer;
class ZTVOffscreen;
struct SImageExportSettings;

// The value of parameter 1800: the linked item's UUID and the item itself.
struct SCanvasItemLink {
    ZTUuid uuid;
    std::shared_ptr<ZTCanvasItemBase> item;
};

// 1801 without 1800.
bool IsSameCanvasLayerLink(const std::shared_ptr<ZTLayer>& layer);
// 1800 without 1801.
bool IsWholeItemLink(const std::shared_ptr<ZTLayer>& layer);
// Both.
bool IsItemLayerLink(const std::shared_ptr<ZTLayer>& layer);
// 1800, with or without 1801.
bool IsItemLink(const std::shared_ptr<ZTLayer>& layer);
bool IsLinkLayer(const std::shared_ptr<ZTLayer>& layer);

// False (out untouched) when absent or of another type.
bool GetLinkTargetUuid(const std::shared_ptr<ZTLayer>& layer, ZTUuid& out);
// The layer of the canvas that a link layer with its option set stands for; null otherwise.
std::shared_ptr<ZTLayer> GetLinkTargetLayer(const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& layer);
// The item as a file-path item, or null.
std::shared_ptr<ZTCanvasItemFilePath> AsFilePathItem(const std::shared_ptr<ZTCanvasItemBase>& item);
// The path of the item in parameter 1800, when it is a file-path item.
bool GetLinkedFilePath(const std::shared_ptr<ZTLayer>& layer, ZTString& out);

// The outcome of a link layer's last update (parameter 1809): 0 up to date, 100 failed, other values the
// link loader's own.
struct LinkLayerStatus {
    int32_t value = 0;
    friend bool operator==(const LinkLayerStatus&, const LinkLayerStatus&) = default;
};
constexpr int32_t kLinkStatusFailed = 100;

// Settings handed to the link loader (parameter 1808); the defaults stand for a layer without them (the
// fourth and sixth places unset).
struct ZTLinkLayerRenderSettings {
    uint32_t values[6] = {0xFFFF, 0, 0, 0, 1, 0};
};

// What the link loader gives back: the image is valid when the status is 0.
struct SLinkedImage {
    std::shared_ptr<ZTVOffscreen> image;
    int32_t status = kLinkStatusFailed;
};

// The service that loads the picture of a linked project or file; the hosting application registers it.
class ZTLinkLayerLoader {
public:
    virtual ~ZTLinkLayerLoader() = default;
    virtual void LoadLinkedImage(SLinkedImage& out, const ZTString& path, const SDateTime& dateTime, int32_t fileValue,
                                 const std::optional<ZTUuid>& targetLayer, const ZTLinkLayerRenderSettings& settings) = 0;
    virtual void LoadLinkedImageAt(SLinkedImage& out, const ZTString& path, const SDateTime& dateTime,
                                   int32_t fileValue, const std::optional<ZTUuid>& targetLayer, const ZTString& text,
                                   double value, const ZTLinkLayerRenderSettings& settings) = 0;
};
// Empty unless registered. Registered before any link layer is updated; read without a lock.
std::shared_ptr<ZTLinkLayerLoader> GetLinkLayerLoader();
void SetLinkLayerLoader(const std::shared_ptr<ZTLinkLayerLoader>& loader);

bool HasLinkValue(const std::shared_ptr<ZTLayer>& layer);
bool GetLinkText(const std::shared_ptr<ZTLayer>& layer, ZTString& out);
// 1804 when present, else 1803.
bool GetLinkValue(const std::shared_ptr<ZTLayer>& layer, double& out);
bool GetLinkDateTime(const std::shared_ptr<ZTLayer>& layer, SDateTime& out);
bool GetLinkFileValue(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
bool GetLinkRenderSettings(const std::shared_ptr<ZTLayer>& layer, ZTLinkLayerRenderSettings& out);
void SetLinkLayerStatus(const std::shared_ptr<ZTLayer>& layer, int32_t status);
// False when the layer holds no status.
bool GetLinkLayerStatus(const std::shared_ptr<ZTLayer>& layer, int32_t& out);
// 100 when the linked file path is unknown; else 0 with the date-time and value (zero when absent).
int32_t GetLinkFileInfo(const std::shared_ptr<ZTLayer>& layer, ZTString& path, SDateTime& dateTime, int32_t& fileValue);
// The first layer of the layer's whole tree, depth first from its top folder, with the UUID.
std::shared_ptr<ZTLayer> FindLayerInTreeByUuid(const std::shared_ptr<ZTLayer>& layer, const ZTUuid& uuid);

// ---- updates ----
// Refills a link layer's image from its source and records the outcome in 1809. An update of a link
// target reached again inside its own update (a link containing itself, links naming each other) records
// 100 and leaves the image.
void UpdateLinkLayer(const std::shared_ptr<ZTLayer>& layer);
void UpdateSameCanvasLink(const std::shared_ptr<ZTLayer>& layer);
void UpdateItemLink(const std::shared_ptr<ZTLayer>& layer);
// A canvas of no file laid out like the source (the layer's canvas when none), holding a copy of the layer
// shown visible and opaque, or of every layer of the source.
std::shared_ptr<ZTCanvas> BuildCanvasCopy(const std::shared_ptr<ZTCanvas>& source, const std::shared_ptr<ZTLayer>& layer);
std::shared_ptr<ZTLayer> CopyLayerTree(const std::shared_ptr<ZTCanvas>& target, const std::shared_ptr<ZTLayer>& folder,
                                       const std::shared_ptr<ZTLayer>& layer);
// The canvas composited into one new image through an image export with the settings, the layers'
// effects and the current layer shown as the settings ask, and a progress shown unless progressOptions is
// 0; empty without a layer tree or when the export gives nothing (cancelled, empty).
std::shared_ptr<ZTVOffscreen> FlattenCanvas(const std::shared_ptr<ZTCanvas>& canvas, const SImageExportSettings& settings,
                                            int32_t progressOptions);

} // namespace Zantor
