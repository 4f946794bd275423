#pragma once
// The material window's local catalog entries as one text: "uuid/content id/label", comma-separated.
#include <string>

#include "hub/materials/RDMaterialFeatureController.h"
#include "hub/tests/BrowserTestKit.h"

namespace infoareatest {

inline std::string LocalCatalogEntries(const Zantor::Rhodane::RDMaterialFeatureController& feature) {
    std::string out;
    for (int32_t i = 0; i < feature.GetLocationCount(); ++i) {
        Zantor::Rhodane::SCatalogLocation e;
        feature.GetLocation(i, e);
        out += (out.empty() ? "" : ",") + browsertest::U(e.uuid) + "/" + std::to_string(e.contentId) + "/" +
               browsertest::U(e.label);
    }
    return out;
}

} // namespace infoareatest
