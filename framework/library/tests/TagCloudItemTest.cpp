/*
 * Checks how tag cloud items compare their texts and keep them. A table of text pairs goes through
 * the exact and the case-folding comparisons of plain, system and folder items, so that the
 * variants must agree on one expected answer for each pair. A second test changes a folder item's
 * title and path in turn and then the source of a copy, to show that no text leaks into another.
 */
#include <gtest/gtest.h>

#include "framework/library/tags/ZTTagCloudItem.h"

using namespace Zantor;

namespace {

ZTFolderTagCloudItem Folder(const char* title, const char* path) {
    ZTFolderTagCloudItem item;
    item.SetTitle(ZTString(title));
    item.SetPath(ZTString(path));
    return item;
}

} // namespace

TEST(TagCloudItem, NameComparisonsFoldCaseOnlyWhereAsked) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
        bool sameNoCase;
    };
    const Case cases[] = {
        {"", "", true, true},
        {"Tone", "Tone", true, true},
        {"Tone", "tone", false, true},
        {"Tone", "Tones", false, false},
        {"Tone", "Ton", false, false},
    };
    for (const Case& c : cases) {
        ZTTagCloudItem a, b;
        a.SetName(ZTString(c.a));
        b.SetName(ZTString(c.b));
        EXPECT_EQ(IsSameTagName(a, b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(IsSameTagNameNoCase(a, b), c.sameNoCase) << c.a << " / " << c.b;
        EXPECT_EQ(a.HasName(ZTString(c.b)), c.same);
        ZTSystemTagCloudItem sa, sb;
        sa.SetName(ZTString(c.a));
        sb.SetName(ZTString(c.b));
        EXPECT_EQ(IsSameTagNameNoCase(sa, sb), c.sameNoCase);
        // The text under test goes into the title here and into the path on the next line, with
        // the other one left empty, so a comparison that read the wrong member would give a wrong
        // answer for the unequal pairs.
        EXPECT_EQ(Folder(c.a, "").HasTitleNoCase(ZTString(c.b)), c.sameNoCase);
        EXPECT_EQ(IsSameFolderTagPathNoCase(Folder("", c.a), Folder("", c.b)), c.sameNoCase);
    }
}

TEST(TagCloudItem, FolderTitleAndPathAreKeptApartAndCopiesKeepTheirTexts) {
    ZTFolderTagCloudItem item = Folder("A:B", "X:Y");
    item.SetTitle(ZTString("A:C"));
    EXPECT_EQ(item.GetPath().GetView(), u"X:Y");
    item.SetPath(ZTString("X:Z"));
    EXPECT_EQ(item.GetTitle().GetView(), u"A:C");
    EXPECT_TRUE(item.HasPathNoCase(ZTString("x:z")));

    ZTFolderTagCloudItem copy(item);
    item.SetTitle(ZTString("changed"));
    ZTString title;
    copy.GetTitle(title);
    EXPECT_EQ(title.GetView(), u"A:C");
    EXPECT_TRUE(IsSameTagNameNoCase(ZTFolderTagCloudItem(), ZTFolderTagCloudItem()));
}
