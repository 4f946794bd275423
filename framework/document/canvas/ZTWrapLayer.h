#pragma once
// What file plug-ins hold of a layer, and the plain-function table through which they act on layers. Every
// slot is pointer-sized and the first holds the table's size in bytes; a slot that nothing fills stays null.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTCanvas;
class ZTLayer;

class ZTWrapLayer {
public:
    ZTWrapLayer(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTCanvas>& canvas)
        : m_layer(layer), m_canvas(canvas) {}
    virtual ~ZTWrapLayer() = default;
    const std::shared_ptr<ZTLayer>& GetLayer() const { return m_layer; }
    std::shared_ptr<ZTCanvas> GetCanvas() const { return m_canvas.lock(); }

private:
    std::shared_ptr<ZTLayer> m_layer;
    std::weak_ptr<ZTCanvas> m_canvas;
};

struct SLayerFunctionsForPlugIn {
    uintptr_t size;
    // The document model's own entries.
    void* CreateLayer;
    void* CreateFolder;
    void* ReleaseWrapper;
    void* GetRenderOffscreen;
    void* GetMaskOffscreen;
    void* CreateMask;
    void* GetDrawTarget;
    void* GetVisibility;
    void* SetVisibility;
    void* GetLockFlags;
    void* SetLockFlags;
    void* GetOffset;
    void* SetOffset;
    void* IsClipping;
    void* SetClipping;
    void* GetOpacity;
    void* SetOpacity;
    void* GetComposite;
    void* SetComposite;
    void* GetPaletteColor;
    void* SetPaletteColor;
    void* GetChildAt;
    void* GetChildCount;
    void* GetParent;
    void* UpdateAfterEdit;
    // The common parameters' entries. The colour is three 32-bit full-scale channel values.
    int32_t (*GetDrawColor)(ZTWrapLayer* handle, int32_t sub, uint32_t* rgb);
    int32_t (*SetDrawColor)(ZTWrapLayer* handle, int32_t sub, uint32_t red, uint32_t green, uint32_t blue);
    void (*SetReferLayer)(ZTWrapLayer* handle, uint32_t value);
    void (*SetDraftLayer)(ZTWrapLayer* handle, int32_t on);
    // The layer kinds' entries and their further tables.
    void* LayerEffectEntries[3];
    void* MonochromeFillEntries[2];
    void* SelectAreaEntry;
    void* MaskLayerEntries[2];
    void* VectorFunctions;
    void* ResizableImageFunctions;
    void* GradationFillFunctions;
    void* FilterFunctions;
    void* TextFunctions;
    void* FilterLookupFunctions;
};

// The one table, built on the first call: zeroed, the size stored, then every registered parameter factory
// stores its entries. The first call must not race with another.
SLayerFunctionsForPlugIn* GetLayerFunctionsForPlugIn();
void BuildLayerFunctionsForPlugIn(SLayerFunctionsForPlugIn& table);

} // namespace Zantor
