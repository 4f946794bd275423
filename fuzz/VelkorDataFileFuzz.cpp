// 3D data files of any bytes: the import with every importer built so far, then every row of every table
// built into its object, must end in a framework exception or succeed; nothing else.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTException.h"
#include "velkor/serialize/VKSerializeTypes.h"

using namespace Velkor;

namespace {

template <class T>
void BuildEveryRow(const std::shared_ptr<VKCImporterManager>& manager) {
    auto importer = std::dynamic_pointer_cast<VKCImporterT<T>>(serialize::GetOrCreateImporter<T>(manager));
    if (!importer) return;
    for (size_t row = 0; row < importer->GetRows().size(); ++row) {
        T object;
        importer->GetObject(int32_t(row), object);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The kind the file claims, so that the fuzzer reaches past the header.
    VKDUuid kind;
    if (size >= 24) kind.FromBytes(data + 8);
    if (kind.IsNil()) kind.Generate();
    try {
        auto manager = serialize::CreateImporterManager(VKDName(kind, Zantor::ZTString("fuzz")));
        serialize::CreateAllImporters(manager);
        VKCBinaryImportStream stream(data, size);
        manager->Import(stream);
        BuildEveryRow<VKDName>(manager);
        BuildEveryRow<VKDLocation>(manager);
        BuildEveryRow<VKDPresetCamera>(manager);
        BuildEveryRow<VKDPresetBoneGroupPair>(manager);
    } catch (const Zantor::ZTException&) {
    }
    return 0;
}
