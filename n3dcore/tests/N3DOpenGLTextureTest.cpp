/*
 * Checks an OpenGL texture from loading its file to its last release, against a real context. Load
 * reads the file at the texture's path, with special handling for sphere-map extensions and
 * built-in toon pictures, and records success as state 1 or failure as state 2. Release either
 * ends the texture or passes it to its owner's cache, and a flag makes the texture delete its work
 * file on the way. Small bitmaps generated in memory serve as input, and texels are read back from
 * OpenGL where the picture matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/tests/FileTestKit.h"
#include "framework/gl/ZTGLCall.h"
#include "framework/gl/tests/GLTestContext.h"
#include "framework/graphics/ZTPiece.h"
#include "n3dcore/draw/N3DOpenGLTexture.h"
#include "n3dcore/draw/N3DResources.h"
#include "n3dcore/tests/N3DTestTexture.h"
#include "testkit/TempPrefix.h"

namespace {

using namespace N3DCore;
using Zantor::ZTString;

// A 2 x 2 24-bit BMP: red, green on the top row, blue, white below.
std::string TinyBmp() {
    std::string b = "BM";
    // Appends the lowest byte first, as BMP requires: 70 becomes the bytes 70, 0, 0, 0.
    auto put32 = [&b](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i))); };
    auto put16 = [&b](uint16_t v) { b.push_back(char(v)); b.push_back(char(v >> 8)); };
    // The pixels start after a 14-byte file header and a 40-byte info header, at 54. They take 16
    // bytes, so the file size is 70.
    put32(54 + 16), put32(0), put32(54);
    put32(40), put32(2), put32(2), put16(1), put16(24), put32(0), put32(16), put32(2835), put32(2835), put32(0), put32(0);
    // BMP rows are padded to a multiple of four bytes: two pixels take 6 bytes, and two zeros fill
    // each row up to 8.
    const char rows[] = {'\xff', 0, 0, '\xff', '\xff', '\xff', 0, 0,   // bottom: blue, white (BGR)
                         0, 0, '\xff', 0, '\xff', 0, 0, 0};            // top: red, green
    // The size is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    b.append(rows, sizeof rows);
    return b;
}

// Paths in the system's Windows form, inside the test's temporary folder.
ZTString TexturePath(const char* name) {
    // Only builds the path; neither the file nor a subfolder within the name is created.
    ZTString path;
    Zantor::GetSpecialFolderPath(path, Zantor::kSpecialFolderTemporary);
    Zantor::AppendPath(path, ZTString(name));
    return path;
}

ZTString WriteFile(const char* name, const std::string& bytes) {
    const ZTString path = TexturePath(name);
    filetest::Put(path, bytes);
    return path;
}

bool Exists(const ZTString& path) { return Zantor::PathExists(path); }

// The RGBA texels of a texture's level 0.
std::vector<uint8_t> Texels(uint32_t name, int& width, int& height) {
    // Needs a current context and leaves no texture bound. The size must be queried before the
    // read, as it determines the buffer: 32 x 32 texels need 4096 bytes.
    Zantor::ZTGLCall::glBindTexture(GL_TEXTURE_2D, name);
    Zantor::ZTGLCall::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    Zantor::ZTGLCall::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    Zantor::ZTGLCall::glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    Zantor::ZTGLCall::glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

class N3DOpenGLTextureTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs without a
    // context. The resource manager is created before the image services are installed.
    void SetUp() override {
        ASSERT_TRUE(context_.Ok());
        Zantor::ZTResourceManager::Create();
        Zantor::InstallResourceImageServices();
    }
    void TearDown() override { Zantor::DestroyResourceManager(); }

    // The new texture starts with one reference, which belongs to the caller and is given up with
    // Release.
    static N3DOpenGLTexture* Make(const ZTString& path) {
        auto* t = static_cast<N3DOpenGLTexture*>(COpenGLTextureFactory().CreateTexture());
        t->path = N3DString(path);
        return t;
    }

    // As a member, the context outlives TearDown, so it still exists while the resource manager is
    // destroyed.
    gltest::PbufferContext context_;
};

TEST_F(N3DOpenGLTextureTest, SphereMapExtensionsAreReadAsBmpInAnyCase) {
    struct Case {
        const char* path;
        bool sphere;
    } cases[] = {{"a.sph", true}, {"a.SPA", true}, {"dir.x\\b.Sph", true}, {"a.bmp", false}, {"a.spam", false},
                 {"spa", false}, {"a.", false}};
    for (const Case& c : cases) {
        // The marker value shows that the output string is left alone when the extension does not
        // match.
        ZTString kind("kept");
        EXPECT_EQ(GetSphereMapDecodeName(ZTString(c.path), kind), c.sphere) << c.path;
        EXPECT_TRUE(ZTString::IsEqual(kind, ZTString(c.sphere ? "bmp" : "kept"))) << c.path;
    }
    // A BMP under a sphere-map name loads; the same bytes under a PNG name do not.
    N3DOpenGLTexture* sphere = Make(WriteFile("shine.SPA", TinyBmp()));
    EXPECT_TRUE(sphere->Load());
    EXPECT_EQ(sphere->state, 1);
    ASSERT_NE(sphere->GetTextureName(), 0u);
    int w = 0, h = 0;
    Texels(sphere->GetTextureName(), w, h);
    ASSERT_GE(w, 2);
    ASSERT_GE(h, 2);
    sphere->Release();
    N3DOpenGLTexture* wrong = Make(WriteFile("shine.png", TinyBmp()));
    // The decoder goes by the extension, so BMP bytes named .png are refused. The sphere-map names
    // need their mapping to bmp for the same reason.
    EXPECT_FALSE(wrong->Load());
    EXPECT_EQ(wrong->state, 2);
    wrong->Release();
}

TEST_F(N3DOpenGLTextureTest, MissingToonRampsFallBackToTheBuiltInPictures) {
    ASSERT_NE(GetResourceBundle(), nullptr);
    // The folder does not exist, so the load depends on the file name alone to pick the built-in
    // picture.
    N3DOpenGLTexture* toon = Make(TexturePath("nowhere\\toon05.bmp"));
    EXPECT_TRUE(toon->Load());
    ASSERT_NE(toon->GetTextureName(), 0u);
    int w = 0, h = 0;
    const std::vector<uint8_t> texels = Texels(toon->GetTextureName(), w, h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    // Ramp 5: tint (230, 255, 230) at the lit end, 60 percent of it at the dark end, one row each.
    const uint8_t* first = &texels[0];
    // Skips 31 rows of 32 texels with four bytes each, which is byte 3968, the first texel of the
    // last row.
    const uint8_t* last = &texels[size_t(31) * 32 * 4];
    // The dark values are 230 x 0.6 = 138 and 255 x 0.6 = 153; alpha stays at 255.
    const std::vector<uint8_t> lit{230, 255, 230, 255}, dark{138, 153, 138, 255};
    std::vector<uint8_t> a(first, first + 4), b(last, last + 4);
    // Either row order is accepted, so the check does not depend on which end of the picture is
    // stored first.
    EXPECT_TRUE((a == lit && b == dark) || (a == dark && b == lit)) << int(a[0]) << " " << int(b[0]);
    toon->Release();
    for (const char* name : {"toon0.bmp", "toon10.bmp", "toon01.bmp"}) {
        ZTString path(name);
        auto image = LoadBuiltinToonImage(path);
        EXPECT_NE(image, nullptr) << name;
    }
    // These miss by number, letter case, extension and a missing leading zero: names are matched
    // exactly.
    for (const char* name : {"toon11.bmp", "Toon05.bmp", "toon05.png", "toon5.bmp"})
        EXPECT_EQ(LoadBuiltinToonImage(ZTString(name)), nullptr) << name;
}

TEST_F(N3DOpenGLTextureTest, AFailedFileIsNotTriedAgain) {
    // There is no built-in picture for number 11, so no fallback can hide the missing file.
    const ZTString path = TexturePath("toon11.bmp");
    N3DOpenGLTexture* t = Make(path);
    EXPECT_FALSE(t->Load());
    EXPECT_EQ(t->state, 2);
    WriteFile("toon11.bmp", TinyBmp());  // readable now, but the texture remembers its failure
    EXPECT_FALSE(t->Load());
    EXPECT_EQ(t->GetTextureName(), 0u);
    t->Release();
    N3DOpenGLTexture* empty = Make(ZTString());
    EXPECT_FALSE(empty->Load());
    EXPECT_EQ(empty->state, 2);
    empty->Release();
    // A preloaded texture reads nothing: without a name given by other means it fails.
    N3DOpenGLTexture* preloaded = Make(path);
    // A readable file exists at this path by now, so the failure comes from the flag and not from
    // the disk.
    preloaded->preloaded = 1;
    EXPECT_FALSE(preloaded->Load());
    preloaded->Release();
}

TEST_F(N3DOpenGLTextureTest, ALastReleaseHandsTheTextureToItsOwner) {
    n3dtest::TestCache cache;
    N3DOpenGLTexture* t = Make(WriteFile("kept.bmp", TinyBmp()));
    ASSERT_TRUE(t->Load());
    t->owner = &cache;
    t->AddRef();
    // The count drops from 2 to 1, so the owner is not involved yet.
    t->Release();
    EXPECT_TRUE(cache.kept.empty());
    t->Release();  // the last reference: into the cache, which holds one of its own
    ASSERT_EQ(cache.kept.size(), 1u);
    EXPECT_EQ(cache.kept[0], t);
    // The link to the owner is cleared on the way into the cache, so a later release does not hand
    // the texture back again.
    EXPECT_EQ(t->owner, nullptr);
    EXPECT_EQ(t->refCount, 1);
    EXPECT_NE(t->GetTextureName(), 0u);
}

TEST_F(N3DOpenGLTextureTest, AWorkFileIsDeletedOnce) {
    const ZTString path = WriteFile("QKV1.bmp", TinyBmp());
    N3DOpenGLTexture* t = Make(path);
    t->deleteFileOnRelease = 1;
    ASSERT_TRUE(t->Load());
    // Kept because Unload resets the texture's own name to 0, and the old one is needed to ask
    // OpenGL whether the object is gone.
    const uint32_t name = t->GetTextureName();
    t->Unload();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(t->GetTextureName(), 0u);
    EXPECT_FALSE(Zantor::ZTGLCall::glIsTexture(name));
    EXPECT_EQ(t->state, 1);  // unloading keeps the state
    EXPECT_EQ(t->deleteFileOnRelease, 0);
    WriteFile("QKV1.bmp", TinyBmp());
    // The first Unload cleared the flag, so a new file under the same name survives the second.
    t->Unload();
    EXPECT_TRUE(Exists(path));
    // Released with the flag: the file goes, also when the texture moves into an owner's keeping.
    n3dtest::TestCache cache;
    // The flag has to be set again, since it works once. The file is then deleted although the
    // texture itself lives on in the cache.
    t->deleteFileOnRelease = 1;
    t->owner = &cache;
    t->Release();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(cache.kept.size(), 1u);
    // A folder under the name is never removed.
    N3DOpenGLTexture* folder = Make(TexturePath("work"));
    Zantor::CreateFolder(TexturePath("work"));
    folder->deleteFileOnRelease = 1;
    folder->Release();
    EXPECT_TRUE(Exists(TexturePath("work")));
}

} // namespace
