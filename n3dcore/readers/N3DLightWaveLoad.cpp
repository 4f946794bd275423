/*
 * Opens a LightWave file, recognises its kind from the leading bytes and passes it to the matching
 * object or scene reader. The entry points differ just in the kind they expect, and a file of
 * another kind gives null. Detection and the object readers share one buffered reader, so an
 * object reader carries on behind the 12 header bytes, while a scene gets a new reader over the
 * same stream. The chunk primitives at the end read big-endian values and move the reader as they
 * go.
 */
#include "n3dcore/readers/N3DLightWaveLoad.h"

#include <exception>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "n3dcore/readers/N3DLWO2Reader.h"
#include "n3dcore/readers/N3DLWOBReader.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"

namespace N3DCore {

using Zantor::ZTData;
using Zantor::ZTImportStream;
using Zantor::ZTStream;
using Zantor::ZTString;

namespace {

N3DObjectLayer* LoadKind(const N3DString& path, N3DLightWaveLoadSettings* settings, int32_t kind) {
    const ZTString& text = path.GetString();
    if (!Zantor::PathExists(text)) return nullptr;
    if (Zantor::IsFolder(text)) return nullptr;
    // Whatever is thrown while opening or parsing ends here, so the caller sees a null layer for
    // it, as for a missing path or a folder.
    try {
        // Open an existing file, reading, others may read too.
        std::shared_ptr<ZTStream> stream = std::make_shared<Zantor::ZTFileStream>(text, 2, 1, 0);
        ZTImportStream reader(stream);
        return LoadLightWaveFile(text, std::move(stream), &reader, kind, settings);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// The test looks at the member, since the move has emptied the parameter. A null stream leaves
// reader null too.
N3DImportStreamHolder::N3DImportStreamHolder(std::shared_ptr<ZTStream> s) : stream(std::move(s)) {
    if (stream) reader = std::make_shared<ZTImportStream>(stream);
}

N3DImportStreamHolder::~N3DImportStreamHolder() {
    reader.reset();
    stream.reset();
}

N3DObjectLayer* LoadLWOBFile(const N3DString& path, N3DLightWaveLoadSettings* settings) {
    return LoadKind(path, settings, kLightWaveLWOB);
}

N3DObjectLayer* LoadLWO2File(const N3DString& path, N3DLightWaveLoadSettings* settings) {
    return LoadKind(path, settings, kLightWaveLWO2);
}

N3DObjectLayer* LoadLWSFile(const N3DString& path, N3DLightWaveLoadSettings* settings) {
    return LoadKind(path, settings, kLightWaveScene);
}

N3DObjectLayer* LoadLightWaveFile(const ZTString& path, std::shared_ptr<ZTStream> stream, ZTImportStream* reader,
                                  int32_t expectedKind, N3DLightWaveLoadSettings* settings) {
    // Detection has to come first, as the branches below move the stream away. An LWLO file is
    // recognised but has no branch, so it ends in null even if that kind is expected.
    const int32_t kind = DetectLightWaveFileKind(path, stream, reader);
    if (kind == kLightWaveNone || kind != expectedKind) return nullptr;
    switch (kind) {
    case kLightWaveLWOB:
        return ReadLWOBObject(path, std::move(stream), reader);
    case kLightWaveLWO2: {
        N3DLWO2Reader context(settings);
        return ReadLWO2Object(context, path, std::move(stream), *reader);
    }
    case kLightWaveScene: {
        // The scene text is read again from its first byte.
        N3DLWSReadContext context(settings);
        N3DImportStreamHolder holder(std::move(stream));
        return ReadLWSScene(context, path, holder);
    }
    default:
        return nullptr;
    }
}

int32_t DetectLightWaveFileKind(const ZTString& /*path*/, const std::shared_ptr<ZTStream>& stream,
                                ZTImportStream* reader) {
    if (!stream || !reader) return kLightWaveNone;
    const uint32_t first = reader->ReadUInt32BE();
    if (IsChunkID(first, "LWSC")) return kLightWaveScene;
    if (!IsChunkID(first, "FORM")) return kLightWaveNone;
    // The form's length goes unused; reading it brings the reader to the type at byte 8.
    reader->ReadUInt32BE();
    const uint32_t type = reader->ReadUInt32BE();
    if (IsChunkID(type, "LWOB")) return kLightWaveLWOB;
    if (IsChunkID(type, "LWO2")) return kLightWaveLWO2;
    if (IsChunkID(type, "LWLO")) return kLightWaveLWLO;
    return kLightWaveNone;
}

bool IsChunkID(uint32_t id, const char* text) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // A text shorter than four characters matches nothing and is not read past its terminator.
        // "LWOB" builds up to 0x4C574F42.
        if (!text[i]) return false;
        value = (value << 8) | uint8_t(text[i]);
    }
    return id == value;
}

bool ReadLWOString(ZTString& out, ZTData& buffer, ZTImportStream& reader, int64_t end) {
    if (end < 0) end = reader.GetStreamSize();
    buffer.SetSize(0);
    int64_t used = 0;
    bool terminated = false;
    while (reader.GetPosition() < end) {
        const uint8_t c = reader.ReadUInt8();
        // The terminator counts too: "AB" takes 3 bytes and so a pad byte follows, "ABC" takes 4
        // and has none.
        ++used;
        if (c == 0) {
            terminated = true;
            break;
        }
        buffer.Append(&c, 1);
    }
    // The text and its terminator take an even number of bytes.
    if (terminated && (used & 1) && reader.GetPosition() < end) reader.ReadUInt8();
    // Even for an empty text the reader has moved past the terminator and its pad byte.
    if (buffer.GetSize() == 0) return false;
    ZTString text;
    if (!Zantor::DecodeTextBytes(text, buffer)) return false;
    out = text;
    return true;
}

// A first byte of 0xFF marks the long form, so the two bytes are read again as part of four. Bytes
// 01 02 give 258 with size 2; FF 01 00 00 give 65536 with size 4.
uint32_t ReadLWOIndex(ZTImportStream& reader, int32_t& size) {
    const uint16_t small = reader.ReadUInt16BE();
    if (small < 0xFF00) {
        size = 2;
        return small;
    }
    reader.Seek(reader.GetPosition() - 2);
    size = 4;
    return reader.ReadUInt32BE() & 0x00FFFFFFu;
}

// Negating both axes is a half turn about y, not a reflection, so the triangles keep their
// winding. Normals are left as they are.
void MirrorPointsXZ(N3DMesh* mesh) {
    if (!mesh) return;
    for (Imath::V3f& p : mesh->positions) {
        p.x = -p.x;
        p.z = -p.z;
    }
}

ZTString ReplaceAll(const ZTString& text, const ZTString& search, const ZTString& replacement) {
    ZTString result(text);
    ZTString::ReplaceAll(result, search, replacement);
    return result;
}

N3DString SanitizeName(const N3DString& name) {
    ZTString text = ReplaceAll(name.GetString(), ZTString("\\"), ZTString("_"));
    text = ReplaceAll(text, ZTString("/"), ZTString("_"));
    text = ReplaceAll(text, ZTString(":"), ZTString("_"));
    return N3DString(text);
}

} // namespace N3DCore
