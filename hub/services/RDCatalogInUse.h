#pragma once
// The alert that a change was not stored because another program of the family holds the catalog.

namespace Zantor::Rhodane {

void TellCatalogInUse();

} // namespace Zantor::Rhodane
