// The row index's keys against what the catalog's store compares: texts it stores as the same bytes must
// not be told apart by the index, so texts whose UTF-16 has no UTF-8 form are no keys.
#include <gtest/gtest.h>

#include <string>

#include "framework/db/ZTDBVariant.h"
#include "framework/library/catalog/ZTCatalogRowIndex.h"

using namespace Zantor;

namespace {

TEST(CatalogRowKey, TextsWithoutAUTF8FormAreNoKeys) {
    const struct {
        std::u16string units;
        bool usable;
    } cases[] = {
        {u"plain", true},
        {u"\u65e5\u672c", true},
        {std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00)}, true},  // a whole pair
        {std::u16string{u'a', char16_t(0xD800)}, false},                    // a high half at the end
        {std::u16string{char16_t(0xDC00), u'b'}, false},                    // a low half first
        {std::u16string{char16_t(0xD800), u'x', char16_t(0xDC00)}, false},  // halves apart
        {std::u16string{char16_t(0xDBFF), char16_t(0xDBFF)}, false},        // two high halves
    };
    for (const auto& c : cases) {
        const ZTString text(c.units.data(), int32_t(c.units.size()));
        ZTCatalogRowKey key;
        key.Add(ZTDBVariant(text));
        EXPECT_EQ(key.IsUsable(), c.usable) << c.units.size();
    }
}

} // namespace
