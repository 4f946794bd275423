// One rule turns a real into a 64-bit integer wherever the framework does it: toward zero, saturating
// beyond the range, NaN as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTTimeSecond.h"

using namespace Zantor;

TEST(RealToInteger, DictionariesJsonFormatArgumentsAndTimeSpansAgree) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        double real;
        int64_t integer;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {1e300, kMax},
        {-1e300, kMin},
        {9223372036854775808.0, kMax},
        {-9223372036854775808.0, kMin},
        {9223372036854774784.0, 9223372036854774784},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.real);
        ZTDictionaryValue value;
        value.SetDouble(c.real);
        int64_t fromDictionary = -7;
        EXPECT_TRUE(value.GetInt64(fromDictionary));
        EXPECT_EQ(fromDictionary, c.integer) << "dictionary";
        ZTJSONValue json;
        json.SetReal(c.real);
        EXPECT_EQ(json.GetInteger(), c.integer) << "JSON";
        EXPECT_EQ(ZTStringFormatParameter(c.real).GetInteger(), c.integer) << "format argument";
        // A time span holds nanoseconds: the same rule, where seconds scale back to the real exactly.
        const double seconds = c.real / 1e9;
        if (std::isnan(c.real) || seconds * 1e9 == c.real) {
            EXPECT_EQ(ZTTimeSecond(seconds).GetNanoseconds(), c.integer) << "time span";
        }
    }
}
