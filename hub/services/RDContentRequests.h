#pragma once
// Small synchronous questions to the web service about the user's content.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// The user's gold and Gildo point balances ("0" for one the answer lacks). A successful answer is kept
// for 10 s; offline or a failed send answers 0 with both "0".
int32_t RequestPointBalances(ZTString& gold, ZTString& gildo, const ZTString& token);
// Forgets the kept balances.
void ResetPointBalanceCache();

} // namespace Zantor::Rhodane
