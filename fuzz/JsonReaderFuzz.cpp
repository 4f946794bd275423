// The JSON reader over arbitrary bytes: it answers true or false and never crashes, hangs or recurses
// without bound. What it reads must be walkable.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTJSONValue.h"

using namespace Zantor;

namespace {
int64_t Walk(const ZTJSONValue& v, int depth) {
    if (depth > 600) __builtin_trap(); // the reader's own limit is 512
    int64_t n = 1;
    if (v.GetKind() == ZTJSONValue::kArray) {
        const ZTJSONArray a = v.GetArray();
        for (int32_t i = 0; i < a.GetCount(); ++i) n += Walk(a.GetValue(i), depth + 1);
    } else if (v.GetKind() == ZTJSONValue::kObject) {
        const ZTJSONObject o = v.GetObject();
        for (const ZTString& key : o.GetKeys()) n += Walk(o.GetValue(key), depth + 1);
    }
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto stream = std::make_shared<ZTDataStream>();
    if (size > 0) stream->Write(data, static_cast<int32_t>(size));
    ZTJSONValue value;
    if (ReadJSON(value, stream)) Walk(value, 0);
    return 0;
}
