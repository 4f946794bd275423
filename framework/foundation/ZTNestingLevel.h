#pragma once
// One level of a nested record being read, counted on the reading thread for its lifetime: a damaged resource
// that nests past the limit (or names itself) is refused with ZTException code 1 before it overflows the stack.
#include <cstdint>

#include "framework/foundation/ZTException.h"

namespace Zantor {

class ZTNestingLevel {
public:
    // depth: the thread's counter of the kind of record; what: the refusal's text.
    ZTNestingLevel(int32_t& depth, int32_t limit, const char* what) : m_depth(depth) {
        if (m_depth >= limit) throw ZTException(1, __FILE__, __LINE__, what);
        ++m_depth;
    }
    ~ZTNestingLevel() { --m_depth; }
    ZTNestingLevel(const ZTNestingLevel&) = delete;
    ZTNestingLevel& operator=(const ZTNestingLevel&) = delete;

private:
    int32_t& m_depth;
};

} // namespace Zantor
