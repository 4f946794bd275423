#pragma once
// The installed material check (kind 11): a list phase asks the list service for the revision of the
// contents permitted to the user and, when it differs from the one the hub keeps, fetches that list whole;
// then one item pass per material of the installed-material searches removes from the catalog each one
// whose content the list no longer holds. Pause and cancel requests take effect between two passes.
//
// What the service names reaches a request only as one percent-encoded path segment; a name that could
// step out of the list folder is never requested.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTJobInfo;

// Sent through the controller (answered on the UI thread while the job thread waits): the hub writes the
// list revision it last read from its preferences under PreinstallRevisionKey, empty when it has none.
extern ZTIdentifier InstalledCheckRevisionEvent;

// Puts the starters of kind 11 into the controller's table.
void InstallInstalledCheckStarters();

// The phases, as the starters bind them; the completions answer 1 while the job goes on or ended as
// asked, 0 when it failed or was not found.
void InstalledCheckListJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t InstalledCheckListJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void InstalledCheckItemJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
int32_t InstalledCheckItemJobDone(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

// A text fit to be one segment of a list address: not empty, not "." or "..", without "/", "\" or "?".
bool IsListPathSegment(const ZTString& text);

} // namespace Zantor
