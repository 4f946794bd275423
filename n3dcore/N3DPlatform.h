#pragma once
// Text conversions of the 3D core between the framework string and 8-bit standard strings.
#include <string>

#include "framework/foundation/ZTString.h"

namespace N3DCore {

int32_t GetPlatformKind();

// The bytes up to their first zero: from the system code page on Windows, else through the framework's
// decoding of text of unknown encoding.
void StringFromStdString(Zantor::ZTString& text, const std::string& bytes);
Zantor::ZTString MakeStringFromStdString(const std::string& bytes);

// Empty text gives an empty string; else the system-code-page bytes on Windows, the UTF-8 bytes elsewhere.
bool StdStringFromString(std::string& bytes, const Zantor::ZTString& text);

// UTF-8 on every platform.
bool ToUTF8StdString(std::string& bytes, const Zantor::ZTString& text);
std::string MakeUTF8StdString(const Zantor::ZTString& text);

} // namespace N3DCore
