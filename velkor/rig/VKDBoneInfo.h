#pragma once
// The rig's 28 proportion values in the order of the skeleton's proportion parameters, as they cross
// the rig's interface.
#include <array>
#include <cstdint>

namespace Velkor {

class VKDBoneInfo {
public:
    static constexpr int32_t kCount = 28;

    // 0.0 outside 0 to 27.
    double Get(int32_t index) const { return index >= 0 && index < kCount ? m_values[size_t(index)] : 0.0; }
    // Ignored outside 0 to 27.
    void Set(int32_t index, double value) {
        if (index >= 0 && index < kCount) m_values[size_t(index)] = value;
    }

private:
    std::array<double, kCount> m_values{};
};

namespace RySys {
using ProportionValues = VKDBoneInfo;
}

} // namespace Velkor
