/*
 * Gives callers simple results from operations that may throw or need converted input. Path and
 * archive helpers bring separators to the local form before calling the path functions or the
 * installed zip services, and turn failures into false or an empty string. Number helpers share
 * one decimal parser and differ in what they return when it refuses the text. The stream helpers
 * translate the path first and report a failure through the stream's own state.
 */
#include "framework/foundation/ZTConversion.h"

#include <boost/rational.hpp>
#include <cstring>
#include <fstream>
#include <string_view>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZipServices.h"
// Only the value's inline byte accessor is used, so the graphics library need not be linked.
#include "framework/foundation/ZTUuid.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

// Integer division drops the fraction toward zero, so -7/2 gives -3. When the text does not parse,
// out is left untouched.
bool ParseQuotient(int64_t& out, const ZTString& string) {
    ZTRational value;
    if (!ParseDecimal(value, string)) return false;
    out = value.numerator() / value.denominator();
    return true;
}

// Large values wrap and are not clamped: 4294967297 gives 1, and 2147483648 gives -2147483648.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

} // namespace

ZTString GetPathSeparator() { return ZTString(u"\\"); }

void SlashPathToLocal(ZTString& out, const ZTString& path) {
    ZTString text;
    // The test must come before the slashes are converted, since it looks for "./". So "a/b"
    // becomes ".\a\b", while "../x" already contains "./" and gets no prefix.
    if (!Contains(path, ZTString("./"))) text = ZTString("./");
    text.Append(path);
    SlashesToBackslashes(out, text);
}

void LocalPathToSlash(ZTString& out, const ZTString& path) {
    // Every leading dot component goes, not only the first: the reader puts one back, so a second one left
    // here would be dropped by the next writing instead, and a stored path would change at each saving.
    const std::u16string_view view = path.GetView();
    size_t start = 0;
    // The length is checked before two units are read, so a lone "." stays. "././a" loses four
    // units and leaves "a"; "../a" is kept, because its second unit is a dot and not a separator.
    while (view.size() - start >= 2 && view[start] == u'.' && (view[start + 1] == u'\\' || view[start + 1] == u'/'))
        start += 2;
    const ZTString text(view.substr(start));
    BackslashesToSlashes(out, text);
}

bool SplitFolderAndName(const ZTString& path, ZTString& folder, ZTString& name) {
    ZTString local;
    SlashesToBackslashes(local, path);
    bool isFolder = false;
    try {
        isFolder = PathExists(local) && IsFolder(local);
    } catch (const std::exception&) {
        // A failed query counts as "not a folder", and the path is then split by its text alone.
        isFolder = false;
    }
    ZTString folderText, nameText;
    if (isFolder) {
        folderText = local;
    } else {
        try {
            GetParentPath(folderText, local);
        } catch (const ZTException&) {
            // Only a ZTException is taken to mean that there is no parent; other exceptions reach
            // the caller. The outputs have not been touched yet.
            return false;
        }
        GetFileName(nameText, local);
    }
    // The empty component is appended for the closing "\" that the folder must have, whichever
    // branch supplied it.
    AppendPath(folderText, ZTString());
    folder = std::move(folderText);
    name = std::move(nameText);
    return true;
}

void ResolveRelativePathOrEmpty(ZTString& out, const ZTString& baseFolder, const ZTString& relative) {
    try {
        ResolveRelativePath(out, relative, baseFolder);
    } catch (...) {
        // Clears whatever out held before the call or received before the failure, so a caller can
        // test for empty alone.
        out.Clear();
    }
}

bool ZipPathNoThrow(const ZTString& sourcePath, const ZTString& archivePath) {
    try {
        // Fetched inside the try, so a failure to get the services also ends as false. Only the
        // source has its slashes converted; the archive path is passed on as given.
        const SZipServices zip = GetZipServices();
        ZTString source;
        SlashesToBackslashes(source, sourcePath);
        zip.zipPath(archivePath, source);
        return true;
    } catch (...) {
        return false;
    }
}

bool ExtractZipNoThrow(const ZTString& archivePath, ZTStringList* paths, const ZTString& destinationFolder) {
    try {
        const SZipServices zip = GetZipServices();
        ZTString archive, destination;
        SlashesToBackslashes(archive, archivePath);
        SlashesToBackslashes(destination, destinationFolder);
        if (paths) return zip.extractZipCollect(destination, archive, *paths) != 0;
        return zip.extractZip(destination, archive) != 0;
    } catch (...) {
        return false;
    }
}

int32_t StringToInt(const ZTString& string) {
    int64_t value = 0;
    return ParseQuotient(value, string) ? Low32(value) : 0;
}

int32_t StringToIntOrInvalid(const ZTString& string) {
    int64_t value = 0;
    // The text "-1" gives this same result, so -1 alone does not prove that parsing failed.
    return ParseQuotient(value, string) ? Low32(value) : -1;
}

double StringToDouble(const ZTString& string) {
    ZTRational value;
    if (!ParseDecimal(value, string)) return 0.0;
    // Both parts become double before the division; dividing them as integers would turn 1/2 into
    // 0.
    return static_cast<double>(value.numerator()) / static_cast<double>(value.denominator());
}

bool StdStringToString(ZTString& out, const std::string& text) {
    const size_t end = text.find('\0');
    const size_t count = end == std::string::npos ? text.size() : end;
    SystemCodePageToString(out, text.data(), static_cast<int32_t>(count));
    return true;
}

bool StringToStdString(std::string& out, const ZTString& string) {
    // Empty text returns early, so the copy below never depends on the byte pointer of an empty
    // conversion.
    if (string.GetLength() == 0) {
        out.clear();
        return true;
    }
    ZTData bytes;
    StringToSystemCodePage(bytes, string);
    out.assign(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
    return true;
}

void OpenStdInputFile(std::ifstream& stream, const ZTString& path) {
    const std::string unixPath = w32c::ToUnixPath(path.GetView(), false);
    // An empty result means the path could not be translated. Setting failbit makes this look like
    // a failed open, so callers need only one check on the stream.
    if (unixPath.empty()) {
        stream.setstate(std::ios::failbit);
        return;
    }
    stream.open(unixPath, std::ios::in | std::ios::binary);
}

void OpenStdOutputFile(std::ofstream& stream, const ZTString& path) {
    const std::string unixPath = w32c::ToUnixPath(path.GetView(), true);
    if (unixPath.empty()) {
        stream.setstate(std::ios::failbit);
        return;
    }
    stream.open(unixPath, std::ios::out | std::ios::binary | std::ios::trunc);
}

void UuidToString(ZTString& out, const ZTUuid& uuid) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const ZTUuid::Bytes& bytes = uuid.GetBytes();
    // 32 digits and 4 dashes fill the array exactly. There is no terminating zero, which is why
    // the length is passed to Assign.
    char16_t text[36];
    int32_t n = 0;
    for (int i = 0; i < 16; ++i) {
        // The high half of the byte goes first, so 0xA7 is written as "a7".
        text[n++] = kDigits[bytes[size_t(i)] >> 4];
        text[n++] = kDigits[bytes[size_t(i)] & 0x0F];
        if (i == 4 || i == 6 || i == 8 || i == 10) text[n++] = u'-';
    }
    out.Assign(text, n);
}

} // namespace Zantor
