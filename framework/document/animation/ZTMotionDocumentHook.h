#pragma once
// The motion document reader and writer live in the 3D character library, above this folder; it installs
// them here at start-up so that time-line tracks can store their mixers.
#include <functional>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStream;
class ZTActionMixer;

class ZTMotionDocumentHook {
public:
    // Writes the document of the mixers (the second may be empty) with the version text; true on success.
    using SaveFunction = std::function<bool(const std::shared_ptr<ZTStream>& stream,
                                            const std::shared_ptr<ZTActionMixer>& mixer,
                                            const std::shared_ptr<ZTActionMixer>& second, const ZTString& version)>;
    // Reads a document from the stream's start into the mixers; true on success.
    using LoadFunction =
        std::function<bool(const std::shared_ptr<ZTStream>& stream, const std::shared_ptr<ZTActionMixer>& mixer,
                           const std::shared_ptr<ZTActionMixer>& second)>;
    // The version text of the document read last.
    using VersionFunction = std::function<ZTString()>;
    // Brings the transitions between the mixer's character motions up to date.
    using TransitionsFunction = std::function<void(const std::shared_ptr<ZTActionMixer>& mixer)>;

    // Empty functions uninstall.
    static void Install(SaveFunction save, LoadFunction load, VersionFunction lastVersion,
                        TransitionsFunction updateTransitions = nullptr);

    // Without a hook: false, false and "1.0.0" (what the reader reports before any reading).
    static bool Save(const std::shared_ptr<ZTStream>& stream, const std::shared_ptr<ZTActionMixer>& mixer,
                     const std::shared_ptr<ZTActionMixer>& second, const ZTString& version);
    static bool Load(const std::shared_ptr<ZTStream>& stream, const std::shared_ptr<ZTActionMixer>& mixer,
                     const std::shared_ptr<ZTActionMixer>& second);
    static ZTString GetLastVersion();
    // Without a hook nothing happens.
    static void UpdateCharacterTransitions(const std::shared_ptr<ZTActionMixer>& mixer);
};

} // namespace Zantor
