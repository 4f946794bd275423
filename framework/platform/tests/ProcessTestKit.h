#pragma once
// Helpers of the tests that run the family's processes side by side: UTF-8 texts for the line protocol
// with child processes, and a test clock moved on until a waiting thread is done.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/Clock.h"

namespace pt {

inline std::string Utf8(const Zantor::ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline Zantor::ZTString FromUtf8(const std::string& s) {
    Zantor::ZTString out;
    Zantor::UTF8ToString(out, s.data(), int32_t(s.size()));
    return out;
}

// Moves the test clock a second at a time until done is set (at most some 5,000 steps).
inline void AdvanceUntil(const std::atomic<bool>& done) {
    for (int i = 0; i < 5000 && !done; ++i) {
        w32c::clock::Advance(1000);
        std::this_thread::yield();
        usleep(1000);
    }
}

} // namespace pt
