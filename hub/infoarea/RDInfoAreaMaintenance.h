#pragma once
// What the information area's catalog maintenance commands share: the confirmation and outcome alerts
// of the hub's module, the rebuilds' error file and the document kinds the folder remake leaves out.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {
class ZTProgress;
}

namespace Zantor::Rhodane {

// The progress modes of the commands: a wait cursor at once, and a window after three seconds.
inline constexpr int32_t kBusyProgressMode = 3;
inline constexpr int32_t kWindowProgressMode = 1;

// A rebuild walks every package before its first step shows: its window opens with it, not seconds later,
// and so takes a close (which only an open window sees) from the start.
void ShowAtOnce(const std::shared_ptr<ZTProgress>& progress);
// OK and Cancel: true unless the user cancelled (or the alert could not be shown).
bool ConfirmMaintenance(uint32_t question, int32_t icon);
// OK only; nothing without the hub's package.
void ShowMaintenanceAlert(uint32_t id, int32_t icon);
// The failure of a command, unless it was stopped because the hub closes: that is no failure to tell.
void ShowMaintenanceFailure(uint32_t id, int32_t icon, bool stopped);
// OK only: the hub's text, its one "%d" the count given, then the path on a line of its own.
void ShowMaintenanceAlertNaming(uint32_t id, int32_t icon, const ZTString& path, int64_t count = 0);
// The same naming the first of entries a tree cannot carry, and counting them.
void ShowUncarriedAlert(uint32_t id, int32_t icon, const w32c::UncarriedEntries& uncarried);
// The place path leads to (a link at its end followed, as a folder that is copied into or held is the
// place, not the link) is folder or lies inside it.
bool LeadsInto(const ZTString& path, const ZTString& folder);
// The texts, each ending in CR LF, as UTF-8 without a byte-order mark in the named file of the
// documents folder (a file there is replaced; a folder there stays and the write throws).
void WriteRebuildErrorFile(const ZTString& name, const ZTStringList& errors);
// At the start: the side files that backups under the suggested name, cut short by a kill or a power loss,
// left in the documents folder are removed (those no living writer holds), and the user is told.
void SweepLeftBackupSides();
// The document kinds of the sibling applications' own packages.
void ListSiblingDocumentKinds(ZTStringList& out);

} // namespace Zantor::Rhodane
