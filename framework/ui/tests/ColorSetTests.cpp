/*
 * Checks the default colour table, its names and its transparent entry through items copied out of
 * a set. The fixture sets the language, installs the resource services and creates the manager, in
 * that order, for each test. Hex and Name turn an item into plain values that a failed comparison
 * can print.
 */
#include <gtest/gtest.h>

#include "framework/app/ZTModuleInfo.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/ui/color/ZTColorSet.h"

using namespace Zantor;

namespace {

int32_t English() { return 3; }

class ColorSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceLanguage(&English);
        InstallResourceServices();
        ZTResourceManager::Create();
    }
    void TearDown() override {
        DestroyResourceManager();
        SetResourceLanguage(nullptr);
    }
};

// Packs the channels as 0xRRGGBB: 237, 28, 36 gives 0xED1C24.
uint32_t Hex(const ZTRGBColor& c) { return (c.GetRed8() << 16) | (c.GetGreen8() << 8) | c.GetBlue8(); }

std::string Name(const ZTColorSetItem& item) {
    ZTString name;
    item.GetName(name);
    ZTData d;
    StringToUTF8(d, name);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

} // namespace

TEST_F(ColorSetTest, TheDefaultSetHoldsTheTableWithItsNamesAndOneTransparentEntry) {
    auto set = MakeColorSet();
    // Filled with values unlike the defaults, so the failing GetItem on the empty set must be seen
    // to reset the item and not just to leave it alone.
    ZTColorSetItem item(ZTRGBColor(uint8_t(9), uint8_t(9), uint8_t(9)));
    item.SetName(ZTString("stale"));
    item.SetTransparent(1);
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_EQ(set->GetItem(0, item), 0);
    EXPECT_EQ(Hex(item.GetColor()), 0u);
    EXPECT_EQ(item.IsTransparent(), 0);
    EXPECT_EQ(Name(item), "");

    set->MakeDefault();
    ASSERT_EQ(set->GetCount(), 128);
    const std::pair<int32_t, uint32_t> colours[] = {{0, 0x000000}, {1, 0xFFFFFF}, {2, 0x000000}, {16, 0xFF0000},
                                                    {64, 0xED1C24}, {127, 0xB27C5E}};
    for (auto [index, rgb] : colours) {
        ASSERT_EQ(set->GetItem(index, item), 1);
        EXPECT_EQ(Hex(item.GetColor()), rgb) << index;
        EXPECT_EQ(item.IsTransparent(), index == 2 ? 1 : 0) << index;
        // For entry 64 the red byte 0xED becomes 0xEDEDEDED, and 0xFF reaches the full 0xFFFFFFFF.
        EXPECT_EQ(item.GetColor().GetRed(), (rgb >> 16) * 0x01010101u) << "bytes fill the whole channel";
    }
    set->GetItem(0, item);
    EXPECT_EQ(Name(item), "Black");
    set->GetItem(2, item);
    EXPECT_EQ(Name(item), "Transparent");
    EXPECT_EQ(set->GetItem(-1, item), 0);
    EXPECT_EQ(set->GetItem(128, item), 0);

    // GetItem hands out a copy, so renaming it must not reach entry 5 of the set.
    ZTColorSetItem copy;
    set->GetItem(5, copy);
    copy.SetName(ZTString("changed"));
    set->GetItem(5, item);
    EXPECT_NE(Name(item), "changed");
}

TEST_F(ColorSetTest, DefaultNamesNeedAllHundredAndTwentyEightEntries) {
    // 127 is one entry short, so no name is touched. With 130, entry 0 gets its default name while
    // entry 129, past the table, keeps its own.
    for (int32_t count : {127, 130}) {
        auto set = MakeColorSet();
        for (int32_t i = 0; i < count; ++i) {
            ZTColorSetItem item;
            item.SetName(ZTString("mine"));
            set->AddItem(item);
        }
        set->SetDefaultNames();
        ZTColorSetItem item;
        set->GetItem(0, item);
        EXPECT_EQ(Name(item), count < 128 ? "mine" : "Black");
        set->GetItem(count - 1, item);
        EXPECT_EQ(Name(item), "mine");
    }
}
