/*
 * Holds four replaceable functions in one process-wide place and forwards the static calls to
 * them. Install swaps the whole set under a lock; each call copies the function it needs under the
 * same lock, releases it and only then runs the copy. An empty function leads to a fixed fallback
 * result.
 */
#include "framework/document/animation/ZTMotionDocumentHook.h"

#include <mutex>

namespace Zantor {

namespace {

struct Installed {
    std::mutex lock;
    ZTMotionDocumentHook::SaveFunction save;
    ZTMotionDocumentHook::LoadFunction load;
    ZTMotionDocumentHook::VersionFunction lastVersion;
    ZTMotionDocumentHook::TransitionsFunction updateTransitions;
};

// A local static is built on first use, and only once even with several threads, so Install may
// run during the start-up of other statics.
Installed& Hook() {
    static Installed installed;
    return installed;
}

} // namespace

void ZTMotionDocumentHook::Install(SaveFunction save, LoadFunction load, VersionFunction lastVersion,
                                   TransitionsFunction updateTransitions) {
    Installed& h = Hook();
    std::lock_guard<std::mutex> guard(h.lock);
    h.save = std::move(save);
    h.load = std::move(load);
    h.lastVersion = std::move(lastVersion);
    h.updateTransitions = std::move(updateTransitions);
}

bool ZTMotionDocumentHook::Save(const std::shared_ptr<ZTStream>& stream, const std::shared_ptr<ZTActionMixer>& mixer,
                                const std::shared_ptr<ZTActionMixer>& second, const ZTString& version) {
    // The function runs on a copy, outside the lock: it may call back into this class without
    // deadlock, since std::mutex is not recursive, and an Install meanwhile cannot destroy it
    // while it runs.
    SaveFunction save;
    {
        Installed& h = Hook();
        std::lock_guard<std::mutex> guard(h.lock);
        save = h.save;
    }
    return save ? save(stream, mixer, second, version) : false;
}

bool ZTMotionDocumentHook::Load(const std::shared_ptr<ZTStream>& stream, const std::shared_ptr<ZTActionMixer>& mixer,
                                const std::shared_ptr<ZTActionMixer>& second) {
    LoadFunction load;
    {
        Installed& h = Hook();
        std::lock_guard<std::mutex> guard(h.lock);
        load = h.load;
    }
    // A false result does not tell a failed read from an absent reader.
    return load ? load(stream, mixer, second) : false;
}

ZTString ZTMotionDocumentHook::GetLastVersion() {
    VersionFunction version;
    {
        Installed& h = Hook();
        std::lock_guard<std::mutex> guard(h.lock);
        version = h.lastVersion;
    }
    return version ? version() : ZTString("1.0.0");
}

void ZTMotionDocumentHook::UpdateCharacterTransitions(const std::shared_ptr<ZTActionMixer>& mixer) {
    TransitionsFunction update;
    {
        Installed& h = Hook();
        std::lock_guard<std::mutex> guard(h.lock);
        update = h.updateTransitions;
    }
    if (update) update(mixer);
}

} // namespace Zantor
