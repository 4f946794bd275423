#pragma once
// The scenario tables of an animation document: "Scenario", "SituationSet" and "SituationCast". They are
// declared so that a document's schemes are complete whenever a time line is; no rows are read or written.
#include <memory>

#include "framework/db/ZTElement.h"

namespace Zantor {

// Each returns the scheme the array holds, declaring it, and the tables it links to, when missing.
std::shared_ptr<ZTElementScheme> DeclareScenarioTable(const std::shared_ptr<ZTElementSchemeArray>& schemes);
std::shared_ptr<ZTElementScheme> DeclareSituationSetTable(const std::shared_ptr<ZTElementSchemeArray>& schemes);
std::shared_ptr<ZTElementScheme> DeclareSituationCastTable(const std::shared_ptr<ZTElementSchemeArray>& schemes);

} // namespace Zantor
