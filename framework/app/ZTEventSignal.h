#pragma once
// The event signal: handlers taking ZTEvent& and returning uint32_t, combined by ZTSignalCombinerOr.
// A handler given as a boost::bind of a member function and a pointer to a boost::signals2::trackable
// object, or a slot with track_foreign(weak_ptr), expires with its object.
#include <cstdint>
#include <type_traits>

// GCC 12 takes the copy of an empty function object's unused bytes inside boost::function for a read of
// uninitialised memory, in every file that connects a captureless lambda.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/signals2/signal.hpp>
#pragma GCC diagnostic pop

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSignalFwd.h"
#include "framework/app/ZTSignalCombiner.h"

namespace Zantor {

class ZTEventSignal : public boost::signals2::signal<uint32_t(ZTEvent&), ZTSignalCombinerOr> {
public:
    ZTEventSignal() = default;
};

static_assert(std::is_same_v<ZTEventSlot, ZTEventSignal::slot_type>);

} // namespace Zantor
