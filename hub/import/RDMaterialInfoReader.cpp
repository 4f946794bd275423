#include "hub/import/RDMaterialInfoReader.h"

#include <memory>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/catalog/PackagePaths.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kPageSkippedValues = 25;
// Which of the 25 skipped values of a page file's chunk are doubles (the others are 32-bit words).
constexpr bool kPageValueIsDouble[kPageSkippedValues] = {true,  false, true,  false, true,  true,  false,
                                                         true,  false, false, true,  false, true,  true,
                                                         false, true,  true,  false, true,  true,  false,
                                                         true,  true,  false, true};

int64_t Left(const ZTImportStream& stream, int64_t fileSize) { return fileSize - stream.GetPosition(); }

bool IsToneSecondLayout(uint32_t word) {
    const uint32_t high = word >> 16;
    return high >= 4 && high <= 8;
}

// The chunk's first 32-bit word; the rest is skipped.
bool SkipSubChunk(ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks) {
    if (!chunks.OpenChunk(stream, fileSize, false)) return false;
    stream.ReadUInt32LE();
    chunks.EndChunk(stream);
    return true;
}

} // namespace

void RDChunkReader::Reset() {
    m_depth = 0;
    m_sizes.clear();
    m_starts.clear();
}

bool RDChunkReader::OpenChunk(ZTImportStream& stream, int64_t fileSize, bool bigEndian) {
    const int64_t size = bigEndian ? stream.ReadUInt32BE() : stream.ReadUInt32LE();
    if (size > Left(stream, fileSize)) return false;
    ++m_depth;
    m_sizes.push_back(size);
    m_starts.push_back(stream.GetPosition());
    return true;
}

int64_t RDChunkReader::GetChunkRemaining(const ZTImportStream& stream) const {
    if (m_depth <= 0 || m_starts.empty()) return 0;
    return m_starts.back() + m_sizes.back() - stream.GetPosition();
}

void RDChunkReader::EndChunk(ZTImportStream& stream) {
    if (m_depth <= 0 || m_starts.empty()) return;
    --m_depth;
    const int64_t start = m_starts.back(), size = m_sizes.back();
    const int64_t position = stream.GetPosition();
    if (position < start + size) stream.Seek(start + size);
    m_sizes.pop_back();
    m_starts.pop_back();
}

int32_t ReadLegacyString(ZTString& out, ZTImportStream& stream, int32_t bigEndian, int64_t fileSize) {
    try {
        const uint16_t count = bigEndian ? stream.ReadUInt16BE() : stream.ReadUInt16LE();
        if (count == 0) return 1;
        if (count > Left(stream, fileSize)) return 0;
        std::vector<uint8_t> bytes(count);
        stream.ReadBytes(bytes.data(), count);
        SystemCodePageToString(out, bytes.data(), count);
        return 1;
    } catch (...) {
        // A short read is a failed string, which the readers answer.
        return 0;
    }
}

int32_t ReadToneFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks) {
    const uint32_t format = stream.ReadUInt32LE();
    if (IsToneSecondLayout(format)) {
        info.kind = kConvertKindToneSecondLayout;
        return 1;
    }
    info.kind = kConvertKindTone;
    stream.Seek(0);
    stream.ReadUInt32LE();
    stream.ReadUInt16LE();
    if (!chunks.OpenChunk(stream, fileSize, false)) return 0;
    const int32_t entries = int32_t(stream.ReadUInt32LE());
    if (!SkipSubChunk(stream, fileSize, chunks)) return 0;
    if (entries >= 2 && !SkipSubChunk(stream, fileSize, chunks)) return 0;
    chunks.EndChunk(stream);

    if (!chunks.OpenChunk(stream, fileSize, false)) return 0;
    if (!ReadLegacyString(info.name, stream, 0, fileSize)) return 0;
    stream.ReadUInt32LE();
    if (chunks.GetChunkRemaining(stream) > 0) stream.ReadUInt32LE();
    if (chunks.GetChunkRemaining(stream) > 0 && !ReadLegacyString(info.comment, stream, 0, fileSize)) return 0;
    return 1;
}

int32_t ReadPageFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks) {
    info.kind = kConvertKindPage;
    stream.ReadUInt32BE();
    stream.ReadUInt16BE();
    stream.ReadUInt32BE();
    if (!chunks.OpenChunk(stream, fileSize, true)) return 0;
    for (bool isDouble : kPageValueIsDouble) {
        if (isDouble) stream.ReadDoubleBE();
        else stream.ReadUInt32BE();
    }
    chunks.EndChunk(stream);
    return ReadLegacyString(info.name, stream, 0, fileSize);
}

int32_t ReadInfoFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks,
                         const ZTString& folder) {
    if (!chunks.OpenChunk(stream, fileSize, false)) return 0;
    info.kind = int32_t(stream.ReadUInt16LE());
    info.infoValue = stream.ReadUInt32LE();
    ZTString dropped, dataName;
    if (!ReadLegacyString(info.name, stream, 0, fileSize) || !ReadLegacyString(info.comment, stream, 0, fileSize) ||
        !ReadLegacyString(dropped, stream, 0, fileSize) || !ReadLegacyString(dataName, stream, 0, fileSize))
        return 0;
    // The data name comes from the file: only a path that stays inside its folder, through no link, is
    // taken; any other leaves the material unidentified, so that no outside file enters a package.
    if (IsEmpty(dataName)) {
        info.dataPath = folder;
        AppendPath(info.dataPath, dataName);
    } else {
        // A drive or a leading separator names a place of its own, never one in the folder.
        const std::u16string_view name = dataName.GetView();
        if (name.find(u':') != name.npos || name.front() == u'\\' || name.front() == u'/') return 0;
        try {
            info.dataPath = JoinInside(folder, dataName);
        } catch (const ZTFileException&) {
            return 0;
        }
        if (!PassesNoLinkBelow(info.dataPath, folder)) return 0;
    }
    info.thumbnailPath = folder;
    AppendPath(info.thumbnailPath, ZTString("icon.jpg"));
    return 1;
}

bool IsModelFileExtension(const ZTString& extension) {
    for (const char* known : {"lwo", "lws", "obj", "6kt", "6kh"})
        if (ZTString::IsEqual(extension, ZTString(known), 1)) return true;
    return false;
}

bool IsFileNamed(const ZTString& path, const ZTString& name) {
    try {
        ZTString last;
        GetFileName(last, path);
        return IsSamePathText(last, name);
    } catch (...) {
        // Any path that cannot be taken apart names nothing.
        return false;
    }
}

int32_t ReadMaterialInfoAt(SMaterialConvertInfo& info, const ZTString& path, RDChunkReader& chunks) {
    info = SMaterialConvertInfo();
    chunks.Reset();
    try {
        const auto open = [&path](int64_t& size) {
            auto file = std::make_shared<ZTFileStream>(path, 2, 4, 0);
            size = file->GetSize();
            return std::make_unique<ZTImportStream>(file);
        };
        int64_t size = 0;
        if (HasExtension(path, ZTString("tne"))) {
            auto stream = open(size);
            return ReadToneFileInfo(info, *stream, size, chunks);
        }
        if (HasExtension(path, ZTString("mpz"))) {
            auto stream = open(size);
            if (!ReadPageFileInfo(info, *stream, size, chunks)) return 0;
            info.dataPath = path;
            return 1;
        }
        if (HasExtension(path, ZTString("mfd"))) {
            ZTString folder;
            GetParentPath(folder, path);
            auto stream = open(size);
            return ReadInfoFileInfo(info, *stream, size, chunks, folder);
        }
        if (IsFileNamed(path, ZTString("icon.jpg"))) return 1;
        // A link among the sources would bring its target, from wherever it lies, into a package.
        if (IsLinkPath(path)) return 0;
        ZTString extension;
        GetExtension(extension, path);
        if (ZTImageFile::IsSupportedFile(extension)) info.kind = kConvertKindPicture;
        else if (IsModelFileExtension(extension)) info.kind = kConvertKindModelFile;
        else return 1;
        GetFileTitle(info.name, path);
        info.dataPath = path;
        return 1;
    } catch (...) {
        // A file that cannot be opened or ends early is not identified; the walk skips it.
        return 0;
    }
}

bool IsMaterialInfoConvertible(const SMaterialConvertInfo& info) {
    const auto dataExtension = [&info] {
        ZTString extension;
        try {
            GetExtension(extension, info.dataPath);
        } catch (...) {
            // A data path without a last component has no extension.
        }
        return extension;
    };
    switch (info.kind) {
    case kConvertKindNone: return false;
    case kConvertKindTemplate:
    case kConvertKindComicLayer:
    case kConvertKindLayerTemplate:
    case kConvertKindComicMaterial:
    case kConvertKindPageTemplate:
    case kConvertKindTone:
    case kConvertKindPage: return true;
    case kConvertKindImage:
    case kConvertKindPicture: return ZTImageFile::IsSupportedFile(dataExtension());
    case kConvertKind3DModel:
    case kConvertKind3DScene:
    case kConvertKindModelFile: return IsModelFileExtension(dataExtension());
    default: return false;
    }
}

} // namespace Zantor::Rhodane
