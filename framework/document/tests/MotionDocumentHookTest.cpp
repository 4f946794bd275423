/*
 * Checks that the static document hook passes its calls to whichever functions were installed last
 * and falls back to fixed answers when there are none. The installed functions are shared by the
 * whole process, so both tests end by installing nulls; without that, the next test would not
 * start from the defaults it expects.
 */
#include <gtest/gtest.h>

#include "framework/document/animation/ZTActionMixer.h"
#include "framework/document/animation/ZTMotionDocumentHook.h"
#include "framework/foundation/ZTDataStream.h"

using namespace Zantor;

TEST(MotionDocumentHook, ForwardsToWhatIsInstalled) {
    auto stream = std::make_shared<ZTDataStream>();
    auto mixer = std::make_shared<ZTActionMixer>();
    EXPECT_FALSE(ZTMotionDocumentHook::Save(stream, mixer, nullptr, "2.0.0"));
    EXPECT_FALSE(ZTMotionDocumentHook::Load(stream, mixer, nullptr));
    EXPECT_TRUE(ZTString::IsEqual(ZTMotionDocumentHook::GetLastVersion(), "1.0.0"));

    ZTString saved;
    ZTActionMixer* loadedInto = nullptr;
    // The functions capture local variables by reference, so they must be uninstalled before the
    // test returns.
    ZTMotionDocumentHook::Install(
        [&](const std::shared_ptr<ZTStream>& s, const std::shared_ptr<ZTActionMixer>& m,
            const std::shared_ptr<ZTActionMixer>& second, const ZTString& version) {
            saved = version;
            // Save returns this result, so it is true just when the stream, the mixer and the null
            // second mixer arrived unchanged.
            return s == stream && m == mixer && !second;
        },
        [&](const std::shared_ptr<ZTStream>&, const std::shared_ptr<ZTActionMixer>& m,
            const std::shared_ptr<ZTActionMixer>&) {
            loadedInto = m.get();
            return true;
        },
        [] { return ZTString("1.9.9"); });
    EXPECT_TRUE(ZTMotionDocumentHook::Save(stream, mixer, nullptr, "2.0.0"));
    EXPECT_TRUE(ZTString::IsEqual(saved, "2.0.0"));
    EXPECT_TRUE(ZTMotionDocumentHook::Load(stream, mixer, nullptr));
    EXPECT_EQ(loadedInto, mixer.get());
    EXPECT_TRUE(ZTString::IsEqual(ZTMotionDocumentHook::GetLastVersion(), "1.9.9"));

    // Null functions bring the defaults back: loading reports false and the version reads "1.0.0"
    // again.
    ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
    EXPECT_FALSE(ZTMotionDocumentHook::Load(stream, mixer, nullptr));
    EXPECT_TRUE(ZTString::IsEqual(ZTMotionDocumentHook::GetLastVersion(), "1.0.0"));
}

TEST(MotionDocumentHook, TheTransitionUpdateIsOptional) {
    auto mixer = std::make_shared<ZTActionMixer>();
    // Nothing installed, or a hook without the fourth function: nothing happens.
    ZTMotionDocumentHook::UpdateCharacterTransitions(mixer);
    ZTMotionDocumentHook::Install(nullptr, nullptr, [] { return ZTString("1.9.9"); });
    ZTMotionDocumentHook::UpdateCharacterTransitions(mixer);
    int calls = 0;
    ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr, [&](const std::shared_ptr<ZTActionMixer>& m) {
        EXPECT_EQ(m, mixer);
        ++calls;
    });
    ZTMotionDocumentHook::UpdateCharacterTransitions(mixer);
    EXPECT_EQ(calls, 1);
    // Installing without a fourth function also drops the earlier one, so the count stays at 1.
    ZTMotionDocumentHook::Install(nullptr, nullptr, nullptr);
    ZTMotionDocumentHook::UpdateCharacterTransitions(mixer);
    EXPECT_EQ(calls, 1);
}
