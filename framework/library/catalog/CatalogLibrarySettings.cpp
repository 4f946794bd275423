#include "framework/library/catalog/CatalogLibrarySettings.h"

namespace Zantor {

namespace {

std::string& ContainerKey() {
    static std::string key = "D29B37F5A1C04de8B6E5134A9F07C2B1";
    return key;
}

} // namespace

void SetCatalogContainerKey(const std::string& key) { ContainerKey() = key; }

std::string GetCatalogContainerKey() { return ContainerKey(); }

} // namespace Zantor
