/*
 * Defines both ConnectChanged bodies out of line, where the Boost header makes the returned type
 * complete.
 */
#include "velkor/core/VKIVertexArray.h"

#include <boost/signals2/connection.hpp>

namespace Velkor {

boost::signals2::connection VKCVertexArray::ConnectChanged(const std::function<void()>&) { return {}; }

boost::signals2::connection VKCFaceArray::ConnectChanged(const std::function<void()>&) { return {}; }

} // namespace Velkor
