#pragma once
// Small services of the Windows layer that other areas reach by name: restarting a program of the family
// with the restart marker, and the platform's answers for a disk-image archive and a path's text.
#include "framework/foundation/ZTString.h"

namespace Zantor::Legacy {

// Starts program through the shell with the restart marker as its first argument and, for mode 2 or 3,
// that mode's marker as its second (the markers the start-up reads). The owner is the main window when
// there is one. A program that cannot be started is not reported.
void LaunchWithRestartMarker(const ZTString& program, int mode);
// Disk images are not handled on this platform: contentPath is emptied, the archive is not looked at.
void ExtractDiskImage(ZTString& contentPath, const ZTString& archivePath);
// Only another platform kind has a text for a path: out is emptied.
void GetPlatformPathText(ZTString& out, const ZTString& path);

} // namespace Zantor::Legacy

namespace Zantor {

void LaunchWithRestartMarker(const ZTString& program, int mode);
void ExtractDiskImage(ZTString& contentPath, const ZTString& archivePath);
void GetPlatformPathText(ZTString& out, const ZTString& path);

} // namespace Zantor
