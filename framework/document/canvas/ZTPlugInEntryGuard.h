#pragma once
// The body of a plug-in table entry runs inside this, so that nothing thrown in the framework unwinds
// through a plug-in's frames: a failure answers the entry's failure value instead.
#include <utility>

namespace Zantor::PlugInEntry {

template <class R, class F>
R Guarded(R failure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return failure;
    }
}

template <class F>
void Guarded(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

} // namespace Zantor::PlugInEntry
