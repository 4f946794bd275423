#include "framework/settings/ZTNotificationMarkers.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/settings/ZTProcessWindowRegistry.h"

namespace Zantor {

namespace {

struct Marker {
    const char* message;
    const char* name;
    uint32_t bit;
};

constexpr Marker kMarkers[] = {
    {"RefreshFolderTagMessage", "RemakeFolderTag", 1},
    {"RefreshMaterialListMessage", "RemakeMaterialList", 2},
    {"RefreshMaterialMessage", "RefreshMaterial", 4},
    {"RefreshDocumentMessage", "RefreshDocument", 16},
    {"ChangeDataFolderPathMessage", "ChangeDataFolderPath", 32},
    {"FinishSaveGulvaneMessage", "FinishSaveGulvane", 64},
    {"FinishFanzineDataOutputMessage", "FinishFanzineDataOutput", 128},
    {"FinishPlugInDownloadMessage", "FinishPlugInDownloadFile", 256},
};

ZTString MarkerPath(const ZTString& prefix, const Marker& marker) {
    ZTString path, name;
    GetSpecialFolderPath(path, kSpecialFolderTemporary);
    MakeMarkerName(name, prefix, ZTString(marker.name));
    AppendPath(path, name);
    return path;
}

// Deletes the marker's file; false when there is none (a folder of its name counts as none).
bool TakeMarker(const ZTString& prefix, const Marker& marker) {
    const ZTString path = MarkerPath(prefix, marker);
    if (!PathExists(path) || IsFolder(path)) return false;
    if (DeleteFile(path) != kPathRemoved) throw ZTFileException(103, __FILE__, __LINE__, "marker", path);
    return true;
}

// FNV-1a: every process names a member's markers alike.
constexpr uint64_t kNameHashBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kNameHashPrime = 0x100000001B3ull;
constexpr const char* kMemberPrefixMark = "F";

} // namespace

void MakeMemberMarkerPrefix(ZTString& out, const ZTString& memberName) {
    ZTData bytes;
    StringToUTF8(bytes, memberName);
    uint64_t hash = kNameHashBasis;
    for (int64_t i = 0; i < int64_t(bytes.GetSize()); ++i) hash = (hash ^ bytes.GetBytes()[i]) * kNameHashPrime;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    out = ZTString(kMemberPrefixMark);
    out.Append(ZTString(hex));
}

bool LeaveMemberNotificationMarker(const ZTString& messageText, const ZTString& memberName) {
    ZTString prefix;
    MakeMemberMarkerPrefix(prefix, memberName);
    return WriteNotificationMarker(messageText, prefix);
}

void MakeMarkerName(ZTString& out, const ZTString& prefix, const ZTString& markerName) {
    out = prefix;
    out.Append(markerName);
}

bool WriteNotificationMarker(const ZTString& messageText, const ZTString& prefix) {
    for (const Marker& marker : kMarkers) {
        if (!ZTString::IsEqual(messageText, ZTString(marker.message))) continue;
        const ZTString path = MarkerPath(prefix, marker);
        if (PathExists(path)) return true;
        // Nothing may have made the temporary folder yet in this data root.
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        CreateFolderTree(folder);
        ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        return true;
    }
    return false;
}

namespace {

// Tries every marker of every prefix: one that cannot be deleted stays for a later call, and the others'
// bits are not lost to it. Only when markers were found and none could be taken does the first failure go out.
uint32_t TakeMarkers(const std::vector<ZTString>& prefixes) {
    uint32_t bits = 0;
    std::exception_ptr failure;
    for (const ZTString& prefix : prefixes)
        for (const Marker& marker : kMarkers) {
            try {
                if (TakeMarker(prefix, marker)) bits |= marker.bit;
            } catch (const ZTException&) {
                if (!failure) failure = std::current_exception();
            }
        }
    if (bits == 0 && failure) std::rethrow_exception(failure);
    return bits;
}

// The program's own markers and those its senders left for its registered name.
uint32_t TakeOwnMarkers(const ZTString& prefix) {
    std::vector<ZTString> prefixes{prefix};
    ZTString name;
    if (GetOwnFamilyName(name)) MakeMemberMarkerPrefix(prefixes.emplace_back(), name);
    return TakeMarkers(prefixes);
}

} // namespace

uint32_t ConsumeNotificationMarkers(const ZTString& prefix) { return TakeOwnMarkers(prefix); }

void DeleteNotificationMarkers(const ZTString& prefix) { TakeOwnMarkers(prefix); }

} // namespace Zantor
