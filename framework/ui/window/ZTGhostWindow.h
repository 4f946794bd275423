#pragma once
// The drag image's window: borderless, above everything, transparent to the pointer, sized to the image
// of what is being dragged. The timer, the flag and the six values are at the disposal of its users.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/app/ZTTimer.h"
#include "framework/ui/window/ZTWindow.h"

namespace Zantor {

class ZTGhostWindow : public ZTWindow {
public:
    static constexpr SWindowDescription kDescription{6, 0x300, 1, 0x108};

    explicit ZTGhostWindow(const SWindowDescription& description);
    ~ZTGhostWindow() override;
    // A ghost window of the standard description: minimum size 1 x 1, transparent to the pointer.
    static std::shared_ptr<ZTGhostWindow> Create();

    ZTTimer& GetTimer() noexcept { return *m_timer; }
    int32_t GetFlag() const noexcept { return m_flag; }
    void SetFlag(int32_t flag) noexcept { m_flag = flag; }
    std::array<int32_t, 6>& GetValues() noexcept { return m_values; }

private:
    std::unique_ptr<ZTTimer> m_timer;
    int32_t m_flag = 0;
    std::array<int32_t, 6> m_values{-1, -1, -1, -1, -1, -1};
};

} // namespace Zantor
