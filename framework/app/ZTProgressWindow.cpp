#include "framework/app/ZTProgressWindow.h"

#include <algorithm>
#include <atomic>

#include "framework/app/ZTCommandDispatcher.h"
#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {

ZTIdentifier OperationKind, KindKeyId, ValueKeyId, OpenedKind, ClosedKind;

std::atomic<ZTProgressWindow*> g_registry{nullptr};

} // namespace

uint32_t ZTProgressWindow::OperationEventKind() { return OperationKind.Get(); }
uint32_t ZTProgressWindow::KindKey() { return KindKeyId.Get(); }
uint32_t ZTProgressWindow::ValueKey() { return ValueKeyId.Get(); }
uint32_t ZTProgressWindow::WindowOpenedKind() { return OpenedKind.Get(); }
uint32_t ZTProgressWindow::WindowClosedKind() { return ClosedKind.Get(); }

ZTProgressWindow::ZTProgressWindow()
    : m_sender(std::make_unique<ZTEventSender>()), m_poster(std::make_unique<ZTEventSender>()) {
    m_poster->SetHook(&ZTProgressWindow::OnEvent);
}

ZTProgressWindow::~ZTProgressWindow() = default;

void ZTProgressWindow::Create() {
    if (g_registry.load()) return;
    g_registry.store(new ZTProgressWindow);
}

void ZTProgressWindow::Destroy() { delete g_registry.exchange(nullptr); }

void ZTProgressWindow::SetItemHost(std::unique_ptr<ZTProgressItemHost> host) { Required().m_host = std::move(host); }

void ZTProgressWindow::Announce(uint32_t kind) {
    ZTEvent event(kind);
    Required().m_sender->Send(event);
}

bool ZTProgressWindow::Exists() noexcept { return g_registry.load() != nullptr; }

ZTProgressWindow& ZTProgressWindow::Required() {
    ZTProgressWindow* r = g_registry.load();
    if (!r) throw ZTException(1, "", 0, "");
    return *r;
}

int32_t ZTProgressWindow::AllocateId() {
    ZTAutoSpinLock hold(&m_idLock);
    int32_t id = kFirstId;
    while (std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end()) ++id;
    m_ids.push_back(id);
    return id;
}

void ZTProgressWindow::ReleaseId(int32_t id) {
    {
        ZTAutoSpinLock hold(&m_idLock);
        m_ids.erase(std::remove(m_ids.begin(), m_ids.end(), id), m_ids.end());
        m_closing.erase(std::remove(m_closing.begin(), m_closing.end(), id), m_closing.end());
    }
    ZTAutoSpinLock hold(&m_cancelLock);
    m_cancelled.erase(std::remove(m_cancelled.begin(), m_cancelled.end(), id), m_cancelled.end());
}

bool ZTProgressWindow::IsCancelledId(int32_t id) {
    ZTAutoSpinLock hold(&m_cancelLock);
    return std::find(m_cancelled.begin(), m_cancelled.end(), id) != m_cancelled.end();
}

template <class T>
void ZTProgressWindow::Post(int32_t code, int32_t id, const T* value) {
    ZTEvent event(OperationEventKind());
    event.GetParameters().SetValue(KindKey(), SProgressWindowKind{code, id});
    if (value) event.GetParameters().SetValue(ValueKey(), *value);
    m_poster->PostEvent(event);
}

int32_t ZTProgressWindow::Open(bool cancellable) {
    ZTProgressWindow& r = Required();
    ZTCommandDispatcher::SetBlocked(true);
    const int32_t id = r.AllocateId();
    const uint32_t flag = cancellable ? 1 : 0;
    r.Post(kOpen, id, &flag);
    return id;
}

void ZTProgressWindow::Close(int32_t id) {
    ZTProgressWindow& r = Required();
    {
        // The block was raised once per opened id, so it is lowered once per id.
        ZTAutoSpinLock hold(&r.m_idLock);
        if (std::find(r.m_ids.begin(), r.m_ids.end(), id) == r.m_ids.end() ||
            std::find(r.m_closing.begin(), r.m_closing.end(), id) != r.m_closing.end())
            return;
        r.m_closing.push_back(id);
    }
    ZTCommandDispatcher::SetBlocked(false);
    r.Post<uint32_t>(kClose, id, nullptr);
}

void ZTProgressWindow::SetBusy(int32_t id, bool busy) {
    const uint32_t flag = busy ? 1 : 0;
    Required().Post(kSetBusy, id, &flag);
}

void ZTProgressWindow::SetTotal(int32_t id, int64_t total) { Required().Post(kSetTotal, id, &total); }

void ZTProgressWindow::SetPosition(int32_t id, int64_t position) { Required().Post(kSetPosition, id, &position); }

void ZTProgressWindow::SetMessage(int32_t id, const ZTString& text) {
    const auto shared = std::make_shared<ZTString>(text);
    Required().Post(kSetMessage, id, &shared);
}

void ZTProgressWindow::SetCancellable(int32_t id, bool cancellable) {
    const uint32_t flag = cancellable ? 1 : 0;
    Required().Post(kSetCancellable, id, &flag);
}

bool ZTProgressWindow::IsCancelled(int32_t id) { return Required().IsCancelledId(id); }

void ZTProgressWindow::ConnectEvents(boost::signals2::connection& out, uint32_t kind, const ZTEventSlot& handler) {
    out = Required().m_sender->ConnectKind(handler, kind);
}

void ZTProgressWindow::MarkCancelled(int32_t id) {
    ZTProgressWindow& r = Required();
    ZTAutoSpinLock hold(&r.m_cancelLock);
    if (std::find(r.m_cancelled.begin(), r.m_cancelled.end(), id) == r.m_cancelled.end()) r.m_cancelled.push_back(id);
}

uint32_t ZTProgressWindow::OnEvent(ZTEvent& event) {
    ZTProgressWindow* r = g_registry.load();
    if (!r || event.GetKind() != OperationEventKind()) return 0;
    const auto* kind = event.GetParameters().FindAs<SProgressWindowKind>(KindKey());
    if (!kind) return 0;
    if (r->m_host) r->m_host->Run(*kind, event);
    if (kind->code == kClose) r->ReleaseId(kind->id);
    return 1;
}

} // namespace Zantor
