#pragma once
// Tells a test when a writer on another thread has sent its write begin. Connected after the observers
// under test, it runs once they have posted their answer to the UI thread: a test that pumps only after
// that sees the answer before the work it interrupts can end on its own.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>

#include <boost/signals2/connection.hpp>

#include "framework/app/ZTEvent.h"

namespace librarytest {

class WriteBeginWatch {
public:
    template <class Manager>
    WriteBeginWatch(Manager& manager, uint32_t beginKind)
        : m_sent(m_promise.get_future()),
          m_connection(manager.ConnectEvent(beginKind, [this](Zantor::ZTEvent&) -> uint32_t {
              if (!m_once.exchange(true)) m_promise.set_value();
              return 0;
          })) {}

    // Bounded: a writer that never begins fails the test instead of hanging it.
    bool WaitSent() { return m_sent.wait_for(std::chrono::seconds(30)) == std::future_status::ready; }

private:
    std::promise<void> m_promise;
    std::future<void> m_sent;
    std::atomic<bool> m_once{false};
    boost::signals2::scoped_connection m_connection;
};

} // namespace librarytest
