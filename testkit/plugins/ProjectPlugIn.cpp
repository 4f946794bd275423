// A file plug-in for the document tests ("QvTestProjectPlugIn.dll"): it builds a project through the
// canvas, layer and service tables alone, as a real file plug-in reads a foreign file into a canvas, and
// checks the answers it gets on the way. It answers 0, or the line of the first check that failed.
#include <cstdint>
#include <cstdlib>

#include "testkit/plugins/ProjectPlugInCall.h"

using namespace Zantor;

namespace {

using SPlugInCall = testkit::SProjectPlugInCall;

#define CHECK(condition)                                                                                          \
    do {                                                                                                           \
        if (!(condition)) return __LINE__;                                                                         \
    } while (0)

int32_t Build(const SPlugInCall& call) {
    const auto& c = *call.canvasTable;
    const auto& l = *call.layerTable;
    const auto& s = *call.serviceTable;
    CHECK(c.size == sizeof(SCanvasFunctionsForPlugIn) && l.size == sizeof(SLayerFunctionsForPlugIn) &&
          s.size == sizeof(SServiceFunctionsForPlugIn));

    // Canvas: an unknown unit counts as pixels; a second set-up and a refused one change nothing.
    CHECK(c.GetRootFolder(call.canvas) == nullptr);
    CHECK(c.Setup(call.canvas, 200, 100, 0, 0.0, 1) == 0);
    CHECK(c.Setup(call.canvas, 200, 100, 0, 72.0, 3) == 0);
    CHECK(c.Setup(call.canvas, 200, 100, 9, 144.0, 1) == 1);
    CHECK(c.Setup(call.canvas, 10, 10, 0, 72.0, 1) == 0);
    int32_t width = 0, height = 0;
    c.GetPixelSize(call.canvas, &width, &height);
    CHECK(width == 200 && height == 100);
    CHECK(c.GetResolution(call.canvas) == 144.0);
    CHECK(c.SetDefaultColorType(call.canvas, 0, 1, 1) == 1);

    ZTWrapLayer* root = c.GetRootFolder(call.canvas);
    CHECK(root != nullptr && l.GetChildCount(root) == 0 && l.GetParent(root) == nullptr);

    // Layers: a full-size one appended, a folder, and a smaller one with a mask inside the folder.
    ZTWrapLayer* ink = l.CreateLayer(root, -1, u"Ink", 3, 0, 0, 0, 1, 1);
    CHECK(ink != nullptr);
    ZTWrapLayer* pages = l.CreateFolder(root, -1, u"Pages", 5, 1);
    CHECK(pages != nullptr && l.GetChildCount(root) == 2);
    ZTWrapLayer* tone = l.CreateLayer(pages, 0, u"Tone", 4, 50, 40, 0, 1, 1);
    CHECK(tone != nullptr);
    ZTWrapLayer* sketch = l.CreateLayer(pages, 0, u"Sketch", 6, 0, 0, 0, 1, 1);
    CHECK(sketch != nullptr && l.GetChildCount(pages) == 2);
    l.CreateMask(tone, 50, 40, 1);
    ZTWrapOffscreen* mask = l.GetMaskOffscreen(tone);
    CHECK(mask != nullptr);
    CHECK(l.GetVisibility(tone) == 3);
    ZTWrapOffscreen* render = l.GetRenderOffscreen(ink);
    CHECK(render != nullptr);
    CHECK(l.GetMaskOffscreen(ink) == nullptr);

    // Refusals: not a folder, sizes the framework throws on, an index past the end.
    CHECK(l.CreateLayer(ink, -1, u"X", 1, 0, 0, 0, 1, 1) == nullptr);
    CHECK(l.CreateFolder(ink, -1, u"X", 1, 0) == nullptr);
    CHECK(l.CreateLayer(root, -1, u"Bad", 3, 0x7FFFFFFF, 0x7FFFFFFF, 0, 1, 1) == nullptr);
    l.CreateMask(sketch, 0x7FFFFFFF, 0x7FFFFFFF, 1);
    CHECK(l.GetMaskOffscreen(sketch) == nullptr);
    CHECK(l.GetChildAt(root, 2) == nullptr && l.GetChildAt(root, -1) == nullptr);
    CHECK(l.GetChildCount(root) == 2);

    // Values.
    l.SetOpacity(ink, 0.5);
    CHECK(l.GetOpacity(ink) == 0.5);
    l.SetClipping(tone, 1);
    CHECK(l.IsClipping(tone) == 1);
    l.SetComposite(tone, 2);
    CHECK(l.GetComposite(tone) == 2);
    int32_t rgb[3] = {0, 0, 0};
    CHECK(l.GetPaletteColor(ink, rgb) == 0);
    l.SetPaletteColor(ink, 10, 20, 30);
    CHECK(l.GetPaletteColor(ink, rgb) == 1 && rgb[0] == 10 && rgb[1] == 20 && rgb[2] == 30);
    l.SetOffset(tone, 3, -4, 0, 0);
    const int64_t offset = l.GetOffset(tone, 0, 0);
    CHECK(int32_t(uint32_t(offset)) == 3 && int32_t(uint32_t(uint64_t(offset) >> 32)) == -4);
    l.SetLockFlags(sketch, 0x30);
    CHECK(l.GetLockFlags(sketch) == 0x30);
    CHECK(l.SetVisibility(sketch, 0) == 1 && l.GetVisibility(sketch) == 0);
    l.UpdateAfterEdit(ink);
    l.UpdateAfterEdit(pages);

    // The tree read back through fresh handles.
    ZTWrapLayer* second = l.GetChildAt(root, 1);
    ZTWrapLayer* parent = l.GetParent(tone);
    CHECK(second && parent && l.GetChildCount(second) == 2 && l.GetChildCount(parent) == 2);
    int32_t changed = -1;
    CHECK(c.SetCurrentLayer(call.canvas, tone, 1, &changed) == 1 && changed == 1);
    ZTWrapLayer* current = c.GetCurrentLayer(call.canvas);
    CHECK(current && l.IsClipping(current) == 1);

    // The crop frame, set up as a spread once the canvas is marked.
    c.MarkModified(call.canvas);
    if (c.SetCropFrame) {
        c.SetCropFrame(call.canvas, 9, 180, 90, 5, 160, 80, 1, 2, 1, 1, 3);
        c.SetCropFrameShow(call.canvas, 0);
    }

    // Services: filters, groups, row values, progress.
    s.SetFilterName(call.filters, 3, u"Test files", 10);
    s.AddFilterExtension(call.filters, 3, "qvt");
    s.AddFilterExtension(call.filters, 3, "qvx");
    s.AddFilterValue(call.filters, 3, 7);
    s.SetFilterSetting(call.filters, 3, 2);
    s.SetFilterName(call.filters, 1, u"Other", 5);
    s.AddManagementGroupItem(call.groups, u"lost", 4);
    s.AddManagementGroup(call.groups, u"Group", 5);
    s.AddManagementGroupItem(call.groups, u"first", 5);
    s.AddManagementGroupItem(call.groups, u"second", 6);

    const char* odd = "Odd\"; DROP TABLE Canvas; --";
    CHECK(s.WriteInt64(call.row, odd, 0x89ABCDEFu, 0x01234567u) == 1);
    CHECK(s.WriteDouble(call.row, "Scale", 2.5) == 1);
    CHECK(s.WriteString(call.row, "Title", u"Plug\u00e9", 5) == 1);
    CHECK(s.WriteString(call.row, "Empty", u"", 0) == 1);
    const unsigned char bytes[4] = {0, 1, 0xFE, 0xFF};
    CHECK(s.WriteBinary(call.row, "Bytes", bytes, 4) == 1);
    int64_t number = 0;
    CHECK(s.ReadInt64(call.row, odd, &number) == 1 && number == 0x0123456789ABCDEFll);
    double scale = 0;
    CHECK(s.ReadDouble(call.row, "Scale", &scale) == 1 && scale == 2.5);
    CHECK(s.ReadDouble(call.row, "Missing", &scale) == 0 && scale == 2.5);
    char16_t* text = nullptr;
    int32_t units = -1;
    CHECK(s.ReadString(call.row, "Title", &text, &units) == 1 && units == 5 && text[4] == u'\u00e9');
    std::free(text);
    text = nullptr;
    CHECK(s.ReadString(call.row, "Empty", &text, &units) == 1 && units == 0);
    std::free(text);
    void* read = nullptr;
    int32_t count = 0;
    CHECK(s.ReadBinary(call.row, "Bytes", &read, &count) == 1 && count == 4 &&
          static_cast<unsigned char*>(read)[2] == 0xFE);
    std::free(read);
    read = nullptr;
    CHECK(s.ReadBinary(call.row, "Missing", &read, &count) == 0 && read == nullptr);

    CHECK(s.ProgressSetRange(call.progress, 4) == (*call.progress ? 1 : 0));
    CHECK(s.ProgressSetPosition(call.progress, 2) == (*call.progress ? 1 : 0));
    CHECK(s.ProgressIsCancelled(call.progress) == 0);
    std::shared_ptr<ZTProgress> none;
    CHECK(s.ProgressSetRange(&none, 4) == 0 && s.ProgressUpdate(&none) == 0);

    // Every handle goes back; a second release of one is ignored.
    for (void* handle : {static_cast<void*>(ink), static_cast<void*>(pages), static_cast<void*>(tone),
                         static_cast<void*>(sketch), static_cast<void*>(mask), static_cast<void*>(render),
                         static_cast<void*>(second), static_cast<void*>(parent), static_cast<void*>(current),
                         static_cast<void*>(root)})
        l.ReleaseWrapper(handle);
    l.ReleaseWrapper(ink);
    l.ReleaseWrapper(nullptr);
    CHECK(l.GetChildCount(root) == 0);
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t qvproject_build(const SPlugInCall* call) {
    return call ? Build(*call) : -1;
}
