#include "framework/settings/ZTNotificationMarkers.h"

#include <exception>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"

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

} // namespace

void MakeMarkerName(ZTString& out, const ZTString& prefix, const ZTString& markerName) {
    out = prefix;
    out.Append(markerName);
}

bool WriteNotificationMarker(const ZTString& messageText, const ZTString& prefix) {
    for (const Marker& marker : kMarkers) {
        if (!ZTString::IsEqual(messageText, ZTString(marker.message))) continue;
        const ZTString path = MarkerPath(prefix, marker);
        if (!PathExists(path)) ZTFileHandle file(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0);
        return true;
    }
    return false;
}

namespace {

// Tries every marker: one that cannot be deleted stays for a later call, and the others' bits are not
// lost to it. Only when markers were found and none could be taken does the first failure go out.
uint32_t TakeMarkers(const ZTString& prefix) {
    uint32_t bits = 0;
    std::exception_ptr failure;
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

} // namespace

uint32_t ConsumeNotificationMarkers(const ZTString& prefix) { return TakeMarkers(prefix); }

void DeleteNotificationMarkers(const ZTString& prefix) { TakeMarkers(prefix); }

} // namespace Zantor
