/*
 * Counts nested waits and nested library operations for the hub. Raising or lowering the wait
 * count goes through the single gray-out object, whose sender passes the value to the handlers, so
 * CreateApplicationGrayout has to run before a wait starts. Library operations have a separate
 * plain counter that needs no object and calls one end handler instead of sending events.
 */
#include "hub/services/RDApplicationGrayout.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTException.h"

namespace Zantor::Rhodane {

ZTIdentifier WaitEvent;
ZTIdentifier WaitValueKey;

namespace {

std::unique_ptr<RDApplicationGrayout> g_grayout;
// UI thread only, like the operations.
int32_t g_libraryOperations = 0;
std::function<void()> g_libraryOperationEnd;

void SendValue(uint32_t value) {
    ZTEvent event(WaitEvent);
    event.SetUnsignedParameter(WaitValueKey, value);
    g_grayout->Send(event);
}

} // namespace

uint32_t RDApplicationGrayout::Send(ZTEvent& event) {
    // Without a sender or handlers the event is dropped and the count still works.
    if (!m_sender || !m_sender->HasHandlers()) return 0;
    return m_sender->SendToHandlers(event) ? 1 : 0;
}

void CreateApplicationGrayout() {
    if (g_grayout) return;
    g_grayout = std::make_unique<RDApplicationGrayout>();
    g_grayout->SetEventSender(std::make_shared<ZTEventSender>());
}

void DestroyApplicationGrayout() {
    if (g_grayout) g_grayout->SetEventSender(nullptr);
    g_grayout.reset();
}

RDApplicationGrayout& GetApplicationGrayout() {
    if (!g_grayout) throw ZTException(3, "", 0, "");
    return *g_grayout;
}

ZTEventSender& GetGrayoutEventSender() {
    auto& sender = GetApplicationGrayout().GetEventSender();
    if (!sender) throw ZTException(3, "", 0, "");
    return *sender;
}

int32_t IsWaiting() { return GetApplicationGrayout().m_count > 0 ? 1 : 0; }

void IncrementWaitCount() {
    // Two nested waits send 1, 1 and then a single 0, so handlers must accept a repeated 1.
    ++GetApplicationGrayout().m_count;
    SendValue(1);
}

void DecrementWaitCount() {
    if (--GetApplicationGrayout().m_count == 0) SendValue(0);
}

LibraryOperation::LibraryOperation() { ++g_libraryOperations; }

LibraryOperation::~LibraryOperation() {
    // The count drops first, so the handler already sees IsLibraryOperationRunning() answer 0; an
    // inner operation (2 to 1) returns here.
    if (--g_libraryOperations > 0 || !g_libraryOperationEnd) return;
    try {
        g_libraryOperationEnd();
    } catch (const std::exception& e) {
        // The waiting requests stay kept: the next operation's end tries again.
        std::fprintf(stderr, "the end of a library operation could not be told: %s\n", e.what());
    }
}

int32_t IsLibraryOperationRunning() { return g_libraryOperations > 0 ? 1 : 0; }

void SetLibraryOperationEndHandler(std::function<void()> handler) { g_libraryOperationEnd = std::move(handler); }

} // namespace Zantor::Rhodane
