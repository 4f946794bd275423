/*
 * Tells which outputs a document package holds and when each was last built, and stores the
 * fanzine upload text. The presence checks mostly hand a folder getter and a file test to one
 * shared search. The date getters hand a folder getter, a date file name and a fallback to one
 * shared reader, which prefers the date file and otherwise takes a file's modification time. The
 * upload text links the two halves: the preview date falls back on the time of the file that the
 * text writer produces.
 */
#include "framework/library/catalog/DocumentOutput.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"

namespace Zantor {

namespace {

// A file directly in the folder that getFolder gives for the package folder answers matches.
bool HasOutputFile(const ZTString& package, void (*getFolder)(ZTString&, const ZTString&),
                   const std::function<bool(const ZTString& folder, const ZTString& file)>& matches) {
    try {
        ZTString folder;
        getFolder(folder, package);
        // An output that was never built has no folder, which counts as a plain false.
        if (!PathExists(folder) || !IsFolder(folder)) return false;
        ZTString entry;
        ZTFilePathEnumerator entries(folder);
        while (entries.Next(entry))
            if (!IsFolder(entry) && matches(folder, entry)) return true;
        return false;
    } catch (...) {
        return false;
    }
}

// Splits at every separator; parts may be empty.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        // On the last part end is npos, and substr then takes the rest of the text. A trailing
        // separator gives an empty last part, so "10:20:" still splits into three.
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) return parts;
        start = end + 1;
    }
}

void LastWriteTime(SDateTime& out, const ZTString& path) {
    SDateTime created, accessed;
    GetFileTimes(created, accessed, out, path);
}

// The date file of the output folder when it stands there; else the fallback, which finds the output
// file (empty for none) whose modification time is taken.
void ReadOutputDate(SDateTime& out, const ZTString& package, void (*getFolder)(ZTString&, const ZTString&),
                    const char* dateFile, const std::function<void(ZTString&)>& fallback) {
    try {
        ZTString folder;
        getFolder(folder, package);
        if (PathExists(folder) && IsFolder(folder)) {
            const ZTString datePath = JoinedPath(folder, {dateFile});
            if (IsExistingFile(datePath)) {
                ZTString text;
                ReadTextFile(text, datePath);
                // Once the date file exists it decides alone: the parse result is not looked at
                // and the fallback is not tried, so out stays as the parse left it.
                ParseOutputDateText(out, text);
                return;
            }
        }
        // Also reached when the output folder itself is missing, so a fallback must cope with that
        // and leave file empty if it finds nothing.
        ZTString file;
        fallback(file);
        if (!IsEmpty(file) && IsExistingFile(file)) LastWriteTime(out, file);
    } catch (...) {
    }
}

// The first file of the folder (enumeration order) that matches; empty for none or no folder.
void FirstFileIn(ZTString& out, const ZTString& package, void (*getFolder)(ZTString&, const ZTString&),
                 const std::function<bool(const ZTString& folder, const ZTString& file)>& matches) {
    // Neither clears out nor catches exceptions: callers pass a fresh string, and ReadOutputDate,
    // which runs the fallbacks, does the catching.
    ZTString folder;
    getFolder(folder, package);
    if (!PathExists(folder) || !IsFolder(folder)) return;
    ZTString entry;
    ZTFilePathEnumerator entries(folder);
    while (entries.Next(entry)) {
        if (!IsFolder(entry) && matches(folder, entry)) {
            out = entry;
            return;
        }
    }
}

} // namespace

bool ParseOutputDateText(SDateTime& out, const ZTString& text) {
    const auto halves = SplitAt(text.GetView(), u' ');
    // Exactly one space is allowed, since two in a row would make three parts.
    if (halves.size() != 2) return false;
    const auto date = SplitAt(halves[0], u'/');
    const auto time = SplitAt(halves[1], u':');
    if (date.size() != 3 || time.size() != 3) return false;
    auto field = [](std::u16string_view part) { return StringToInt(ZTString(part)); };
    // Fields are stored before the range check, so a month of 13 ends up in out although the
    // result is false. The day is checked against 31 whatever the month.
    out.year = field(date[0]);
    out.month = field(date[1]);
    out.day = field(date[2]);
    out.hour = field(time[0]);
    out.minute = field(time[1]);
    out.second = field(time[2]);
    return out.year >= 1970 && out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 31 &&
           out.hour >= 0 && out.hour <= 23 && out.minute >= 0 && out.minute <= 59 && out.second >= 0 &&
           out.second <= 59;
}

void GetFanzineOutputDate(const ZTString& folder, SDateTime& out) {
    ReadOutputDate(out, folder, GetFanzineFolder, "outputDate.txt", [&](ZTString& file) {
        FirstFileIn(file, folder, GetFanzinePrintFolder, [](const ZTString&, const ZTString& entry) {
            return HasExtension(entry, ZTString("txt"));
        });
    });
}

// The folder is checked up front because ReadOutputDate would otherwise go on to the fallback.
// Without a fanzine folder, out is left untouched.
void GetFanzinePreviewOutputDate(const ZTString& folder, SDateTime& out) {
    try {
        ZTString fanzine;
        GetFanzineFolder(fanzine, folder);
        if (!PathExists(fanzine) || !IsFolder(fanzine)) return;
    } catch (...) {
        return;
    }
    ReadOutputDate(out, folder, GetFanzineFolder, "outputDatePreview.txt", [&](ZTString& file) {
        file = JoinedPath(folder, {"output", "fanzine", "uploaded"});
    });
}

void GetKindleOutputDate(const ZTString& folder, SDateTime& out) {
    ReadOutputDate(out, folder, GetKindleFolder, "outputDate.txt", [&](ZTString& file) {
        FirstFileIn(file, folder, GetKindleDataFolder, [](const ZTString& data, const ZTString& entry) {
            // Only the file named "kindle.mobi" directly in the data folder counts, the same test
            // as in HasKindleFile, so other files there give no date.
            return IsSamePathText(entry, JoinedPath(data, {"kindle.mobi"}));
        });
    });
}

void GetEpubOutputDate(const ZTString& folder, SDateTime& out) {
    ReadOutputDate(out, folder, GetEpubFolder, "outputDate.txt", [&](ZTString& file) {
        FirstFileIn(file, folder, GetEpubDataFolder, [](const ZTString&, const ZTString& entry) {
            return HasExtension(entry, ZTString("epub"));
        });
    });
}

void GetPrintOutputDate(const ZTString& folder, SDateTime& out) {
    // Several print projects may exist, so the fallback takes the newest and not the first one
    // enumerated.
    ReadOutputDate(out, folder, GetPrintFolder, "outputDate.txt",
                   [&](ZTString& file) { FindNewestPrintProject(file, folder); });
}

bool HasPsdFile(const ZTString& folder) {
    return HasOutputFile(folder, GetFanzinePrintFolder,
                         [](const ZTString&, const ZTString& file) { return HasExtension(file, ZTString("psd")); });
}

bool HasWebPreviewXml(const ZTString& folder) {
    return HasOutputFile(folder, GetFanzineWebPreviewFolder,
                         [](const ZTString&, const ZTString& file) { return HasExtension(file, ZTString("xml")); });
}

bool HasKindleFile(const ZTString& folder) {
    return HasOutputFile(folder, GetKindleDataFolder, [](const ZTString& data, const ZTString& file) {
        return IsSamePathText(file, JoinedPath(data, {"kindle.mobi"}));
    });
}

bool HasEpubFile(const ZTString& folder) {
    return HasOutputFile(folder, GetEpubDataFolder, [](const ZTString&, const ZTString& file) {
        ZTString extension;
        GetExtension(extension, file);
        return IsSamePathText(extension, ZTString("epub"));
    });
}

bool HasPrintProject(const ZTString& folder) {
    ZTString newest;
    FindNewestPrintProject(newest, folder);
    return !IsEmpty(newest) && IsExistingFile(newest);
}

void WriteFanzineUploadedText(const ZTString& folder, const ZTString& text) {
    try {
        ZTData bytes;
        StringToUTF8(bytes, text);
        // Counts UTF-8 bytes, not characters. A text of 300 bytes gets the header 00 00 01 2C.
        const uint32_t count = uint32_t(bytes.GetSize());
        std::vector<uint8_t> content{uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count)};
        content.insert(content.end(), bytes.GetBytes(), bytes.GetBytes() + bytes.GetSize());
        // The content goes to the temporary write path and reaches "uploaded" only through Commit.
        // A short write returns before that, so a partial file is never committed.
        ZTTemporaryFilePath target(JoinedPath(folder, {"output", "fanzine", "uploaded"}));
        if (IsEmpty(target.GetWritePath())) return;
        {
            ZTFileHandle file(target.GetWritePath(), ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
            if (file.Write(content.data(), int32_t(content.size())) != int32_t(content.size())) return;
        }
        target.Commit();
    } catch (...) {
    }
}

// Does not clear out first, unlike ReadTextFile: with a missing, short or inconsistent file the
// caller's text stays as it was.
void ReadFanzineUploadedText(ZTString& out, const ZTString& folder) {
    try {
        const ZTString path = JoinedPath(folder, {"output", "fanzine", "uploaded"});
        if (!IsExistingFile(path)) return;
        ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
        uint8_t head[4];
        // Four bytes read also means the file has at least that size, so the subtraction in the
        // size check below cannot wrap.
        if (file.Read(head, 4) != 4) return;
        const uint32_t count = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        // The count comes from the file: one beyond what the file holds fails before any allocation.
        if (uint64_t(count) > file.GetSize() - 4) return;
        std::vector<uint8_t> bytes(count);
        // A count of zero is valid and skips the read; the conversion then runs on no bytes.
        if (count > 0 && file.Read(bytes.data(), int32_t(count)) != int32_t(count)) return;
        UTF8ToString(out, bytes.data(), int32_t(count));
    } catch (...) {
    }
}

// ReadOutputDate relies on failures being swallowed here: if out is still empty after one, the
// parse finds no two halves and leaves the date untouched.
void ReadTextFile(ZTString& out, const ZTString& path) {
    out.Clear();
    try {
        ReadSmallTextFile(out, path);
    } catch (...) {
    }
}

} // namespace Zantor
