// The profile reader over any bytes: a colour-space code of the table and a description, never a crash.
// With QV_FUZZ_WRITE_SEEDS set to a folder, the program only writes its seeds there: display profiles as
// the tests make them (both description kinds, each set of tone curves) and one header per colour space.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/graphics/color/ZTICCProfile.h"
#include "testkit/ColorProfiles.h"

using namespace Zantor;

namespace {

void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "seed %s not written\n", name.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

void WriteSeeds(const std::string& folder) {
    using W = testkit::IccProfileWriter;
    WriteSeed(folder, "mluc.icc", testkit::MakeDisplayProfile("rgb", W::Mluc({{"ja", u"日本語の説明"}, {"en", u"English"}})));
    WriteSeed(folder, "v2.icc", testkit::MakeDisplayProfile("rgb", W::TextDescription("Plain v2"), 0x02100000));
    for (const char* trcs : {"", "b", "rg"})
        WriteSeed(folder, std::string("trc-") + trcs + ".icc", testkit::MakeDisplayProfile(trcs, W::Mluc({{"en", u"t"}})));
    const char* spaces[][2] = {{"mntr", "GRAY"}, {"spac", "Lab "}, {"prtr", "CMYK"}, {"scnr", "CMY "}, {"spac", "YCbr"}};
    int index = 0;
    for (const auto& [deviceClass, space] : spaces) {
        W w(deviceClass, space, "XYZ ", 0x04300000);
        w.AddTag("desc", W::Mluc({{"en", u"space"}}));
        WriteSeed(folder, "space-" + std::to_string(index++) + ".icc", w.Bytes());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzkit::WriteSeedsWhenAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    SICCProfileInfo info(data, size);
    if (info.colorSpace < 0 || info.colorSpace > 6) __builtin_trap();
    if (!info.readable && (info.colorSpace != 0 || info.description.GetLength() != 0)) __builtin_trap();
    return 0;
}
