#pragma once
// The text benchmarks' set-up: a data root of their own, the two font files the scripts install, and a font
// list of both faces with the framework's resources.
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTMixedFont.h"

inline constexpr const char* kBenchDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBenchGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// prefixTemplate: a mkdtemp template, kept by the caller for the program's life.
inline void InstallBenchTextFonts(char* prefixTemplate) {
    using namespace Zantor;
    if (mkdtemp(prefixTemplate)) setenv("QUILVANE_PREFIX", prefixTemplate, 1);
    setenv("QUILVANE_FONT_DIRS", (std::string(kBenchDejaVu) + ":" + kBenchGothic).c_str(), 1);
    ZTIdentifierRegistry::Create();
    auto list = std::make_shared<ZTFontList>();
    for (const char* face : {"DejaVu Sans", "IPAGothic"}) {
        auto f = std::make_shared<ZTMixedFont>(nullptr, std::make_shared<ZTString>(face));
        f->AddFontInfo(0, ZTFont(ZTString(face), 12, 0), 100);
        list->AddEntry(f);
    }
    ZTFontList::Install(list);
    SetResourceLanguage([] { return int32_t(3); });
    ZTResourceManager::Create();
}
