#pragma once
// Combiners of handler results. Both call every connected handler in connection order; handlers whose
// tracked object has expired are skipped by the signal itself.
#include <cstdint>

namespace Zantor {

// 1 when any handler returned nonzero, else 0 (results are not or-ed bit by bit).
struct ZTSignalCombinerOr {
    using result_type = uint32_t;

    template <typename InputIterator>
    result_type operator()(InputIterator first, InputIterator last) const {
        result_type result = 0;
        for (; first != last; ++first) {
            if (*first != 0) result = 1;
        }
        return result;
    }
};

// The last handler's result, a default value (0) when none is connected.
template <typename T>
struct ZTSignalCombinerLast {
    using result_type = T;

    template <typename InputIterator>
    result_type operator()(InputIterator first, InputIterator last) const {
        result_type result = result_type();
        for (; first != last; ++first) result = *first;
        return result;
    }
};

} // namespace Zantor
