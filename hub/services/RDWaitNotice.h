#pragma once
// The wait window of a command: a notice with one hub module string, open from Open until Close or the
// end of the scope, so that every way out of the command closes it. A notice that cannot be shown (no
// desktop) leaves the command to run without it.
#include <cstdint>
#include <memory>

namespace Zantor {
class ZTWindow;
}

namespace Zantor::Rhodane {

// The wait window of the information area's commands: its hub text and size before scaling.
constexpr uint32_t kCommandWaitText = 0x160043;
constexpr int32_t kCommandWaitWidth = 400, kCommandWaitHeight = 100;

class RDWaitNotice {
public:
    RDWaitNotice() : RDWaitNotice(kCommandWaitText, kCommandWaitWidth, kCommandWaitHeight) {}
    RDWaitNotice(uint32_t textId, int32_t width, int32_t height) : m_textId(textId), m_width(width), m_height(height) {}
    ~RDWaitNotice() { Close(); }
    RDWaitNotice(const RDWaitNotice&) = delete;
    RDWaitNotice& operator=(const RDWaitNotice&) = delete;

    void Open();
    void Close();
    bool IsOpen() const noexcept { return m_window != nullptr; }

private:
    uint32_t m_textId;
    int32_t m_width, m_height;
    std::shared_ptr<ZTWindow> m_window;
};

} // namespace Zantor::Rhodane
