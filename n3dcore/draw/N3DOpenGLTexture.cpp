/*
 * Turns the file a texture names into an OpenGL texture and governs how long the object holding it
 * lives. Load tries the file itself, then a built-in toon picture, and records the outcome in
 * state so that later calls do not read again. Release counts users down, then hands the object to
 * its owner or destroys it. A file marked for deletion goes at the first release of the last user,
 * unload or destruction.
 */
#include "n3dcore/draw/N3DOpenGLTexture.h"

#include <new>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/raster/ZTVOffscreen.h"
#include "n3dcore/draw/N3DResources.h"

namespace N3DCore {

using Zantor::ZTString;

N3DOpenGLTexture::N3DOpenGLTexture() { N3DOpenGLTexture::Unload(); }

N3DOpenGLTexture::~N3DOpenGLTexture() { N3DOpenGLTexture::Unload(); }

void N3DOpenGLTexture::DeleteWorkFile() {
    // The flag is cleared even when deletion fails, so there is one attempt and later calls do
    // nothing. Exceptions end here because the destructor also comes this way.
    if (deleteFileOnRelease) {
        try {
            const ZTString& text = path.GetString();
            if (text.GetLength() > 0 && Zantor::PathExists(text) && !Zantor::IsFolder(text)) Zantor::DeleteFile(text);
        } catch (...) {
        }
    }
    deleteFileOnRelease = 0;
}

void N3DOpenGLTexture::Unload() {
    DeleteWorkFile();
    texture.Release();
}

void N3DOpenGLTexture::Release() {
    if (--refCount > 0) return;
    DeleteWorkFile();
    if (owner) {
        N3DTextureOwner* keeper = owner;
        // Cleared before the hand-over, so a later last Release without a new owner deletes the
        // object. No member is touched after TakeTexture, which leaves the owner free to destroy
        // it.
        owner = nullptr;
        keeper->TakeTexture(this);
        return;
    }
    delete this;
}

bool N3DOpenGLTexture::Load() {
    if (state == 1) return true;
    if (state == 2) return false;
    // With preloaded set or an empty path nothing is read, and state then depends on whether the
    // texture already has a name.
    if (preloaded == 0 && !path.IsEmpty()) {
        const ZTString& text = path.GetString();
        ZTString kind;
        if (GetSphereMapDecodeName(text, kind)) {
            try {
                auto file = std::make_shared<Zantor::ZTFileStream>(text, Zantor::ZTFileHandle::kOpenExisting,
                                                                   Zantor::ZTFileHandle::kRead, 0);
                const int64_t size = file->GetSize();
                Zantor::ZTImportStream reader(file);
                // The size is passed as 32 bits, so an empty file or one above 2147483647 bytes is
                // not decoded.
                if (size > 0 && size <= 0x7FFFFFFF) texture.LoadImageData(reader, 0, int32_t(size), kind, true);
            } catch (...) {
            }
        } else {
            try {
                texture.LoadImageFile(text, true);
            } catch (...) {
            }
        }
        // Failures above are judged only by the missing name, so a readable toon file at the path
        // wins over the built-in picture.
        if (!texture.GetName()) {
            std::shared_ptr<Zantor::ZTVOffscreen> image = LoadBuiltinToonImage(text);
            if (image) texture.UploadImage(image, true);
        }
    }
    state = texture.GetName() ? 1 : 2;
    return state == 1;
}

N3DTexture* COpenGLTextureFactory::CreateTexture() { return new (std::nothrow) N3DOpenGLTexture(); }

bool GetSphereMapDecodeName(const ZTString& path, ZTString& kind) {
    ZTString extension;
    Zantor::GetExtension(extension, path);
    if (!Zantor::IsSamePathText(extension, ZTString("sph")) && !Zantor::IsSamePathText(extension, ZTString("spa"))) return false;
    kind = ZTString("bmp");
    return true;
}

std::shared_ptr<Zantor::ZTVOffscreen> LoadBuiltinToonImage(const ZTString& path) {
    static const struct {
        const char* name;
        uint32_t id;
    } kToons[] = {{"toon0.bmp", 0xA000B},  {"toon01.bmp", 0xA0002}, {"toon02.bmp", 0xA0003}, {"toon03.bmp", 0xA0004},
                  {"toon04.bmp", 0xA0005}, {"toon05.bmp", 0xA0006}, {"toon06.bmp", 0xA0007}, {"toon07.bmp", 0xA0008},
                  {"toon08.bmp", 0xA0009}, {"toon09.bmp", 0xA000A}, {"toon10.bmp", 0xA000B}};
    ZTString title, extension;
    Zantor::GetFileTitle(title, path);
    Zantor::GetExtension(extension, path);
    ZTString name = title;
    name.Append(ZTString("."));
    name.Append(extension);
    // The folder plays no part: "models/toon03.bmp" is compared as "toon03.bmp" and gives 0xA0004.
    // A picture that cannot be loaded ends in null, since no other entry has the same name.
    for (const auto& toon : kToons) {
        if (!ZTString::IsEqual(name, ZTString(toon.name))) continue;
        try {
            Zantor::ZTPiece piece;
            Zantor::GetResourcePiece(piece, toon.id, GetResourceBundle());
            const Zantor::SRect rect = piece.GetRect();
            const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
            auto image = Zantor::ZTVOffscreen::Create();
            if (!image || width <= 0 || height <= 0) continue;
            image->InitColor(width, height, 1);
            piece.DrawPart(*image, 0, 0, 0, 0, width, height);
            return image;
        } catch (...) {
            continue;
        }
    }
    return nullptr;
}

} // namespace N3DCore
