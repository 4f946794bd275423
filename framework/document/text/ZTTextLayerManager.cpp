/*
 * Holds a layer's text objects and forwards each indexed call to the object at that index, or
 * answers a neutral value when there is none. Calls without an index go to the current object,
 * whose stored index is clamped at each use. Drawing the current object goes through an active
 * editor if one is set, or else through a cached input engine. That engine is tied to the object's
 * address and change count, and is rebuilt when either differs.
 */
#include "framework/document/text/ZTTextLayerManager.h"

#include <algorithm>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

ZTTextLayerManager::ZTTextLayerManager(int32_t layerType, int32_t pixel0, int32_t pixel1, int32_t pixel2)
    : m_layerType(layerType), m_pixel{pixel0, pixel1, pixel2} {
    // One object from the start gives the calls on the current object something to work on.
    m_objects.push_back(std::make_shared<ZTTextObject>());
}

ZTTextLayerManager::~ZTTextLayerManager() {
    m_input.reset();
    m_editor.reset();
    m_objects.clear();
}

void ZTTextLayerManager::GetPixelRecord(int32_t out[3]) const { std::copy(m_pixel, m_pixel + 3, out); }

std::shared_ptr<ZTTextObject> ZTTextLayerManager::GetTextObject(int32_t index) const {
    // The null returned here is what the indexed methods below test for, so the range check is
    // kept in one place.
    return index >= 0 && index < GetTextObjectCount() ? m_objects[size_t(index)] : nullptr;
}

// The current index keeps its number: an insertion at or before it makes it name a different
// object than before.
void ZTTextLayerManager::InsertTextObject(int32_t index) {
    if (index < 0 || index > GetTextObjectCount()) return;
    m_objects.insert(m_objects.begin() + index, std::make_shared<ZTTextObject>());
}

// Objects at common positions are assigned rather than replaced, so anyone holding one sees the
// new content. With 5 objects here and 3 in the source, 0 to 2 are assigned and 3 and 4 dropped;
// with 3 here and 5 there, two are made.
void ZTTextLayerManager::CopyTextObjectsFrom(const ZTTextLayerManager& source) {
    if (&source == this) return;
    const size_t common = std::min(m_objects.size(), source.m_objects.size());
    for (size_t i = 0; i < common; ++i) m_objects[i]->Assign(*source.m_objects[i]);
    // Has to come before the resize, which lets go of the surplus objects and with them the way to
    // their images. An image with main id 0 is not marked.
    for (size_t i = common; i < m_objects.size(); ++i)
        if (auto image = m_objects[i]->GetImage(); image && image->GetMainId() != 0) image->MarkRemoved();
    m_objects.resize(common);
    for (size_t i = common; i < source.m_objects.size(); ++i) {
        auto object = std::make_shared<ZTTextObject>();
        object->Assign(*source.m_objects[i]);
        m_objects.push_back(object);
    }
    // The outer max matters for an empty source, where count - 1 is -1 and the index must still be
    // 0. A source index of 4 with 3 objects becomes 2.
    m_current = std::max(0, std::min(source.m_current, GetTextObjectCount() - 1));
    m_input.reset();
    // Objects may just have been released, and a later one could get the same address, so the old
    // pointer must not stay for comparison.
    m_inputObject = nullptr;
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

SSize ZTTextLayerManager::MeasureTextObject(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->Measure() : SSize{0, 0};
}

ZTRGBColor ZTTextLayerManager::GetBackgroundColor(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetBackgroundColor() : ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
}

ZTChannel ZTTextLayerManager::GetBackgroundAlpha(int32_t index) const {
    auto object = GetTextObject(index);
    return object ? object->GetBackgroundOpacity() : ZTChannel(uint8_t(0));
}

// The empty list is ruled out first, since clamp needs its upper bound to be no less than its
// lower one. With 3 objects a stored index of 7 picks object 2 and -1 picks object 0; the stored
// index itself is not changed.
std::shared_ptr<ZTTextObject> ZTTextLayerManager::Current() const {
    if (m_objects.empty()) return nullptr;
    return m_objects[size_t(std::clamp(m_current, 0, GetTextObjectCount() - 1))];
}

void ZTTextLayerManager::SetScale(double scale) {
    if (auto object = Current()) object->SetScale(scale);
}

void ZTTextLayerManager::SetAntiAliasMode(int32_t mode) {
    if (auto object = Current()) object->SetAntiAliasMode(mode);
}

int32_t ZTTextLayerManager::HasBackground() const {
    auto object = Current();
    // The answer for an empty list is 1 here, unlike the zero values of the neighbouring getters.
    return object ? object->GetBackground() : 1;
}

ZTRGBColor ZTTextLayerManager::GetCurrentBackgroundColor() const {
    auto object = Current();
    return object ? object->GetBackgroundColor() : ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(0));
}

ZTChannel ZTTextLayerManager::GetCurrentBackgroundAlpha() const {
    auto object = Current();
    return object ? object->GetBackgroundOpacity() : ZTChannel(uint8_t(0));
}

SSize ZTTextLayerManager::GetCurrentFrameSize() const {
    auto object = Current();
    if (!object) return SSize{0, 0};
    const SRect frame = object->GetFrame();
    return SSize{frame.right - frame.left, frame.bottom - frame.top};
}

void ZTTextLayerManager::PrepareEditInput() {
    auto object = Current();
    if (!object) return;
    // Both the address and the count are needed: two objects can have the same change count, and
    // one object can change while its address stays.
    if (m_input && m_inputObject == object.get() && m_inputChanges == object->GetChangeCount()) return;
    // A fresh engine: a refill over an old one would keep runs the object no longer has.
    m_input = std::make_shared<ZTRichTextInput>();
    object->FillInput(*m_input);
    m_input->SetScrollPosition(SPoint{0, 0});
    m_input->Relayout();
    // Kept only to compare addresses; it does not own the object and is not dereferenced.
    m_inputObject = object.get();
    m_inputChanges = object->GetChangeCount();
}

void ZTTextLayerManager::DrawTextObject(const std::shared_ptr<ZTVOffscreen>& target, const SRect& visible, int32_t x,
                                        int32_t y, int32_t index) {
    auto object = GetTextObject(index);
    if (!object) return;
    // Compares the objects, not the indices, so the clamping in Current applies: with a stored
    // index of 7 and 3 objects, drawing object 2 counts as drawing the current one.
    const bool current = object == Current();
    if (m_editor && current) {
        // The editor takes over the whole drawing, so the cached input is neither brought up to
        // date nor used on this path.
        m_editor->DrawInto(target, visible, x, y);
        return;
    }
    std::shared_ptr<ZTRichTextInput> input;
    if (current) {
        PrepareEditInput();
        input = m_input;
    }
    // For an object that is not current the input is null, and the cached engine stays filled from
    // the current one.
    object->DrawInto(target, visible, x, y, input);
}

} // namespace Zantor
