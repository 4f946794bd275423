#pragma once
// The story and page information of one comic page (a canvas parameter): story title and subtitle, author,
// page numbering, and the small page number in the margin with its font, size, colour, edge and place.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SComicNombreSettings {
    int32_t start = 1;
    ZTString font;
    double fontSize = 9.0;
    uint32_t useShown = 0;
    int32_t position = 5;
    ZTString prefix;
    ZTString suffix;
    uint32_t useHidden = 0;
    int32_t color = 0;
    uint32_t useEdge = 0;
    double edgeWidth = 0.5;
    int32_t edgeUnit = 2;
    double yOffset = 0.0;
    int32_t yOffsetUnit = 2;
    double xOffset = 0.0;
    int32_t xOffsetUnit = 2;

    void Assign(const SComicNombreSettings& other) { *this = other; }
};

struct SComicStorySettings {
    ZTString storyName;
    ZTString subTitle;
    uint32_t useStoryIndex = 0;
    int32_t storyIndex = 1;
    int32_t storyPosition = 1;
};

class ZTComicStoryInfo {
public:
    // The nombre font is the text engine's default face when it has one.
    ZTComicStoryInfo();
    virtual ~ZTComicStoryInfo() = default;

    void SetStory(const SComicStorySettings& story);
    SComicStorySettings GetStory() const;
    void SetAuthor(const ZTString& name, int32_t position);
    void GetAuthor(ZTString& name, int32_t& position) const;
    void SetPageNumber(uint32_t use, int32_t start, int32_t position);
    void GetPageNumber(uint32_t& use, int32_t& start, int32_t& position) const;
    void SetNombre(const SComicNombreSettings& nombre) { m_nombre.Assign(nombre); }
    void GetNombre(SComicNombreSettings& nombre) const { nombre.Assign(m_nombre); }
    // Every field, the kept texts too.
    void CopyFrom(const ZTComicStoryInfo& other);

    // Texts without an accessor of their own, kept and copied with the object.
    ZTString& KeptText(int32_t index) { return m_kept[index]; }

private:
    ZTString m_storyName;
    ZTString m_subTitle;
    uint32_t m_useStoryIndex = 0;
    int32_t m_storyIndex = 1;
    int32_t m_storyPosition = 1;
    ZTString m_authorName;
    int32_t m_authorPosition = 2;
    uint32_t m_usePageNumber = 0;
    int32_t m_pageNumberStart = 1;
    int32_t m_pageNumberPosition = 3;
    SComicNombreSettings m_nombre;
    ZTString m_kept[4];
};

} // namespace Zantor
