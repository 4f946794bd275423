#pragma once
// Colour profiles and colour transforms (the Windows Color System's calls the system uses), over lcms2
// with 16-bit formats. The colour directory lies in drive C:'s usual place; a data root that has none gets
// one seeded with the installed free profiles on first use.
#include <string>

#include "win32compat/gdi/Gdi.h"
#include "win32compat/kernel/Types.h"

typedef HANDLE HPROFILE;
typedef HPROFILE* PHPROFILE;
typedef HANDLE HTRANSFORM;

#define PROFILE_FILENAME 1
#define PROFILE_MEMBUFFER 2
#define PROFILE_READ 1
#define PROFILE_READWRITE 2

#define INTENT_PERCEPTUAL 0
#define INTENT_RELATIVE_COLORIMETRIC 1
#define INTENT_SATURATION 2
#define INTENT_ABSOLUTE_COLORIMETRIC 3

#define PROOF_MODE 0x00000001
#define NORMAL_MODE 0x00000002
#define BEST_MODE 0x00000003
#define ENABLE_GAMUT_CHECKING 0x00010000
#define INDEX_DONT_CARE 0

typedef struct tagPROFILE {
    DWORD dwType;
    PVOID pProfileData;
    DWORD cbDataSize;
} PROFILE, *PPROFILE;

// Header fields in host order (the file holds them big-endian).
typedef struct tagPROFILEHEADER {
    DWORD phSize;
    DWORD phCMMType;
    DWORD phVersion;
    DWORD phClass;
    DWORD phDataColorSpace;
    DWORD phConnectionSpace;
    DWORD phDateTime[3];
    DWORD phSignature;
    DWORD phPlatform;
    DWORD phProfileFlags;
    DWORD phManufacturer;
    DWORD phModel;
    DWORD phAttributes[2];
    DWORD phRenderingIntent;
    CIEXYZ phIlluminant;
    DWORD phCreator;
    BYTE phReserved[44];
} PROFILEHEADER, *PPROFILEHEADER;

typedef enum {
    COLOR_GRAY = 1,
    COLOR_RGB,
    COLOR_XYZ,
    COLOR_Yxy,
    COLOR_Lab,
    COLOR_3_CHANNEL,
    COLOR_CMYK,
} COLORTYPE;

struct GRAYCOLOR { WORD gray; };
struct RGBCOLOR { WORD red, green, blue; };
struct CMYKCOLOR { WORD cyan, magenta, yellow, black; };
struct XYZCOLOR { WORD X, Y, Z; };
struct YxyCOLOR { WORD Y, x, y; };
// L 0..0xFFFF for 0..100, a and b with 0x8080 for 0 (the ICC v4 16-bit encoding).
struct LabCOLOR { WORD L, a, b; };
struct GENERIC3CHANNEL { WORD ch1, ch2, ch3; };

typedef union tagCOLOR {
    GRAYCOLOR gray;
    RGBCOLOR rgb;
    CMYKCOLOR cmyk;
    XYZCOLOR XYZ;
    YxyCOLOR Yxy;
    LabCOLOR Lab;
    GENERIC3CHANNEL gen3ch;
} COLOR, *PCOLOR, *LPCOLOR;

// PROFILE_FILENAME only (a Windows path, existing file, read access); null when the file is not a profile.
HPROFILE OpenColorProfileW(PPROFILE profile, DWORD desiredAccess, DWORD shareMode, DWORD creationMode);
BOOL CloseColorProfile(HPROFILE profile);
BOOL GetColorProfileHeader(HPROFILE profile, PPROFILEHEADER header);
// The local machine's colour directory; size in bytes, the terminator included.
BOOL GetColorDirectoryW(PCWSTR machineName, PWSTR buffer, PDWORD size);
// One intent per profile (or one for all). BEST_MODE is high-resolution precalculation; no gamut check.
HTRANSFORM CreateMultiProfileTransform(PHPROFILE profiles, DWORD profileCount, PDWORD intents, DWORD intentCount,
                                       DWORD flags, DWORD preferredCmm);
BOOL DeleteColorTransform(HTRANSFORM transform);
BOOL TranslateColors(HTRANSFORM transform, PCOLOR input, DWORD count, COLORTYPE inputType, PCOLOR output,
                     COLORTYPE outputType);

namespace w32c {
// The colour directory's Unix path, made and seeded when missing.
std::string ColorDirectory();
} // namespace w32c
