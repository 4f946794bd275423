#pragma once
// A span of time in nanoseconds (timer intervals, time-outs, ticks); negative spans are allowed.
#include <cstdint>

namespace Zantor {

class ZTTimeSecond {
public:
    ZTTimeSecond() noexcept : m_nanoseconds(0) {}
    ZTTimeSecond(const ZTTimeSecond& other) noexcept = default;
    // seconds × 1e9, truncated toward zero.
    explicit ZTTimeSecond(double seconds) noexcept;
    explicit ZTTimeSecond(int64_t milliseconds) noexcept;
    virtual ~ZTTimeSecond();

    ZTTimeSecond& operator=(const ZTTimeSecond& other) noexcept = default;

    void SetSeconds(double seconds) noexcept;
    void SetMilliseconds(int64_t milliseconds) noexcept;
    int64_t GetNanoseconds() const noexcept { return m_nanoseconds; }
    // Rounded away from zero.
    int64_t GetMilliseconds() const noexcept;

private:
    int64_t m_nanoseconds;
};

} // namespace Zantor
