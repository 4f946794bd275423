#include "framework/app/ZTEventSender.h"

#include <boost/bind/bind.hpp>

#include "framework/app/ZTEventSignal.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"

namespace Zantor {

namespace {
// Under this key a posted event carries the signal that sends it through its sender.
ZTIdentifier PostedReplyKey;
} // namespace

ZTEventSender::ZTEventSender() : m_general(std::make_shared<ZTEventSignal>()) {}

ZTEventSender::~ZTEventSender() {
    // A call still running (a handler destroyed the sender) calls no further handler.
    m_kinds.DisconnectAll();
    m_general->disconnect_all_slots();
    m_hook = nullptr;
}

void ZTEventSender::SetHook(Hook hook) { m_hook = std::move(hook); }

boost::signals2::connection ZTEventSender::Connect(const ZTEventSlot& handler) {
    m_generalUsed = true;
    return m_general->connect(handler, boost::signals2::at_back);
}

boost::signals2::connection ZTEventSender::ConnectKind(const ZTEventSlot& handler, uint32_t kind) {
    return m_kinds.Connect(kind, handler);
}

bool ZTEventSender::HasHandlers() const { return !m_kinds.IsEmpty() || (m_generalUsed && !m_general->empty()); }

uint32_t ZTEventSender::Send(ZTEvent& event) {
    if (m_hook) return m_hook(event);
    if (!HasHandlers()) return 0;
    return SendToHandlers(event);
}

uint32_t ZTEventSender::SendToHandlers(ZTEvent& event) {
    const std::shared_ptr<ZTEventSignal> general = m_general;
    const bool generalUsed = m_generalUsed;
    const uint32_t byKind = m_kinds.Send(event.GetKind(), event);
    if (byKind != 0 || !generalUsed) return byKind;
    return (*general)(event);
}

void ZTEventSender::PostEvent(const ZTEvent& event) {
    // Bound to this sender as a tracking base: once the sender is gone the reply calls nothing.
    PostEventWithHandler(event, boost::bind(&ZTEventSender::Send, this, boost::placeholders::_1));
}

namespace {

bool PostWithReply(const ZTEvent& event, const ZTEventSlot& handler, boost::signals2::connection& connection) {
    auto reply = std::make_shared<ZTEventSignal>();
    connection = reply->connect(handler);
    ZTEvent copy(event);
    copy.GetParameters().SetValue(PostedReplyKey, reply);
    return PostEventToApplication(copy, 0) == 1;
}

} // namespace

boost::signals2::connection PostEventWithHandler(const ZTEvent& event, const ZTEventSlot& handler) {
    boost::signals2::connection connection;
    PostWithReply(event, handler, connection);
    return connection;
}

bool TryPostEventWithHandler(const ZTEvent& event, const ZTEventSlot& handler) {
    boost::signals2::connection connection;
    return PostWithReply(event, handler, connection);
}

uint32_t InvokePostedHandler(ZTEvent& event) {
    const auto* reply = event.GetParameters().FindAs<std::shared_ptr<ZTEventSignal>>(PostedReplyKey);
    if (!reply || !*reply) return 0;
    const std::shared_ptr<ZTEventSignal> signal = *reply;
    return (*signal)(event);
}

} // namespace Zantor
