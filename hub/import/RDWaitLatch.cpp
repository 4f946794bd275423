#include "hub/import/RDWaitLatch.h"

#include <array>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/foundation/ZTException.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/platform/MessageLoopWin.h"
#include "framework/platform/SPlatformApplication.h"
#include "hub/services/RDContentRequests.h"
#include "win32compat/Windows.h"

namespace Zantor::Rhodane {

ZTIdentifier WaitLatchStartEvent;
ZTIdentifier WaitLatchEndEvent;

namespace {

// DrainPendingMessages: the queue is empty.
constexpr int kQueueEmpty = 1;

struct SKindApplications {
    std::u16string_view kind;
    int32_t application;  // 0 Velmora, 1 Brisel, 2 Ostrane
};

constexpr std::array<SKindApplications, 14> kKindApplications{{
    {u"velmorapage", 0},    {u"velmorawork", 0},     {u"quilvaneformat", 0},   {u"velmorawork2", 0},
    {u"tamvoro", 0},        {u"tdv", 0},             {u"velmorawork", 1},      {u"quilvaneformat", 1},
    {u"velmorawork2", 1},   {u"ostranework", 2},     {u"ostranefeature", 2},   {u"ostranecharacter", 2},
    {u"ostranebg", 2},      {u"ostraneobject", 2},
}};

} // namespace

void GetContentKindApplications(const ZTString& kind, int32_t& velmora, int32_t& brisel, int32_t& ostrane,
                                int32_t& gulvane) {
    int32_t* flags[] = {&velmora, &brisel, &ostrane};
    velmora = brisel = ostrane = gulvane = 0;
    for (const SKindApplications& entry : kKindApplications)
        if (entry.kind == kind.GetView()) *flags[entry.application] = 1;
}

Q4TCatalogElement* FindCatalogTarget(const ZTCatalogData& catalog, const ZTString& uuid) {
    Q4TCatalogElement* root = catalog.GetCatalogElement();
    if (catalog.IsTypeCatalog() && uuid.GetLength() == 0) return root;
    if (!root) return nullptr;
    return catalog.FindElement(root, uuid);
}

int32_t CheckVersionCallback(std::vector<int32_t>& newer, const std::map<uint32_t, ZTString>& contentIds) {
    return RequestCheckVersion(newer, contentIds);
}

RDWaitLatch::RDWaitLatch(ZTEventSender& sender, Drain drain) : m_drain(std::move(drain)) {
    if (!m_drain) m_drain = [] { return Legacy::DrainPendingMessages(Legacy::GetPlatformApplication()); };
    for (const ZTIdentifier* kind : {&WaitLatchStartEvent, &WaitLatchEndEvent})
        Add(sender.ConnectKind(
            [this](ZTEvent& event) {
                OnWaitLatchEvent(*this, event);
                return uint32_t(0);
            },
            kind->Get()));
}

void RDWaitLatch::Finish() {
    try {
        while (flag != 0) {
            if (m_drain() != kQueueEmpty || flag == 0) break;
            // Nothing is pending: sleep until the next message instead of asking again at once.
            WaitMessage();
        }
    } catch (const ZTException&) {
        // a failure in a handler ends the waiting; the command goes on without the job's end
    }
    DisconnectAll();
}

void OnWaitLatchEvent(RDWaitLatch& latch, ZTEvent& event) {
    if (event.GetKind() == WaitLatchStartEvent.Get()) latch.flag = 1;
    else if (event.GetKind() == WaitLatchEndEvent.Get()) latch.flag = 0;
}

} // namespace Zantor::Rhodane
