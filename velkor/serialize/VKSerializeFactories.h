/*
 * Defines a macro that writes out the four functions tying one stored type to the exporter and
 * importer managers. Each function only forwards to a shared template with the type filled in, so
 * callers link against plain named functions.
 */
#pragma once
// The get-or-create and attach functions of one stored type, defined alike for every type.
#include "velkor/serialize/VKSerializeTypes.h"

// Name is pasted into the function names and Type becomes the template argument: (Skin,
// VKDPresetSkin) would define GetOrCreateSkinExporter and its three companions. The functions are
// not inline, so expand it once per type, in one .cpp, where the templates are in scope; a second
// definition of the same function, pasted or written by hand, breaks the build.
#define VELKOR_DEFINE_SERIALIZER_FACTORIES(Name, Type)                                                      \
    std::shared_ptr<VKIExporterT<Type>> GetOrCreate##Name##Exporter(                                        \
        const std::shared_ptr<VKCExporterManager>& manager) {                                              \
        return GetOrCreateExporter<Type>(manager);                                                          \
    }                                                                                                       \
    std::shared_ptr<VKIImporterT<Type>> GetOrCreate##Name##Importer(                                        \
        const std::shared_ptr<VKCImporterManager>& manager) {                                              \
        return GetOrCreateImporter<Type>(manager);                                                          \
    }                                                                                                       \
    void Attach##Name##Exporter(const std::shared_ptr<VKCExporterManager>& manager,                        \
                                std::shared_ptr<VKIExporterT<Type>>& slot) {                               \
        AttachExporter(manager, slot);                                                                      \
    }                                                                                                       \
    void Attach##Name##Importer(const std::shared_ptr<VKCImporterManager>& manager,                        \
                                std::shared_ptr<VKIImporterT<Type>>& slot) {                               \
        AttachImporter(manager, slot);                                                                      \
    }
