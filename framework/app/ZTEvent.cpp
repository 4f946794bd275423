#include "framework/app/ZTEvent.h"

namespace Zantor {

ZTEvent::~ZTEvent() = default;

} // namespace Zantor
