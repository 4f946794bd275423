#pragma once
// Empty files in the user's temporary folder that stand for family messages received while the
// application was busy; their bits are collected when it becomes active again.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

void MakeMarkerName(ZTString& out, const ZTString& prefix, const ZTString& markerName);
// False for a text without a marker; else creates the marker file unless an entry of its name exists.
bool WriteNotificationMarker(const ZTString& messageText, const ZTString& prefix);
// Deletes the prefix's marker files (never a folder of a marker's name) and answers their bits.
uint32_t ConsumeNotificationMarkers(const ZTString& prefix);
void DeleteNotificationMarkers(const ZTString& prefix);

} // namespace Zantor
