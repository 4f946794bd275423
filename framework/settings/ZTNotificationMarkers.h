#pragma once
// Empty files in the user's temporary folder that stand for family messages received while the
// application was busy; their bits are collected when it becomes active again. A program leaves its own
// under the prefix it chooses; a sender that ends with texts a member has not taken leaves them under a
// prefix made from the member's registered name, which the member collects with its own.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

void MakeMarkerName(ZTString& out, const ZTString& prefix, const ZTString& markerName);
// False for a text without a marker; else creates the marker file unless an entry of its name exists.
bool WriteNotificationMarker(const ZTString& messageText, const ZTString& prefix);
// The prefix of the markers left for the member registered as memberName: short and the same in every
// process, whatever the name holds (it comes from a file other programs write).
void MakeMemberMarkerPrefix(ZTString& out, const ZTString& memberName);
// Leaves messageText for the member as its marker; false for a text without a marker.
bool LeaveMemberNotificationMarker(const ZTString& messageText, const ZTString& memberName);
// Deletes the prefix's marker files, and those left for this program's registered name (never a folder
// of a marker's name), and answers their bits.
uint32_t ConsumeNotificationMarkers(const ZTString& prefix);
void DeleteNotificationMarkers(const ZTString& prefix);

} // namespace Zantor
