/*
 * Formats a message into a fixed stack buffer and writes it to the standard error stream at once,
 * if a process-wide atomic flag allows it.
 */
#include "n3dcore/ik/N3DIKDebug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace N3DCore {

namespace {
// On from the start; nothing turns it off.
std::atomic<bool> g_ikLog{true};
} // namespace

bool IsIKLogEnabled() { return g_ikLog.load(std::memory_order_relaxed); }

int32_t N3DIKDebugPrint(const char* format, ...) {
    if (!IsIKLogEnabled()) return 0;
    char text[4096];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return 0;
    // Printed through "%s" so that a percent sign in the finished text is not read as a
    // conversion.
    fprintf(stderr, "%s", text);
    fflush(stderr);
    return 0;
}

} // namespace N3DCore
