#pragma once
// The family's updater started for an install or an update: a copy of the program folder's "updater"
// folder in a fresh temporary working folder, run with everything it needs as one parameter text of
// key:="value" settings joined by "::".
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// "::" before every setting but the first.
void AppendQuotedSetting(ZTString& text, const ZTString& key, const ZTString& value);
void AppendNumberSetting(ZTString& text, const ZTString& key, int32_t number);
// One to four groups of decimal digits joined by dots.
bool IsUpdaterVersionText(const ZTString& version);
// A value the updater reads as one: neither a double quote nor "::" in it.
bool IsSafeSettingValue(const ZTString& value);
// The display name of a family application's identifier (exact compare), empty for any other.
ZTString GetUpdaterDisplayName(const ZTString& applicationId);

// The parameter text for the application: false, out empty, when the version text is not a version or
// a value would change the text's settings.
bool BuildUpdaterParameters(ZTString& out, const ZTString& applicationId, const ZTString& packagePath,
                            const ZTString& versionText, int32_t updateFlag);
// 1 when the updater's copy was started; 0 when the updater is missing, its working folder already
// exists, a value was refused or the start failed. File failures propagate.
int32_t LaunchUpdater(const ZTString& applicationId, const ZTString& packagePath, const ZTString& versionText,
                      int32_t updateFlag);

} // namespace Zantor::Rhodane
