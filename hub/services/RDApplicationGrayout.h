#pragma once
// The wait counter: any code of the hub raises it around a modal dialog or a long operation; handlers of
// the gray-out object's sender hear when a wait begins (1) and when the last one ended (0).
// The mark of a long library operation, which holds what is handed over until it ends.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTIdentifier.h"

namespace Zantor {
class ZTEvent;
class ZTEventSender;
}

namespace Zantor::Rhodane {

extern ZTIdentifier WaitEvent;
extern ZTIdentifier WaitValueKey;

class RDApplicationGrayout {
public:
    RDApplicationGrayout() = default;
    virtual ~RDApplicationGrayout() = default;
    void SetEventSender(const std::shared_ptr<ZTEventSender>& sender) { m_sender = sender; }
    const std::shared_ptr<ZTEventSender>& GetEventSender() const noexcept { return m_sender; }
    // 1 when a handler took the event.
    uint32_t Send(ZTEvent& event);
    int32_t m_count = 0;

private:
    std::shared_ptr<ZTEventSender> m_sender;
};

void CreateApplicationGrayout();
void DestroyApplicationGrayout();
// ZTException code 3 without the object.
RDApplicationGrayout& GetApplicationGrayout();
ZTEventSender& GetGrayoutEventSender();
int32_t IsWaiting();
void IncrementWaitCount();
void DecrementWaitCount();

// One wait: the count is raised for the scope's life.
class BeginWait {
public:
    BeginWait() { IncrementWaitCount(); }
    ~BeginWait() {
        try {
            DecrementWaitCount();
        } catch (...) {
        }
    }
    BeginWait(const BeginWait&) = delete;
    BeginWait& operator=(const BeginWait&) = delete;
};

// A long operation on the library (a rebuild, a backup, a restore, the data folder's move, the start's
// install) runs on the UI thread for the scope's life and serves the queue meanwhile: what other programs
// hand over then waits for the end of the last one, which the end handler hears.
class LibraryOperation {
public:
    LibraryOperation();
    ~LibraryOperation();
    LibraryOperation(const LibraryOperation&) = delete;
    LibraryOperation& operator=(const LibraryOperation&) = delete;
};
int32_t IsLibraryOperationRunning();
// UI thread only; an empty handler clears it.
void SetLibraryOperationEndHandler(std::function<void()> handler);

} // namespace Zantor::Rhodane
