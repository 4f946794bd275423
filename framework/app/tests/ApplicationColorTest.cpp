/*
 * Checks the process-wide application colour table from creation through changes and copying to
 * its destruction. The fixture creates the table before each test and destroys it afterwards
 * unless the test already did. Thrown errors are compared by their code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/app/ZTApplicationColor.h"
#include "framework/foundation/ZTException.h"

using namespace Zantor;

namespace {

// Gives the code of a thrown ZTException, or -1 when the call returns normally; an exception of
// another type passes through.
int CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ZTException& e) {
        return e.GetCode();
    }
    return -1;
}

class ApplicationColorTest : public ::testing::Test {
protected:
    void SetUp() override { CreateApplicationColors(); }
    void TearDown() override {
        // The brightness getter serves as a probe: after a test that destroyed the table it
        // throws, and a second destruction here would throw as well.
        if (CodeOf([] { ZTApplicationColor::GetBrightness(); }) == -1) DestroyApplicationColors();
    }
    static std::vector<uint32_t> Rgb8(int32_t index) {
        const ZTRGBColor& c = ZTApplicationColor::GetColor(index);
        return {c.GetRed8(), c.GetGreen8(), c.GetBlue8()};
    }
};

TEST_F(ApplicationColorTest, InitialTable) {
    EXPECT_EQ(Rgb8(7), (std::vector<uint32_t>{0, 0, 255}));
    EXPECT_EQ(Rgb8(8), (std::vector<uint32_t>{255, 0, 0}));
    EXPECT_EQ(Rgb8(18), (std::vector<uint32_t>{200, 200, 200}));
    EXPECT_EQ(Rgb8(1), (std::vector<uint32_t>{244, 247, 252}));
    EXPECT_EQ(Rgb8(15), (std::vector<uint32_t>{129, 192, 224}));
    EXPECT_EQ(Rgb8(17), (std::vector<uint32_t>{96, 97, 99}));
    EXPECT_EQ(ZTApplicationColor::GetColor(0), ZTRGBColor());
    EXPECT_EQ(ZTApplicationColor::GetColor(14), ZTRGBColor());
    EXPECT_EQ(ZTApplicationColor::GetBrightness(), 0);
}

TEST_F(ApplicationColorTest, SecondCreationKeepsChanges) {
    ZTApplicationColor::SetColor(3, ZTRGBColor(uint8_t(1), uint8_t(2), uint8_t(3)));
    ZTApplicationColor::SetBrightness(-128);
    // Creating while a table exists must leave the changed colour and brightness alone.
    CreateApplicationColors();
    EXPECT_EQ(Rgb8(3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ZTApplicationColor::GetBrightness(), -128);
}

TEST_F(ApplicationColorTest, CopyColorsReplacesTheVector) {
    // Starting with three elements shows that the old content is replaced: appending the 19
    // entries would give 22.
    std::vector<ZTRGBColor> out(3);
    ZTApplicationColor::CopyColors(out);
    ASSERT_EQ(out.size(), 19u);
    EXPECT_EQ(out[7], ZTApplicationColor::GetColor(7));
}

TEST_F(ApplicationColorTest, EveryEntryThrowsAfterDestruction) {
    DestroyApplicationColors();
    EXPECT_EQ(CodeOf([] { ZTApplicationColor::GetColor(7); }), 1);
    EXPECT_EQ(CodeOf([] { ZTApplicationColor::SetColor(7, ZTRGBColor()); }), 1);
    EXPECT_EQ(CodeOf([] {
                  std::vector<ZTRGBColor> out;
                  ZTApplicationColor::CopyColors(out);
              }),
              1);
    EXPECT_EQ(CodeOf([] { ZTApplicationColor::SetBrightness(0); }), 1);
    EXPECT_EQ(CodeOf([] { DestroyApplicationColors(); }), 1);
}

} // namespace
