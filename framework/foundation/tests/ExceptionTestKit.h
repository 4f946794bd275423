#pragma once
// The code of the ZTException a call throws, -1 when it throws none.
#include "framework/foundation/ZTException.h"

namespace exceptiontest {

template <class F>
int CodeOf(F f) {
    try {
        f();
    } catch (const Zantor::ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

} // namespace exceptiontest
