/*
 * Holds a page's story, author, page-number and nombre values and hands them in and out by copy.
 * The setters store what they are given without range checks and signal no change, so a caller
 * that needs either does it itself. A new object can be read before a setter has run: the header's
 * defaults apply and the constructor tries for a font name.
 */
#include "framework/document/canvas/ZTComicStoryInfo.h"

#include "framework/ui/text/ZTFontList.h"

namespace Zantor {

ZTComicStoryInfo::ZTComicStoryInfo() {
    // Without the framework's strings there is no default face; the font stays empty.
    try {
        if (auto face = GetFrameworkDefaultFaceName()) m_nombre.font = *face;
    } catch (...) {
    }
}

void ZTComicStoryInfo::SetStory(const SComicStorySettings& story) {
    m_storyName = story.storyName;
    m_subTitle = story.subTitle;
    m_useStoryIndex = story.useStoryIndex;
    m_storyIndex = story.storyIndex;
    m_storyPosition = story.storyPosition;
}

SComicStorySettings ZTComicStoryInfo::GetStory() const {
    return SComicStorySettings{m_storyName, m_subTitle, m_useStoryIndex, m_storyIndex, m_storyPosition};
}

void ZTComicStoryInfo::SetAuthor(const ZTString& name, int32_t position) {
    m_authorName = name;
    m_authorPosition = position;
}

void ZTComicStoryInfo::GetAuthor(ZTString& name, int32_t& position) const {
    name = m_authorName;
    position = m_authorPosition;
}

void ZTComicStoryInfo::SetPageNumber(uint32_t use, int32_t start, int32_t position) {
    m_usePageNumber = use;
    m_pageNumberStart = start;
    m_pageNumberPosition = position;
}

void ZTComicStoryInfo::GetPageNumber(uint32_t& use, int32_t& start, int32_t& position) const {
    use = m_usePageNumber;
    start = m_pageNumberStart;
    position = m_pageNumberPosition;
}

void ZTComicStoryInfo::CopyFrom(const ZTComicStoryInfo& other) {
    // Member-wise assignment, so a field added to the class is copied with no edit here.
    if (this != &other) *this = other;
}

} // namespace Zantor
