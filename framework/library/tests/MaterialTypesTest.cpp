#include <gtest/gtest.h>

#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/tests/PackageTestKit.h"

using namespace Zantor;
using namespace packagetest;

namespace {

TEST(MaterialTypes, BaseTypesByTable) {
    const struct {
        const char* type;
        const char* base;
    } cases[] = {
        {"character_v2", "character"}, {"character_v4", "character"}, {"room_v3", "room"},
        {"smallobject", "other_3dmodel"}, {"smallobject_v4", "other_3dmodel"}, {"3dmodel_v2", "3dmodel"},
        {"characterparts_face_v2", "characterparts_face"}, {"characterparts_hair_v2", "characterparts_hair"},
        {"character", "character"}, {"room", "room"}, {"Character_v2", "Character_v2"},
        {"characterparts_face", "characterparts_face"}, {"", ""},
    };
    for (const auto& c : cases) {
        ZTString out("stale");
        GetBaseMaterialType(out, ZTString(c.type));
        EXPECT_EQ(U8(out), c.base) << c.type;
    }
}

TEST(MaterialTypes, DocumentExtensionsAndMimeTypes) {
    const struct {
        const char* path;
        bool document, upload;
        const char* mime;
    } cases[] = {
        {"C:\\p\\sample.QUIL", true, true, "application/octet-stream"},
        {"C:\\p\\sample.otm", true, false, "application/octet-stream"},
        {"C:\\p\\sample.brpj", true, false, "application/octet-stream"},
        {"C:\\p\\work.qvms", true, true, "application/octet-stream"},
        {"C:\\p\\README", false, false, "application/octet-stream"},
        {"C:\\p\\photo.JPG", false, false, "image/jpeg"},
        {"C:\\p\\photo.jpeg", false, false, "image/jpeg"},
        {"C:\\p\\notes.txt", false, false, "text/plane"},
        {"C:\\p\\page.Htm", false, false, "text/html"},
        {"C:\\p\\a.tga", false, false, "image/x-targa"},
        {"C:\\p\\a.zip", false, false, "application/zip"},
        {"C:\\p\\a.xml", false, false, "text/xml"},
        {"C:\\p\\data.bin", false, false, "application/octet-stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDocumentExtension(ZTString(c.path)), c.document) << c.path;
        EXPECT_EQ(IsUploadDocumentExtension(ZTString(c.path)), c.upload) << c.path;
        EXPECT_EQ(U8(GetFileMimeType(ZTString(c.path))), c.mime) << c.path;
    }
}

TEST(MaterialTypes, CatalogTransferFiles) {
    const ZTString item("C:\\pkg\\A");
    const struct {
        const char* path;
        bool transfer, catalogOrThumbnail;
    } cases[] = {
        {"C:\\pkg\\A\\thumbnail\\thumbnail.png", true, true},
        {"C:\\pkg\\B\\thumbnail\\thumbnail.png", false, true},
        {"C:\\pkg\\A\\thumbnail\\catalogThumb.jpg", false, true},
        {"C:\\pkg\\A\\thumbnail\\Thumbnail.png", false, false},
        {"C:\\pkg\\deep\\er\\zeldata\\x.dat", true, true},
        {"C:\\pkg\\zeldata\\sub\\x.dat", false, false},
        {"C:\\pkg\\any\\where\\catalog.zip", true, true},
        {"C:\\pkg\\info.zip", true, true},
        {"C:\\pkg\\catalog.xml", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCatalogTransferFile(ZTString(c.path), item), c.transfer) << c.path;
        EXPECT_EQ(IsCatalogOrThumbnailFile(ZTString(c.path), item), c.catalogOrThumbnail) << c.path;
    }
}

} // namespace
