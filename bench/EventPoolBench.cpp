// The event pool under load: parking and taking events from 1 to 8 threads at once, and events posted
// by 8 threads to one worker thread.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/app/ZTEventPool.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTThread.h"

using namespace Zantor;

namespace {

ZTIdentifier BenchKind;
ZTIdentifier BenchValueKey;

void SetUpOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        ZTIdentifierRegistry::Create();
        CreateEventPool();
    });
}

ZTEvent MakeEvent(uint32_t value) {
    ZTEvent event(BenchKind);
    event.SetUnsignedParameter(BenchValueKey, value);
    return event;
}

// One store and one take per iteration, the copy made outside the pool's lock.
void StoreAndTake(benchmark::State& state) {
    SetUpOnce();
    const ZTEvent event = MakeEvent(uint32_t(state.thread_index()));
    for (auto _ : state) {
        const uint32_t ticket = StoreEvent(event);
        benchmark::DoNotOptimize(TakeEvent(ticket));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(StoreAndTake)->ThreadRange(1, 8)->UseRealTime();

// 64 events parked at a time per thread: the map holds many live tickets.
void StoreAndTakeBatches(benchmark::State& state) {
    SetUpOnce();
    const ZTEvent event = MakeEvent(uint32_t(state.thread_index()));
    std::vector<uint32_t> tickets(64);
    for (auto _ : state) {
        for (uint32_t& ticket : tickets) ticket = StoreEvent(event);
        for (uint32_t ticket : tickets) benchmark::DoNotOptimize(TakeEvent(ticket));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(tickets.size()));
}
BENCHMARK(StoreAndTakeBatches)->Threads(1)->Threads(8)->UseRealTime();

// Eight posters, one worker that takes every event out of its queue; an iteration is one post per
// poster thread (the worker is drained in batches so that its queue stays under the platform's quota).
void PostToOneWorker(benchmark::State& state) {
    SetUpOnce();
    static ZTThread* worker = nullptr;
    static std::atomic<int64_t> posted{0};
    static std::atomic<int64_t> received{0};
    if (state.thread_index() == 0) {
        posted = 0;
        received = 0;
        worker = new ZTThread;
        worker->Start(
            [] {
                while (std::shared_ptr<ZTEvent> event = ZTThread::WaitEvent()) {
                    if (event->GetKind() == 0) return;  // the end marker
                    ++received;
                }
            },
            1);
    }
    const ZTEvent event = MakeEvent(uint32_t(state.thread_index()));
    for (auto _ : state) {
        // A few thousand events queued at most.
        while (posted.load() - received.load() > 4000) std::this_thread::yield();
        worker->Post(event);
        ++posted;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        worker->Post(ZTEvent());
        worker->Join();
        delete worker;
        worker = nullptr;
    }
}
BENCHMARK(PostToOneWorker)->Threads(8)->UseRealTime();

} // namespace
