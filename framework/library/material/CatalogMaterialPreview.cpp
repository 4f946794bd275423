// Previews, thumbnails and the tone description of catalog materials.
#include <optional>
#include <tuple>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/document/ThumbnailImage.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/raster/ToneScreeningName.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

// Side length of a stored thumbnail, and the base of the read limit in ReadPackageThumbnailFile.
constexpr int32_t kStoredThumbnailSize = 300;

bool IsMonochromeToneList(const ZTSystemTagItemList& tags) {
    ZTTagNameList names;
    for (const auto& tag : tags)
        if (tag) names.push_back(std::make_shared<ZTString>(tag->GetName()));
    return IsMonochromeToneMaterial(names, false);
}

// Empty when the file cannot be looked at: it is then tried each time.
std::optional<SThumbnailFileStamp> StampOf(const ZTString& path) {
    try {
        SThumbnailFileStamp stamp;
        SDateTime created, accessed;
        // Creation and access times are fetched only because the call returns them; the access
        // time is no sign of changed content, so neither enters the stamp.
        GetFileTimes(created, accessed, stamp.written, path);
        stamp.size = GetFileSizeOfPath(path);
        return stamp;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool IsSameStamp(const SThumbnailFileStamp& a, const SThumbnailFileStamp& b) {
    // The tuples hold references into a and b, which outlive the comparison; the stamps match when
    // the size and all time fields down to the second are equal.
    const auto fields = [](const SThumbnailFileStamp& s) {
        return std::tie(s.size, s.written.year, s.written.month, s.written.day, s.written.hour, s.written.minute,
                        s.written.second);
    };
    return fields(a) == fields(b);
}

} // namespace

// With tone 0 the renderer is left exactly as it came in.
void SetUpToneRenderer(ZTToneRenderer& renderer, const SCatalogToneSettings& s, bool monochromeTone) {
    if (s.tone == 0) return;
    SetMaterialToneSettings(renderer, s.concentrationType, s.toneKind, monochromeTone ? 300.0 : 36.0,
                            int32_t(s.concentration), s.toneLines, int32_t(s.toneAngle), int32_t(s.noizeSize),
                            int32_t(s.noizeCoefficient));
}

std::shared_ptr<ZTVOffscreen> ReadPackageThumbnailFile(const ZTString& path) {
    // Thumbnails are written at 300 x 300; a few times that still comes from other programs' packages.
    constexpr int32_t kLargestThumbnailFile = 4 * kStoredThumbnailSize;
    // The limit is 4 * 300 = 1200 for width and height alike.
    return ReadImageFileWithin(path, kLargestThumbnailFile, kLargestThumbnailFile);
}

// Works in stages: read the file, fit it to the size, apply the tone, then color the result. A
// tone of 0 ends after the fitting. A failure in any stage gives null, which GetPreview takes as
// the sign to remember the file as failed.
std::shared_ptr<ZTVOffscreen> MakeTonedPreview(const ZTString& imagePath, const SCatalogToneSettings& s, int32_t width,
                                               int32_t height, bool monochromeTone, int32_t changeThumbnail) {
    try {
        std::shared_ptr<ZTVOffscreen> source = ReadPackageThumbnailFile(imagePath);
        if (!source) return nullptr;
        int32_t w = source->GetWidth(), h = source->GetHeight();
        // The requested size counts only when both sides are positive: 120 x 0 falls back to the
        // full size of the source image.
        if (width > 0 && height > 0) {
            w = width;
            h = height;
        }
        // A nonzero changeThumbnail turns off both the tiling here and the tone step below; the
        // coloring with the two layer colors still takes place.
        const uint8_t tiling =
            changeThumbnail ? 0 : MakeTilingMode(uint32_t(s.isTiling), s.directionTiling, s.howTiling);
        std::shared_ptr<ZTVOffscreen> image = FitImageForThumbnail(w, h, tiling, source);
        if (!image || s.tone == 0) return image;
        ZTToneRenderer renderer;
        SetUpToneRenderer(renderer, s, monochromeTone);
        if (!changeThumbnail) ApplyToneToImage(image, renderer, s.concentrationType);
        if (s.useLayerColor) {
            // The coloring reads from image and writes to a separate offscreen, so no source pixel
            // is overwritten before it has been used.
            auto colored = ZTVOffscreen::Create();
            colored->InitFrom(*image);
            ZTRGBColor main, sub;
            main.SetRGB32(uint32_t(s.mainColorRed), uint32_t(s.mainColorGreen), uint32_t(s.mainColorBlue));
            sub.SetRGB32(uint32_t(s.subColorRed), uint32_t(s.subColorGreen), uint32_t(s.subColorBlue));
            ZTVOffscreen::CompositeTwoColors(colored.get(), 0, 0, image->GetWidth(), image->GetHeight(), image.get(),
                                             0, 0, 0, 256, 0, main, sub);
            image = colored;
        }
        return image;
    } catch (...) {
        return nullptr;
    }
}

// Keeps one preview, for one size. Null comes back when there is no thumbnail path or the file
// gives no image.
std::shared_ptr<SCatalogMaterialPreview> ZTCatalogMaterial::GetPreview(int32_t width, int32_t height) {
    ZTAutoCriticalSection guard(m_lock);
    // A request for another size discards the cached preview: after 100 x 100, a call for 200 x
    // 200 builds it anew from the file.
    if (m_preview && (!m_preview->image || m_preview->image->GetWidth() != width ||
                      m_preview->image->GetHeight() != height))
        m_preview.reset();
    // A thumbnail file that could not be made into a preview is read again only once it changed, not at
    // every paint of its cell.
    if (!m_preview && !IsEmpty(m_thumbnailPath)) {
        // Taken before the file is read: if the file changes during the read, the remembered stamp
        // is the older one and the next call tries again.
        const std::optional<SThumbnailFileStamp> stamp = StampOf(m_thumbnailPath);
        if (!m_failedThumbnail || !stamp || !IsSameStamp(*m_failedThumbnail, *stamp)) {
            m_failedThumbnail.reset();
            const SCatalogToneSettings settings = m_tone;
            const bool monochrome = m_systemTags && IsMonochromeToneList(*m_systemTags);
            if (auto image = MakeTonedPreview(m_thumbnailPath, settings, width, height, monochrome,
                                              settings.isChangeThumbnail)) {
                m_preview = std::make_shared<SCatalogMaterialPreview>();
                m_preview->image = image;
            } else {
                // Without a stamp this stays empty, so the next call makes a new attempt.
                m_failedThumbnail = stamp;
            }
        }
    }
    // The pointer is shared, so a caller can go on using its preview after a later call or
    // SetThumbnail has dropped it here.
    return m_preview;
}

// Writes the picture to a scratch file next to the target and then swaps it in. The path and the
// cached state change only after the swap, so a failure before it leaves the material as it was. A
// null picture changes nothing.
void ZTCatalogMaterial::SetThumbnail(const std::shared_ptr<ZTVOffscreen>& picture) {
    if (!picture) return;
    ZTAutoCriticalSection guard(m_lock);
    // Declared outside the try block so that the handler can still delete a scratch file left by a
    // failed step.
    ZTString scratch;
    try {
        ZTString folder, target;
        // An existing thumbnail is replaced under its own path; a material without one gets
        // "thumbnail/thumbnail.png" below its folder.
        if (!IsEmpty(m_thumbnailPath)) {
            GetParentPath(folder, m_thumbnailPath);
            if (!PathExists(folder)) CreateFolderTree(folder);
            target = m_thumbnailPath;
        } else {
            folder = m_folder;
            AppendPath(folder, ZTString("thumbnail"));
            if (!PathExists(folder)) CreateFolder(folder);
            target = folder;
            AppendPath(target, ZTString("thumbnail.png"));
        }
        ZTString title, extension;
        GetFileTitle(title, target);
        GetExtension(extension, target);
        // The scratch file goes into the target's own folder, so the final replace stays within
        // one folder.
        MakeUniquePath(scratch, folder, title, extension);
        if (!SaveThumbnailImage(scratch, kStoredThumbnailSize, kStoredThumbnailSize, picture)) {
            // A failed save may have left a partial file behind, which must not stay beside the
            // thumbnail.
            if (PathExists(scratch) && !IsFolder(scratch)) DeleteFile(scratch);
            return;
        }
        // One step from the scratch file to the target: a failure leaves the old thumbnail.
        ReplaceFile(target, scratch);
        // The scratch file has become the thumbnail, so the handler must have no name left to
        // delete.
        scratch.Clear();
        // Matters only for a material that had no path, since otherwise target was copied from
        // m_thumbnailPath.
        if (!ZTString::IsEqual(m_thumbnailPath, target, kStringFoldCase)) m_thumbnailPath = target;
        // Both the cached image and the remembered failure belong to the replaced file; keeping
        // either would hide the new picture from GetPreview.
        m_preview.reset();
        m_failedThumbnail.reset();
    } catch (...) {
        try {
            if (!IsEmpty(scratch) && PathExists(scratch) && !IsFolder(scratch)) DeleteFile(scratch);
        } catch (...) {
        }
    }
}

// Leaves out empty for a null material, for tone 0 and when the format text cannot be loaded.
void GetToneDescription(ZTString& out, ZTCatalogMaterial* material) {
    out.Clear();
    if (!material) return;
    SCatalogToneSettings s;
    material->GetToneSettings(s);
    if (s.tone == 0) return;
    const bool fromImage = s.concentrationType == 2, noise = s.toneKind == 7;
    // Picks one of four format texts by two yes/no questions. The argument lists below follow the
    // same split, so an id and its arguments must be changed together.
    const uint32_t id = fromImage ? (noise ? 0x1B0064u : 0x1B0062u) : (noise ? 0x1B0065u : 0x1B0063u);
    ZTString format;
    try {
        GetResourceString(format, id, GetFrameworkResource());
    } catch (...) {
        return;  // no framework package: no description
    }
    const int32_t concentration = int32_t(s.concentration), size = int32_t(s.noizeSize),
                  coefficient = int32_t(s.noizeCoefficient);
    // Number and order of the arguments depend on the text chosen above: an image tone without
    // noise passes the lines first and the concentration second, while a noise tone not taken from
    // the image passes size and coefficient.
    if (fromImage && noise) ZTString::Format(out, format, concentration, size, coefficient);
    else if (fromImage) ZTString::Format(out, format, s.toneLines, concentration);
    else if (noise) ZTString::Format(out, format, size, coefficient);
    else ZTString::Format(out, format, s.toneLines);
    // Only a tone with concentrationType 2 gets the name of its kind appended.
    if (!fromImage) return;
    ZTString kind;
    try {
        GetCompositeModeName(kind, s.toneKind);
    } catch (...) {
    }
    out.Append(ZTString(" "));
    out.Append(kind);
}

} // namespace Zantor
