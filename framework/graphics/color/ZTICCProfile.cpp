/*
 * Opens ICC profiles, reads their colour space and description, and chooses the process's default
 * profiles from those installed. Descriptions are read through lcms2, while folder listings use
 * the Windows colour API to read just the header of each candidate. The default getters try a
 * cached path first, then the installed profile whose file name matches a resource string, then
 * the first one listed. The display profile falls back to the default RGB one when the system's
 * choice is missing, unreadable, not RGB or unusable.
 */
#include "framework/graphics/color/ZTICCProfile.h"

#include <lcms2.h>

#include <fstream>
#include <iterator>
#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

// Both strings hold a profile's file name, which is compared with the names of the installed
// files.
constexpr uint32_t kPreferredCMYKString = 0x70001;
constexpr uint32_t kPreferredRGBString = 0x70003;
// Larger files are not taken for profiles.
constexpr std::streamoff kMaxProfileBytes = std::streamoff(64) << 20;

// Written by the colour-management setup thread; no lock guards them.
ZTString g_defaultRGB;
// Empty until a search succeeds. The getters check that the cached path still exists, so a profile
// removed meanwhile leads to a new search.
ZTString g_defaultCMYK;

// ICC data is big-endian whatever the host's byte order.
uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

void* OpenIccProfile(const ZTString& path) {
    if (path.GetLength() == 0) return nullptr;
    const std::string host = w32c::ToUnixPath(path.GetView(), false);
    if (host.empty()) return nullptr;
    std::ifstream in(host, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, so this test catches it along with empty files.
    if (size <= 0 || size > kMaxProfileBytes) return nullptr;
    in.seekg(0);
    std::vector<char> bytes(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size)) return nullptr;
    // For reading, lcms2 makes its own copy of the block, so the vector may go at return.
    return cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
}

// Path functions may throw, and here that counts as not existing.
bool ProfilePathExists(const ZTString& path) noexcept {
    try {
        return path.GetLength() > 0 && PathExists(path);
    } catch (...) {
        return false;
    }
}

namespace {

cmsHPROFILE OpenProfile(const ZTString& path) { return OpenIccProfile(path); }

// Takes over the open profile and closes it. A null one leaves the record with its defaults,
// readable being false.
void FillInfo(SICCProfileInfo& info, cmsHPROFILE profile) {
    if (!profile) return;
    info.colorSpace = ColorSpaceFromICCSignature(uint32_t(cmsGetColorSpace(profile)));
    ReadICCProfileDescription(info.description, profile);
    info.readable = true;
    cmsCloseProfile(profile);
}

bool SameFileName(const ZTString& path, const ZTString& name) {
    ZTString fileName;
    GetFileName(fileName, path);
    return IsSamePathText(fileName, name);
}

// Keeps the order of the rest. Null entries stay in, which is why users of the lists test each
// pointer.
void RemoveUnusable(ZTProfileList& list) {
    ZTProfileList kept;
    for (auto& p : list)
        if (!p || !IsUnusableDisplayProfile(*p)) kept.push_back(p);
    list.swap(kept);
}

} // namespace

int32_t ColorSpaceFromICCSignature(uint32_t signature) noexcept {
    switch (signature) {
    case 0x47524159: return 1;  // "GRAY"
    case 0x52474220: return 2;  // "RGB "
    case 0x4C616220: return 3;  // "Lab "
    case 0x58595A20: return 4;  // "XYZ "
    case 0x59787920: return 5;  // "Yxy "
    case 0x434D594B: return 6;  // "CMYK"
    default: return 0;
    }
}

SICCProfileInfo::SICCProfileInfo(const ZTString& path) { FillInfo(*this, OpenProfile(path)); }

SICCProfileInfo::SICCProfileInfo(const uint8_t* bytes, size_t count) {
    // The size cap also keeps count within the 32 bits that lcms2 takes.
    if (!bytes || count == 0 || count > size_t(kMaxProfileBytes)) return;
    FillInfo(*this, cmsOpenProfileFromMem(bytes, cmsUInt32Number(count)));
}

void ReadICCProfileDescription(ZTString& out, void* openProfile) {
    out = ZTString();
    if (!openProfile) return;
    // With no buffer, lcms2 answers the tag's size. The 12 bytes required next cover the type, a
    // reserved word and the first count.
    const cmsUInt32Number size = cmsReadRawTag(openProfile, cmsSigProfileDescriptionTag, nullptr, 0);
    if (size < 12) return;
    std::vector<uint8_t> tag(size);
    if (cmsReadRawTag(openProfile, cmsSigProfileDescriptionTag, tag.data(), size) != size) return;
    const uint32_t type = Big32(tag.data());
    if (type == 0x64657363) {  // "desc": ASCII text of the ANSI code page
        const uint64_t count = Big32(tag.data() + 8);
        const size_t available = size - 12;
        // The count comes from the file and may exceed the tag, so it is cut to the bytes present.
        // The text ends at the first zero even when the count goes further.
        size_t n = size_t(std::min<uint64_t>(count, available));
        const uint8_t* text = tag.data() + 12;
        size_t length = 0;
        while (length < n && text[length] != 0) ++length;
        SystemCodePageToString(out, text, int32_t(length));
    } else if (type == 0x6D6C7563 && size >= 16) {  // "mluc"
        const uint64_t records = Big32(tag.data() + 8), recordSize = Big32(tag.data() + 12);
        if (records == 0 || recordSize < 12) return;
        for (uint64_t r = 0; r < records; ++r) {
            // Records follow the 16-byte header: with a record size of 12, record 1 starts at byte
            // 28. The 64-bit arithmetic keeps large values from the file from wrapping past the
            // check below.
            const uint64_t at = 16 + r * recordSize;
            if (at + 12 > size) break;
            const uint8_t* rec = tag.data() + at;
            const uint64_t length = Big32(rec + 4), offset = Big32(rec + 8);
            const bool english = rec[0] == 'e' && rec[1] == 'n';
            // The first record serves as the fallback in any language; a later one replaces it
            // only if it is English.
            if (r != 0 && !english) continue;
            // Offsets count from the start of the tag. Comparing offset first keeps the
            // subtraction from wrapping.
            if (offset > size || length > size - offset) {
                if (r == 0) out = ZTString();
                continue;
            }
            std::u16string text;
            // The text is big-endian UTF-16. An odd last byte is dropped: a length of 5 yields at
            // most two units.
            for (uint64_t i = 0; i + 1 < length; i += 2) {
                const char16_t c = char16_t(tag[size_t(offset + i)] << 8 | tag[size_t(offset + i + 1)]);
                if (c == 0) break;
                text.push_back(c);
            }
            out = ZTString(std::u16string_view(text));
        }
    }
}

int32_t GetProfileHeaderColorSpace(const ZTString& path) {
    ZTString copy(path);
    // The size is in bytes and includes the terminating zero.
    PROFILE p{PROFILE_FILENAME, const_cast<char16_t*>(copy.GetBuffer()), DWORD((copy.GetLength() + 1) * 2)};
    HPROFILE h = OpenColorProfileW(&p, PROFILE_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!h) return 0;
    PROFILEHEADER header{};
    const BOOL ok = GetColorProfileHeader(h, &header);
    CloseColorProfile(h);
    return ok ? ColorSpaceFromICCSignature(header.phDataColorSpace) : 0;
}

// Asks for the profile of the whole screen's device context. A path that doesn't fit the 512
// characters makes the call fail and leaves out empty.
void GetSystemDisplayProfile(ZTString& out) {
    out = ZTString();
    HDC dc = GetDC(nullptr);
    WCHAR buffer[512];
    DWORD size = 512;
    const BOOL ok = GetICMProfileW(dc, &size, buffer);
    ReleaseDC(nullptr, dc);
    if (!ok) return;
    int32_t length = 0;
    while (length < 512 && buffer[length] != 0) ++length;
    out = ZTString(buffer, length);
    if (!ProfilePathExists(out)) out = ZTString();
}

void ListProfilesInFolder(ZTProfileList& list, int32_t colorSpace, const ZTString& folder) {
    if (!ProfilePathExists(folder) || !IsFolder(folder)) return;
    ZTFilePathEnumerator entries(folder);
    ZTString entry;
    while (entries.Next(entry)) {
        if (!HasExtension(entry, ZTString("icc")) && !HasExtension(entry, ZTString("icm"))) continue;
        // The extension only preselects files; the colour space in the header decides.
        if (GetProfileHeaderColorSpace(entry) == colorSpace) list.push_back(std::make_shared<ZTString>(entry));
    }
}

void ListInstalledProfiles(ZTProfileList& list, int32_t colorSpace) {
    list.clear();
    DWORD size = 0;
    // This first call only reports the size needed, in bytes. The extra zeroed element below
    // guarantees a terminator.
    GetColorDirectoryW(nullptr, nullptr, &size);
    if (size == 0) return;
    std::vector<WCHAR> buffer(size / sizeof(WCHAR) + 1, 0);
    if (!GetColorDirectoryW(nullptr, buffer.data(), &size)) return;
    ListProfilesInFolder(list, colorSpace, ZTString(buffer.data(), int32_t(w32c::WLen(buffer.data()))));
}

void ListUsableInstalledProfiles(ZTProfileList& list, int32_t colorSpace) {
    ListInstalledProfiles(list, colorSpace);
    if (colorSpace == 2) RemoveUnusable(list);
}

void ListUsableProfilesInFolder(ZTProfileList& list, int32_t colorSpace, const ZTString& folder) {
    // Entries already in the list are kept, and the filter then runs over them too.
    ListProfilesInFolder(list, colorSpace, folder);
    if (colorSpace == 2) RemoveUnusable(list);
}

// Applies to two file names only, and only when one or two of the three tone curves are present. A
// profile with none passes, as does one that won't open, so callers needing a readable profile
// must test that themselves.
bool IsUnusableDisplayProfile(const ZTString& path) {
    cmsHPROFILE profile = OpenProfile(path);
    if (!profile) return false;
    bool unusable = false;
    if (SameFileName(path, ZTString("N220W.icm")) || SameFileName(path, ZTString("N71S.icm"))) {
        const int curves = int(cmsIsTag(profile, cmsSigRedTRCTag) != 0) + int(cmsIsTag(profile, cmsSigGreenTRCTag) != 0) +
                           int(cmsIsTag(profile, cmsSigBlueTRCTag) != 0);
        unusable = curves == 1 || curves == 2;
    }
    cmsCloseProfile(profile);
    return unusable;
}

void GetDisplayProfilePath(ZTString& out) {
    GetSystemDisplayProfile(out);
    if (ProfilePathExists(out)) {
        SICCProfileInfo info(out);
        if (info.readable && info.colorSpace == 2 && !IsUnusableDisplayProfile(out)) return;
    }
    GetDefaultRGBProfilePath(out);
}

bool FindPreferredRGBProfile(ZTString& out) {
    ZTString name;
    GetResourceString(name, kPreferredRGBString, GetFrameworkResource());
    ZTProfileList list;
    ListUsableInstalledProfiles(list, 2);
    for (const auto& p : list) {
        if (p && SameFileName(*p, name)) {
            out = *p;
            return true;
        }
    }
    return false;
}

// The last resort takes whichever usable RGB profile the folder enumeration lists first. Only a
// successful search fills the cache, so a failed one is repeated on the next call.
void GetDefaultRGBProfilePath(ZTString& out) {
    if (ProfilePathExists(g_defaultRGB)) {
        out = g_defaultRGB;
        return;
    }
    ZTString found;
    if (FindPreferredRGBProfile(found) && !IsUnusableDisplayProfile(found)) {
        g_defaultRGB = found;
        out = found;
        return;
    }
    ZTProfileList list;
    ListUsableInstalledProfiles(list, 2);
    if (!list.empty() && list.front()) {
        g_defaultRGB = *list.front();
        out = g_defaultRGB;
    }
}

void GetDefaultCMYKProfilePath(ZTString& out) {
    if (ProfilePathExists(g_defaultCMYK)) {
        out = g_defaultCMYK;
        return;
    }
    ZTString name;
    GetResourceString(name, kPreferredCMYKString, GetFrameworkResource());
    ZTProfileList list;
    // Takes the unfiltered list, as the unusable-profile test concerns RGB display profiles.
    ListInstalledProfiles(list, 6);
    for (const auto& p : list) {
        if (p && SameFileName(*p, name)) {
            g_defaultCMYK = *p;
            out = g_defaultCMYK;
            return;
        }
    }
    if (!list.empty() && list.front()) {
        g_defaultCMYK = *list.front();
        out = g_defaultCMYK;
        return;
    }
    out = ZTString();
}

// 0 stands both for an unreadable profile and for a colour space outside the known six.
int32_t GetICCProfileColorSpace(const ZTString& path) {
    SICCProfileInfo info(path);
    return info.readable ? info.colorSpace : 0;
}

// Leaves out untouched on failure. A readable profile without a usable description gives true and
// an empty string.
bool GetICCProfileDescription(ZTString& out, const ZTString& path) {
    SICCProfileInfo info(path);
    if (!info.readable) return false;
    out = info.description;
    return true;
}

} // namespace Zantor
