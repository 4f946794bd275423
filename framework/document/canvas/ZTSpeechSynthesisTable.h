#pragma once
// The scheme of "SpeechSynthesis": one row of voice settings for a cast member that speaks.
#include <memory>

#include "framework/db/ZTElementScheme.h"

namespace Zantor {

// Finds or adds the scheme with its owner keys and 21 columns; empty without an array.
std::shared_ptr<ZTElementScheme> DeclareSpeechSynthesisTable(const std::shared_ptr<ZTElementSchemeArray>& schemes);

} // namespace Zantor
