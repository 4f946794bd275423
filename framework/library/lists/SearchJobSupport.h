#pragma once
// What the material and document set controllers' search jobs share: the cancel poll, the job launch with
// its end handler reached through a weak reference, parameter reading, the collection of the tag lists and
// the pairing of the offered tags with those under the tag conditions, the enumerator's counts, and the
// nested read-only open of the catalog.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor::searchjobs {

// Search jobs start at once beside the normal jobs: the job thread admits those one at a time, and every
// pass of a cloud transfer is one, so a search in their class waited behind whole downloads.
constexpr int32_t kRunClassSearch = 3;
constexpr int64_t kCodeDone = 1;
constexpr int64_t kCodeStopped = 3;
constexpr int64_t kCodeMissing = 4;
// Found rows reach the model in batches of this size.
constexpr size_t kBatch = 3;
constexpr int32_t kStepsPerCancelPoll = 100;

// A full batch (one over kBatch): its first kBatch items, taken out to go to a load job; the last stays.
template <class Items>
Items TakeBatch(Items& batch) {
    Items first(batch.begin(), batch.begin() + kBatch);
    batch.erase(batch.begin(), batch.begin() + kBatch);
    return first;
}
// The tag lists a tag job is asked for, of the same values on both sides.
constexpr uint32_t kFlagTags = 0x2;
constexpr uint32_t kFlagTagsInConditions = 0x4;
constexpr uint32_t kFlagSystemTags = 0x8;
constexpr uint32_t kFlagSystemTagsInConditions = 0x10;

// True once a cancel request reached the running job, also when the job thread has already taken it.
inline bool CancelRequested() { return ZTJob::IsCancelRequested() || ZTJob::IsCancelSeen(); }

inline void RemoveJobId(std::vector<uint64_t>& list, uint64_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

inline void RequestCancelQuietly(uint64_t id) noexcept {
    try {
        ZTJobThread::RequestCancel(id);
    } catch (const std::exception&) {
        // A job thread that is gone or no longer knows the job has nothing to cancel.
    }
}

template <class T>
bool ReadParameter(const ZTEvent& event, const ZTIdentifier& key, T& out) {
    return event.GetParameters().GetValue(key.Get(), out) && out;
}

// Where a loaded item goes. In the id-list mode its position is that of its find-map entry (field holds the
// entry's serial), which a deletion may have moved since the load was asked for; -1 when the entry has
// left the map. Otherwise the position it was read at.
template <class Map, class Field>
int32_t LoadedItemPosition(bool idList, const Map& map, Field field, int32_t serial, int32_t asked) {
    if (!idList) return asked;
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i] && (*map[i]).*field == serial) return int32_t(i);
    return -1;
}

// The thread of this process's catalog write under way, from the manager's write begin to its write end,
// whose notices run on the writing thread.
class WriterThread {
public:
    void Begin() noexcept { m_id = std::this_thread::get_id(); }
    void End() noexcept { m_id = std::thread::id(); }
    bool IsThisThread() const noexcept { return m_id.load() == std::this_thread::get_id(); }

private:
    std::atomic<std::thread::id> m_id{};
};

// A controller's nested read-only open: the first one opens, later ones only count. None is tried on the
// writer's own thread: it would wait out the lock's whole timeout for the side that thread holds, and the
// search that asked stays pending for the write end instead. True when this call made the first open.
template <class Manager>
bool OpenNested(Manager& manager, int32_t& openCount, const WriterThread& writer) {
    if (openCount > 0) {
        ++openCount;
        return false;
    }
    if (writer.IsThisThread() || !manager.OpenReadOnly()) return false;
    openCount = 1;
    return true;
}

// Starts body; the end handler runs on the UI thread for the final report, only while the controller lives.
template <class Controller>
uint64_t LaunchSearchJob(const std::weak_ptr<Controller>& controller, JobFunction body,
                         void (*completion)(Controller&, ZTEvent&), const ZTEvent& arguments) {
    ZTJobThread::Receiver receiver([controller, completion](ZTEvent& report) -> uint32_t {
        if (ZTJob::GetResultCode(report) == ZTJob::kResultProgress) return 0;
        if (auto self = controller.lock()) completion(*self, report);
        return 1;
    });
    return ZTJobThread::AddJobDetached(std::move(body), arguments, receiver, kRunClassSearch);
}

// One item {tag, state} per offered tag: state 1 when inConditions holds a tag of the same name (under
// compareFlags; each of them matches once) or when there is no such list, else 0. Cancel is polled every
// hundred steps; false when it was requested.
template <class Item, class Tag>
bool PairTags(const std::vector<std::shared_ptr<Tag>>& all, const std::vector<std::shared_ptr<Tag>>* inConditions,
              std::vector<std::shared_ptr<Item>>& out, int32_t& steps, uint32_t compareFlags) {
    const auto step = [&] {
        if (++steps < kStepsPerCancelPoll) return true;
        steps = 0;
        return !CancelRequested();
    };
    const bool fold = (compareFlags & kStringFoldCase) != 0;
    const auto key = [fold](const ZTString& name) {
        return fold ? FoldedCopy(name.GetView()) : std::u16string(name.GetView());
    };
    // How many tags of each name the result holds, each taken once.
    std::unordered_map<std::u16string, size_t> unmatched;
    if (inConditions) {
        unmatched.reserve(inConditions->size());
        for (const auto& tag : *inConditions) {
            if (tag) ++unmatched[key(tag->GetName())];
            if (!step()) return false;
        }
    }
    out.reserve(out.size() + all.size());
    for (const auto& tag : all) {
        int32_t state = 1;
        if (inConditions) {
            const auto found = tag ? unmatched.find(key(tag->GetName())) : unmatched.end();
            state = found != unmatched.end() && found->second > 0 ? 1 : 0;
            if (state) --found->second;
        }
        if (!step()) return false;
        out.push_back(std::make_shared<Item>(Item{tag, state}));
    }
    return true;
}

// The tag job's work once its inputs are read: the lists flags ask for are collected (those under the
// conditions only where the conditions filter), the offered ones paired with them and put into event under
// tagsKey and systemTagsKey. sortSystemTags reorders the offered system tags before their pairing. The
// result code tells how it ended.
template <class TagItem, class SystemTagItem, class Enumerator, class SortSystemTags>
void CollectAndPairTags(ZTEvent& event, Enumerator& enumerator, uint32_t flags, bool filters,
                        bool sortSystemTagsByTitle, SortSystemTags sortSystemTags, const ZTIdentifier& tagsKey,
                        const ZTIdentifier& systemTagsKey) {
    std::unique_ptr<ZTTagItemList> tags, tagsInConditions;
    std::unique_ptr<ZTSystemTagItemList> systemTags, systemTagsInConditions;
    if (flags & kFlagTags) tags = std::make_unique<ZTTagItemList>();
    if ((flags & kFlagTagsInConditions) && filters) tagsInConditions = std::make_unique<ZTTagItemList>();
    if (flags & kFlagSystemTags) systemTags = std::make_unique<ZTSystemTagItemList>();
    if ((flags & kFlagSystemTagsInConditions) && filters) systemTagsInConditions = std::make_unique<ZTSystemTagItemList>();
    if (!tags && !tagsInConditions && !systemTags && !systemTagsInConditions)
        return ZTJob::SetResultCode(event, kCodeMissing);
    const int32_t collected =
        enumerator.CollectTags(tags.get(), tagsInConditions.get(), systemTags.get(), systemTagsInConditions.get(),
                               false, [] { return !CancelRequested(); }, true, sortSystemTagsByTitle);
    if ((collected != 1 && collected != 2) || CancelRequested()) return ZTJob::SetResultCode(event, kCodeStopped);
    int32_t steps = 0;
    if (tags) {
        auto items = std::make_shared<std::vector<std::shared_ptr<TagItem>>>();
        if (!PairTags<TagItem>(*tags, tagsInConditions.get(), *items, steps, 0))
            return ZTJob::SetResultCode(event, kCodeStopped);
        if (!items->empty()) event.GetParameters().SetValue(tagsKey.Get(), items);
    }
    if (systemTags) {
        sortSystemTags(*systemTags);
        auto items = std::make_shared<std::vector<std::shared_ptr<SystemTagItem>>>();
        if (!PairTags<SystemTagItem>(*systemTags, systemTagsInConditions.get(), *items, steps, kStringFoldCase))
            return ZTJob::SetResultCode(event, kCodeStopped);
        if (!items->empty()) event.GetParameters().SetValue(systemTagsKey.Get(), items);
    }
    ZTJob::SetResultCode(event, CancelRequested() ? kCodeStopped : kCodeDone);
}

// The enumerator's counts, read under the manager's lock: a row-reading body may be stepping the enumerator
// meanwhile. read fills counts from the enumerator.
template <class Counts, class Manager, class Enumerator, class Read>
Counts CountsUnderLock(Manager* manager, Enumerator* enumerator, Read read) {
    Counts counts;
    if (!enumerator) return counts;
    std::unique_ptr<ZTAutoCriticalSection> guard;
    if (manager) guard = std::make_unique<ZTAutoCriticalSection>(manager->GetConnections().GetLock());
    read(*enumerator, counts);
    return counts;
}

} // namespace Zantor::searchjobs
