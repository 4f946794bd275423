/*
 * Implements the Windows colour profile and transform calls on top of lcms2. A profile file is
 * read whole, checked and opened, then kept as a kernel object behind a handle. Creating a
 * transform collects such objects into a chain and tests that it links; the lcms2 transform for a
 * given pair of colour types is built only when colours are first translated, and is then cached.
 * Transforms share ownership of their profiles, so a profile handle may be closed while a
 * transform still uses it. The Windows colour folder is created on demand and filled with common
 * profiles from the host.
 */
#include "win32compat/icm/Icm.h"

#include <lcms2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Errors.h"
#include "win32compat/kernel/Handles.h"
#include "win32compat/kernel/LockFiles.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/Utf.h"

#define ERROR_INVALID_PROFILE 2011L
#define ERROR_INVALID_TRANSFORM 2020L
#define ERROR_INVALID_COLORSPACE 2017L

namespace w32c {
namespace {

// The host side of the colour folder, appended to the root of drive C. It and the Windows spelling
// below must name the same folder, since callers get the one and the files are put in the other.
constexpr char kColorFolder[] = "/Windows/System32/spool/drivers/color";
constexpr char16_t kColorFolderWindows[] = u"C:\\Windows\\System32\\spool\\drivers\\color";
// Larger files are not taken for profiles.
constexpr off_t kMaxProfileBytes = off_t(64) << 20;

// A host file and the name its copy gets in the colour folder. A source that isn't installed is
// skipped by CopyProfile.
struct SeedProfile {
    const char* source;
    const char* name;
};
constexpr SeedProfile kSeeds[] = {
    {"/usr/share/color/icc/colord/sRGB.icc", "sRGB.icc"},
    {"/usr/share/color/icc/colord/AdobeRGB1998.icc", "AdobeRGB1998.icc"},
    {"/usr/share/color/icc/Gray.icc", "Gray.icc"},
    {"/usr/share/color/icc/LCMSLABI.ICM", "LCMSLABI.ICM"},
    {"/usr/share/color/icc/ghostscript/default_cmyk.icc", "default_cmyk.icc"},
    {"/usr/share/color/icc/ghostscript/ps_cmyk.icc", "ps_cmyk.icc"},
};

// Reads a regular file of at most 64 MiB. Answers false when it can't be opened, is another kind
// of file or is too large.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Checks the opened descriptor and not the path, so the answer holds for the very file that is
    // read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxProfileBytes;
    if (ok) {
        out.resize(size_t(st.st_size));
        size_t done = 0;
        // A read may deliver less than asked for, so it goes on until the size is reached. An
        // interrupted call is repeated; end of file or an error ends the loop.
        while (done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        // Keeps just the bytes that arrived, for instance when the file shrank after its size was
        // taken.
        out.resize(done);
    }
    close(fd);
    return ok;
}

// Copies through a marked side file, so that another process never sees half a profile and one a killed copy
// left goes with the next copy of that profile.
void CopyProfile(const std::string& from, const std::string& folder, const std::string& name) {
    std::vector<uint8_t> bytes;
    // An unreadable source leaves no file behind, and the other seeds are still tried.
    if (!ReadWholeFile(from, bytes)) return;
    // The view borrows the buffer, so bytes must live until the write is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A seeded profile is a copy of a public one that anyone may read.
    constexpr mode_t kSeededProfileMode = 0644;
    (void)WriteHostFile(folder + "/" + name, {text}, {.mode = kSeededProfileMode});
}

// Owns an open lcms2 profile together with the file's bytes. The bytes serve the header query, the
// lcms2 handle serves the transforms. The handle is closed when the last owner lets go, which may
// be a transform.
class ProfileObject : public KernelObject {
public:
    ProfileObject(std::vector<uint8_t> bytes, cmsHPROFILE profile) : m_bytes(std::move(bytes)), m_profile(profile) {}
    ~ProfileObject() override { cmsCloseProfile(m_profile); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    cmsHPROFILE Profile() const { return m_profile; }
    // lcms2 profiles are not safe for concurrent use; transforms made from them are.
    std::mutex& Lock() { return m_lock; }

private:
    std::vector<uint8_t> m_bytes;
    cmsHPROFILE m_profile;
    std::mutex m_lock;
};

// Maps a Windows colour type to the lcms2 layout with 16 bits per channel. 0 means the type isn't
// supported; TranslateColors rejects it before asking for a transform.
cmsUInt32Number FormatOf(COLORTYPE type) {
    switch (type) {
    case COLOR_GRAY: return TYPE_GRAY_16;
    case COLOR_RGB: return TYPE_RGB_16;
    case COLOR_XYZ: return TYPE_XYZ_16;
    case COLOR_Yxy: return TYPE_Yxy_16;
    case COLOR_Lab: return TYPE_Lab_16;
    case COLOR_CMYK: return TYPE_CMYK_16;
    default: return 0;
    }
}

// Must agree with the layouts of FormatOf, because the buffers in TranslateColors are sized by it.
// The types with neither one nor four channels there all have three.
int ChannelsOf(COLORTYPE type) { return type == COLOR_GRAY ? 1 : type == COLOR_CMYK ? 4 : 3; }

// A chain of profiles with one intent per profile, and the lcms2 transforms made from it so far.
// The shared pointers keep the profiles open for transforms that are made later.
class TransformObject : public KernelObject {
public:
    TransformObject(std::vector<std::shared_ptr<ProfileObject>> profiles, std::vector<cmsUInt32Number> intents,
                    cmsUInt32Number flags)
        : m_profiles(std::move(profiles)), m_intents(std::move(intents)), m_flags(flags) {}
    ~TransformObject() override {
        // A refused pair is cached as null, so there may be nothing to delete.
        for (auto& [key, t] : m_transforms)
            if (t) cmsDeleteTransform(t);
    }

    // The lcms2 transform between two colour types, made on first use; null when the chain refuses them.
    cmsHTRANSFORM For(COLORTYPE in, COLORTYPE out) {
        // Held over both the lookup and the making, so two threads asking for the same pair don't
        // build it twice and leak one.
        std::lock_guard<std::mutex> g(m_lock);
        const auto key = std::make_pair(int(in), int(out));
        auto it = m_transforms.find(key);
        // A null found here is a remembered refusal, so a pair that failed once is not tried
        // again.
        if (it != m_transforms.end()) return it->second;
        cmsHTRANSFORM t = Make(FormatOf(in), FormatOf(out));
        m_transforms.emplace(key, t);
        return t;
    }

    // Checks that the chain links at all (colour types of its own ends).
    bool Links() {
        std::lock_guard<std::mutex> g(m_lock);
        // Two zero formats ask Make to pick formats from the chain itself. The result is only a
        // probe and is deleted, not cached.
        cmsHTRANSFORM t = Make(0, 0);
        if (!t) return false;
        cmsDeleteTransform(t);
        return true;
    }

private:
    cmsHTRANSFORM Make(cmsUInt32Number inFormat, cmsUInt32Number outFormat) {
        const size_t n = m_profiles.size();
        std::vector<cmsHPROFILE> handles(n);
        // Black point compensation is off and the observer counts as fully adapted, for each
        // profile of the chain.
        std::vector<cmsBool> bpc(n, FALSE);
        std::vector<cmsFloat64Number> adaptation(n, 1.0);
        std::vector<std::unique_lock<std::mutex>> held;
        for (size_t i = 0; i < n; ++i) {
            handles[i] = m_profiles[i]->Profile();
            bool seen = false;
            // A profile may occur more than once in a chain, and locking its mutex twice from one
            // thread is undefined. In the chain A, B, A the third entry finds the first, so just
            // two locks are taken.
            for (size_t j = 0; j < i; ++j) seen = seen || m_profiles[j] == m_profiles[i];
            if (!seen) held.emplace_back(m_profiles[i]->Lock());
        }
        if (inFormat == 0 && outFormat == 0) {
            // A probe of the chain: 16-bit formats of its own two ends.
            cmsHPROFILE first = handles.front(), last = handles.back();
            // A device link keeps its output space in the connection space field, and a single
            // profile converts from its device space to its connection space. In both cases the
            // output format comes from there; otherwise it is the last profile's own colour space.
            const bool outIsPcs = cmsGetDeviceClass(last) == cmsSigLinkClass || n == 1;
            inFormat = cmsFormatterForColorspaceOfProfile(first, 2, FALSE);
            outFormat = outIsPcs ? cmsFormatterForPCSOfProfile(last, 2, FALSE)
                                 : cmsFormatterForColorspaceOfProfile(last, 2, FALSE);
        }
        // lcms2 has no format for some colour spaces and answers 0, which counts as a refusal.
        if (inFormat == 0 || outFormat == 0) return nullptr;
        return cmsCreateExtendedTransform(nullptr, cmsUInt32Number(n), handles.data(), bpc.data(), m_intents.data(),
                                          adaptation.data(), nullptr, 0, inFormat, outFormat, m_flags);
    }

    std::vector<std::shared_ptr<ProfileObject>> m_profiles;
    std::vector<cmsUInt32Number> m_intents;
    cmsUInt32Number m_flags;
    std::mutex m_lock;
    std::map<std::pair<int, int>, cmsHTRANSFORM> m_transforms;
};

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

} // namespace

// Gives the host path of the colour folder, creating and seeding it on first use. An empty string
// means that it can't be had, also when something other than a folder has the name.
std::string ColorDirectory() {
    const std::string folder = DriveC() + kColorFolder;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? folder : std::string();
    const auto slash = folder.find_last_of('/');
    // Makes the parents only. The last folder gets its own mkdir, whose result tells whether this
    // process was the one that made it.
    if (!MakeFolders(folder.substr(0, slash), 0755)) return {};
    // EEXIST means another process made it between the stat and here. The folder is then usable,
    // but the seeding is left to that process.
    if (mkdir(folder.c_str(), 0755) != 0) return errno == EEXIST ? folder : std::string();
    // Only the process that made the folder seeds it.
    for (const auto& seed : kSeeds) CopyProfile(seed.source, folder, seed.name);
    return folder;
}

} // namespace w32c

using namespace w32c;

HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD, DWORD creationMode) {
    if (!profile || profile->dwType != PROFILE_FILENAME || !profile->pProfileData ||
        (desiredAccess != PROFILE_READ && desiredAccess != PROFILE_READWRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Write access is a valid request, so it passes the check above and is refused here with a
    // different error. A creation mode of 0 is taken like opening an existing file.
    if (desiredAccess != PROFILE_READ || (creationMode != 0 && creationMode != 3 /* OPEN_EXISTING */)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const std::string path = ToUnixPath(static_cast<LPCWSTR>(profile->pProfileData), false);
    if (path.empty()) return nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // An ICC file starts with a 128-byte header, with its signature at offset 36, and a 4-byte tag
    // count. The minimum of 132 bytes also lets GetColorProfileHeader read the header without
    // checking lengths again.
    if (bytes.size() < 132 || std::memcmp(bytes.data() + 36, "acsp", 4) != 0) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    cmsHPROFILE handle = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    if (!handle) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    return NewHandle(std::make_shared<ProfileObject>(std::move(bytes), handle));
}

BOOL CloseColorProfile(HPROFILE profile) {
    // Checks the type first, so a handle to some other kernel object is refused and not closed.
    if (!ObjectAs<ProfileObject>(profile)) return FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(profile);
}

BOOL GetColorProfileHeader(HPROFILE profile, PPROFILEHEADER header) {
    auto object = ObjectAs<ProfileObject>(profile);
    if (!object) return FailWith(ERROR_INVALID_HANDLE);
    if (!header) return FailWith(ERROR_INVALID_PARAMETER);
    const uint8_t* p = object->Bytes().data();
    // The fields stand in file order, and entry i is read at offset 4 * i. The 17 entries cover
    // offsets 0 to 67, and the illuminant follows at 68. Moving an entry would shift the values of
    // those after it.
    DWORD* fields[] = {&header->phSize,          &header->phCMMType,         &header->phVersion,
                       &header->phClass,         &header->phDataColorSpace,  &header->phConnectionSpace,
                       &header->phDateTime[0],   &header->phDateTime[1],     &header->phDateTime[2],
                       &header->phSignature,     &header->phPlatform,        &header->phProfileFlags,
                       &header->phManufacturer,  &header->phModel,           &header->phAttributes[0],
                       &header->phAttributes[1], &header->phRenderingIntent};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) *fields[i] = BigEndian32(p + 4 * i);
    header->phIlluminant.ciexyzX = LONG(BigEndian32(p + 68));
    header->phIlluminant.ciexyzY = LONG(BigEndian32(p + 72));
    header->phIlluminant.ciexyzZ = LONG(BigEndian32(p + 76));
    header->phCreator = BigEndian32(p + 80);
    std::memcpy(header->phReserved, p + 84, sizeof header->phReserved);
    return TRUE;
}

BOOL GetColorDirectoryW(PCWSTR machineName, PWSTR buffer, PDWORD size) {
    if (machineName && *machineName) return FailWith(ERROR_NOT_SUPPORTED);
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    // Called for its effect: the folder exists and is seeded before its name is given out.
    if (ColorDirectory().empty()) return FailWith(ERROR_PATH_NOT_FOUND);
    const std::u16string_view text(kColorFolderWindows);
    // The size is in bytes and includes the terminator: 39 characters make 40 * 2 = 80.
    const DWORD needed = DWORD((text.size() + 1) * sizeof(WCHAR));
    // A null buffer is a size query; it too fails with the insufficient buffer error, after size
    // has been set.
    if (!buffer || *size < needed) {
        *size = needed;
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
    buffer[text.size()] = 0;
    *size = needed;
    return TRUE;
}

HTRANSFORM CreateMultiProfileTransform(PHPROFILE profiles, DWORD profileCount, PDWORD intents, DWORD intentCount,
                                       DWORD flags, DWORD) {
    // The caller gives either one intent for the whole chain or exactly one per profile.
    if (!profiles || profileCount == 0 || !intents || (intentCount != 1 && intentCount != profileCount)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::shared_ptr<ProfileObject>> chain;
    std::vector<cmsUInt32Number> chainIntents;
    for (DWORD i = 0; i < profileCount; ++i) {
        auto object = ObjectAs<ProfileObject>(profiles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        const DWORD intent = intents[intentCount == 1 ? 0 : i];
        if (intent > INTENT_ABSOLUTE_COLORIMETRIC) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        chain.push_back(std::move(object));
        // A single intent is repeated, so the list is as long as the chain, which lcms2 relies on
        // when it reads one per profile.
        chainIntents.push_back(intent);
    }
    cmsUInt32Number lcmsFlags = 0;
    // The quality mode lies in the low 16 bits. It chooses how finely lcms2 samples its
    // precalculated tables; other modes keep the lcms2 default.
    switch (flags & 0xFFFF) {
    case BEST_MODE: lcmsFlags = cmsFLAGS_HIGHRESPRECALC; break;
    case PROOF_MODE: lcmsFlags = cmsFLAGS_LOWRESPRECALC; break;
    default: break;
    }
    auto transform = std::make_shared<TransformObject>(std::move(chain), std::move(chainIntents), lcmsFlags);
    // Tries the chain now, so profiles that don't fit together fail at creation and not at the
    // first translation.
    if (!transform->Links()) {
        SetLastError(ERROR_INVALID_PROFILE);
        return nullptr;
    }
    return NewHandle(transform);
}

BOOL DeleteColorTransform(HTRANSFORM transform) {
    if (!ObjectAs<TransformObject>(transform)) return FailWith(ERROR_INVALID_HANDLE);
    return CloseHandle(transform);
}

BOOL TranslateColors(HTRANSFORM transform, PCOLOR input, DWORD count, COLORTYPE inputType, PCOLOR output,
                     COLORTYPE outputType) {
    auto object = ObjectAs<TransformObject>(transform);
    if (!object) return FailWith(ERROR_INVALID_HANDLE);
    if (!input || !output) return FailWith(ERROR_INVALID_PARAMETER);
    if (FormatOf(inputType) == 0 || FormatOf(outputType) == 0) return FailWith(ERROR_INVALID_COLORSPACE);
    cmsHTRANSFORM t = object->For(inputType, outputType);
    if (!t) return FailWith(ERROR_INVALID_TRANSFORM);
    const int inChannels = ChannelsOf(inputType), outChannels = ChannelsOf(outputType);
    // lcms2 wants the channels packed without gaps, while a COLOR has a fixed size whatever its
    // type. Two colours from RGB to CMYK need 6 words in and 8 out. The cast to size_t keeps the
    // product from overflowing 32 bits.
    std::vector<uint16_t> in(size_t(count) * inChannels), out(size_t(count) * outChannels);
    for (DWORD i = 0; i < count; ++i) {
        const WORD* words = reinterpret_cast<const WORD*>(&input[i]);
        std::memcpy(&in[size_t(i) * inChannels], words, size_t(inChannels) * sizeof(WORD));
    }
    cmsDoTransform(t, in.data(), out.data(), count);
    // Results are written after all the input has been copied, so input and output may be the same
    // array.
    for (DWORD i = 0; i < count; ++i) {
        COLOR c;
        // Channels that the output type doesn't use read as zero: a grey result fills one word and
        // leaves the rest clear.
        std::memset(&c, 0, sizeof c);
        std::memcpy(&c, &out[size_t(i) * outChannels], size_t(outChannels) * sizeof(WORD));
        output[i] = c;
    }
    return TRUE;
}
