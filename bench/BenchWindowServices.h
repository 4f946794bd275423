#pragma once
// The services a benchmark of shown windows needs, made once per program: a headless desktop of 2560 x 1440
// (the views and the window are measured, not an X server), the platform application, identifiers, the
// event pool, the modal mode, the window registry and the colours.
#include <stdlib.h>

#include "framework/app/ZTApplicationColor.h"
#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTModalMode.h"
#include "framework/platform/PlatformServicesWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/ui/app/ZTInterfaceColorScheme.h"
#include "framework/ui/window/ZTWindowRegistry.h"
#include "win32compat/testing/TestInput.h"

// The application record every window of the program belongs to.
inline Zantor::Legacy::SPlatformApplication& BenchApplication() {
    static Zantor::Legacy::SPlatformApplication application;
    return application;
}

inline bool SetUpBenchWindowServices() {
    using namespace Zantor;
    static const bool ready = [] {
        unsetenv("DISPLAY");
        w32c::testinput::SetDesktop("2560x1440@96");
        BenchApplication().applicationId = ZTString(u"{7a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}", 38);
        Legacy::SetPlatformApplication(&BenchApplication());
        ZTIdentifierRegistry::Create();
        InstallPlatformServices();
        CreateEventPool();
        CreateModalModeManager();
        ZTWindowRegistry::Create();
        CreateApplicationColors();
        CreateInterfaceColorScheme();
        return true;
    }();
    return ready;
}
