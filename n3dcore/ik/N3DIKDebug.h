#pragma once
// The inverse-kinematics code's log of internal failures: text on the standard error stream, never shown
// to the user.
#include <cstdint>

namespace N3DCore {

// printf-style; the message is cut to 4,095 bytes. Always 0.
int32_t N3DIKDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool IsIKLogEnabled();

} // namespace N3DCore
