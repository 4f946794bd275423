#pragma once
// What a tree may carry to another place and what its old place may then give up: the one rule the
// backup and its restore, the data-folder move and its clean-up, and the recycle bin across disks keep,
// so that none of them refuses what another wrote, and none retires what was never carried.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace w32c {

// The checks a walk makes; an entry that fails one counts as uncarried and is not walked further.
enum CarryCheck : unsigned {
    kCarryListed = 1u << 0,       // a name the folder listings cannot show, or a folder that cannot be read
    kCarryFoldedTwins = 1u << 1,  // a second name of one folder that folds like an earlier one (CarriedNameKey)
    kCarryLinks = 1u << 2,        // a link to a file or a folder: it is never walked through
    kCarryArrived = 1u << 3,      // an entry the walk's ArrivalTest does not find arrived (missing or changed)
    kCarryRemovable = 1u << 4,    // an entry its folder does not let go (rights, immutable or append-only)
};
// What a library tree must be for a walk over its listings to carry it whole into a place that resolves
// names case-blind and back.
inline constexpr unsigned kCarryWhole = kCarryListed | kCarryFoldedTwins | kCarryLinks;

struct UncarriedEntries {
    uint64_t count = 0;
    std::u16string first;  // the Windows path of the first, in name order (U+FFFD for bytes no UTF-8 holds)
};

// Each entry below a folder as it stood (never through a link): its path relative to the folder, "/"
// between names, with its status.
using TreeRecord = std::map<std::string, struct stat>;
TreeRecord RecordTree(std::u16string_view windowsFolder);

// Whether the entry (its path relative to the walked folder, its status) arrived where it was carried.
using ArrivalTest = std::function<bool(const std::string& relative, const struct stat& here)>;
// Arrived: the record holds the entry as it is now, so that nothing written or changed since was carried.
ArrivalTest ArrivedAsRecorded(const TreeRecord& record);

// The entries below a Windows folder that fail the checks: the whole tree with wholeTree (never through a
// link), its own entries otherwise; kCarryArrived asks arrived of each entry. The folder itself may be
// reached through a link; a path that is missing or no folder holds none.
UncarriedEntries FindUncarriedEntries(std::u16string_view windowsFolder, unsigned checks, bool wholeTree = true,
                                      const ArrivalTest& arrived = {});
// The same below a host folder.
UncarriedEntries FindUncarriedHostEntries(const std::string& hostFolder, unsigned checks,
                                          const ArrivalTest& arrived = {});

// The key two names (or paths) share when a case-blind place holds only one of them.
std::u16string CarriedNameKey(std::u16string_view name);
// Whether an entry arrived as it is: the same kind, and for a file the same size and last write to the
// second (the coarsest time a copy carries).
bool HasArrived(const struct stat& here, const struct stat& there);
// Whether the entry of the folder (its status st, the folder's folderStatus) may be removed.
bool IsRemovableEntry(int folderFd, const struct stat& folderStatus, const char* name, const struct stat& st);

} // namespace w32c
