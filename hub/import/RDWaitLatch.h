#pragma once
// Small operations of the information area: the sibling application that opens a content kind, the
// element of a catalog a command names, the version check callback, and the latch through which a
// command waits for a background job while the user interface keeps running. UI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTSignalConnectionList.h"

namespace Zantor {
class Q4TCatalogElement;
class ZTCatalogData;
class ZTEvent;
class ZTEventSender;
}

namespace Zantor::Rhodane {

// The four flags (Velmora, Brisel, Ostrane, Gulvane) of the applications that open the kind (exact
// comparison); a caller picks an application only when exactly one is set.
void GetContentKindApplications(const ZTString& kind, int32_t& velmora, int32_t& brisel, int32_t& ostrane,
                                int32_t& gulvane);

// A catalog of catalogs with an empty uuid: its catalog element; otherwise the group or item of the uuid,
// or null.
Q4TCatalogElement* FindCatalogTarget(const ZTCatalogData& catalog, const ZTString& uuid);

// The content version check, as RequestCheckVersion.
int32_t CheckVersionCallback(std::vector<int32_t>& newer, const std::map<uint32_t, ZTString>& contentIds);

// The two event kinds that start and end a latch's wait.
extern ZTIdentifier WaitLatchStartEvent;
extern ZTIdentifier WaitLatchEndEvent;

class RDWaitLatch : public ZTSignalConnectionList {
public:
    // Handles what is queued now; 1 while the loop may go on (DrainPendingMessages' answers).
    using Drain = std::function<int()>;

    // Listens on the sender for the two kinds; the drain defaults to the platform's message loop.
    explicit RDWaitLatch(ZTEventSender& sender, Drain drain = {});

    // While the wait is on: the pending messages are handled, then the thread sleeps until the next one
    // arrives. A failure while handling them, or the end of the message loop, ends the waiting. The
    // latch's connections are cut at the end.
    void Finish();

    int32_t flag = 0;

private:
    Drain m_drain;
};

// Sets the latch's flag by the event's kind (1 start, 0 end); the event stays unhandled.
void OnWaitLatchEvent(RDWaitLatch& latch, ZTEvent& event);

} // namespace Zantor::Rhodane
