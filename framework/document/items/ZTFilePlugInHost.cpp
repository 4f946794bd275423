#include "framework/document/items/ZTFilePlugInHost.h"

#include "framework/document/items/ZTFilePlugInManager.h"

namespace Zantor {

bool CallFilePlugIn(FilePlugInEntry entry, const std::shared_ptr<ZTCanvas>& canvas, const SFilePlugInContext& context,
                    SFilePlugInResult& result) {
    result = SFilePlugInResult{};
    if (!entry) return false;
    auto* handle = new ZTWrapCanvas(canvas);
    const SFilePlugInCall call{GetCanvasFunctionsForPlugIn(), GetLayerFunctionsForPlugIn(), GetServiceFunctionsForPlugIn(),
                               handle,  context.row,  context.filters, context.groups, context.progress};
    bool called = true;
    try {
        result.answer = entry(&call);
    } catch (...) {
        called = false;
    }
    result.modified = handle->GetModifiedFlag() != 0;
    ReleaseWrapper(handle);
    return called;
}

bool CallFilePlugIn(const ZTFilePlugInModule& module, const ZTString& entryName, const std::shared_ptr<ZTCanvas>& canvas,
                    const SFilePlugInContext& context, SFilePlugInResult& result) {
    result = SFilePlugInResult{};
    const auto entry = reinterpret_cast<FilePlugInEntry>(module.FindEntry(entryName));
    return entry && CallFilePlugIn(entry, canvas, context, result);
}

} // namespace Zantor
