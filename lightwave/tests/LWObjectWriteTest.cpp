/*
 * Checks the object writer by writing contexts to a temporary folder and inspecting the bytes,
 * reading the files back, or comparing them with what assimp reports. Contexts come either from
 * model files or from points, polygons and surfaces built in the test, and kind 2 means LWO2 while
 * kind 1 means LWOB. Refused and failed writes start from a file with known text, which must still
 * be there afterwards. The last two tests leave files aside and convert parsed surface chunks from
 * one kind to the other, freeing each chunk set with the function of its own kind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lightwave/LWMaterial.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWObjectRead.h"
#include "lightwave/LWObjectWrite.h"
#include "lightwave/LWSurfaceConvert.h"
#include "lightwave/tests/LWTestContext.h"
#include "lightwave/tests/LWTestModels.h"
#include "testkit/AssimpTool.h"
#include "testkit/TempPrefix.h"

using lwtest::Body;
using lwtest::Context;

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does, so a caller that
// needs to tell them apart must compare with expected content.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads a big-endian 32-bit number; the caller must make sure that four bytes exist at the offset.
// Each char goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign bits over the higher bytes. The bytes 00 00 00 0C give 12.
uint32_t U4At(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 | uint32_t(uint8_t(bytes[at + 2])) << 8 |
           uint32_t(uint8_t(bytes[at + 3]));
}

// Polygons and corners of every polygon list of every layer (or of layer 0's faces only).
std::pair<int64_t, int64_t> Counts(LWObjectContext* ctx, bool firstLayerFaces) {
    int64_t polygons = 0, corners = 0;
    for (int32_t l = 0; l < (firstLayerFaces ? 1 : ctx->ops.LayerCount(ctx)); ++l) {
        ctx->ops.LayerSelect(ctx, l);
        // Kind 0 both starts the walk and ends it: the first call asks for the kind after 0, and
        // an answer of 0 means the layer has no further list.
        for (uint32_t kind = ctx->ops.LayerNextPolygonKind(ctx, 0); kind; kind = ctx->ops.LayerNextPolygonKind(ctx, kind)) {
            if (firstLayerFaces && kind != LWID_FACE) continue;
            ctx->ops.LayerSelectPolygonKind(ctx, kind);
            polygons += ctx->ops.PolygonCount(ctx);
            corners += ctx->ops.PolygonVertexTotal(ctx);
        }
    }
    // The walk moves the context's current layer and polygon kind, so both are set to a known
    // place for the calls that follow.
    ctx->ops.LayerSelect(ctx, 0);
    ctx->ops.LayerSelectPolygonKind(ctx, LWID_FACE);
    return {polygons, corners};
}

// Picks the totals out of assimp's text report, from lines that begin with "Faces" or "Vertices"
// and carry a number after the colon. The key is the text before the colon, so a repeated key
// keeps its last value.
std::pair<int64_t, int64_t> AssimpCounts(const std::string& path) {
    std::map<std::string, int64_t> counts;
    std::istringstream lines(testkit::AssimpInfo(path, true));
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && (line.rfind("Faces", 0) == 0 || line.rfind("Vertices", 0) == 0))
            counts[line.substr(0, colon)] = std::stoll(line.substr(colon + 1));
    }
    // With neither line present the pair is negative, which no real count can be, and the round
    // trip test then skips its comparison.
    if (counts.empty()) return {-1, -1};
    return {counts["Faces"], counts["Vertices"]};
}

TEST(LWObjectWrite, AnEmptyContextIsTwentyBytes) {
    Context c;
    const std::string path = testkit::CurrentPrefix() + "/empty.lwo";
    ASSERT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), 2, 0), 0);
    // The length 20 is passed because the text holds zero bytes; without it the string would end
    // after "FORM". The size field is 0x0C: 4 bytes for LWO2, 4 for TAGS and 4 for the zero length
    // of TAGS, leaving out the 8 bytes of FORM and the size itself.
    EXPECT_EQ(ReadAll(path), std::string("FORM\0\0\0\x0cLWO2TAGS\0\0\0\0", 20));
    // An LWOB file holds one layer: without any there is nothing to write.
    EXPECT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), 1, 0), LW_ERROR_DATABASE);
    // The writer is expected to report a missing folder, not to create it.
    EXPECT_EQ(c.ops().ObjectWrite(c.get(), (testkit::CurrentPrefix() + "/no/such/folder/x.lwo").c_str(), 2, 0), LW_ERROR_FILE_OPEN);
    // Kind 3 is neither of the two kinds used elsewhere and still answers 0; only the return value
    // is checked here.
    EXPECT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), 3, 0), 0);
}

// Each model is written once as LWOB and twice as LWO2, then both kinds are read back and their
// polygon and corner totals compared with those taken before writing.
TEST(LWObjectWrite, TestModelsRoundTripInBothKinds) {
    std::vector<std::string> paths;
    lwtest::FindModels(lwtest::kTestModels, paths);
    if (paths.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    const std::string folder = testkit::CurrentPrefix();
    int checked = 0;
    for (const std::string& path : paths) {
        LWObjectContext* ctx = LWObjectOpen(path.c_str(), nullptr);
        ASSERT_NE(ctx, nullptr) << path;
        // Two totals are needed because the kinds hold different amounts: LWO2 must bring back
        // every layer and polygon list, LWOB only the faces of layer 0.
        const auto all = Counts(ctx, false), faces = Counts(ctx, true);
        const std::string lwo2 = folder + "/out2.lwo", again = folder + "/again2.lwo", lwob = folder + "/outb.lwo";
        ASSERT_EQ(ctx->ops.ObjectWrite(ctx, lwo2.c_str(), 2, 0), 0) << path << " " << ctx->errorDetail;
        // A second write from the same context must give identical bytes, which would fail if
        // writing altered the context or if unset memory reached the file.
        ASSERT_EQ(ctx->ops.ObjectWrite(ctx, again.c_str(), 2, 0), 0) << path;
        // An LWOB file holds a single layer, so layer 0 is selected to match the layer that was
        // counted for the comparison.
        ctx->ops.LayerSelect(ctx, 0);
        ASSERT_EQ(ctx->ops.ObjectWrite(ctx, lwob.c_str(), 1, 0), 0) << path << " " << ctx->errorDetail;
        LWObjectContextDestroy(&ctx);
        const std::string bytes = ReadAll(lwo2);
        EXPECT_EQ(bytes, ReadAll(again)) << path << ": two writes differ";
        // The size field of FORM counts what follows it, hence the file length less 8.
        EXPECT_EQ(U4At(bytes, 4), bytes.size() - 8) << path;
        EXPECT_EQ(U4At(ReadAll(lwob), 4), ReadAll(lwob).size() - 8) << path;
        for (auto [file, kind, want] : {std::tuple{lwo2, 2, all}, std::tuple{lwob, 1, faces}}) {
            // Reading into a fresh context with the kind stated shows that the file is valid as
            // that kind, and nothing of the source context can leak into the counts.
            LWObjectContext* back = LWObjectContextCreate(0);
            ASSERT_EQ(back->ops.ObjectRead(back, file.c_str(), kind, nullptr), 0) << path << " as " << kind;
            EXPECT_EQ(Counts(back, kind == 1), want) << path << " as " << kind;
            LWObjectContextDestroy(&back);
            if (testkit::AssimpAvailable()) {
                const auto theirs = AssimpCounts(file);
                if (theirs.first >= 0) {
                    // The vertices assimp reports are held against the corner total, not the
                    // number of points, so a point shared by four polygons counts four times.
                    EXPECT_EQ(theirs, want) << path << " as " << kind << " read by assimp";
                }
            }
        }
        ++checked;
    }
    // Guards against a model folder that is present but nearly empty, where the loop would
    // otherwise pass having checked next to nothing.
    EXPECT_GT(checked, 30);
}

TEST(LWObjectWrite, RefusedPolygonsAndFailedWritesKeepTheOldFile) {
    const std::string path = testkit::CurrentPrefix() + "/keep.lwo";
    struct Case {
        int32_t corners, firstPoint, kind, error;
    };
    // For LWO2 the corner limit is pinned from both sides: 1023 is written and 1024 refused. The
    // two LWOB cases go past 16 bits, one with point numbers from 70000 up, the other with 70000
    // corners.
    for (Case k : {Case{1024, 0, 2, LW_ERROR_BAD_POLYGON}, Case{3, 70000, 1, LW_ERROR_BAD_POLYGON}, Case{70000, 0, 1, LW_ERROR_BAD_POLYGON},
                   Case{1023, 0, 2, 0}}) {
        WriteAll(path, "old content");
        Context c;
        c.ops().LayerAdd(c.get(), "l");
        // Enough points are added for every corner to exist, so a refusal comes from the file
        // format and not from a dangling number. With 3 corners starting at 70000 that makes 70003
        // points.
        for (int32_t i = 0; i < std::max(k.corners, k.firstPoint + 3); ++i) c.Point(i, 0, 0);
        std::vector<int32_t> corners;
        for (int32_t i = 0; i < k.corners; ++i) corners.push_back(k.firstPoint + i);
        c.ops().PolygonAdd(c.get(), k.corners, corners.data(), nullptr);
        EXPECT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), k.kind, 0), k.error) << k.corners;
        if (k.error) {
            EXPECT_EQ(ReadAll(path), "old content");
        } else {
            EXPECT_EQ(ReadAll(path).substr(0, 4), "FORM");
        }
    }
    // A child whose file size limit stops the write: 6, and the old file stays.
    WriteAll(path, "old content");
    // The limit and the signal setting apply to a whole process, and a lowered hard limit cannot
    // normally be raised again, so they are confined to a child.
    const pid_t child = fork();
    if (child == 0) {
        // By default SIGXFSZ kills the process when a write passes the limit. Ignored, the write
        // fails with an error instead, which the writer can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        LWObjectContext* ctx = LWObjectContextCreate(0);
        ctx->ops.LayerAdd(ctx, "l");
        // 5000 points of three 4-byte floats take 60000 bytes, far more than the 4096 allowed, so
        // the write cannot finish.
        for (int i = 0; i < 5000; ++i) {
            const double p[3] = {double(i), 0, 0};
            ctx->ops.PointAdd(ctx, p);
        }
        const int32_t r = ctx->ops.ObjectWrite(ctx, path.c_str(), 2, 0);
        // The result travels to the parent as the exit status, which keeps only its low 8 bits.
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be flushed twice.
        _exit(r);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no meaningful exit status, so a normal exit is established
    // before the status is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), LW_ERROR_FILE_WRITE);
    EXPECT_EQ(ReadAll(path), "old content");
}

TEST(LWObjectWrite, NumbersPastTheirFieldsAreRefusedWhenMeasured) {
    const std::string path = testkit::CurrentPrefix() + "/limits.lwo";
    struct Case {
        const char* what;
        int32_t kind, corners, lastPoint, surfaceId, tagPolygon, error;
    };
    // Most limits come as a pair, the last value that fits and the first that does not. The
    // surface number in the file is one more than the id, so id 0x7FFE is written as 0x7FFF and
    // accepted, while id 0x7FFF needs 0x8000 and is refused. A tagPolygon of -1 leaves the tags
    // alone.
    const Case cases[] = {
        {"LWOB count 0x7FFF", 1, 0x7FFF, 0, 1, -1, 0},
        {"LWOB count 0x8000", 1, 0x8000, 0, 1, -1, LW_ERROR_BAD_POLYGON},
        {"LWOB count 0xFFFF", 1, 0xFFFF, 0, 1, -1, LW_ERROR_BAD_POLYGON},
        {"LWOB surface number 0x7FFF", 1, 3, 0, 0x7FFE, -1, 0},
        {"LWOB surface number 0x8000", 1, 3, 0, 0x7FFF, -1, LW_ERROR_BAD_POLYGON},
        {"LWOB surface number 0xFFFF", 1, 3, 0, 0xFFFE, -1, LW_ERROR_BAD_POLYGON},
        {"LWO2 point 2^24 - 1", 2, 3, (1 << 24) - 1, 1, -1, 0},
        {"LWO2 point 2^24", 2, 3, 1 << 24, 1, -1, LW_ERROR_BAD_POLYGON},
        {"LWO2 tagged polygon 2^24", 2, 3, 2, 1, 1 << 24, LW_ERROR_BAD_POLYGON},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteAll(path, "old content");
        Context c;
        c.ops().LayerAdd(c.get(), "l");
        // Three points serve all cases. A corner may name point 2^24 - 1 without that point
        // existing, since the expected result depends on whether the number fits its field.
        for (int32_t i = 0; i < 3; ++i) c.Point(i, i * i, 0);
        c.Surface("first", Body());
        c.Surface("named", Body());
        // Thousands of surfaces would make the test slow: the entry takes the id under test.
        c.ops().SurfaceFind(c.get(), "named")->id = k.surfaceId;
        std::vector<int32_t> corners(size_t(k.corners), 0);
        // With three corners the list becomes 0, 1, lastPoint; longer lists are zeros apart from
        // the second and last entries.
        corners.back() = k.lastPoint;
        corners[1] = 1;
        ASSERT_GE(c.ops().PolygonAdd(c.get(), k.corners, corners.data(), "named"), 0);
        if (k.tagPolygon >= 0) {
            LWPTag* tags = c.ops().PTagNext(c.get(), nullptr, 0);
            ASSERT_NE(tags, nullptr);
            // The number is overwritten after the polygon was added, so the tag names a polygon
            // far beyond the single one that exists and its size can be tested without adding
            // millions.
            tags->polygons[0] = k.tagPolygon;
        }
        EXPECT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), k.kind, 0), k.error);
        const std::string written = ReadAll(path);
        if (k.error) {
            // A plain truth check keeps a failure message short, where an equality check would
            // print the whole written file.
            EXPECT_TRUE(written == "old content") << "the old file was replaced";
        } else {
            EXPECT_EQ(U4At(written, 4), written.size() - 8);
        }
    }
}

TEST(LWObjectWrite, ObjectsAreWrittenAndReadAtDriveLettersAndDoubleByteNames) {
    // The folder drive_c under the current prefix plays the part of drive C:, so files written to
    // "C:\" can be looked up there by their Unix names.
    const std::string driveC = testkit::CurrentPrefix() + "/drive_c";
    mkdir(driveC.c_str(), 0700);
    // On disk the names are UTF-8, while the path handed to the library holds code page bytes.
    // Both characters have 0x5C, the backslash, as second byte, so splitting the path byte by byte
    // would cut them in half.
    mkdir((driveC + "/表").c_str(), 0700);
    const std::string path = "C:\\\x95\x5c\\\x83\x5c.lwo";  // C:\表\ソ.lwo in the system code page
    for (int32_t kind : {2, 1}) {
        SCOPED_TRACE(kind);
        // Removing the file first means that the check for "FORM" cannot be met by the output of
        // the previous kind.
        std::remove((driveC + "/表/ソ.lwo").c_str());
        Context c;
        c.ops().LayerAdd(c.get(), "l");
        for (int32_t i = 0; i < 3; ++i) c.Point(i, i * i, 0);
        c.Surface("s", Body());
        c.Polygon({0, 1, 2}, "s");
        ASSERT_EQ(c.ops().ObjectWrite(c.get(), path.c_str(), kind, 0), 0) << c->errorDetail;
        EXPECT_EQ(ReadAll(driveC + "/表/ソ.lwo").substr(0, 4), "FORM");
        // No kind is passed here, so the same call has to open both the LWO2 and the LWOB file.
        LWObjectContext* back = LWObjectOpen(path.c_str(), nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->ops.PointCount(back), 3);
        LWObjectContextDestroy(&back);
    }
}

TEST(LWObjectWrite, LWOBSurfacesConvertToLWO2) {
    Context c;
    c->kind = 1;
    LWOBSurfaceChunks in{};
    // The chunks after CTEX and BTEX belong to the texture named before them: TWRP ends up in the
    // first block, TIP0 and TFP0 follow the second. Their order in the body therefore matters.
    const Body body = Body()
                          .Sub("COLR", Body().U1(255).U1(128).U1(0).U1(0))
                          .Sub("FLAG", Body().U2(0x106))
                          .Sub("DIFF", Body().U2(230))
                          .Sub("GLOS", Body().U2(64))
                          .Sub("CTEX", Body().S0("Planar Image Map"))
                          .Sub("TWRP", Body().U2(1).U2(2))
                          .Sub("BTEX", Body().S0("Fractal Bumps"))
                          .Sub("TIP0", Body().U2(3))
                          .Sub("TFP0", Body().F4(0.5f))
                          .Sub("STEX", Body().S0("Planar Image Map"));
    LWOBSurfParse(c.get(), body.Size(), body.Data(), &in);
    LWO2SurfaceChunks out{};
    const int32_t size = LWOBToLWO2Surface(c.get(), &in, &out);
    EXPECT_GT(size, 0);
    ASSERT_NE(out.colour, nullptr);
    EXPECT_FLOAT_EQ(out.colour->colour[1], 128 / 255.0f);
    ASSERT_NE(out.diffuse, nullptr);
    // The integer level is a fraction of 256: 230 / 256 = 0.8984375, which a float holds exactly,
    // so plain equality works.
    EXPECT_EQ(out.diffuse->value, 0.8984375f);
    ASSERT_NE(out.sidedness, nullptr);
    // FLAG 0x106 is made of 0x100, 4 and 2. Bit 0x100 gives sidedness 3; bit 0x80 is clear and no
    // sharpness appears. The opposite conversion below turns side 3 with sharpness into 384, which
    // is 0x100 + 0x80.
    EXPECT_EQ(out.sidedness->value, 3);
    EXPECT_NE(out.line, nullptr);
    EXPECT_EQ(out.sharpness, nullptr);
    // The values here and in the opposite test fit level = 2^(10g + 2): 64 is 2^6, and (6 - 2) /
    // 10 = 0.4.
    EXPECT_FLOAT_EQ(out.glossiness->value, 0.4f);
    ASSERT_NE(out.specular, nullptr);  // added for the specular texture
    EXPECT_EQ(out.specular->value, 0.0f);
    // One block for each of CTEX, BTEX and STEX, in that order.
    ASSERT_EQ(out.blockCount, 3);
    EXPECT_EQ(uint32_t(out.blocks[0].headerType), LWId('I', 'M', 'A', 'P'));
    EXPECT_EQ(out.blocks[0].projection->value, 0);
    // The two kinds number their wrap modes differently: 1 becomes 3 and 2 becomes 1.
    EXPECT_EQ(out.blocks[0].wrap->widthWrap, 3);
    EXPECT_EQ(out.blocks[0].wrap->heightWrap, 1);
    EXPECT_EQ(out.blocks[0].wrapWidth->value, 1.0f);
    // Procedural textures can change name as well, with the channel kept in the block header:
    // "Fractal Bumps" becomes "Fractal Noise" on BUMP.
    EXPECT_STREQ(out.blocks[1].function->functionName, "Fractal Noise");
    EXPECT_EQ(out.blocks[1].function->dataSize, 8);
    EXPECT_EQ(uint32_t(out.blocks[1].header->channel->channelId), LWId('B', 'U', 'M', 'P'));
    LWOBSurfFree(c.get(), &in);
    LWO2SurfFree(c.get(), &out);
}

TEST(LWObjectWrite, LWO2SurfacesConvertToLWOB) {
    Context c;
    // The surface lookups at the end rely on this: kind 2 is then the context's own and kind 1
    // needs a conversion.
    c->kind = 2;
    struct Case {
        Body body;
        uint16_t flags;
        int16_t gloss;  // -1 for none
    };
    // By level = 2^(10g + 2), 0.4 gives 2^6 = 64 and 0.8 gives 2^10 = 1024. 9.0 would give 2^92,
    // so the result stops at 32767, the largest int16_t.
    const Case cases[] = {
        {Body(), 0, -1},
        {Body().Sub("SIDE", Body().U2(3)).Sub("SHRP", Body().F4(0.6f).U2(0)), 384, -1},
        {Body().Sub("GLOS", Body().F4(0.4f).U2(0)), 0, 64},
        {Body().Sub("GLOS", Body().F4(0.8f).U2(0)), 0, 1024},
        {Body().Sub("GLOS", Body().F4(9.0f).U2(0)), 0, 32767},
    };
    for (const Case& k : cases) {
        LWO2SurfaceChunks in{};
        LWO2SurfParse(c.get(), k.body.Size(), k.body.Data(), &in);
        LWOBSurfaceChunks out{};
        // The output comes before the input here, the reverse of LWOBToLWO2Surface.
        LWO2ToLWOBSurface(c.get(), &out, &in);
        ASSERT_NE(out.baseColour, nullptr);
        // An empty body still yields a colour and a diffuse value, so these are the defaults the
        // conversion fills in.
        if (k.body.Size() == 0) {
            EXPECT_EQ(out.baseColour->bytes[0], 200);
            EXPECT_EQ(out.diffuseValue->value, 1.0f);
        }
        EXPECT_EQ(out.surfaceFlags->value, k.flags);
        if (k.gloss >= 0) {
            ASSERT_NE(out.glossinessLevel, nullptr);
            EXPECT_EQ(out.glossinessLevel->value, k.gloss);
        }
        LWO2SurfFree(c.get(), &in);
        LWOBSurfFree(c.get(), &out);
    }
    char name[64];
    EXPECT_EQ(LWO2ToLWOBProcName(LWId('B', 'U', 'M', 'P'), "Fractal Noise", name, sizeof name), 1);
    EXPECT_STREQ(name, "Fractal Bumps");
    // A return of 1 does not promise a name: "Crumple" on the colour channel answers 1 with an
    // empty string, whereas "Turbulence" answers 0.
    EXPECT_EQ(LWO2ToLWOBProcName(LWId('C', 'O', 'L', 'R'), "Crumple", name, sizeof name), 1);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(LWO2ToLWOBProcName(LWId('C', 'O', 'L', 'R'), "Turbulence", name, sizeof name), 0);
    EXPECT_EQ(LWIntLog2(1024), 10);
    // Zero has no logarithm and is answered with 0, the same as 1 would be.
    EXPECT_EQ(LWIntLog2(0), 0);
    // LWOB texture type names: the five image maps with their projection, anything else a procedural.
    const struct {
        const char* name;
        const char* header;
        int32_t projection;
    } types[] = {
        {"Planar Image Map", "IMAP", 0},    {"Cylindrical Image Map", "IMAP", 1}, {"Spherical Image Map", "IMAP", 2},
        {"Cubic Image Map", "IMAP", 3},     {"Front Projection Image Map", "IMAP", 4},
        {"planar image map", "PROC", 0},    {"Wood", "PROC", 0},
    };
    // Planar maps and procedurals both have projection 0, so only the header type tells them
    // apart. The lower-case planar name comes out as PROC, so matching is case-sensitive.
    for (const auto& t : types) {
        EXPECT_EQ(LWOBTypeToHeaderType(t.name), LWId(t.header[0], t.header[1], t.header[2], t.header[3])) << t.name;
        EXPECT_EQ(LWOBProjectionCode(t.name), t.projection) << t.name;
    }
    // A new block: zero-filled with an enabled header of ordinal 0x80; its texture map has unit scale and
    // every part, and asking again gives the same map.
    LWO2SurfaceChunks blocks{};
    LWO2TextureBlock* first = LWO2AddBlock(c.get(), &blocks);
    ASSERT_NE(first, nullptr);
    LWO2TextureBlock* second = LWO2AddBlock(c.get(), &blocks);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(blocks.blockCount, 2);
    ASSERT_NE(second->header, nullptr);
    EXPECT_EQ(uint8_t(second->header->ordinal[0]), 0x80);
    EXPECT_EQ(second->header->ordinal[1], 0);
    ASSERT_NE(second->header->enabled, nullptr);
    EXPECT_EQ(second->header->enabled->value, 1);
    // The texture map is not part of a new block; it appears on the first request below.
    EXPECT_EQ(second->textureMap, nullptr);
    LWO2TextureMap* map = LWO2BlockAddTMap(c.get(), second);
    ASSERT_TRUE(map && map->centre && map->scale && map->rotation && map->objectReference && map->falloff && map->coordinateSystem);
    EXPECT_EQ(map->scale->colour[0], 1.0f);
    EXPECT_EQ(map->centre->colour[0], 0.0f);
    EXPECT_EQ(LWO2BlockAddTMap(c.get(), second), map);
    LWO2SurfFree(c.get(), &blocks);
    // The context's own kind: a copy sharing the body, which freeing leaves alone.
    c.Surface("s", Body().Sub("COLR", Body().F4(1).F4(0).F4(0).U2(0)));
    LWSurface* copy = LWSurfaceFindInKind(c.get(), "s", 2);
    ASSERT_NE(copy, nullptr);
    // Equal pointers show that the body is shared, so releasing the copy must not release the
    // body; the lookup after the free confirms that the surface still has it.
    EXPECT_EQ(copy->data, c.ops().SurfaceFind(c.get(), "s")->data);
    LWSurfaceFreeInKind(c.get(), copy);
    EXPECT_NE(c.ops().SurfaceFind(c.get(), "s")->data, nullptr);
    LWSurface* lwob = LWSurfaceFindInKind(c.get(), "s", 1);
    ASSERT_NE(lwob, nullptr);
    // For the other kind the body is a converted one with storage of its own, released through the
    // same call.
    EXPECT_NE(lwob->data, c.ops().SurfaceFind(c.get(), "s")->data);
    LWSurfaceFreeInKind(c.get(), lwob);
}

} // namespace
