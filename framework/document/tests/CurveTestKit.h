#pragma once
// Helpers of the curve tests: numbers to and from oracle lines, a fixed pseudo-random source.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/foundation/SRect.h"

namespace curvetest {

using Zantor::SPointD;

inline std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string Points(const SPointD* p, int32_t count) {
    std::string s;
    for (int32_t i = 0; i < count; ++i) s += " " + Num(p[i].x) + " " + Num(p[i].y);
    return s;
}

// The numbers of an oracle answer line; "nan" and "inf" included.
inline std::vector<double> Numbers(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(std::strtod(word.c_str(), nullptr));
    return out;
}

// The parts of an answer "a... | b... | ..." as numbers.
inline std::vector<std::vector<double>> Parts(const std::string& answer) {
    std::vector<std::vector<double>> out;
    size_t start = 0;
    for (;;) {
        const size_t bar = answer.find('|', start);
        out.push_back(Numbers(answer.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// Solved parameters and the other coordinate there, against an answer "n t v t v ..." sorted by t.
inline void ExpectSolved(const std::vector<double>& expected, const double* parameters, const double* values,
                         int32_t count, double valueTolerance, const std::string& what) {
    std::vector<std::pair<double, double>> got;
    for (int32_t k = 0; k < count; ++k) got.emplace_back(parameters[k], values[k]);
    std::sort(got.begin(), got.end());
    ASSERT_FALSE(expected.empty()) << what;
    ASSERT_EQ(size_t(expected[0]), got.size()) << what;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(expected[1 + 2 * k], got[k].first, 1e-9) << what;
        EXPECT_NEAR(expected[2 + 2 * k], got[k].second, valueTolerance) << what;
    }
}

// A fixed sequence, the same on every machine.
class Lcg {
public:
    explicit Lcg(uint64_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(m_state >> 33);
    }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (Next() / 2147483648.0); }
    // An integer in [lo, hi].
    int32_t Integer(int32_t lo, int32_t hi) { return lo + int32_t(Next() % uint32_t(hi - lo + 1)); }

private:
    uint64_t m_state;
};

} // namespace curvetest
