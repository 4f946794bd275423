#pragma once
// The one Windows-side record of the process and the table through which the Windows layer reports
// everything that concerns the application as a whole.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"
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

// The process's record; null before creation and after destruction.
SPlatformApplication* GetPlatformApplication() noexcept;
// Publishes (or, with null, withdraws) the process's record; the application's creation and destruction
// call it.
void SetPlatformApplication(SPlatformApplication* record) noexcept;

} // namespace Zantor::Legacy
