#pragma once
// The hub's module settings: seven module strings of its package, read again on every call.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// The static accessors of the application object's module settings; the application class takes them
// over, so that they are reached as RDApplication::GetModuleSwitch and the like.
class RDModuleSettings {
public:
    static int32_t GetModuleSwitch();        // 0x200001 not 0
    static int32_t GetSecondModuleSwitch();  // 0x200002 not 0
    static void GetInstallerLanguageText(ZTString& out);
    static void GetInstallerFolderText(ZTString& out);
    static void GetUsageText(ZTString& out);
    static void GetLanguageCodeText(ZTString& out);
    static void GetLocaleText(ZTString& out);
    // The web white list's file name: the locale text, "_" and "webWhiteList.xml".
    static void GetWebWhiteListFileName(ZTString& out);
};

} // namespace Zantor::Rhodane
