#pragma once
// The clipboard, form-data and drag entries of the framework's function table, and the application
// callback that hands the platform's clipboard notices to the framework's clipboard.
#include "framework/app/ZTPlatformServices.h"
#include "framework/platform/SPlatformApplication.h"
#include "framework/platform/SPlatformNotification.h"

namespace Zantor::Legacy {

void InstallClipboardServices(SPlatformServices& services);
// Slot 9 of the application's callbacks: kind 1 released, 2 changed, 3 render (words 1 and 2 the format
// and its kind, the text its name), 4 render all.
void ClipboardNotificationCallback(SPlatformApplication* application, SPlatformNotification* notification);

} // namespace Zantor::Legacy
