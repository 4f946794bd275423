#pragma once
// Reading ICC profile files (colour space, description), the installed profiles of the colour directory,
// and the process's default profiles: the screen's, the default RGB and the default CMYK profile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// 1 to 6 for gray, RGB, Lab, XYZ, Yxy and CMYK in that order; 0 for any other signature.
int32_t ColorSpaceFromICCSignature(uint32_t signature) noexcept;

struct SICCProfileInfo {
    SICCProfileInfo() = default;
    // Reads the profile at path; an unreadable one leaves the record unreadable.
    explicit SICCProfileInfo(const ZTString& path);
    // The same over the bytes of a profile.
    SICCProfileInfo(const uint8_t* bytes, size_t count);

    bool readable = false;
    int32_t colorSpace = 0;
    ZTString description;
};

using ZTProfileList = std::vector<std::shared_ptr<ZTString>>;

// The "desc" tag of an open lcms2 profile: a text description in the ANSI code page, or the last English
// record of a localised one (its first record when none is English); empty otherwise.
void ReadICCProfileDescription(ZTString& out, void* openProfile);
// From the header read through the system's colour profiles; 0 if the file won't open.
int32_t GetProfileHeaderColorSpace(const ZTString& path);
// The screen's profile when it names an existing file, else empty.
void GetSystemDisplayProfile(ZTString& out);
// Appends the ".icc" and ".icm" files of folder (not its subfolders) whose colour space is colorSpace.
void ListProfilesInFolder(ZTProfileList& list, int32_t colorSpace, const ZTString& folder);
void ListInstalledProfiles(ZTProfileList& list, int32_t colorSpace);
// Leaves out the unusable display profiles when colorSpace is 2.
void ListUsableInstalledProfiles(ZTProfileList& list, int32_t colorSpace);
void ListUsableProfilesInFolder(ZTProfileList& list, int32_t colorSpace, const ZTString& folder);
// Two display profiles known to carry only some of their tone curves.
bool IsUnusableDisplayProfile(const ZTString& path);
void GetDisplayProfilePath(ZTString& out);
// Cached for the process; with no RGB profile installed, out is left as passed.
void GetDefaultRGBProfilePath(ZTString& out);
bool FindPreferredRGBProfile(ZTString& out);
// Cached for the process; empty when no CMYK profile is installed.
void GetDefaultCMYKProfilePath(ZTString& out);

int32_t GetICCProfileColorSpace(const ZTString& path);

// The engine's open profile of a file (close it with cmsCloseProfile); null when missing or no profile.
void* OpenIccProfile(const ZTString& path);
// True when something (file or folder) stands at path; false for an empty or unresolvable one.
bool ProfilePathExists(const ZTString& path) noexcept;
bool GetICCProfileDescription(ZTString& out, const ZTString& path);

} // namespace Zantor
