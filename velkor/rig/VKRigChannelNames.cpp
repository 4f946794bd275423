#include "velkor/rig/VKRigChannelNames.h"

namespace Velkor {

bool IsRigChannelName(const Zantor::ZTString& name) {
    return name.GetLength() >= 4 && name.GetView().substr(0, 3) == u"RY-";
}

bool IsExtraChannelName(const Zantor::ZTString& name) {
    return name.GetLength() >= 4 && name.GetView().substr(0, 4) == u"EXT-";
}

} // namespace Velkor
