#pragma once
// The start-up shader sources as the program reads them: from the shader package in the program folder.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/gl/ZT3DCOpenGLRenderingManager.h"

namespace shadersources {

// (vertex, fragment) of key 1 or 2: the common parts followed by the key's own.
inline std::pair<Zantor::ZTString, Zantor::ZTString> ForKey(int key) {
    using namespace Zantor;
    std::pair<ZTString, ZTString> sources;
    try {
        ZTResourceManager manager;
        auto package = manager.OpenPackage(ZTString(kShaderModuleGuid));
        const uint32_t own = key == 2 ? 0x60001 : 0x80001;
        sources.first = *package->LoadString(0x40001);
        sources.first.Append(*package->LoadString(own));
        sources.second = *package->LoadString(0x40002);
        sources.second.Append(*package->LoadString(own + 1));
    } catch (...) {
        ADD_FAILURE() << "the shader package cannot be read";
    }
    return sources;
}

inline std::string Utf8(const Zantor::ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

} // namespace shadersources
