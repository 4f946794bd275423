#pragma once
// The key array of an F-curve: keys sorted by time (sixtieths of a second), each drawing the segment to the
// next key by hold, linear or Hermite interpolation, with automatic slopes where the key asks for them.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct ZTFCurveKey {
    enum Interpolation : int32_t { kAutomatic = 0, kHold = 1, kLinear = 2, kHermite = 3 };

    int32_t interpolation = kAutomatic;
    double time = 0.0;
    double value = 0.0;
    double leftSlope = 0.0;  // incoming tangent, value per time unit
    double rightSlope = 0.0; // outgoing tangent
    int32_t breakFlag = 0;   // set: the slopes were set by hand and are never recomputed
    ZTString tag;            // handed to the named value while this key's segment plays
};

class ZTFCurve {
public:
    ZTFCurve() = default;
    explicit ZTFCurve(std::vector<ZTFCurveKey> keys) : m_keys(std::move(keys)) {}

    int32_t KeyCount() const noexcept { return static_cast<int32_t>(m_keys.size()); }
    const std::vector<ZTFCurveKey>& GetKeys() const noexcept { return m_keys; }
    const ZTFCurveKey& GetKey(int32_t index) const { return m_keys[size_t(index)]; }

    // 0.0 without keys; the end keys' values outside them.
    double Evaluate(double time) const;
    double EvaluateWithTag(double time, ZTString& tag) const;

    void UpdateAutoSlope(int32_t index);
    // The automatic, unbroken keys among index - 1 to index + 1.
    void UpdateAutoSlopesAround(int32_t index);
    void UpdateAllAutoSlopes();

    // Ignored outside the array; slopes are not recomputed.
    void SetKey(int32_t index, const ZTFCurveKey& key);
    // Removes from <= time < to; true when any was removed.
    bool RemoveKeysInRange(double from, double to);
    // With a tolerance above 0, first removes the keys within [time - 2 tolerance, time) (give or take
    // 0.0001); a key at an equal time goes after the existing one. Answers the new key's index.
    int32_t InsertKey(const ZTFCurveKey& key, double tolerance);
    // A factor that is not finite and positive changes nothing.
    void ScaleTime(double factor);

    // A curve through samples taken at equal steps (60 / rate) from startFrame, keyed at its turning points
    // and refined until every sample lies within the tolerance. Empty without samples, or when all samples
    // lie within the tolerance of the first and keepConstant is false (one key when it is true).
    static std::shared_ptr<ZTFCurve> BuildFCurveFromSamples(int32_t startFrame, double sampleRate,
                                                            const std::vector<double>& samples, double tolerance,
                                                            bool keepConstant);

private:
    // The last key whose time is <= time, for a time strictly inside the keys' span.
    int32_t FindSegment(double time) const;
    double EvaluateAt(double time, const ZTString** tag) const;

    std::vector<ZTFCurveKey> m_keys;
};

// The index of a proportional guess of where time lies among count keys spanning [first, last],
// saturated into [0, count - 1].
int32_t GuessKeyIndex(double time, double first, double last, int32_t count) noexcept;

} // namespace Zantor
