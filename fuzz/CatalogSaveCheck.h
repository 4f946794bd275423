#pragma once
// What a catalog target read, saved again as a package's catalog: the package catalog checker tells nothing of
// the saved catalog that it did not tell of the one stored before, so that the save makes nothing less whole.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/library/catalog/ZTCatalogData.h"
#include "testkit/PackageCatalogChecker.h"
#include "win32compat/Windows.h"

namespace fuzzkit {

// A catalog of a group, an item and a reference naming no record: the seed of the catalog targets.
inline constexpr char kSeedCatalog[] =
    "<archive version=\"2.0.0\"><version>1.0.0</version><catalog uuid=\"c\" modify_name=\"1\"><groups>"
    "<group uuid=\"g\"><items><item uuid=\"i\"><type ver=\"\">hair</type></item></items><data>"
    "<fileref idref=\"d\"/></data></group></groups></catalog></archive>";

inline std::multiset<std::string> CatalogFindings(const Zantor::ZTString& package) {
    // An element's position moves with any element before it that a save leaves out; its fault does not.
    std::multiset<std::string> faults;
    for (const std::string& finding : testkit::CheckPackageCatalog(package))
        faults.insert(testkit::FindingWithoutPosition(finding));
    return faults;
}

// The bytes of each document a catalog save writes, by name; absent ones are left out.
inline std::map<std::string, std::string> StoredDocuments(const std::string& folder) {
    std::map<std::string, std::string> stored;
    for (const char* name : {"catalog.xml", "catalog.zip", "info.xml", "info.zip"}) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        if (file) stored[name].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return stored;
}

// The package at host folder (its catalog document stored, the info document beside it written empty when it
// has none) opened and saved there; a trap when the saved catalog holds a finding the stored one did not, or
// when a save that answered false changed a document.
inline void SavedAgainIsNoLessWhole(const std::string& folder) {
    if (!std::filesystem::exists(folder + "/info.xml")) std::ofstream(folder + "/info.xml", std::ios::binary) << "<infolist/>";
    const Zantor::ZTString package(std::u16string_view(w32c::ToWindowsPath(folder)));
    const std::multiset<std::string> before = CatalogFindings(package);
    {
        Zantor::ZTCatalogData catalog;
        if (catalog.Open(&package, 1, Zantor::ZTString()) != 1) return;
        const std::map<std::string, std::string> stored = StoredDocuments(folder);
        if (!catalog.Save()) {
            if (StoredDocuments(folder) != stored) __builtin_trap();
            return;
        }
    }
    std::multiset<std::string> after = CatalogFindings(package);
    for (const std::string& finding : before) {
        const auto at = after.find(finding);
        if (at != after.end()) after.erase(at);
    }
    if (!after.empty()) __builtin_trap();
}

} // namespace fuzzkit
