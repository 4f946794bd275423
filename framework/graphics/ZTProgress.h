#pragma once
// The progress object handed to long operations as a shared pointer that may be empty: total and
// current count, and a cancel request that Update polls for. The wait cursor and the progress window
// come with the progress-window manager.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTProgress {
public:
    // Modes: 1 interactive, 2 cursor only, 3 cursor at once; any other value gives no feedback.
    static std::shared_ptr<ZTProgress> Create(int32_t mode, bool cancellable);
    ZTProgress(int32_t mode, bool cancellable);
    virtual ~ZTProgress();
    ZTProgress(const ZTProgress&) = delete;
    ZTProgress& operator=(const ZTProgress&) = delete;

    // The refresh that operations call often; it asks whether the user cancelled.
    void Update();

    int32_t GetMode() const noexcept { return m_mode; }
    bool IsCancellable() const noexcept { return m_cancellable != 0; }
    bool IsCancelRequested() const noexcept { return m_cancelRequested != 0; }
    int64_t GetTotal() const noexcept { return m_total; }
    int64_t GetPosition() const noexcept { return m_position; }

protected:
    // Whether the user asked to cancel at this moment; the progress-window manager answers for its window.
    virtual bool PollCancel();

private:
    friend void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total);
    friend void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position);

    int32_t m_mode;
    int32_t m_cancellable;
    int32_t m_cancelRequested = 0;
    int64_t m_total = 0;
    int64_t m_position = 0;
};

// Every setter does nothing for an empty pointer and refreshes only when the value changed.
void ProgressUpdate(std::shared_ptr<ZTProgress> progress);
void ProgressSetRange(std::shared_ptr<ZTProgress> progress, int64_t total);
void ProgressSetPosition(std::shared_ptr<ZTProgress> progress, int64_t position);
int64_t ProgressGetRange(std::shared_ptr<ZTProgress> progress);
int64_t ProgressGetPosition(std::shared_ptr<ZTProgress> progress);
// Cancellable and cancel requested; false for an empty pointer.
bool ProgressIsCancelled(std::shared_ptr<ZTProgress> progress);

} // namespace Zantor
