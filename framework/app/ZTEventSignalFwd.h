#pragma once
// The names of the event signal for headers that only declare handlers and connections. Calling
// Connect, keeping a connection or sending needs framework/app/ZTEventSignal.h (the full signal,
// connection and slot types).
#include <cstdint>

#include <boost/function/function_fwd.hpp>

namespace boost::signals2 {
class connection;
template <typename Signature, typename SlotFunction>
class slot;
} // namespace boost::signals2

namespace Zantor {

class ZTEvent;
class ZTEventSignal;

// The same type as ZTEventSignal::slot_type (checked in ZTEventSignal.h).
using ZTEventSlot = boost::signals2::slot<uint32_t(ZTEvent&), boost::function<uint32_t(ZTEvent&)>>;

} // namespace Zantor
