#pragma once
// Run-time libraries of the program folder in the platform tests: their paths, the code a call throws, and
// the call records the scriptable libraries keep.
#include <functional>
#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/Windows.h"

namespace pt {

// The program folder as Windows sees it, with a file name appended.
inline std::u16string ProgramFolderFile(const char16_t* name) {
    WCHAR self[1024] = {};
    DWORD n = GetModuleFileNameW(nullptr, self, 1024);
    std::u16string path(self, n);
    return path.substr(0, path.rfind(u'\\') + 1) + name;
}

inline Zantor::ZTString InProgramFolder(const char16_t* name) { return Zantor::ZTString(ProgramFolderFile(name)); }

// The ZTException code the call throws, 0 when it throws none.
inline int Thrown(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Zantor::ZTException& e) {
        return e.GetCode();
    }
    return 0;
}

// A library's record through its "copy into a buffer, answer the full length" entry.
inline std::string ReadRecord(int32_t (*record)(char*, int32_t)) {
    if (!record) return "<no record>";
    std::string text(size_t(record(nullptr, 0)) + 1, '\0');
    record(text.data(), int32_t(text.size()));
    text.pop_back();
    return text;
}

} // namespace pt
