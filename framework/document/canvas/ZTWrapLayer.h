#pragma once
// What file plug-ins hold of a canvas, its layers and their images, and the plain-function tables through
// which they act on them. Every slot is pointer-sized and the first holds the table's size in bytes; a slot
// that nothing fills stays null.
//
// No exception leaves an entry: a failure inside the framework is answered instead (a null handle, 0).
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTCanvas;
class ZTLayer;
class ZTVBlockGetter;
class ZTVOffscreen;
class ZTVOffscreenAccessor;

// Every handle given to a plug-in. Live handles are kept in a process-wide registry, so releasing one that
// is unknown or already released does nothing.
class ZTPlugInHandle {
public:
    ZTPlugInHandle();
    virtual ~ZTPlugInHandle();
    ZTPlugInHandle(const ZTPlugInHandle&) = delete;
    ZTPlugInHandle& operator=(const ZTPlugInHandle&) = delete;
    static bool IsLive(const void* handle);
};

class ZTWrapCanvas : public ZTPlugInHandle {
public:
    explicit ZTWrapCanvas(const std::shared_ptr<ZTCanvas>& canvas) : m_canvas(canvas) {}
    const std::shared_ptr<ZTCanvas>& GetCanvas() const { return m_canvas; }
    uint32_t GetModifiedFlag() const { return m_modified; }
    void SetModifiedFlag(uint32_t value) { m_modified = value; }

private:
    std::shared_ptr<ZTCanvas> m_canvas;
    uint32_t m_modified = 0;
};

class ZTWrapLayer : public ZTPlugInHandle {
public:
    ZTWrapLayer(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTCanvas>& canvas)
        : m_layer(layer), m_canvas(canvas) {}
    const std::shared_ptr<ZTLayer>& GetLayer() const { return m_layer; }
    std::shared_ptr<ZTCanvas> GetCanvas() const { return m_canvas.lock(); }

private:
    std::shared_ptr<ZTLayer> m_layer;
    std::weak_ptr<ZTCanvas> m_canvas;
};

// With the accessor the plug-in locks and reaches pixels through, and its block walk (none until set up).
class ZTWrapOffscreen : public ZTPlugInHandle {
public:
    explicit ZTWrapOffscreen(const std::shared_ptr<ZTVOffscreen>& offscreen);
    ~ZTWrapOffscreen() override;
    const std::shared_ptr<ZTVOffscreen>& GetOffscreen() const { return m_offscreen; }
    ZTVOffscreenAccessor& GetAccessor() { return *m_accessor; }
    ZTVBlockGetter* GetBlockGetter() const { return m_blocks.get(); }
    // Replaces (and deletes) the walk set up before.
    void SetBlockGetter(std::unique_ptr<ZTVBlockGetter> blocks);

private:
    std::shared_ptr<ZTVOffscreen> m_offscreen;
    std::unique_ptr<ZTVOffscreenAccessor> m_accessor;
    std::unique_ptr<ZTVBlockGetter> m_blocks;
};

// Deletes a handle of any kind; null, unknown and released handles are ignored.
void ReleaseWrapper(void* handle);
// The layer of a live handle; null for a null, unknown or released one.
std::shared_ptr<ZTLayer> PlugInLayerOf(ZTWrapLayer* handle);
// Names a new layer (when a name of some units is given) and puts it into the folder at the index, below 0
// appended; the layer, or null when it could not be placed.
std::shared_ptr<ZTLayer> InsertPlugInLayer(const std::shared_ptr<ZTLayer>& folder, const std::shared_ptr<ZTLayer>& layer,
                                           int32_t index, const char16_t* name, int32_t unitCount);

// The process-wide mask option read when a plug-in makes a mask (LayerMasking bit 1); nothing sets it.
int32_t GetMaskOffscreenOption();

// Unit codes 0 to 8 stay; anything else is 0.
int32_t ValidUnitCode(int32_t unit);

struct SCanvasFunctionsForPlugIn {
    uintptr_t size;
    // Sizes are lengths in the unit; answers 0 when the canvas has a layer tree or the values could never
    // be read back (resolution, sizes, channel bytes), 1 when set up.
    int32_t (*Setup)(ZTWrapCanvas* handle, double width, double height, int32_t unit, double resolution,
                     int32_t channelBytes);
    void (*GetPixelSize)(ZTWrapCanvas* handle, int32_t* width, int32_t* height);
    double (*GetResolution)(ZTWrapCanvas* handle);
    ZTWrapLayer* (*GetRootFolder)(ZTWrapCanvas* handle);
    ZTWrapLayer* (*GetCurrentLayer)(ZTWrapCanvas* handle);
    int32_t (*SetCurrentLayer)(ZTWrapCanvas* handle, ZTWrapLayer* layer, int32_t deselectOthers, int32_t* changed);
    void (*MarkModified)(ZTWrapCanvas* handle);
    // The crop frame's entries: the seven lengths are in the unit; the frame is shown.
    void (*SetCropFrame)(ZTWrapCanvas* handle, int32_t unit, double width, double height, double bleed,
                         double innerWidth, double innerHeight, double innerOffsetX, double innerOffsetY,
                         int32_t finishedSize, int32_t merge, double mergeBleed);
    void (*SetCropFrameShow)(ZTWrapCanvas* handle, int32_t shown);
    int32_t (*SetDefaultColorType)(ZTWrapCanvas* handle, int32_t index, int32_t black, int32_t white);
};

struct SLayerFunctionsForPlugIn {
    uintptr_t size;
    // The document model's own entries; a returned handle is new and the plug-in releases it.
    ZTWrapLayer* (*CreateLayer)(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                int32_t width, int32_t height, int32_t colorTypeIndex, int32_t black, int32_t white);
    ZTWrapLayer* (*CreateFolder)(ZTWrapLayer* folder, int32_t index, const char16_t* name, int32_t unitCount,
                                 int32_t folderFlag);
    void (*ReleaseWrapper)(void* handle);
    ZTWrapOffscreen* (*GetRenderOffscreen)(ZTWrapLayer* handle);
    ZTWrapOffscreen* (*GetMaskOffscreen)(ZTWrapLayer* handle);
    void (*CreateMask)(ZTWrapLayer* handle, int32_t width, int32_t height, int32_t startVisible);
    ZTWrapOffscreen* (*GetDrawTarget)(ZTWrapLayer* handle, int32_t* originX, int32_t* originY, int32_t* flags);
    int32_t (*GetVisibility)(ZTWrapLayer* handle);
    int32_t (*SetVisibility)(ZTWrapLayer* handle, int32_t bits);
    int32_t (*GetLockFlags)(ZTWrapLayer* handle);
    void (*SetLockFlags)(ZTWrapLayer* handle, int32_t bits);
    // x in the low 32 bits, y in the high.
    int64_t (*GetOffset)(ZTWrapLayer* handle, int32_t mask, int32_t offscreen);
    void (*SetOffset)(ZTWrapLayer* handle, int32_t x, int32_t y, int32_t mask, int32_t offscreen);
    int32_t (*IsClipping)(ZTWrapLayer* handle);
    void (*SetClipping)(ZTWrapLayer* handle, int32_t on);
    // 1.0 is opaque.
    double (*GetOpacity)(ZTWrapLayer* handle);
    void (*SetOpacity)(ZTWrapLayer* handle, double opacity);
    int32_t (*GetComposite)(ZTWrapLayer* handle);
    void (*SetComposite)(ZTWrapLayer* handle, int32_t composite);
    int32_t (*GetPaletteColor)(ZTWrapLayer* handle, int32_t* rgb);
    void (*SetPaletteColor)(ZTWrapLayer* handle, int32_t red, int32_t green, int32_t blue);
    ZTWrapLayer* (*GetChildAt)(ZTWrapLayer* handle, int32_t index);
    int32_t (*GetChildCount)(ZTWrapLayer* handle);
    ZTWrapLayer* (*GetParent)(ZTWrapLayer* handle);
    void (*UpdateAfterEdit)(ZTWrapLayer* handle);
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

// Each table is built once, on its first call: zeroed, the size and the model's entries stored, then every
// registered parameter factory stores its own entries.
SCanvasFunctionsForPlugIn* GetCanvasFunctionsForPlugIn();
void BuildCanvasFunctionsForPlugIn(SCanvasFunctionsForPlugIn& table);
SLayerFunctionsForPlugIn* GetLayerFunctionsForPlugIn();
void BuildLayerFunctionsForPlugIn(SLayerFunctionsForPlugIn& table);

} // namespace Zantor
