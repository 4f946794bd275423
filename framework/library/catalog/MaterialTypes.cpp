/*
 * Sorts material types, extensions and package files into kinds by comparing text alone; the files
 * themselves are not opened or looked up on disk. Types and file names must match exactly, while
 * extensions go through the path comparison. The catalog file tests build on each other: the wider
 * one first asks the narrower one, then admits more thumbnail names.
 */
#include "framework/library/catalog/MaterialTypes.h"

#include <string_view>

#include "framework/foundation/ZTFilePath.h"

namespace Zantor {

namespace {

// The answer is a view. For an unlisted type it points into the caller's own text, so it must be
// copied before that text goes away, as GetBaseMaterialType does.
std::u16string_view BaseTypeOf(std::u16string_view type) {
    struct SBase {
        std::u16string_view type, base;
    };
    static constexpr SBase kBases[] = {
        {u"character_v2", u"character"},
        {u"character_v3", u"character"},
        {u"character_v4", u"character"},
        {u"room_v2", u"room"},
        {u"room_v3", u"room"},
        {u"room_v4", u"room"},
        {u"smallobject", u"other_3dmodel"},
        {u"smallobject_v3", u"other_3dmodel"},
        {u"smallobject_v4", u"other_3dmodel"},
        {u"3dmodel_v2", u"3dmodel"},
        {u"characterparts_face_v2", u"characterparts_face"},
        {u"characterparts_body_v2", u"characterparts_body"},
        {u"characterparts_hair_v2", u"characterparts_hair"},
    };
    for (const SBase& b : kBases)
        if (b.type == type) return b.base;
    return type;
}

bool ExtensionIn(const ZTString& path, std::initializer_list<const char*> list) {
    ZTString extension;
    GetExtension(extension, path);
    // A path without an extension belongs to no list.
    if (IsEmpty(extension)) return false;
    for (const char* e : list)
        if (IsSamePathText(extension, ZTString(e))) return true;
    return false;
}

ZTString NameOf(const ZTString& path) {
    ZTString name;
    GetFileName(name, path);
    return name;
}

ZTString ParentOf(const ZTString& path) {
    ZTString parent;
    GetParentPath(parent, path);
    return parent;
}

bool IsOneOf(const ZTString& text, std::initializer_list<std::u16string_view> list) {
    for (std::u16string_view e : list)
        if (text.GetView() == e) return true;
    return false;
}

// Looks at the immediate parent alone, so a file in a subfolder of "thumbnail" does not count.
bool IsInThumbnailFolder(const ZTString& path) { return NameOf(ParentOf(path)).GetView() == u"thumbnail"; }

} // namespace

void GetBaseMaterialType(ZTString& out, const ZTString& type) { out = ZTString(BaseTypeOf(type.GetView())); }

void GetCloudContentSubType(ZTString& out, const ZTString& catalogType) { GetBaseMaterialType(out, catalogType); }

bool IsDocumentExtension(const ZTString& path) {
    return ExtensionIn(path, {"cmc", "qvl", "quil", "brpj", "q4tc", "otm", "tamv", "tdv", "qvmf", "qvmc", "qvmo", "qvms"});
}

bool IsUploadDocumentExtension(const ZTString& path) {
    return ExtensionIn(path, {"cmc", "qvl", "quil", "tamv", "tdv", "qvmf", "qvmc", "qvmo", "qvms"});
}

ZTString GetFileMimeType(const ZTString& path) {
    struct SMime {
        std::initializer_list<const char*> extensions;
        const char* mime;
    };
    static const SMime kMimes[] = {
        {{"jpg", "jpeg"}, "image/jpeg"}, {{"zip"}, "application/zip"}, {{"png"}, "image/png"},
        {{"tga"}, "image/x-targa"},      {{"gif"}, "image/gif"},       {{"txt"}, "text/plane"},
        {{"html", "htm"}, "text/html"},  {{"xml"}, "text/xml"},
    };
    // The first matching row wins, and an extension in no row, or none at all, falls through to
    // the generic binary type.
    for (const SMime& m : kMimes)
        if (ExtensionIn(path, m.extensions)) return ZTString(m.mime);
    return ZTString("application/octet-stream");
}

bool IsCatalogTransferFile(const ZTString& path, const ZTString& itemFolder) {
    const ZTString name = NameOf(path);
    if (IsOneOf(name, {u"catalog.zip", u"info.zip"})) return true;
    const ZTString parent = ParentOf(path);
    if (NameOf(parent).GetView() == u"zeldata") return true;
    // For an item folder named "item1", "item1\thumbnail\thumbnail.png" passes: the parent's name
    // is "thumbnail" and the grandparent's is "item1". Names are compared here, not whole paths.
    return IsInThumbnailFolder(path) && IsOneOf(name, {u"thumbnail.png", u"thumbnail.jpg"}) &&
           NameOf(ParentOf(parent)).GetView() == NameOf(itemFolder).GetView();
}

bool IsCatalogOrThumbnailFile(const ZTString& path, const ZTString& itemFolder) {
    if (IsCatalogTransferFile(path, itemFolder)) return true;
    // Unlike the transfer test, this does not ask whose "thumbnail" folder it is, so itemFolder
    // plays no part here.
    return IsInThumbnailFolder(path) &&
           IsOneOf(NameOf(path), {u"thumbnail.png", u"thumbnail.jpg", u"catalogThumb.png", u"catalogThumb.jpg"});
}

} // namespace Zantor
