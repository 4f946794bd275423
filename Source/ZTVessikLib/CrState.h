#pragma once
// The legacy material library's process-wide state: its fixed defaults, its message display and the error
// state every operation reports through.
#include <cstdint>
#include <memory>

namespace Hevrin {

// Error status and details.
constexpr int32_t kCrStatusFailed = 2;
constexpr int32_t kCrDetailOutOfMemory = 1;
constexpr int32_t kCrDetailCheckFailed = 5;

// The library's message display; this system shows none of its messages.
class CrShowMess {
public:
    virtual ~CrShowMess();
    virtual void Show(const char* text);
    virtual void Hide();
};

// What a buffered writer throws when the file takes less than it was given.
class CFileException {
public:
    explicit CFileException(int32_t written = 0) : m_written(written) {}
    int32_t GetWritten() const noexcept { return m_written; }

private:
    int32_t m_written;
};

struct CrGlobalState {
    CrGlobalState();
    ~CrGlobalState();
    CrGlobalState(const CrGlobalState&) = delete;
    CrGlobalState& operator=(const CrGlobalState&) = delete;

    static constexpr int32_t kScratchSize = 512;

    // Fixed defaults the items start from.
    int32_t shaderVersion = 1;
    int32_t morphVersion = 1;
    double morphWeight = 1.0;

    std::unique_ptr<CrShowMess> showMess;
    std::unique_ptr<char[]> scratch;
    int32_t status = 0;
    int32_t detail = 0;
    const void* errorObject = nullptr;
};

// Null before the library's start-up and after its exit.
CrGlobalState* GetGlobalState() noexcept;
// The text of the last failed check ("file line"); empty when none was recorded.
const char* GetCheckMessage() noexcept;

void CrSetError(int32_t detail) noexcept;
void CrClearError() noexcept;
// Records a failed internal check of the given source place.
void CrFailCheck(const char* file, int32_t line) noexcept;

} // namespace Hevrin
