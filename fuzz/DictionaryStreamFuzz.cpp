// The dictionary reader over arbitrary bytes: malformed data throws code 1 and nothing else; what it
// reads writes back, and reads again to a dictionary of the same size in the stream form. Whatever it
// reads also applies to a document command without failing.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"

using namespace Zantor;

namespace {
std::shared_ptr<ZTDataStream> Write(const ZTDictionary& d) {
    auto s = std::make_shared<ZTDataStream>();
    ZTExportStream w(s);
    d.Write(w);
    w.Flush();
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    auto in = std::make_shared<ZTDataStream>();
    if (size > 0) in->Write(data, static_cast<int32_t>(size));
    ZTDictionary d;
    try {
        ZTImportStream r(in);
        d.Read(r);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    ZTQUILInterProcessDocumentCommandParameter command;
    if (command.FromDictionary(d) != 1) __builtin_trap();
    ZTDictionary nested;
    if (d.GetDictionary(nested, ZTString("qvlcommand"))) command.FromDictionary(nested);
    const ZTDictionary taken = command.ToDictionary();
    ZTQUILInterProcessDocumentCommandParameter reapplied;
    reapplied.FromDictionary(taken);
    if (reapplied.GetCommandType() != (command.GetCommandType() == 1 ? 1 : 0)) __builtin_trap();
    // A path travels with its key; an empty key is not written, and the path then stays behind.
    if (command.GetOpenFilePathKey().GetLength() != 0 &&
        !ZTString::IsEqual(reapplied.GetOpenFilePath(), command.GetOpenFilePath()))
        __builtin_trap();
    std::shared_ptr<ZTDataStream> first;
    try {
        first = Write(d);
    } catch (const ZTException& e) {
        // Text with a lone surrogate has no UTF-8 form.
        if (e.GetCode() != 1) __builtin_trap();
        return 0;
    }
    ZTDictionary again;
    ZTImportStream r(first);
    again.Read(r); // what was written must read
    if (Write(again)->GetSize() != first->GetSize()) __builtin_trap();
    return 0;
}
