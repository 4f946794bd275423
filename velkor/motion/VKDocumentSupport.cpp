#include "velkor/motion/VKDocumentSupport.h"

#include "velkor/items/VKCCanvas3DModelBank.h"
#include "velkor/items/ZTCanvasItem3DModelT.h"
#include "velkor/motion/N3DMotionData.h"

namespace Velkor {

void InstallDocumentSupport() {
    Zantor::InstallCanvasItem3DLoaders();
    InstallCanvas3DModelBank();
    N3DMotionData::InstallDocumentHook();
}

} // namespace Velkor
