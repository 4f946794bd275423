#pragma once
// The family's material installer, started while the hub quits: the program
// <program folder>\MaterialInstaller\<installer folder>\mti.exe with nine KEY=value arguments that tell it
// about the hub (one argument-vector entry each, never re-split by blanks or quotes).
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// The hub's notices that no installer is there to start, and that it could not be started.
inline constexpr uint32_t kInstallerMissingAlert = 0x100C0, kInstallerFailedAlert = 0x100C1;
// The error icon of those notices.
inline constexpr int32_t kInstallerAlertIcon = 5;

// The hub's language code for the installer (hub string 0x200003) and the installer's folder name under
// "MaterialInstaller" (0x200004); empty without the hub's package.
ZTString GetInstallerLanguageCode();
ZTString GetInstallerFolderName();
// KEY=value, nothing escaped.
ZTString FormatInstallerArgument(const ZTString& key, const ZTString& value);
// Whether the installer program is there to be started (a build may ship without it).
bool IsMaterialInstallerPresent();
// 1 when the installer was started, 0 when it is missing or could not start. The install and documents
// folders are made first; a file standing in their way throws ZTFileException before anything starts.
int32_t LaunchMaterialInstaller();

} // namespace Zantor::Rhodane
