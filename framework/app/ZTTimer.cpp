#include "framework/app/ZTTimer.h"

#include <algorithm>
#include <limits>
#include <list>
#include <utility>

#include "framework/app/ZTPeriodicTick.h"
#include "framework/app/ZTTimerEventParameter.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTClock.h"

namespace Zantor {
namespace {

using TimerList = std::list<STimerInfo, ZTSTLHeapAllocator<STimerInfo>>;

std::shared_ptr<TimerList> gList;
// Nanoseconds; before it no entry is due.
int64_t gNextDue = 0;

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

ZTTimeSecond Now() { return ZTTimeSecond(GetMonotonicMilliseconds()); }

int64_t AddSaturated(int64_t a, int64_t b) {
    if (b > 0 && a > kNever - b) return kNever;
    if (b < 0 && a < std::numeric_limits<int64_t>::min() - b) return std::numeric_limits<int64_t>::min();
    return a + b;
}

TimerList::iterator Find(TimerList& list, const ZTTimer* owner, uintptr_t target) {
    return std::find_if(list.begin(), list.end(),
                        [&](const STimerInfo& info) { return info.owner == owner && info.target == target; });
}

} // namespace

ZTTimer::ZTTimer() = default;

ZTTimer::~ZTTimer() {
    for (uintptr_t target : m_targets) UnregisterTimer(this, target);
}

void ZTTimer::Start(uintptr_t target, const ZTTimeSecond& interval, TimerHandler handler) {
    if (std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end()) m_targets.push_back(target);
    RegisterTimer(this, target, interval, std::move(handler));
}

void ZTTimer::Stop(uintptr_t target) {
    auto it = std::find(m_targets.begin(), m_targets.end(), target);
    if (it == m_targets.end()) return;
    m_targets.erase(it);
    UnregisterTimer(this, target);
}

void CreateTimerList() {
    gList = std::make_shared<TimerList>();
    gNextDue = 0;
}

void DestroyTimerList() {
    if (IsPeriodicTickRunning()) StopPeriodicTick();
    gList.reset();
}

void RegisterTimer(ZTTimer* owner, uintptr_t target, const ZTTimeSecond& interval, TimerHandler handler) {
    if (!gList) return;
    if (!IsPeriodicTickRunning()) StartPeriodicTick(ZTTimeSecond(int64_t(1)), &OnTimerTick);
    const ZTTimeSecond now = Now();
    STimerInfo entry;
    entry.owner = owner;
    entry.target = target;
    if (handler) entry.handler = std::make_shared<const TimerHandler>(std::move(handler));
    entry.startTime = now;
    entry.lastFiringTime = now;
    entry.interval = interval;
    auto it = Find(*gList, owner, target);
    if (it != gList->end())
        *it = std::move(entry);
    else
        gList->push_back(std::move(entry));
    const int64_t due = AddSaturated(now.GetNanoseconds(), interval.GetNanoseconds());
    if (due < gNextDue) gNextDue = due;
}

void UnregisterTimer(ZTTimer* owner, uintptr_t target) {
    if (!gList) return;
    auto it = Find(*gList, owner, target);
    if (it == gList->end()) return;
    gList->erase(it);
    if (gList->empty() && IsPeriodicTickRunning()) StopPeriodicTick();
}

uint32_t OnTimerTick(ZTEvent&) {
    const std::shared_ptr<TimerList> list = gList;
    if (!list) return 1;
    const ZTTimeSecond now = Now();
    const int64_t nowNs = now.GetNanoseconds();
    if (nowNs < gNextDue) return 1;

    // Which entries fire is fixed before the first handler runs.
    std::vector<std::pair<ZTTimer*, uintptr_t>> due;
    int64_t nextDue = kNever;
    for (const STimerInfo& info : *list) {
        const int64_t interval = info.interval.GetNanoseconds();
        int64_t entryDue = AddSaturated(info.lastFiringTime.GetNanoseconds(), interval);
        if (entryDue <= nowNs) {
            due.emplace_back(info.owner, info.target);
            entryDue = AddSaturated(nowNs, interval);
        }
        nextDue = std::min(nextDue, entryDue);
    }
    gNextDue = nextDue;

    try {
        for (const auto& [owner, target] : due) {
            // Handlers may stop, restart or start timers, or end the list itself.
            TimerList* live = gList.get();
            if (!live) break;
            auto it = Find(*live, owner, target);
            if (it == live->end() || !it->handler) continue;
            ZTTimerEventParameter payload(TimerEvent);
            payload.SetTarget(it->target);
            payload.SetCurrentTime(now);
            payload.SetStartTime(it->startTime);
            payload.SetInterval(it->interval);
            it->lastFiringTime = now;
            const std::shared_ptr<const TimerHandler> handler = it->handler;
            ZTEvent event;
            payload.WriteTo(event);
            (*handler)(event);
        }
    } catch (...) {
        // The entries that did not fire are still due: the next tick must look at the list again.
        gNextDue = std::min(gNextDue, nowNs);
        throw;
    }
    return 1;
}

} // namespace Zantor
