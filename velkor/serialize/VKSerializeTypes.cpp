#include "velkor/serialize/VKSerializeTypes.h"

namespace Velkor::serialize {

std::vector<Zantor::ZTString> GetStoredTypeLabels() {
    return {serialize_traits<VKDName>::TypeLabel(), serialize_traits<VKDLocation>::TypeLabel(),
            serialize_traits<VKDPresetCamera>::TypeLabel(), serialize_traits<VKDPresetBoneGroupPair>::TypeLabel()};
}

void CreateAllImporters(const std::shared_ptr<VKCImporterManager>& manager) {
    GetOrCreateNameImporter(manager);
    GetOrCreateLocationImporter(manager);
    GetOrCreateCameraPresetImporter(manager);
    GetOrCreateBoneGroupPairImporter(manager);
}

} // namespace Velkor::serialize
