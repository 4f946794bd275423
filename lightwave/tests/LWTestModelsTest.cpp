// The SURF, CLIP and ENVL bodies of Debian's test models, cut out by an independent Python walker:
// parsed, packed and parsed again.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWClip.h"
#include "lightwave/LWEnvelope.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWMaterial.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/tests/LWCapture.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/PythonOracle.h"

using lwtest::Capture;
using lwtest::Context;
using lwtest::ModelBody;

namespace {

// Parse, dump, pack; parse the packed bytes, dump and pack again.
struct RoundTrip {
    // packed and dump come from the file's body, repacked and redump from packed. The two pairs
    // are equal when the library reads back just what it wrote.
    std::vector<uint8_t> packed, repacked;
    std::string dump, redump;
};

// Record comes first because callers have to name it; the types of the library calls are deduced
// from the arguments.
template <typename Record, typename Parse, typename Size, typename Pack, typename Dump, typename Free>
RoundTrip Run(const std::vector<uint8_t>& body, Parse parse, Size size, Pack pack, Dump dump, Free release) {
    RoundTrip r;
    Context c;
    // One pass: parse, measure, pack, dump, free. The size comes before packing because the output
    // is made exactly that long and then written into. Each pass has its own record, so the second
    // sees only what the packed bytes carry.
    auto once = [&](const std::vector<uint8_t>& in, std::vector<uint8_t>& out, std::string& text) {
        Record record;
        parse(c.get(), int32_t(in.size()), in.data(), &record);
        out.assign(size_t(size(c.get(), &record)), 0);
        // Pack gets the vector and not a pointer, so that a wrapper can pass its length on, as for
        // clips, or replace the content, as for envelopes.
        pack(c.get(), out, &record);
        Capture capture;
        dump(c.get(), &record, capture.Stream());
        text = capture.Text();
        release(c.get(), &record);
    };
    once(body, r.packed, r.dump);
    once(r.packed, r.repacked, r.redump);
    return r;
}

// Asks for an envelope's computed size apart from the round trip, where the packed form is the
// input itself and the computed size would be lost.
int32_t LWEnvelopeSizeOf(const std::vector<uint8_t>& body) {
    LWEnvelope e;
    LWEnvelopeParse(nullptr, int32_t(body.size()), body.data(), &e);
    const int32_t size = LWEnvelopeSize(nullptr, &e);
    LWEnvelopeFree(nullptr, &e);
    return size;
}

// Picks the library calls by the body's kind; whatever is not SURF2, SURFB or CLIP is taken as an
// envelope.
RoundTrip RoundTripOf(const ModelBody& b) {
    if (b.kind == "SURF2")
        return Run<LWO2SurfaceChunks>(
            b.body, LWO2SurfParse, LWO2SurfSize,
            [](LWObjectContext* ctx, std::vector<uint8_t>& out, LWO2SurfaceChunks* s) { LWO2SurfPack(ctx, out.data(), s); },
            LWO2SurfDump, LWO2SurfFree);
    if (b.kind == "SURFB")
        return Run<LWOBSurfaceChunks>(
            b.body, LWOBSurfParse, LWOBSurfSize,
            [](LWObjectContext* ctx, std::vector<uint8_t>& out, LWOBSurfaceChunks* s) { LWOBSurfPack(ctx, out.data(), s); },
            LWOBSurfDump, LWOBSurfFree);
    if (b.kind == "CLIP")
        return Run<LWClip>(
            b.body, LWClipParse, LWClipSize,
            [](LWObjectContext* ctx, std::vector<uint8_t>& out, LWClip* s) {
                LWClipSerialise(ctx, out.data(), int32_t(out.size()), s);
            },
            LWClipDump, LWClipFree);
    // The library has no envelope packer: the body itself stands for the packed form, sized as it computes.
    return Run<LWEnvelope>(
        b.body, LWEnvelopeParse, LWEnvelopeSize,
        [&](LWObjectContext*, std::vector<uint8_t>& out, LWEnvelope*) { out = b.body; }, LWEnvelopeDump, LWEnvelopeFree);
}

// Where a sub-chunk stands, and the ids the library keeps there (the others it logs and drops).
enum Level { kSurface2, kBlock, kHeader, kMap, kSurfaceB, kClip };

// The sets stand in the order of Level, which is their index, so a new level needs its set at the
// same place. Ids are four bytes long, hence the space in "HUE ". The same id can count in one
// place and not in another: AXIS is kept in a block and in its header, not in a texture map.
bool Kept(Level level, const std::string& id) {
    static const std::set<std::string> kIds[] = {
        {"COLR", "DIFF", "LUMI", "SPEC", "REFL", "TRAN", "TRNL", "GLOS", "SHRP", "BUMP", "SIDE", "SMAN",
         "RFOP", "RIMG", "RSAN", "TROP", "TIMG", "TSAN", "RIND", "CLRH", "CLRF", "ADTR", "GLOW", "LINE",
         "LCOL", "LSIZ", "AVAL", "GVAL", "ALPH", "CMNT", "VCOL", "RBLR", "TBLR", "BLOK"},
        {"IMAP", "PROC", "GRAD", "SHDR", "TMAP", "PROJ", "AXIS", "FLAG", "IMAG", "WRAP", "WRPW", "WRPH", "VMAP",
         "AAST", "PIXB", "STCK", "TAMP", "COLR", "VALU", "FTPS", "ITPS", "ETPS", "GRST", "GREN", "FUNC"},
        {"CHAN", "NAME", "OPAC", "ENAB", "NEGA", "AXIS"},
        {"CNTR", "SIZE", "ROTA", "FALL", "OREF", "CSYS"},
        {"COLR", "FLAG", "DIFF", "LUMI", "SPEC", "REFL", "TRAN", "VDIF", "VLUM", "VSPC", "VRFL", "VTRN", "GLOS",
         "RFLT", "RIMG", "RSAN", "RIND", "EDGE", "SMAN", "GLOW", "ALPH", "SPBF", "BTEX", "CTEX", "DTEX", "LTEX",
         "RTEX", "STEX", "TTEX", "TFLG", "TREF", "TSIZ", "TCTR", "TFAL", "TVEL", "TCLR", "TVAL", "TAMP", "TFP0",
         "TFP1", "TFP2", "TFP3", "TFP4", "TIP0", "TIP1", "TIP2", "TIP3", "TIP4", "TSP0", "TSP1", "TSP2", "TSP3",
         "TSP4", "TFRQ", "TIMG", "TALP", "TWRP", "TAAS", "TOPC", "IMSQ", "FLYR", "IMCC", "SHDR", "SDAT"},
        {"STIL", "ISEQ", "ANIM", "XREF", "STCC", "CONT", "BRIT", "SATR", "HUE ", "GAMM", "NEGA", "CROP", "ALPH",
         "COMP", "IFLT", "PFLT", "FLAG", "TIME", "AMOD"},
    };
    return kIds[level].count(id) > 0;
}

// A body's kept sub-chunks sorted, recursively inside blocks, texture maps and block headers (after the
// ordinal): a packed body with the same canonical form as the file's differs from it only in the order of
// its sub-chunks and in what the library drops.
std::string Canonical(const uint8_t* p, size_t n, Level level) {
    std::vector<std::string> parts;
    size_t at = 0;
    // Six bytes are the least a sub-chunk has: an id of four and a size of two, high byte first.
    while (at + 6 <= n) {
        const std::string id(reinterpret_cast<const char*>(p + at), 4);
        // A size that runs past the end is cut to the bytes that are there.
        const size_t end = std::min(n, at + 6 + ((size_t(p[at + 4]) << 8) | p[at + 5]));
        const uint8_t* body = p + at + 6;
        const size_t length = end - at - 6;
        std::string content;
        if (level == kSurface2 && id == "BLOK") {
            content = Canonical(body, length, kBlock);
        } else if (level == kBlock && id == "TMAP") {
            content = Canonical(body, length, kMap);
        } else if (level == kBlock && (id == "IMAP" || id == "PROC" || id == "GRAD" || id == "SHDR")) {
            // The ordinal is a string with its zero, padded to an even length: "A" takes 2 bytes,
            // "AB" takes 3 + 1 = 4. It stays in front of the header's sub-chunks, which alone are
            // sorted.
            size_t ordinal = 0;
            while (ordinal < length && body[ordinal]) ++ordinal;
            ordinal = std::min(length, ordinal + 1 + ((ordinal + 1) & 1));
            content = std::string(reinterpret_cast<const char*>(body), ordinal) + Canonical(body + ordinal, length - ordinal, kHeader);
        } else {
            content.assign(reinterpret_cast<const char*>(body), length);
        }
        // Containers are sized again after their dropped parts.
        std::string head(reinterpret_cast<const char*>(p + at), 4);
        // The size is that of the canonical content, high byte first: 258 bytes give 01 02. A
        // block that loses an unknown sub-chunk of 4 bytes shrinks by 10 and so matches a packed
        // block without it.
        head += char(content.size() >> 8);
        head += char(content.size());
        if (Kept(level, id)) parts.push_back(head + content);
        at = end;
    }
    // Fewer than six bytes cannot be a sub-chunk; they are kept as they stand, so that stray bytes
    // at the end count as a difference.
    if (at < n) parts.emplace_back(reinterpret_cast<const char*>(p + at), n - at);
    // Whole parts are sorted, with id, size and content, so repeated ids such as several blocks
    // get one fixed order too.
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& part : parts) joined += part;
    return joined;
}

std::string Canonical(const ModelBody& b, const std::vector<uint8_t>& body) {
    // Envelopes do not come here, as the test moves on before it compares canonical forms.
    const Level level = b.kind == "SURF2" ? kSurface2 : b.kind == "SURFB" ? kSurfaceB : kClip;
    return Canonical(body.data(), body.size(), level);
}

// The top-level sub-chunks of a body as "id size hex" lines, for messages.
std::string Listing(const std::vector<uint8_t>& b) {
    std::string out;
    for (size_t at = 0; at + 6 <= b.size();) {
        const size_t size = (size_t(b[at + 4]) << 8) | b[at + 5];
        const size_t end = std::min(b.size(), at + 6 + size);
        // The size is printed as declared, but at most 40 bytes follow as hex, to keep messages
        // short.
        out += std::string(reinterpret_cast<const char*>(&b[at]), 4) + " " + std::to_string(size) + " " +
               testkit::Hex(&b[at + 6], std::min<size_t>(end - at - 6, 40)) + "\n";
        at = end;
    }
    return out;
}

// Bodies whose packed sub-chunks differ from the file's in more than their order, each with the reason.
const std::map<std::string, const char*> kReshaped = {
    {"LWO2/box_2uv_1unused.lwo CLIP 1", "STIL name followed by zeros past its terminator: packed as a plain S0"},
    {"LWO2/box_2vc_1unused.lwo CLIP 1", "STIL name followed by zeros past its terminator: packed as a plain S0"},
    {"LWOB/MappingModes/bluewithcylindrictexz.lwo SURFB Test", "TALP holds two words, not a name: packed as an empty S0"},
};

TEST(LWTestModels, EveryBodyRoundTrips) {
    const std::vector<ModelBody> bodies = lwtest::TestModelBodies();
    if (bodies.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    std::set<std::string> kinds;
    int identical = 0, reordered = 0;
    std::ostringstream differing;
    for (const ModelBody& b : bodies) {
        SCOPED_TRACE(b.Label());
        kinds.insert(b.kind);
        const RoundTrip r = RoundTripOf(b);
        // Equal dumps show that the record kept its printed values, equal bytes that packing a
        // second time changes nothing more.
        EXPECT_EQ(r.redump, r.dump) << "records differ after packing";
        EXPECT_EQ(r.repacked, r.packed);
        if (b.kind == "ENVL") {
            // With the body standing in for the packed form, the computed size is what remains to
            // be checked; it must match the file to the byte.
            EXPECT_EQ(LWEnvelopeSizeOf(b.body), int32_t(b.body.size()));
            continue;
        }
        // Goes from strict to loose: the same bytes, the same content in another order, then a
        // listed exception. What remains is gathered in one text, so a single failure shows all
        // the bodies concerned.
        if (r.packed == b.body)
            ++identical;
        else if (Canonical(b, r.packed) == Canonical(b, b.body))
            ++reordered;
        else if (!kReshaped.count(b.Label()))
            differing << b.Label() << "\nfile:\n" << Listing(b.body) << "packed:\n" << Listing(r.packed);
    }
    // Fails when the walker finds no body of some kind, which would otherwise leave that kind's
    // calls untested without a sign.
    EXPECT_EQ(kinds, (std::set<std::string>{"SURF2", "SURFB", "CLIP", "ENVL"}));
    EXPECT_EQ(differing.str(), "") << "packed bodies that differ from the file's";
    EXPECT_GT(identical, 0);
    std::cout << identical << " bodies packed as in the file, " << reordered << " in another order\n";
}

// The materials of an "assimp dump" XML text: name and the values of the given keys.
struct DumpedMaterial {
    std::string name;
    std::map<std::string, std::vector<float>> values;
};

// Finds the parts by text search and not with an XML parser, so it depends on the exact spelling
// of the tags and of key=" in the dump.
std::vector<DumpedMaterial> DumpedMaterials(const std::string& xml) {
    std::vector<DumpedMaterial> out;
    for (size_t at = xml.find("<Material>"); at != std::string::npos; at = xml.find("<Material>", at + 1)) {
        const size_t end = xml.find("</Material>", at);
        DumpedMaterial m;
        // Stays within this material: a key behind its closing tag ends the loop, and so does
        // npos, which is larger than any position.
        for (size_t key = xml.find("key=\"", at); key < end; key = xml.find("key=\"", key + 1)) {
            const size_t nameEnd = xml.find('"', key + 5);
            const std::string name = xml.substr(key + 5, nameEnd - key - 5);
            const size_t open = xml.find('>', nameEnd) + 1;
            std::string text = xml.substr(open, xml.find("</MatProperty>", open) - open);
            if (name == "?mat.name") {
                // The name stands in quotes inside the element's text, so the text is cut after
                // the first quote and before the second.
                m.name = text.substr(text.find('"') + 1);
                m.name.erase(m.name.find('"'));
                continue;
            }
            std::istringstream numbers(text);
            // Reading stops at the first thing that is not a number. The map is touched only after
            // a number was read, so a property that starts with text leaves no entry.
            for (float v; numbers >> v;) m.values[name].push_back(v);
        }
        out.push_back(m);
    }
    return out;
}

// Diffuse colour and opacity of the materials built from a model's bodies, put into a context as a reader
// puts them, against the independent reader's. That reader loads no LWOB file here ("Unable to build a
// valid node graph"): the LWOB sphere is held against its LWO2 twin, which carries the same material.
TEST(LWTestModels, MaterialsAgreeWithAssimp) {
    if (!testkit::AssimpAvailable()) GTEST_SKIP() << "assimp-utils is not installed";
    int compared = 0;
    const std::pair<const char*, const char*> kModels[] = {
        {"LWO2/sphere_with_mat_gloss_10pc.lwo", "LWO2/sphere_with_mat_gloss_10pc.lwo"},
        {"LWOB/sphere_with_mat_gloss_10pc.lwo", "LWO2/sphere_with_mat_gloss_10pc.lwo"},
        {"LWO2/transparency.lwo", "LWO2/transparency.lwo"},
    };
    for (const auto& [file, oracleFile] : kModels) {
        SCOPED_TRACE(file);
        const std::string path = std::string(lwtest::kTestModels) + "/" + file;
        const std::vector<ModelBody> bodies = lwtest::BodiesOf({path});
        if (bodies.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
        Context c;
        // Kind 1 goes with files below LWOB and 2 with the others, and is set before the bodies go
        // in.
        c->kind = std::string(file).rfind("LWOB", 0) == 0 ? 1 : 2;
        for (const ModelBody& b : bodies) {
            const int32_t size = int32_t(b.body.size());
            if (b.kind == "CLIP") {
                c.ops().ClipSetData(c.get(), c.ops().ClipAdd(c.get(), std::stoi(b.name)), size, b.body.data());
            } else if (b.kind == "ENVL") {
                c.ops().EnvelopeSetData(c.get(), c.ops().EnvelopeAdd(c.get(), std::stoi(b.name)), size, b.body.data());
            } else {
                c.ops().SurfaceAdd(c.get(), b.name.c_str());
                c.ops().SurfaceSetData(c.get(), b.name.c_str(), size, b.body.data());
            }
        }
        const std::vector<DumpedMaterial> dumped =
            DumpedMaterials(testkit::AssimpDumpXml(std::string(lwtest::kTestModels) + "/" + oracleFile));
        ASSERT_FALSE(dumped.empty());
        // Surfaces are looked up by name, because the other reader's order of materials need not
        // match the ids here.
        for (const DumpedMaterial& d : dumped) {
            SCOPED_TRACE(d.name);
            const LWSurface* surface = c.ops().SurfaceFind(c.get(), d.name.c_str());
            ASSERT_NE(surface, nullptr);
            const LWMaterial* m = c.ops().SurfaceMaterial(c.get(), surface->id);
            ASSERT_NE(m, nullptr);
            if (d.values.count("$clr.diffuse")) {
                const std::vector<float>& rgb = d.values.at("$clr.diffuse");
                ASSERT_EQ(rgb.size(), 3u);
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(m->diffuseColour[i], rgb[size_t(i)], 1e-6) << i;
                ++compared;
            }
            if (d.values.count("$mat.opacity")) {
                // Opacity is held as the fourth component of the diffuse colour.
                EXPECT_NEAR(m->diffuseColour[3], d.values.at("$mat.opacity")[0], 1e-6);
                ++compared;
            }
        }
    }
    // Both values are compared only where the dump has them, so without this count a dump lacking
    // them would pass. The three pairs must yield six comparisons together.
    EXPECT_EQ(compared, 6);
}

} // namespace
