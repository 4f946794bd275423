#include "framework/app/ZTTextLineFile.h"

#include <algorithm>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTTimeSecond.h"

namespace Zantor {

namespace {

constexpr int kOpenTries = 10;
constexpr uint8_t kCR = 13, kLF = 10;
constexpr uint8_t kLineEnding[2] = {kCR, kLF};

struct SLine {
    int32_t offset;
    int32_t length;
};

// The non-empty lines of a buffer; false for a lone CR or LF.
bool ParseLines(const ZTData& data, std::vector<SLine>& lines) {
    lines.clear();
    lines.reserve(256);
    const uint8_t* bytes = data.GetBytes();
    const int32_t size = data.GetSize();
    int32_t start = 0;
    for (int32_t i = 0; i < size; ++i) {
        if (bytes[i] == kLF) return false;
        if (bytes[i] != kCR) continue;
        if (i + 1 >= size || bytes[i + 1] != kLF) return false;
        if (i > start) lines.push_back({start, i - start});
        ++i;
        start = i + 1;
    }
    if (size > start) lines.push_back({start, size - start});
    return true;
}

uint8_t FoldAscii(uint8_t b) { return (b >= 'A' && b <= 'Z') ? uint8_t(b + 32) : b; }

bool SameLine(const ZTData& data, const SLine& line, const ZTData& text) {
    if (line.length != text.GetSize()) return false;
    const uint8_t* a = data.GetBytes() + line.offset;
    const uint8_t* b = text.GetBytes();
    for (int32_t i = 0; i < line.length; ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Removes the first line equal to text with its CR LF; false when there is none.
bool RemoveLine(ZTData& data, const std::vector<SLine>& lines, const ZTData& text) {
    for (const SLine& line : lines) {
        if (!SameLine(data, line, text)) continue;
        const int32_t ending = std::min(2, data.GetSize() - (line.offset + line.length));
        data.Erase(SRange{line.offset, line.length + ending});
        return true;
    }
    return false;
}

bool EncodeLine(ZTData& out, const ZTString& line) {
    for (char16_t unit : line.GetView()) {
        if (unit == kCR || unit == kLF) return false;
    }
    StringToUTF8(out, line);
    return true;
}

// Opened for reading and writing, read and parsed: the common start of every change.
bool OpenForChange(const ZTString& path, std::shared_ptr<ZTFileHandle>& handle, ZTData& data,
                   std::vector<SLine>& lines) {
    // Held against the other processes' changes; the rewrite is renamed over it.
    handle = OpenTextFileRetrying(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kReadWriteReplaceable);
    return handle && ReadWholeFile(handle, data) && ParseLines(data, lines);
}

} // namespace

std::shared_ptr<ZTFileHandle> OpenTextFileRetrying(const ZTString& path, int32_t creationMode, int32_t accessMode) {
    try {
        if (creationMode == ZTFileHandle::kOpenExisting && (!PathExists(path) || IsFolder(path))) return nullptr;
    } catch (const ZTException&) {
        return nullptr;
    }
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        try {
            return std::make_shared<ZTFileHandle>(path, creationMode, accessMode, ZTFileHandle::kFlushOnClose);
        } catch (const ZTException&) {
            // Another process holds the file for a moment.
            ZTThread::Sleep(ZTTimeSecond(int64_t(1)));
        }
    }
    return nullptr;
}

bool ReadWholeFile(const std::shared_ptr<ZTFileHandle>& handle, ZTData& out) {
    try {
        if (!handle) return false;
        ReadFileContent(out, *handle);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteWholeFile(const std::shared_ptr<ZTFileHandle>& handle, const ZTData& data) {
    try {
        if (!handle) return false;
        ZTTemporaryFilePath side(handle->GetPath());
        if (IsEmpty(side.GetWritePath())) return false;
        {
            ZTFileHandle file(side.GetWritePath(), ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite,
                              ZTFileHandle::kFlushOnClose);
            const int32_t size = data.GetSize();
            if (size > 0 && file.Write(data.GetBytes(), size) != size) return false;
            if (!file.SetSize(size) || !file.Close()) return false;
        }
        // The new file stands in the old one's place with its hidden attribute.
        if (IsFileHidden(handle->GetPath())) SetFileHidden(side.GetWritePath(), true);
        side.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadTextLines(std::vector<ZTString>& out, const ZTString& path) {
    out.clear();
    try {
        ZTData data;
        {
            const auto handle = OpenTextFileRetrying(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead);
            if (!ReadWholeFile(handle, data)) return false;
        }
        std::vector<SLine> lines;
        if (!ParseLines(data, lines)) return false;
        std::vector<ZTString> decoded;
        decoded.reserve(lines.size());
        for (const SLine& line : lines) {
            ZTString text;
            UTF8ToString(text, data.GetBytes() + line.offset, line.length);
            decoded.push_back(std::move(text));
        }
        out = std::move(decoded);
        return true;
    } catch (...) {
        out.clear();
        return false;
    }
}

bool AppendTextLine(const ZTString& path, const ZTString& line) {
    try {
        ZTData text;
        if (!EncodeLine(text, line)) return false;
        std::shared_ptr<ZTFileHandle> handle;
        ZTData data;
        std::vector<SLine> lines;
        if (!OpenForChange(path, handle, data, lines)) return false;
        RemoveLine(data, lines, text);
        // A last line without its ending gets one, so that the new line stays a line of its own.
        const int32_t size = data.GetSize();
        if (size > 0 && data.GetBytes()[size - 1] != kLF) data.Append(kLineEnding, 2);
        data.Append(text);
        data.Append(kLineEnding, 2);
        return WriteWholeFile(handle, data);
    } catch (...) {
        return false;
    }
}

bool RemoveTextLine(const ZTString& path, const ZTString& line) {
    try {
        ZTData text;
        if (!EncodeLine(text, line)) return false;
        std::shared_ptr<ZTFileHandle> handle;
        ZTData data;
        std::vector<SLine> lines;
        if (!OpenForChange(path, handle, data, lines)) return false;
        if (!RemoveLine(data, lines, text)) return true;
        return WriteWholeFile(handle, data);
    } catch (...) {
        return false;
    }
}

bool TruncateTextFile(const ZTString& path) {
    try {
        const auto handle = OpenTextFileRetrying(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadWrite);
        return handle && handle->SetSize(0);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
