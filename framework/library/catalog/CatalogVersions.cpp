/*
 * Splits dotted version texts into numbers and orders them, either packed into one integer or by
 * the first number alone. The free comparisons and the ZTCatalogData checks rest on the same
 * splitting and packing helpers. A text that cannot be packed travels as an empty optional, which
 * the comparisons turn into 0 and the yes/no checks into false. Two further checks match the text
 * against fixed lists and parse nothing.
 */
#include "framework/library/catalog/CatalogVersions.h"

#include <boost/rational.hpp>

#include <string_view>

#include "framework/foundation/ZTAllocator.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

constexpr std::u16string_view kHighestDataVersion = u"2.1.1";
constexpr std::u16string_view kKnownArchiveVersions[] = {u"1.0.0", u"2.0.0", u"2.0.1", u"2.0.2",
                                                         u"2.0.3", u"2.0.4", u"2.0.5"};
constexpr std::u16string_view kEarlyToolVersions[] = {u"0.9.0", u"0.9.1", u"0.9.2", u"0.9.3", u"0.9.4", u"0.9.5",
                                                      u"0.9.6", u"0.9.7", u"0.9.8", u"0.9.9", u"1.0.0"};

// The three pieces of a version as integer parts; false unless there are exactly three that parse.
bool SplitVersion(const ZTString& version, int64_t (&numbers)[3], int32_t count = 3) {
    ZTStringList pieces;
    ZTString::Split(pieces, version, ZTString("."));
    if (pieces.size() != 3) return false;
    // Only the first count pieces are parsed, and the remaining numbers stay unset. With count 1,
    // "2.x.y" is accepted and gives 2, but three pieces must still be present.
    for (int32_t i = 0; i < count; ++i) {
        ZTRational value;
        if (!pieces[size_t(i)] || !ParseDecimal(value, *pieces[size_t(i)])) return false;
        numbers[i] = value.numerator() / value.denominator();
    }
    return true;
}

// Returns a reference either to version or to the caller's current, so current must outlive the
// result. That is why callers comparing two texts declare a separate string for each.
const ZTString& OrCurrent(const ZTString& version, ZTString& current) {
    if (!IsEmpty(version)) return version;
    current = GetCurrentCatalogVersion();
    return current;
}

template <size_t N>
bool IsListed(const ZTString& text, const std::u16string_view (&list)[N]) {
    for (std::u16string_view listed : list)
        if (text.GetView() == listed) return true;
    return false;
}

int Sign(int64_t difference) { return difference > 0 ? 1 : difference < 0 ? -1 : 0; }

// Archive against argument: the packed difference, or nothing when either is malformed.
std::optional<int64_t> CompareArchive(const ZTCatalogData& data, const ZTString& version) {
    const Q4TCatalogArchive* archive = data.documents.GetArchive();
    if (!archive) return std::nullopt;
    ZTString current;
    // The archive's own version gets no substitute when empty; only the argument falls back to the
    // current version.
    const std::optional<int32_t> own = PackCatalogVersion(archive->version);
    const std::optional<int32_t> other = PackCatalogVersion(OrCurrent(version, current));
    if (!own || !other) return std::nullopt;
    return int64_t(*own) - int64_t(*other);
}

} // namespace

std::optional<int32_t> PackCatalogVersion(const ZTString& version) {
    try {
        int64_t n[3];
        if (!SplitVersion(version, n)) return std::nullopt;
        // Each piece is a byte of the packed number: one that does not fit would run into its neighbour or
        // wrap, and a malformed text would compare as some other version.
        for (int64_t piece : n)
            if (piece < 0 || piece > 0xFF) return std::nullopt;
        // "2.0.5" becomes 0x020005 = 131077 and "2.1.1" becomes 0x020101 = 131329, so comparing
        // the integers orders the versions.
        const uint32_t packed = (uint32_t(n[0]) << 16) | (uint32_t(n[1]) << 8) | uint32_t(n[2]);
        return int32_t(packed);
    } catch (...) {
        return std::nullopt;
    }
}

bool IsDataVersionSupported(const ZTString& version) {
    const std::optional<int32_t> packed = PackCatalogVersion(version);
    // The limit can be dereferenced unchecked because the constant is well formed; a new value
    // must keep three pieces of at most 255.
    return packed && *packed <= *PackCatalogVersion(ZTString(kHighestDataVersion));
}

int CompareCatalogVersions(const ZTString& a, const ZTString& b) {
    ZTString currentA, currentB;
    const std::optional<int32_t> pa = PackCatalogVersion(OrCurrent(a, currentA));
    const std::optional<int32_t> pb = PackCatalogVersion(OrCurrent(b, currentB));
    return pa && pb ? Sign(int64_t(*pa) - int64_t(*pb)) : 0;
}

// "2.1.0" against "2.0.5" gives 0, and "3.0.0" against "2.9.9" gives 1.
int CompareCatalogMajorVersions(const ZTString& a, const ZTString& b) {
    try {
        ZTString currentA, currentB;
        int64_t na[3], nb[3];
        if (!SplitVersion(OrCurrent(a, currentA), na, 1) || !SplitVersion(OrCurrent(b, currentB), nb, 1)) return 0;
        return Sign(na[0] - nb[0]);
    } catch (...) {
        return 0;
    }
}

// All three pieces must parse here, so "2.x.0" makes the result 0, whereas
// CompareCatalogMajorVersions would read it as 2.
int CompareMajorVersions(const ZTString& a, const ZTString& b) {
    try {
        int64_t na[3], nb[3];
        const ZTString first("1.0.0");
        if (!SplitVersion(IsEmpty(a) ? first : a, na) || !SplitVersion(IsEmpty(b) ? first : b, nb)) return 0;
        return Sign(na[0] - nb[0]);
    } catch (...) {
        return 0;
    }
}

// Tests membership, not order: any text outside the list, even an empty one, gives true.
bool IsLaterToolVersion(const ZTString& version) { return !IsListed(version, kEarlyToolVersions); }

bool IsKnownArchiveVersionText(const ZTString& version) { return IsListed(version, kKnownArchiveVersions); }

// An archive at "2.0.5" asked about "2.1.1" differs by 131077 - 131329 = -252, so it is supported.
// Equal versions satisfy both this and IsVersionAtLeast; a missing archive or malformed text fails
// both.
bool ZTCatalogData::IsVersionSupported(const ZTString& version) const {
    const std::optional<int64_t> difference = CompareArchive(*this, version);
    return difference && *difference <= 0;
}

bool ZTCatalogData::IsVersionAtLeast(const ZTString& version) const {
    const std::optional<int64_t> difference = CompareArchive(*this, version);
    return difference && *difference >= 0;
}

bool ZTCatalogData::IsKnownArchiveVersion() const {
    const Q4TCatalogArchive* archive = documents.GetArchive();
    return archive && IsKnownArchiveVersionText(archive->version);
}

} // namespace Zantor
