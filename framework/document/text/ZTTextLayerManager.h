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

class ZTRichTextInput;
class ZTVOffscreen;

// Draws the current text object itself while it is being edited.
class ZTTextObjectEditor {
public:
    virtual ~ZTTextObjectEditor() = default;
    virtual void DrawInto(const std::shared_ptr<ZTVOffscreen>& target, const SRect& visible, int32_t x, int32_t y) = 0;
};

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
    // Object by object: common positions assigned, surplus dropped (their stored images leave the file at
    // its next save), missing ones made and assigned; the current index follows, clamped; the cached
    // input is dropped.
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

    // (0, 0) out of range.
    SSize MeasureTextObject(int32_t index) const;
    // Black and 0 out of range.
    ZTRGBColor GetBackgroundColor(int32_t index) const;
    ZTChannel GetBackgroundAlpha(int32_t index) const;

    // On the current object, its index clamped into the list; an empty list does nothing or answers the
    // neutral value.
    void SetScale(double scale);
    void SetAntiAliasMode(int32_t mode);
    int32_t HasBackground() const;
    ZTRGBColor GetCurrentBackgroundColor() const;
    ZTChannel GetCurrentBackgroundAlpha() const;
    SSize GetCurrentFrameSize() const;

    void SetActiveEditor(const std::shared_ptr<ZTTextObjectEditor>& editor) { m_editor = editor; }
    int32_t IsEditing() const { return m_editor ? 1 : 0; }
    // The cached engine filled from the current object; filled again when the current object is another
    // one or has changed since.
    void PrepareEditInput();
    std::shared_ptr<ZTRichTextInput> GetCachedInput() const { return m_input; }
    // Object index drawn into the target with its frame's origin at (x, y), limited to visible; the
    // current object through the cached input, or through the active editor while one is set.
    void DrawTextObject(const std::shared_ptr<ZTVOffscreen>& target, const SRect& visible, int32_t x, int32_t y,
                        int32_t index);

private:
    int32_t m_layerType;
    int32_t m_pixel[3];
    std::vector<std::shared_ptr<ZTTextObject>> m_objects;
    int32_t m_current = 0;
    std::shared_ptr<ZTTextObjectEditor> m_editor;
    std::shared_ptr<ZTRichTextInput> m_input;
    // What the cached input was filled from.
    const ZTTextObject* m_inputObject = nullptr;
    uint64_t m_inputChanges = 0;

    std::shared_ptr<ZTTextObject> Current() const;
};

} // namespace Zantor
