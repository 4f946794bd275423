/*
 * Builds the failure objects that the framework throws, formatting the message once, in the
 * constructor, into a fixed buffer inside the object. what() only hands back that buffer, so
 * reading a report allocates nothing and cannot fail. The derived classes pass the common parts to
 * the base, and two of them keep one extra value for the handler.
 */
#include "framework/foundation/ZTException.h"

#include <cstdarg>
#include <cstdio>

namespace Zantor {

// Null texts become empty strings, because a std::string must not be built from null.
ZTException::ZTException(int16_t code, const char* sourceFile, int32_t line, const char* text)
    : m_code(code), m_sourceFile(sourceFile ? sourceFile : ""), m_line(line), m_text(text ? text : "") {
    // snprintf cuts an over-long message to the buffer and always terminates it.
    std::snprintf(m_message, sizeof m_message, "Error : %d\n%s(%d):%s\n", static_cast<int>(m_code),
                  m_sourceFile.c_str(), static_cast<int>(m_line), m_text.c_str());
}

ZTException::ZTException(const char* format, ...) {
    // Terminated first, so a null format leaves an empty message.
    m_message[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(m_message, sizeof m_message, format, args);
        va_end(args);
    }
}

ZTException::~ZTException() = default;

const char* ZTException::what() const noexcept { return m_message; }

ZTFileException::ZTFileException(int16_t code, const char* sourceFile, int32_t line, const char* text,
                                 const ZTString& path)
    : ZTException(code, sourceFile, line, text), m_path(path) {}

ZTFileException::~ZTFileException() = default;

ZTAllocException::ZTAllocException(int16_t code, const char* sourceFile, int32_t line, const char* text,
                                   int64_t requestedSize)
    : ZTException(code, sourceFile, line, text), m_requestedSize(requestedSize) {}

ZTAllocException::~ZTAllocException() = default;

ZTDBException::ZTDBException(int16_t code, const char* sourceFile, int32_t line, const char* text)
    : ZTException(code, sourceFile, line, text) {}

ZTDBException::~ZTDBException() = default;

} // namespace Zantor
