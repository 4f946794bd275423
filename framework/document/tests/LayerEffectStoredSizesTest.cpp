// Every sized value of the layer effects' records through the stored-sizes table: each stored value is read
// back within its bound (where a bound holds it) and the effect of the record as read renders a layer without
// a throw. What each costs at 2048 x 2048 against its default is measured in the effect benchmark.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/document/render/ZTLayerEffectInfo.h"
#include "framework/document/render/ZTMipmap.h"
#include "framework/document/tests/ProjectTestKit.h"
#include "framework/document/tests/StoredEffectSizesTestKit.h"
#include "testkit/StoredSizes.h"

using namespace projecttest;
using effectsizestest::SizedEffect;

namespace {

constexpr int32_t kSide = 256;

class LayerEffectStoredSizesTest : public CanvasTest {
protected:
    LayerEffectStoredSizesTest() : CanvasTest(kSide, kSide) {}
};

TEST_F(LayerEffectStoredSizesTest, EveryStoredSizeIsReadBoundedAndRenders) {
    const auto layer = effectsizestest::LineArtLayer(canvas, kSide);
    for (const auto& size : effectsizestest::EffectSizes())
        for (const testkit::StoredSize& stored : testkit::StoredSizes(size.bound, size.pageLength)) {
            SCOPED_TRACE(std::string(size.name) + " stored as " + stored.what);
            const auto info = effectsizestest::StoredWith(size, stored.value);
            ASSERT_TRUE(info);
            const double read = size.get(*info);
            EXPECT_FALSE(std::fabs(read) > size.bound) << "read as " << read;
            EXPECT_NO_THROW(effectsizestest::RenderEffect(*info, size.effect, layer));
            if (!stored.usersOwn) continue;
            // A user's own: as stored, untold, and saved again unchanged.
            EXPECT_EQ(read, stored.value);
            EXPECT_EQ(info->cutValues, 0u);
            EXPECT_EQ(size.get(*Zantor::ZTLayerEffectInfo::Read(*info->Write())), stored.value);
        }
}

} // namespace
