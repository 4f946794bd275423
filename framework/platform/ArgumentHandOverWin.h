#pragma once
// The hand-over of a second start's command line to the running instance: existing paths that fit an
// atom travel one by one as global atoms, anything else as a file in the hand-over folder that a
// UUID-named atom points to.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/platform/SPlatformApplication.h"
#include "win32compat/Windows.h"

#define WM_ZTOPENARGUMENT 0x8003
#define WM_ZTHANDOVERFILE 0x800B

namespace Zantor::Legacy {

// A hand-over file names more arguments than a command line can hold, or is larger: refused unread.
constexpr uint32_t kMaxHandOverArguments = 32768;
constexpr int64_t kMaxHandOverFileBytes = 16 << 20;

// What is left of a hand-over, so that one the window did not take (its process had no place for this
// start just then) goes on later where it stopped.
struct SHandOverPlan {
    bool made = false;
    bool asFile = false;          // the whole command line, as one hand-over file
    std::vector<ZTString> paths;  // else the paths still to send, in sending order
};

// Sends this start's arguments to the running instance's window. False when the window did not take one
// of its messages: nothing of that message stays behind, and a call with the same plan sends the rest.
bool HandOverArguments(HWND window, SHandOverPlan* plan = nullptr);

// The window procedure's part: true for WM_ZTOPENARGUMENT and WM_ZTHANDOVERFILE, which are then consumed
// with the answer in result (0); false for every other message.
bool HandleHandOverMessage(HWND window, UINT message, WPARAM wParam, LRESULT& result);

// temporary folder \ hand-over folder name.
void GetHandOverFolder(ZTString& out);
// Writes a new hand-over file there named by a new UUID; answers the name. Failures throw.
ZTString WriteHandOverFile(const std::vector<ZTString>& arguments);
// Reads and then deletes the file called name in the hand-over folder. Nothing for a name that is not a
// UUID text as ZTUuid writes it, a link, a file of another user, a malformed or oversized file (left in place).
std::optional<SHandOverList> TakeHandOverFile(const ZTString& name);
// The file format: count, then length-prefixed UTF-8 records, big-endian. Nothing when malformed (a
// zero byte inside a record included).
std::optional<SHandOverList> ParseHandOverBytes(const uint8_t* bytes, size_t size);
bool IsHandOverFileName(const ZTString& name) noexcept;

} // namespace Zantor::Legacy
