#pragma once
// The text data of a text layer (kept as its layer parameter 200): the ordered text objects, the current
// index and the text layer's type. Operations that name an object by index ignore an index out of range
// and answer a neutral value.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/document/text/ZTTextObject.h"
#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTVOffscreen;

class ZTTextLayerManager {
public:
    // The three pixel words are the owning layer's colour type (index, black checked, white checked) as the
    // layer reported it; kept, not interpreted. Starts with one new text object.
    ZTTextLayerManager(int32_t layerType, int32_t pixel0, int32_t pixel1, int32_t pixel2);
    virtual ~ZTTextLayerManager();
    ZTTextLayerManager(const ZTTextLayerManager&) = delete;
    ZTTextLayerManager& operator=(const ZTTextLayerManager&) = delete;

    int32_t GetLayerType() const { return m_layerType; }
    void GetPixelRecord(int32_t out[3]) const;
    int32_t GetTextObjectCount() const { return int32_t(m_objects.size()); }
    std::shared_ptr<ZTTextObject> GetTextObject(int32_t index) const;
    int32_t GetCurrentIndex() const { return m_current; }
    void SetCurrentIndex(int32_t index) { m_current = index; }

    void AppendTextObject() { InsertTextObject(GetTextObjectCount()); }
    // index in 0..count.
    void InsertTextObject(int32_t index);
    // Object by object: common positions assigned, surplus dropped, missing ones made and assigned; the
    // current index follows, clamped.
    void CopyTextObjectsFrom(const ZTTextLayerManager& source);

    void SetTextBytes(const std::shared_ptr<ZTData>& text, int32_t index);
    std::shared_ptr<ZTData> GetTextBytes(int32_t index) const;
    void SetAttributes(const std::shared_ptr<ZTData>& block, int32_t variant, int32_t index);
    std::shared_ptr<ZTData> GetAttributes(int32_t variant, int32_t index) const;
    // -1 out of range (also "no balloon").
    int32_t GetFrameLink(int32_t index) const;
    int32_t GetTextFlags(int32_t index) const;
    void SetTextFlags(int32_t flags, int32_t index);
    SPoint GetFrameOrigin(int32_t index) const;
    SRect GetFrame(int32_t index) const;
    void SetFrame(const SRect& frame, int32_t index);
    // 1 as soon as one object has a text of some bytes.
    int32_t HasText() const;

    // Composites object index's image into the destination with its top-left at (x, y), limited to clip
    // (destination coordinates).
    void DrawObjectImage(ZTVOffscreen& destination, const SRect& clip, int32_t x, int32_t y, int32_t index) const;

private:
    int32_t m_layerType;
    int32_t m_pixel[3];
    std::vector<std::shared_ptr<ZTTextObject>> m_objects;
    int32_t m_current = 0;
};

} // namespace Zantor
