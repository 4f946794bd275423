#pragma once
// The download of the materials that come with the family's applications (kind 12 for one content, kind 13
// for the whole published list): a short check run that compares the list's revision and the installed
// applications with what the last complete run stored, then one run per list entry that installs or
// refreshes the entry's package, and a completion per run that registers it and starts the next.
//
// New packages land file by file through side files; an existing package is updated through a stage
// beside it and changes only when every file arrived and moved in.
#include <cstdint>
#include <memory>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"

namespace Zantor {

class ZTJobInfo;

// Sent to the controller's listeners (answered on the UI thread while the job thread waits).
extern ZTIdentifier ReadPreinstallRevisionEvent;  // answer: PreinstallRevisionKey
extern ZTIdentifier ReadPreinstallAppFlagsEvent;  // answer: the three flag keys
extern ZTIdentifier WritePreinstallStateEvent;    // carries all four keys, to be stored
extern ZTIdentifier PreinstallRevisionKey;        // ZTString
extern ZTIdentifier PreinstallVelmoraKey;         // uint32_t
extern ZTIdentifier PreinstallBriselKey;          // uint32_t
extern ZTIdentifier PreinstallOstraneKey;         // uint32_t

// Puts the starters of kinds 12 and 13 into the controller's table.
void InstallPreinstallDownloadStarters();

// The bodies, as the starters bind them.
void PreinstallCheckJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);
void PreinstallDownloadJobBody(ZTEvent& event, const std::shared_ptr<ZTJobInfo>& job);

} // namespace Zantor
