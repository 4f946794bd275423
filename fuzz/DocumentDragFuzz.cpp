// The document drag block over arbitrary bytes (it comes from another process): it decodes exactly as
// the material payload does, never reads past its end, and gives no list longer than the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/material/ZTMaterialDragData.h"

using namespace Zantor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    ZTData bytes(data, int32_t(size));
    auto paths = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    auto uuids = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    DecodeDocumentDragData(paths, uuids, bytes);
    std::vector<std::shared_ptr<ZTString>> materialPaths, materialUuids;
    ParseMaterialDragData(materialPaths, materialUuids, bytes);
    if (paths->size() != materialPaths.size() || uuids->size() != materialUuids.size()) __builtin_trap();
    for (size_t i = 0; i < paths->size(); ++i)
        if (!(*paths)[i] || (*paths)[i]->GetView() != materialPaths[i]->GetView()) __builtin_trap();
    const size_t most = size / 4;
    if (paths->size() > most) __builtin_trap();
    if (uuids->size() > most && uuids->size() > paths->size()) __builtin_trap();
    return 0;
}
