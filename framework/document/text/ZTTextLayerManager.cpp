#include "framework/document/text/ZTTextLayerManager.h"

#include <algorithm>

#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

ZTTextLayerManager::ZTTextLayerManager(int32_t layerType, int32_t pixel0, int32_t pixel1, int32_t pixel2)
    : m_layerType(layerType), m_pixel{pixel0, pixel1, pixel2} {
    m_objects.push_back(std::make_shared<ZTTextObject>());
}

ZTTextLayerManager::~ZTTextLayerManager() = default;

void ZTTextLayerManager::GetPixelRecord(int32_t out[3]) const { std::copy(m_pixel, m_pixel + 3, out); }

std::shared_ptr<ZTTextObject> ZTTextLayerManager::GetTextObject(int32_t index) const {
    return index >= 0 && index < GetTextObjectCount() ? m_objects[size_t(index)] : nullptr;
}

void ZTTextLayerManager::InsertTextObject(int32_t index) {
    if (index < 0 || index > GetTextObjectCount()) return;
    m_objects.insert(m_objects.begin() + index, std::make_shared<ZTTextObject>());
}

void ZTTextLayerManager::CopyTextObjectsFrom(const ZTTextLayerManager& source) {
    if (&source == this) return;
    const size_t common = std::min(m_objects.size(), source.m_objects.size());
    for (size_t i = 0; i < common; ++i) m_objects[i]->Assign(*source.m_objects[i]);
    m_objects.resize(common);
    for (size_t i = common; i < source.m_objects.size(); ++i) {
        auto object = std::make_shared<ZTTextObject>();
        object->Assign(*source.m_objects[i]);
        m_objects.push_back(object);
    }
    m_current = std::max(0, std::min(source.m_current, GetTextObjectCount() - 1));
}

void ZTTextLayerManager::SetTextBytes(const std::shared_ptr<ZTData>& text, int32_t index) {
    if (auto object = GetTextObject(index)) object->SetTextBytes(text);
}

std::shared_ptr<ZTData> ZTTextLayerManager::GetTextBytes(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetTextBytes() : nullptr;
}

void ZTTextLayerManager::SetAttributes(const std::shared_ptr<ZTData>& block, int32_t variant, int32_t index) {
    if (auto object = GetTextObject(index)) object->ReadAttributes(block, variant);
}

std::shared_ptr<ZTData> ZTTextLayerManager::GetAttributes(int32_t variant, int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->WriteAttributes(variant) : nullptr;
}

int32_t ZTTextLayerManager::GetFrameLink(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetFrameLink() : -1;
}

int32_t ZTTextLayerManager::GetTextFlags(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? int32_t(object->GetTextFlags()) : -1;
}

void ZTTextLayerManager::SetTextFlags(int32_t flags, int32_t index) {
    if (auto object = GetTextObject(index)) object->SetTextFlags(uint32_t(flags));
}

SPoint ZTTextLayerManager::GetFrameOrigin(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetFrameOrigin() : SPoint{0, 0};
}

SRect ZTTextLayerManager::GetFrame(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetFrame() : SRect{0, 0, 0, 0};
}

void ZTTextLayerManager::SetFrame(const SRect& frame, int32_t index) {
    if (auto object = GetTextObject(index)) object->SetFrame(frame);
}

int32_t ZTTextLayerManager::HasText() const {
    for (const auto& object : m_objects)
        if (object->GetTextBytes()->GetSize() > 0) return 1;
    return 0;
}

void ZTTextLayerManager::DrawObjectImage(ZTVOffscreen& destination, const SRect& clip, int32_t x, int32_t y,
                                         int32_t index) const {
    auto object = GetTextObject(index);
    auto image = object ? object->GetImage() : nullptr;
    if (!image) return;
    SRect area{x, y, x + image->GetWidth(), y + image->GetHeight()};
    if (!area.Intersect(clip) || !area.Intersect(destination.GetBounds())) return;
    ZTVOffscreen::Composite(&destination, area.left, area.top, area.right - area.left, area.bottom - area.top,
                            image.get(), area.left - x, area.top - y, 0, 256, 0);
}

} // namespace Zantor
