#pragma once
// Helpers of the motion document tests: streams in memory, hand-made binary bodies and headers.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTString.h"
#include "velkor/file/VKCExporterManager.h"
#include "velkor/motion/VKCXmlTreeBinary.h"

namespace motiontest {

inline std::string Utf8(const Zantor::ZTString& s) {
    Zantor::ZTData d;
    Zantor::StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}

inline std::vector<uint8_t> StreamBytes(const std::shared_ptr<Zantor::ZTDataStream>& stream) {
    return std::vector<uint8_t>(stream->GetBytes(), stream->GetBytes() + stream->GetSize());
}

inline std::shared_ptr<Zantor::ZTDataStream> StreamOf(const std::vector<uint8_t>& bytes) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    if (!bytes.empty()) stream->Write(bytes.data(), int32_t(bytes.size()));
    stream->Seek(0);
    return stream;
}

inline std::vector<uint8_t> WriteTree(const Velkor::VKCXmlTreeBinary& tree) {
    auto stream = std::make_shared<Zantor::ZTDataStream>();
    tree.Write(stream, Velkor::VKCXmlTreeBinary::Signature);
    return StreamBytes(stream);
}

// A body built byte by byte, independent of the writer.
struct Body {
    std::vector<uint8_t> bytes;

    Body& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Body& F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return I32(int32_t(bits));
    }
    Body& Raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    // A table entry: its LEB128 length and its bytes.
    Body& Text(const std::string& s) {
        for (size_t n = s.size();;) {
            const uint8_t low = n & 0x7F;
            n >>= 7;
            bytes.push_back(n ? uint8_t(low | 0x80) : low);
            if (!n) break;
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The table every written document starts with: "null" and the 21 type names, then the extra texts.
    Body& StandardTable(const std::vector<std::string>& extra) {
        I32(int32_t(22 + extra.size()));
        Text("null");
        for (const char* t : Velkor::VKCXmlTreeBinary::TypeNames) Text(t);
        for (const auto& s : extra) Text(s);
        return *this;
    }
};

// The header with the tag "binc" and the body's CRC, or "bin " and no check.
inline std::vector<uint8_t> Framed(const std::vector<uint8_t>& body, bool withCrc = true) {
    std::vector<uint8_t> out = {'c', 'm', 't', ' ', '0', '1', '0', '0', 'b', 'i', 'n', uint8_t(withCrc ? 'c' : ' ')};
    const uint32_t crc = withCrc ? Velkor::serialize::ComputeCrc32(body.data(), body.size()) : 0x5A5A5A5Au;
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(crc >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace motiontest
