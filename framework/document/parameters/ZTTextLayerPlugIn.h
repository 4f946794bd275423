#pragma once
// The plain-function table through which file plug-ins make text layers and fill their first text object
// character by character: styles, rubies, line breaks, direction, placement, scale and line spacing.
// Pointer-sized slots, the first the table's size in bytes. No exception leaves an entry; a null or
// released handle does nothing and answers 0 or null. Every handle returned is new and goes back to
// ReleaseHandle.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTWrapLayer.h"

namespace Zantor {

class ZTTextObject;

// Edits through the handle mark the object's layer changed, so that a save writes them.
class ZTWrapTextObject : public ZTPlugInHandle {
public:
    // An object of no layer (a free-standing one) has nothing to mark.
    explicit ZTWrapTextObject(const std::shared_ptr<ZTTextObject>& object, const std::weak_ptr<ZTLayer>& layer = {})
        : m_object(object), m_layer(layer) {}
    const std::shared_ptr<ZTTextObject>& GetObject() const { return m_object; }
    std::shared_ptr<ZTLayer> GetLayer() const { return m_layer.lock(); }

private:
    std::shared_ptr<ZTTextObject> m_object;
    std::weak_ptr<ZTLayer> m_layer;
};

struct STextLayerFunctionsForPlugIn {
    uintptr_t size;
    // At the canvas's size in the folder (index below 0 appends), laid out by the composer at the
    // resolution's scale; null when the parent is no folder or the layer cannot be placed.
    ZTWrapLayer* (*CreateTextLayer)(ZTWrapLayer* parent, int32_t index, const char16_t* name, int32_t unitCount,
                                    double resolution);
    void (*ReleaseHandle)(void* handle);
    // One unit with its style; red, green and blue are the low bytes. Nothing without a font, and no face
    // name from a negative or oversized count.
    void (*AppendCharacter)(ZTWrapTextObject* object, const char16_t* unit, const char16_t* face, int32_t faceCount,
                            double size, int32_t bold, int32_t italic, int32_t underline, int32_t strikeOut,
                            int32_t thinOutline, int32_t thickOutline, double tracking, int32_t red, int32_t green,
                            int32_t blue);
    // The ruby record's settings, then the ruby text (a units) and its face (b units); nothing when a
    // value does not fit 16 bits, a + b passes the record's room or the range lies outside the text.
    void (*AddRuby)(ZTWrapTextObject* object, int32_t flags, int32_t sizePercent, int32_t shift, int32_t offset,
                    int32_t tracking, int32_t a, int32_t b, const char16_t* units, int32_t start, int32_t length);
    void (*AppendLineBreak)(ZTWrapTextObject* object);
    // Kind 2 aligns to the end, 1 to the centre, others to the start; the frame is the measured box at
    // (x, y), centred across a positive box extent.
    void (*SetDirectionAndPlace)(ZTWrapTextObject* object, int32_t vertical, int32_t kind, int32_t x, int32_t y,
                                 int32_t boxWidth, int32_t boxHeight);
    void (*SetTextScale)(ZTWrapTextObject* object, double scale);
    void (*SetLastParagraphLineSpacing)(ZTWrapTextObject* object, double length);
    void (*SetLastParagraphLineSpacingRatio)(ZTWrapTextObject* object, double ratio);
    int32_t (*IsTextLayer)(ZTWrapLayer* layer);
    // The layer's first text object; null without one.
    ZTWrapTextObject* (*GetTextObject)(ZTWrapLayer* layer);
};

// Built once, on the first call.
STextLayerFunctionsForPlugIn* GetTextLayerFunctions();

} // namespace Zantor
