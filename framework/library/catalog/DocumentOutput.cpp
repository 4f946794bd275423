#include "framework/library/catalog/DocumentOutput.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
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

} // namespace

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
        return IsSamePath(file, JoinedPath(data, {"kindle.mobi"}));
    });
}

bool HasEpubFile(const ZTString& folder) {
    return HasOutputFile(folder, GetEpubDataFolder, [](const ZTString&, const ZTString& file) {
        ZTString extension;
        GetExtension(extension, file);
        return IsSamePath(extension, ZTString("epub"));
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
        const uint32_t count = uint32_t(bytes.GetSize());
        std::vector<uint8_t> content{uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8), uint8_t(count)};
        content.insert(content.end(), bytes.GetBytes(), bytes.GetBytes() + bytes.GetSize());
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

void ReadFanzineUploadedText(ZTString& out, const ZTString& folder) {
    try {
        const ZTString path = JoinedPath(folder, {"output", "fanzine", "uploaded"});
        if (!IsExistingFile(path)) return;
        ZTFileHandle file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
        uint8_t head[4];
        if (file.Read(head, 4) != 4) return;
        const uint32_t count = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        // The count comes from the file: one beyond what the file holds fails before any allocation.
        if (uint64_t(count) > file.GetSize() - 4) return;
        std::vector<uint8_t> bytes(count);
        if (count > 0 && file.Read(bytes.data(), int32_t(count)) != int32_t(count)) return;
        UTF8ToString(out, bytes.data(), int32_t(count));
    } catch (...) {
    }
}

void ReadTextFile(ZTString& out, const ZTString& path) {
    out.Clear();
    try {
        ReadSmallTextFile(out, path);
    } catch (...) {
    }
}

} // namespace Zantor
