#pragma once
// The framework's failure reports. Handlers select by class and code; the message is for diagnostics.
#include <cstdint>
#include <exception>
#include <string>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTException : public std::exception {
public:
    static constexpr int kMessageSize = 1024;

    // The message reads "Error : <code>\n<source file>(<line>):<text>\n".
    ZTException(int16_t code, const char* sourceFile, int32_t line, const char* text);
    // A printf-style message; code 0, line 0, no source file or text.
    explicit ZTException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ZTException(const ZTException& other) = default;
    ZTException& operator=(const ZTException& other) = default;
    ~ZTException() override;

    const char* what() const noexcept override;

    int16_t GetCode() const noexcept { return m_code; }
    const std::string& GetSourceFile() const noexcept { return m_sourceFile; }
    int32_t GetLine() const noexcept { return m_line; }
    const std::string& GetText() const noexcept { return m_text; }

private:
    char m_message[kMessageSize];
    int16_t m_code = 0;
    std::string m_sourceFile;
    int32_t m_line = 0;
    std::string m_text;
};

// Path, file and folder failures; the path does not enter the message.
class ZTFileException : public ZTException {
public:
    ZTFileException(int16_t code, const char* sourceFile, int32_t line, const char* text, const ZTString& path);
    ~ZTFileException() override;

    const ZTString& GetPath() const noexcept { return m_path; }

private:
    ZTString m_path;
};

// Memory (or a system object) that could not be obtained; the size does not enter the message.
class ZTAllocException : public ZTException {
public:
    ZTAllocException(int16_t code, const char* sourceFile, int32_t line, const char* text, int64_t requestedSize);
    ~ZTAllocException() override;

    int64_t GetRequestedSize() const noexcept { return m_requestedSize; }

private:
    int64_t m_requestedSize;
};

// Database misuse and SQL failures.
class ZTDBException : public ZTException {
public:
    ZTDBException(int16_t code, const char* sourceFile, int32_t line, const char* text);
    ~ZTDBException() override;
};

} // namespace Zantor
