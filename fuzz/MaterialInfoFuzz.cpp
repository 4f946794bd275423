// The three readers of the earlier products' source files over the input (its first byte picks the tone, page or
// information reader): whatever the bytes, a reader answers 0 or 1 without reading past the end, and an answer of 1
// leaves a kind its reader gives.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "fuzz/FuzzKit.h"
#include "hub/import/RDMaterialInfoReader.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// The byte that picks the reader is stripped off, and the rest becomes a stream handed to that
// reader together with its length, a chunk reader and an empty info record. Exceptions count as an
// answer of 0, and the checks on the answer, the chunk depth and the kind follow. WriteSeeds
// builds one or two inputs for each reader with small lambdas for its number, text and chunk
// forms.
void WriteSeeds(const std::string& folder) {
    const auto put = [&folder](const char* name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    const auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    // Texts carry a 16-bit length, low byte first: "name" becomes 04 00 and four characters.
    const auto str = [](const std::string& s) { return std::string{char(s.size()), char(s.size() >> 8)} + s; };
    // The size in front counts the body alone, so sub is 4 and then 7, eight bytes in all.
    const auto chunk = [&](const std::string& body) { return le32(uint32_t(body.size())) + body; };
    const std::string sub = chunk(le32(7));
    put("tone", std::string(1, '\0') + le32(0x00030001) + std::string(2, '\0') + chunk(le32(2) + sub + sub) +
                    chunk(str("name") + le32(1) + le32(2) + str("comment")));
    put("tone-second", std::string(1, '\0') + le32(0x00050000));
    std::string values;
    for (char k : std::string("dIdIddIdIIdIddIddIddIddId")) values += k == 'd' ? std::string(8, '\0') : be32(3);
    put("page", std::string(1, '\1') + be32(1) + std::string(2, '\0') + be32(3) + be32(uint32_t(values.size())) +
                    values + str("page"));
    // The braces make a string of the two bytes 8 and 0, not eight zero bytes.
    put("info", std::string(1, '\2') + chunk(std::string{8, 0} + le32(5) + str("n") + str("c") + str("") +
                                             str("data.png")));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) return 0;
    auto bytes = std::make_shared<ZTDataStream>();
    // An input of one byte leaves the stream empty, with a file size of 0.
    if (size > 1) bytes->Write(data + 1, int32_t(size - 1));
    bytes->Seek(0);
    const int64_t fileSize = int64_t(size - 1);
    ZTImportStream stream(bytes);
    RDChunkReader chunks;
    SMaterialConvertInfo info;
    int32_t answer = 0;
    try {
        switch (data[0] % 3) {
        case 0: answer = ReadToneFileInfo(info, stream, fileSize, chunks); break;
        case 1: answer = ReadPageFileInfo(info, stream, fileSize, chunks); break;
        default: answer = ReadInfoFileInfo(info, stream, fileSize, chunks, ZTString("C:\\m")); break;
        }
    } catch (...) {
        // A short read: the caller answers 0.
        answer = 0;
    }
    if (answer != 0 && answer != 1) __builtin_trap();
    // A reader that threw may leave chunks open, so a positive depth is accepted; below zero, more
    // chunks were closed than opened.
    if (chunks.GetDepth() < 0) __builtin_trap();
    if (answer == 1) {
        if (data[0] % 3 == 0 && info.kind != kConvertKindTone && info.kind != kConvertKindToneSecondLayout)
            __builtin_trap();
        if (data[0] % 3 == 1 && info.kind != kConvertKindPage) __builtin_trap();
        // The information reader may give any kind that fits 16 unsigned bits, so only the range
        // is checked.
        if (data[0] % 3 == 2 && (info.kind < 0 || info.kind > 0xFFFF)) __builtin_trap();
    }
    return 0;
}
