// File security reduced to permission bits. A file's descriptor (self-relative, as the query returns it)
// carries one access list with one entry for everyone whose mask holds the file's permission bits;
// setting a list with such an entry sets those bits.
#include <cstring>
#include <sys/stat.h>

#include "win32compat/kernel/FilesInternal.h"
#include "win32compat/kernel/Utf.h"

#ifndef ERROR_INVALID_ACL
// Defined here only when no included header has done so, so a header's own value wins.
#define ERROR_INVALID_ACL 1336L
#endif
#ifndef ERROR_INVALID_SECURITY_DESCR
#define ERROR_INVALID_SECURITY_DESCR 1338L
#endif

namespace {

// The self-relative layout: the last four fields are byte offsets from the start of the
// descriptor, not pointers, and 0 means the part is absent. That keeps the block valid wherever it
// is copied.
struct RelativeDescriptor {
    BYTE Revision;
    BYTE Sbz1;
    SECURITY_DESCRIPTOR_CONTROL Control;
    DWORD Owner;
    DWORD Group;
    DWORD Sacl;
    DWORD Dacl;
};
struct AceHeader {
    BYTE AceType;
    BYTE AceFlags;
    WORD AceSize;
};
// One access entry with its SID written inline behind the mask: 4 + 4 + 1 + 1 + 6 + 4 = 20 bytes.
struct EveryoneAce {
    AceHeader Header;
    DWORD Mask;
    BYTE SidRevision;
    BYTE SubAuthorityCount;
    BYTE Authority[6];
    DWORD SubAuthority;
};
// These structs are copied to and from caller memory as raw bytes, so padding or a wider field
// would shift everything behind it.
static_assert(sizeof(RelativeDescriptor) == 20 && sizeof(ACL) == 8 && sizeof(EveryoneAce) == 20);

// 8 bytes of list header and 20 of entry: 28.
constexpr DWORD kDaclSize = sizeof(ACL) + sizeof(EveryoneAce);

// On success path holds the host path and st its state; on failure neither may be used.
bool StatPath(LPCWSTR name, std::string& path, struct stat& st) {
    if (!name) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    w32c::ResolvedPath rp;
    if (!w32c::ResolvePath(w32c::WView(name), rp)) return false;
    // A missing last component and a missing folder are different errors to the caller.
    if (!rp.exists) return w32c::FailWith(rp.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    path = rp.unixPath;
    if (stat(path.c_str(), &st) != 0) return w32c::FailWithErrno();
    return true;
}

} // namespace

BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION requested, PSECURITY_DESCRIPTOR descriptor, DWORD length,
                      LPDWORD lengthNeeded) {
    std::string path;
    struct stat st;
    if (!StatPath(fileName, path, st)) return FALSE;
    const bool dacl = (requested & DACL_SECURITY_INFORMATION) != 0;
    // 20 bytes without the list, 48 with it. Owner, group or other requested parts add nothing to
    // the size.
    const DWORD size = sizeof(RelativeDescriptor) + (dacl ? kDaclSize : 0);
    // Stored before the buffer is checked, so a caller may pass a null descriptor first, read the
    // size and call again.
    if (lengthNeeded) *lengthNeeded = size;
    if (!descriptor || length < size) return w32c::FailWith(ERROR_INSUFFICIENT_BUFFER);
    auto* bytes = static_cast<BYTE*>(descriptor);
    std::memset(bytes, 0, size);
    RelativeDescriptor head = {};
    head.Revision = SECURITY_DESCRIPTOR_REVISION;
    head.Control = SE_SELF_RELATIVE;
    if (dacl) {
        head.Control |= SE_DACL_PRESENT;
        // The list follows the header directly, at offset 20. Owner, Group and Sacl keep the
        // offset 0, which reads as absent.
        head.Dacl = sizeof(RelativeDescriptor);
        ACL acl = {ACL_REVISION, 0, WORD(kDaclSize), 1, 0};
        EveryoneAce ace = {};
        ace.Header = {ACCESS_ALLOWED_ACE_TYPE, 0, WORD(sizeof(EveryoneAce))};
        // Drops the file type and keeps the twelve permission bits: a regular file's 0100644
        // becomes 0644.
        ace.Mask = st.st_mode & 07777;
        ace.SidRevision = 1;
        ace.SubAuthorityCount = 1;
        ace.Authority[5] = 1;  // the world authority; sub-authority 0 makes "everyone"
        // Copied rather than assigned through a cast pointer, since the caller's buffer need not
        // be aligned.
        std::memcpy(bytes + head.Dacl, &acl, sizeof acl);
        std::memcpy(bytes + head.Dacl + sizeof acl, &ace, sizeof ace);
    }
    std::memcpy(bytes, &head, sizeof head);
    return TRUE;
}

BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION information, PSECURITY_DESCRIPTOR descriptor) {
    if (!descriptor) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    std::string path;
    struct stat st;
    // The lookup comes before the test of what to change, so a missing file fails even when no
    // list is being set.
    if (!StatPath(fileName, path, st)) return FALSE;
    if (!(information & DACL_SECURITY_INFORMATION)) return TRUE;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // Reads either layout, so both a descriptor from GetFileSecurityW and one built with
    // InitializeSecurityDescriptor and SetSecurityDescriptorDacl work here.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted)) return FALSE;
    if (!present || !acl) return TRUE;  // no list, or the open list: the bits stay as they are
    ACL head;
    std::memcpy(&head, acl, sizeof head);
    // Must stand before the entry is copied: a list that declares fewer than 28 bytes has no room
    // for it. Longer lists pass, but only their first entry is read.
    if (head.AceCount < 1 || head.AclSize < kDaclSize) return w32c::FailWith(ERROR_INVALID_ACL);
    EveryoneAce ace;
    std::memcpy(&ace, reinterpret_cast<const BYTE*>(acl) + sizeof(ACL), sizeof ace);
    if (ace.Header.AceType != ACCESS_ALLOWED_ACE_TYPE || ace.Header.AceSize < sizeof(EveryoneAce))
        return w32c::FailWith(ERROR_INVALID_ACL);
    // The same twelve bits the query reports, so writing back an unchanged descriptor leaves the
    // mode as it was.
    return chmod(path.c_str(), ace.Mask & 07777) == 0 ? TRUE : w32c::FailWithErrno();
}

// Makes the absolute form, with pointers: Control is zero, so no list is present and
// SE_SELF_RELATIVE is clear, as SetSecurityDescriptorDacl requires.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
    if (!descriptor) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    *sd = SECURITY_DESCRIPTOR{};
    sd->Revision = SECURITY_DESCRIPTOR_REVISION;
    return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL daclPresent, PACL* dacl, LPBOOL daclDefaulted) {
    if (!descriptor || !daclPresent || !dacl || !daclDefaulted) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    SECURITY_DESCRIPTOR_CONTROL control;
    // Control lies at offset 2 in both layouts, behind two single bytes, so it can be read before
    // the layout is known.
    std::memcpy(&control, static_cast<BYTE*>(descriptor) + 2, sizeof control);
    *daclPresent = (control & SE_DACL_PRESENT) ? TRUE : FALSE;
    *daclDefaulted = (control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
    *dacl = nullptr;
    // No list is still a success; the caller has to look at daclPresent before it gives the null
    // pointer a meaning.
    if (!*daclPresent) return TRUE;
    if (control & SE_SELF_RELATIVE) {
        RelativeDescriptor head;
        std::memcpy(&head, descriptor, sizeof head);
        // The result points into the descriptor and lives only as long as it does. Offset 0 with
        // the present bit set leaves null, the open list.
        if (head.Dacl) *dacl = reinterpret_cast<PACL>(static_cast<BYTE*>(descriptor) + head.Dacl);
    } else {
        *dacl = static_cast<SECURITY_DESCRIPTOR*>(descriptor)->Dacl;
    }
    return TRUE;
}

// Stores the pointer without copying the list, so the list must outlive the use of the descriptor.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL daclPresent, PACL dacl, BOOL daclDefaulted) {
    if (!descriptor) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    auto* sd = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    // The self-relative layout has a 32-bit offset where this one has a pointer.
    if (sd->Control & SE_SELF_RELATIVE) return w32c::FailWith(ERROR_INVALID_SECURITY_DESCR);
    // Cleared first so that a repeated call leaves nothing of the earlier list; the defaulted bit
    // returns only together with a present list.
    sd->Control &= ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED);
    sd->Dacl = nullptr;
    if (daclPresent) {
        sd->Control |= SE_DACL_PRESENT;
        sd->Dacl = dacl;
        if (daclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
    }
    return TRUE;
}

BOOL GetAclInformation(PACL acl, LPVOID information, DWORD length, ACL_INFORMATION_CLASS informationClass) {
    if (!acl || !information) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    if (informationClass == AclRevisionInformation) {
        if (length < sizeof(DWORD)) return w32c::FailWith(ERROR_INSUFFICIENT_BUFFER);
        DWORD revision = acl->AclRevision;
        std::memcpy(information, &revision, sizeof revision);
        return TRUE;
    }
    if (informationClass != AclSizeInformation) return w32c::FailWith(ERROR_INVALID_PARAMETER);
    if (length < sizeof(ACL_SIZE_INFORMATION)) return w32c::FailWith(ERROR_INSUFFICIENT_BUFFER);
    // Bytes in use are found by walking the entries, starting behind the 8-byte header. The list
    // GetFileSecurityW makes gives 8 + 20 = 28 used and 0 free.
    DWORD used = sizeof(ACL);
    const BYTE* p = reinterpret_cast<const BYTE*>(acl);
    for (WORD i = 0; i < acl->AceCount && used + sizeof(AceHeader) <= acl->AclSize; ++i) {
        AceHeader h;
        std::memcpy(&h, p + used, sizeof h);
        // A size below the header's, such as 0, would not carry the walk to a next entry, and one
        // past AclSize would carry it out of the list.
        if (h.AceSize < sizeof(AceHeader) || used + h.AceSize > acl->AclSize) return w32c::FailWith(ERROR_INVALID_ACL);
        used += h.AceSize;
    }
    ACL_SIZE_INFORMATION info = {acl->AceCount, used, acl->AclSize - used};
    std::memcpy(information, &info, sizeof info);
    return TRUE;
}
