#pragma once
// The one Windows-side record of the process and the table through which the Windows layer reports
// everything that concerns the application as a whole.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "win32compat/shell/DroppedFiles.h"
#include "win32compat/Windows.h"

namespace Zantor {
class ZTApplication;
class ZTMenu;
} // namespace Zantor

namespace Zantor::Legacy {

struct SPlatformApplication;
struct SPlatformNotification;
struct SStartArguments;
struct SKeyRecord;

// Slot 8: kind 1 Alt armed, kind 2 Alt disarmed.
struct SAltKeyNotification {
    int32_t kind;
    int32_t held;
};

struct SPlatformApplicationCallbacks {
    void (*exit)();                                                           // 0
    int (*startFramework)(SPlatformApplication*);                             // 1
    void (*deleteApplication)(SPlatformApplication*);                         // 2
    void (*start)(SPlatformApplication*, SStartArguments*);                   // 3
    void (*quit)(SPlatformApplication*, SPlatformNotification*);              // 4
    void (*openArguments)(SPlatformApplication*, SPlatformNotification*);     // 5
    void (*state)(SPlatformApplication*, SPlatformNotification*);             // 6
    void (*keyboard)(SPlatformApplication*, SKeyRecord*);                     // 7
    void (*altKey)(SPlatformApplication*, SAltKeyNotification*);              // 8
    void (*clipboard)(SPlatformApplication*, SPlatformNotification*);         // 9
    void (*display)(SPlatformApplication*, SPlatformNotification*);           // 10
    void (*device)(SPlatformApplication*, SPlatformNotification*);            // 11
    void (*power)(SPlatformApplication*, SPlatformNotification*);             // 12
    void (*unused13)();                                                       // 13
    void (*threadEvent)(SPlatformApplication*, uint32_t);                     // 14
    void (*radialMenu)(SPlatformApplication*, SPlatformNotification*);        // 15
};

struct SPlatformApplication {
    ZTApplication* owner = nullptr;
    SPlatformApplicationCallbacks callbacks{};
    ZTString applicationId;
    HANDLE instanceMutex = nullptr;
    std::shared_ptr<ZTMenu> applicationMenu;
    std::shared_ptr<ZTMenu> secondMenu;
    int32_t altArmed = 0;
    int32_t altHeld = 0;
};

// Slot 3: what the application start receives.
struct SStartArguments {
    int32_t kind = 1;
    std::vector<std::shared_ptr<ZTString>> arguments;  // last command-line argument first
    intptr_t unused = 0;
    int32_t modifiers = 0;    // bit 0 Alt, bit 1 Shift, bit 2 Ctrl
    int32_t restartMode = 1;  // 1 ordinary start, 2 or 3 restart
};

using SHandOverList = std::vector<std::shared_ptr<ZTString>>;

// Slot 5 gets an SPlatformNotification: word 0 the kind; kind 1 carries its path in text; kind 2 the drop
// record (object), the file count (word 3) and the drop point in screen coordinates (words 4 and 5);
// kind 4 its list. The accessors below read them.
// Fixed texts shared by every process of the family.
extern const char16_t kRestartMarker[];
extern const char16_t kRestartModeNoActivation[];  // restart mode 2
extern const char16_t kRestartModeSilent[];        // restart mode 3
extern const char16_t kHandOverFolderName[];

// Flag bit of CreatePlatformApplication: only one running instance per application id.
constexpr uint32_t kSingleInstance = 1;

// None when the process already has a record, another instance runs (its window is then brought to the
// front and given this start's arguments, waited for up to 14 s when it shows none yet), the id is no
// GUID text, or slot 1 fails.
SPlatformApplication* CreatePlatformApplication(const SPlatformApplicationCallbacks& callbacks, const ZTString& idText,
                                                uint32_t flags, ZTApplication* owner);
// 2 without a record; else runs the start and the message loop, destroys the record once and answers 1.
int StartPlatformApplication(SPlatformApplication* record);
void DestroyPlatformApplication(SPlatformApplication* record);
void DestroyPlatformApplicationOnce(SPlatformApplication* record);
bool GetApplicationIdText(const SPlatformApplication* record, ZTString& out);
// WM_CLOSE to the main window; without one, the may-quit query and, when granted, quitting and WM_QUIT 0.
void RequestQuit();

// The single-instance mutex: a new handle when no other instance holds the name. Without arguments a
// held name is tried again after 2, 4 and 8 seconds (sleep is Sleep unless given); a name that cannot
// be made at all (the run folder unusable) is not tried again, and a cancelled wait ends at once.
HANDLE AcquireInstanceMutex(const ZTString& name, bool retry, void (*sleep)(DWORD) = nullptr);
// Ends the waits of AcquireInstanceMutex (a close asked from outside while the start waits); false
// lets them wait again.
void SetInstanceWaitCancelled(bool cancelled);
// Whether CreatePlatformApplication or HandOverToStartedInstance gave this start's arguments to a
// running instance instead.
bool WasHandedOverToRunningInstance();
// For a start that never waits for an instance that is up: while another instance holds the name, this
// start's arguments go to its main window as soon as the window shows, at once when it already does.
// An instance still starting (no window yet) is waited for in short steps, at most limitMs, with a line
// on stderr. Answers 0 when the name is free (this start may become the instance), 1 when handed over,
// 2 when the name stayed held without a window (or the wait was cancelled). A restart that must not
// activate the instance answers 0: the single-instance rule of creation applies to it.
int HandOverToStartedInstance(const ZTString& idText, DWORD limitMs, void (*sleep)(DWORD) = nullptr);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" with hexadecimal digits of either case.
bool IsGuidText(const ZTString& text) noexcept;

// The command-line arguments after the program path.
void GetCommandArguments(std::vector<ZTString>& out);
// Tests stand in a command line of their own; null returns to the process's own.
void SetCommandArgumentsForTesting(const std::vector<ZTString>* arguments);
// At least two arguments: the restart marker, then the mode-2 text.
bool IsRestartWithoutActivation(const std::vector<ZTString>& arguments) noexcept;
// 0 when the arguments are no restart; else the restart mode 1, 2 or 3.
int32_t GetRestartMode(const std::vector<ZTString>& arguments) noexcept;

// Slot 5 with kind 1 (one path) or kind 4 (a hand-over list), when the slot is set.
void NotifyOpenPath(SPlatformApplication* record, const ZTString& path);
void NotifyHandOverList(SPlatformApplication* record, std::shared_ptr<SHandOverList> list);
// Slot 5 with kind 2: files dropped on the main window at a screen point; the caller finishes the drop.
void NotifyDroppedFiles(SPlatformApplication* record, HDROP drop, int32_t screenX, int32_t screenY);
// False for a missing notification or one of another kind.
bool GetOpenPath(const SPlatformNotification* notification, ZTString& out);
bool GetDroppedFileCount(const SPlatformNotification* notification, int32_t& count);
// True only when the whole path of file index was copied.
bool GetDroppedFile(const SPlatformNotification* notification, int32_t index, ZTString& out);
bool GetOpenArgumentCount(const SPlatformNotification* notification, int32_t& count);
bool GetOpenArgument(const SPlatformNotification* notification, int32_t index, ZTString& out);

// The process's record; null before creation and after destruction.
SPlatformApplication* GetPlatformApplication() noexcept;
// Publishes (or, with null, withdraws) the process's record; the application's creation and destruction
// call it.
void SetPlatformApplication(SPlatformApplication* record) noexcept;

} // namespace Zantor::Legacy

namespace Zantor {
// Stored by the program's entry point before the application is created.
void SetInstanceHandle(HINSTANCE instance) noexcept;
HINSTANCE GetInstanceHandle() noexcept;
void SetApplicationIcon(HICON icon) noexcept;
HICON GetApplicationIcon() noexcept;
} // namespace Zantor
