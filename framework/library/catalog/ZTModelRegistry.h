#pragma once
// The registry of the models of one catalog side: buckets of 100 consecutive serials, each with its
// models sorted by serial, the parent folders of those models and a spin lock; and an index of the models
// by case-folded path, under the model lock, so that a lookup looks only at the models of its path. Lock
// order: the registry's model lock, then one bucket's spin lock; nothing is taken while a spin lock is held.
//
// Traits supplies, for a model m: Traits::Path(m) (its package folder), Traits::Uuid(m) (its material or
// document uuid, empty for none) and Traits::IsSame(a, b) (the identity of one entry).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/foundation/ZTCaseFold.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTSpinLock.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

template <class Model>
struct SModelManage {
    int32_t firstSerial = 0;
    int32_t lastSerial = 0;
    std::vector<std::shared_ptr<Model>> models;
    ZTSpinLock lock = 0;
    std::vector<std::shared_ptr<ZTString>> folders;
};

// One model named by its folder and its uuid, as the release and removal events carry them.
struct SMaterialStorageLocation {
    ZTString path;
    ZTString uuid;
};

// The spin lock of one bucket, held on behalf of the caller of FindPlace; Reset lets it go.
template <class Model>
class ZTHeldBucketLock {
public:
    ZTHeldBucketLock() = default;
    ZTHeldBucketLock(const ZTHeldBucketLock&) = delete;
    ZTHeldBucketLock& operator=(const ZTHeldBucketLock&) = delete;
    ~ZTHeldBucketLock() { Reset(); }

    void Reset() {
        m_guard.reset();
        m_bucket.reset();
    }
    bool IsHeld() const noexcept { return m_guard != nullptr; }
    const std::shared_ptr<SModelManage<Model>>& GetBucket() const noexcept { return m_bucket; }

    void Take(ZTHeldBucketLock& other) {
        m_guard = std::move(other.m_guard);
        m_bucket = std::move(other.m_bucket);
    }
    void Hold(const std::shared_ptr<SModelManage<Model>>& bucket) {
        m_bucket = bucket;
        m_guard = std::make_unique<ZTAutoSpinLock>(&bucket->lock);
    }

private:
    std::unique_ptr<ZTAutoSpinLock> m_guard;
    std::shared_ptr<SModelManage<Model>> m_bucket;
};

template <class Model, class Traits>
class ZTModelRegistry {
public:
    using Bucket = SModelManage<Model>;
    using BucketPtr = std::shared_ptr<Bucket>;
    using ModelPtr = std::shared_ptr<Model>;
    using HeldLock = ZTHeldBucketLock<Model>;

    // What a release took out: the serials and the storage locations, in release order.
    struct SReleased {
        std::shared_ptr<std::vector<int32_t>> serials = std::make_shared<std::vector<int32_t>>();
        std::shared_ptr<std::vector<std::shared_ptr<SMaterialStorageLocation>>> locations =
            std::make_shared<std::vector<std::shared_ptr<SMaterialStorageLocation>>>();
    };

    ZTModelRegistry() = default;
    ZTModelRegistry(const ZTModelRegistry&) = delete;
    ZTModelRegistry& operator=(const ZTModelRegistry&) = delete;
    ~ZTModelRegistry() { Empty(); }

    void Add(const ModelPtr& model) {
        if (!model) return;
        ZTAutoCriticalSection guard(m_lock);
        const int32_t s = model->GetSerialNumber();
        const auto folder = std::make_shared<ZTString>(ParentOf(*model));
        m_byPath[KeyOf(Traits::Path(*model))].push_back(model);
        for (const BucketPtr& bucket : m_buckets) {
            if (s < bucket->firstSerial || s > bucket->lastSerial) continue;
            ZTAutoSpinLock spin(&bucket->lock);
            const bool known = std::any_of(bucket->folders.begin(), bucket->folders.end(),
                                           [&](const auto& f) { return f && IsSamePathText(*f, *folder); });
            if (!known) bucket->folders.push_back(folder);
            bucket->models.push_back(model);
            std::sort(bucket->models.begin(), bucket->models.end(),
                      [](const ModelPtr& a, const ModelPtr& b) { return a->GetSerialNumber() < b->GetSerialNumber(); });
            return;
        }
        auto bucket = std::make_shared<Bucket>();
        bucket->firstSerial = s / 100 * 100;
        bucket->lastSerial = bucket->firstSerial + 99;
        bucket->models.push_back(model);
        bucket->folders.push_back(folder);
        m_buckets.push_back(bucket);
    }

    // Takes out every model of the list that only the list and the registry hold, and clears the list's
    // entries of registered models. True when at least one model was taken out.
    bool Release(std::vector<ModelPtr>& list, SReleased& released) {
        // The models taken out go after the lock is let go: a model's destruction may take locks of its own.
        std::vector<ModelPtr> dropped;
        ZTAutoCriticalSection guard(m_lock);
        for (ModelPtr& entry : list) {
            if (!entry) continue;
            int32_t index = -1;
            HeldLock held;
            BucketPtr bucket = FindPlace(*entry, index, held);
            if (!bucket) continue;
            if (entry.use_count() > 2) {
                held.Reset();
                entry.reset();
                continue;
            }
            bucket->models.erase(bucket->models.begin() + index);
            const bool emptied = bucket->models.empty();
            held.Reset();
            Unindex(*entry);
            if (emptied) RemoveBucketIfEmpty(bucket);
            released.serials->push_back(entry->GetSerialNumber());
            auto location = std::make_shared<SMaterialStorageLocation>();
            location->path = Traits::Path(*entry);
            location->uuid = Traits::Uuid(*entry);
            released.locations->push_back(location);
            dropped.push_back(std::move(entry));
        }
        return !released.serials->empty();
    }

    // Takes model out; an emptied bucket goes too. False when it was not registered.
    bool Remove(Model& model) {
        // Under the model lock throughout: the index and the buckets change together. The model goes
        // after the lock is let go.
        ModelPtr taken;
        ZTAutoCriticalSection guard(m_lock);
        int32_t index = -1;
        HeldLock held;
        BucketPtr bucket = FindPlace(model, index, held);
        if (!bucket) return false;
        taken = bucket->models[size_t(index)];
        bucket->models.erase(bucket->models.begin() + index);
        const bool emptied = bucket->models.empty();
        held.Reset();
        Unindex(*taken);
        if (emptied) RemoveBucketIfEmpty(bucket);
        return true;
    }

    void Clear() { Empty(); }

    ModelPtr Find(const ZTString& path, const ZTString& uuid) {
        ZTAutoCriticalSection guard(m_lock);
        const auto at = m_byPath.find(KeyOf(path));
        if (at == m_byPath.end()) return nullptr;
        for (const auto& weak : at->second)
            if (ModelPtr model = weak.lock(); model && Traits::Uuid(*model).GetView() == uuid.GetView()) return model;
        return nullptr;
    }

    ModelPtr FindEqual(Model& model) {
        // Equal entries share their path.
        return FindAt(Traits::Path(model),
                      [&](Model& other) { return &other == &model || Traits::IsSame(other, model); });
    }

    // A registered model of that path that same(model) takes; same runs under the model lock.
    template <class Same>
    ModelPtr FindAt(const ZTString& path, Same&& same) {
        const std::u16string key = KeyOf(path);
        ZTAutoCriticalSection guard(m_lock);
        const auto at = m_byPath.find(key);
        if (at == m_byPath.end()) return nullptr;
        for (const auto& weak : at->second)
            if (ModelPtr other = weak.lock(); other && same(*other)) return other;
        return nullptr;
    }

    // The bucket holding a model of that serial, with its spin lock left held in holder and index set;
    // null, index -1 and holder empty when there is none.
    BucketPtr FindPlace(Model& model, int32_t& index, HeldLock& holder) {
        const int32_t s = model.GetSerialNumber();
        index = -1;
        BucketPtr bucket;
        {
            ZTAutoCriticalSection guard(m_lock);
            for (const BucketPtr& b : m_buckets)
                if (s >= b->firstSerial && s <= b->lastSerial) {
                    bucket = b;
                    break;
                }
        }
        if (!bucket) return nullptr;
        HeldLock fresh;
        if (holder.IsHeld() && holder.GetBucket() == bucket) fresh.Take(holder);
        else fresh.Hold(bucket);
        holder.Reset();
        holder.Take(fresh);
        const auto& models = bucket->models;
        const int32_t count = int32_t(models.size());
        int32_t found = -1;
        if (count < 10) {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (models[size_t(i)]->GetSerialNumber() == s) found = i;
        } else {
            int32_t low = 0, high = count - 1;
            while (low <= high && found < 0) {
                const int32_t middle = (low + high) / 2;
                const int32_t serial = models[size_t(middle)]->GetSerialNumber();
                if (serial > s) high = middle - 1;
                else if (serial < s) low = middle + 1;
                else found = middle;
            }
        }
        if (found < 0) {
            holder.Reset();
            return nullptr;
        }
        index = found;
        return bucket;
    }

    void RemoveBucket(const BucketPtr& bucket) {
        ZTAutoCriticalSection guard(m_lock);
        auto it = std::find(m_buckets.begin(), m_buckets.end(), bucket);
        if (it == m_buckets.end()) return;
        m_buckets.erase(it);
        ZTAutoSpinLock spin(&bucket->lock);
        for (const ModelPtr& model : bucket->models) Unindex(*model);
    }

    // ZTException 2 for a position outside the registry.
    ModelPtr GetAt(int32_t index) {
        if (index < 0) throw ZTException(2, "", 0, "");
        ZTAutoCriticalSection guard(m_lock);
        int32_t n = 0;
        for (const BucketPtr& bucket : m_buckets) {
            ZTAutoSpinLock spin(&bucket->lock);
            const int32_t count = int32_t(bucket->models.size());
            if (index < n + count) return bucket->models[size_t(index - n)];
            n += count;
        }
        throw ZTException(2, "", 0, "");
    }

    // A snapshot of the bucket list.
    std::vector<BucketPtr> GetBuckets() {
        ZTAutoCriticalSection guard(m_lock);
        return m_buckets;
    }

private:
    static ZTString ParentOfPath(const ZTString& path) {
        ZTString parent;
        try {
            GetParentPath(parent, path);
        } catch (...) {
            parent = path;  // a root is its own folder
        }
        return parent;
    }
    static ZTString ParentOf(Model& model) { return ParentOfPath(Traits::Path(model)); }
    static std::u16string KeyOf(const ZTString& path) {
        std::u16string key(path.GetView());
        for (char16_t& unit : key) unit = FoldCaseChar(unit);
        return key;
    }
    // Takes model out of the index; the model lock is held. A model's path does not change while it is
    // registered, so its key finds it.
    void Unindex(Model& model) {
        const auto at = m_byPath.find(KeyOf(Traits::Path(model)));
        if (at == m_byPath.end()) return;
        auto& list = at->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::weak_ptr<Model>& m) { return m.expired() || m.lock().get() == &model; }),
                   list.end());
        if (list.empty()) m_byPath.erase(at);
    }

    // A bucket a release emptied may have gained a model before it is removed: it goes only when it is
    // still empty under the model lock and its own spin lock.
    void RemoveBucketIfEmpty(const BucketPtr& bucket) {
        ZTAutoCriticalSection guard(m_lock);
        {
            ZTAutoSpinLock spin(&bucket->lock);
            if (!bucket->models.empty()) return;
        }
        auto it = std::find(m_buckets.begin(), m_buckets.end(), bucket);
        if (it != m_buckets.end()) m_buckets.erase(it);
    }

    void Empty() {
        // The models go after the locks are let go: a model's destruction may take locks of its own.
        std::vector<ModelPtr> dropped;
        {
            ZTAutoCriticalSection guard(m_lock);
            for (const BucketPtr& bucket : m_buckets) {
                ZTAutoSpinLock spin(&bucket->lock);
                for (ModelPtr& model : bucket->models) dropped.push_back(std::move(model));
                bucket->models.clear();
            }
            m_buckets.clear();
            m_byPath.clear();
        }
    }

    ZTCriticalSection m_lock;
    std::vector<BucketPtr> m_buckets;
    // Weak: the buckets own the models, and a release counts the owners.
    std::unordered_map<std::u16string, std::vector<std::weak_ptr<Model>>> m_byPath;
};

} // namespace Zantor
