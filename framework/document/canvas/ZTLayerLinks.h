#pragma once
// What makes a layer a link: the linked canvas item (parameter 1800), the UUID of the linked layer (1801)
// and the link option (2010), with the tests of the three link forms and the reads over them.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTCanvas;
class ZTCanvasItemBase;
class ZTCanvasItemFilePath;
class ZTLayer;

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

} // namespace Zantor
