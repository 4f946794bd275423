#pragma once
// The stored-runs table: one damage per case of a stored run list (a start moved, a length grown into one
// and into all later runs, an emptied run, a negative start or length, a run past the text), each with the
// runs a reader keeps: every intact run, the damaged one left out.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testkit {

// The runs as stored, over a text of kStoredRunText units: three runs standing apart.
constexpr int32_t kStoredRunText = 24;

struct StoredRunCase {
    const char* what;
    // Start and length of each stored run, in list order.
    std::vector<std::pair<int32_t, int32_t>> runs;
    // The places of the runs a reader keeps.
    std::vector<size_t> kept;
};

inline const std::vector<std::pair<int32_t, int32_t>>& IntactStoredRuns() {
    static const std::vector<std::pair<int32_t, int32_t>> kRuns = {{0, 4}, {6, 4}, {12, 4}};
    return kRuns;
}

inline const std::vector<StoredRunCase>& StoredRunDamages() {
    static const std::vector<StoredRunCase> kCases = {
        {"first start moved past the later runs", {{18, 4}, {6, 4}, {12, 4}}, {1, 2}},
        {"second start moved into the first run", {{0, 4}, {2, 4}, {12, 4}}, {0, 2}},
        {"last start moved before every run", {{0, 4}, {6, 4}, {1, 4}}, {0, 1}},
        {"first length grown into the next run", {{0, 10}, {6, 4}, {12, 4}}, {1, 2}},
        {"first length grown into all later runs", {{0, 24}, {6, 4}, {12, 4}}, {1, 2}},
        {"second length grown into the last run", {{0, 4}, {6, 8}, {12, 4}}, {0, 2}},
        {"an emptied run, kept where it stands", {{0, 4}, {6, 0}, {12, 4}}, {0, 1, 2}},
        {"an empty run moved past the later runs", {{20, 0}, {6, 4}, {12, 4}}, {1, 2}},
        // Beside an empty run: the chain through the empty run is the longer one.
        {"first start moved into the run after an empty one", {{7, 4}, {6, 0}, {6, 4}, {12, 4}}, {1, 2, 3}},
        {"a negative start", {{0, 4}, {-6, 4}, {12, 4}}, {0, 2}},
        {"a negative length", {{0, 4}, {6, -4}, {12, 4}}, {0, 2}},
        {"the last run reaching past the text", {{0, 4}, {6, 4}, {22, 4}}, {0, 1}},
        {"a start past the text", {{0, 4}, {6, 4}, {2147483647, 4}}, {0, 1}},
    };
    return kCases;
}

} // namespace testkit
