/*
 * Exercises the search conditions object alone, without a catalog, a window or a job thread: its
 * defaults, its copies, the removal of duplicates, and the form in which lists and words come
 * back. Each test fills its own attribute through the setters and reads it back through the
 * getters, so no state passes between tests. A null list means that no condition is set and is
 * kept apart from an empty list, which is why several checks look at the pointer before the
 * contents. The helpers build tag items in one expression and flatten item lists into strings, so
 * that a whole list is compared at once.
 */
#include <gtest/gtest.h>

#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tests/MaterialTestKit.h"

using namespace Zantor;
using namespace materialtest;

namespace {

// A template because plain tags and system tags are separate types that share SetName.
template <class Item>
Item Named(const char* name) {
    Item item;
    item.SetName(ZTString(name));
    return item;
}

// Folder tags carry a title and a path, and RemoveDuplicates looks at both, so a test has to give
// both.
ZTFolderTagCloudItem Folder(const char* title, const char* path) {
    ZTFolderTagCloudItem item;
    item.SetTitle(ZTString(title));
    item.SetPath(ZTString(path));
    return item;
}

// A null list gives an empty vector here, so a test that must tell null from empty has to check
// the pointer itself.
template <class List>
std::vector<std::string> Names(const std::shared_ptr<List>& list) {
    std::vector<std::string> out;
    if (list)
        for (const auto& item : *list) out.push_back(Utf8(item->GetName()));
    return out;
}

} // namespace

// The integer conditions use -1 for "not set" because 0 is a usable value for them, while sort key
// and direction start at 0.
TEST(MaterialSetAttribute, AFreshAttributeUsesNoCondition) {
    ZTMaterialSetAttribute a;
    for (int32_t v : {a.GetMaterialAlias(), a.GetUploaded(), a.GetInCatalog(), a.GetCloudSyncError(), a.GetStateFilter()})
        EXPECT_EQ(v, -1);
    EXPECT_EQ(a.GetSortKey(), 0);
    EXPECT_EQ(a.GetSortDirection(), 0);
    EXPECT_EQ(a.GetTitle().GetLength(), 0);
    EXPECT_EQ(a.GetMaterialName().GetLength(), 0);
    EXPECT_FALSE(a.GetFreeWords() || a.GetTags() || a.GetFolderTags() || a.GetCatalogUuid() || a.GetContentTypes() ||
                 a.GetExcludedContentTypes() || a.GetKinds() || a.GetRootPathFilter());
    // The 9 is a leftover on purpose: GetPathTypes must clear the caller's vector and not append
    // to it.
    std::vector<int32_t> types{9};
    a.GetPathTypes(types);
    EXPECT_TRUE(types.empty());
}

// Walks through the depth of a copy: texts and lists are duplicated, tag items are shared by
// pointer, and lists without content become null in the copy.
TEST(MaterialSetAttribute, AssignCopiesTextsDropsEmptyListsAndSharesTagItems) {
    ZTMaterialSetAttribute source;
    const ZTString uuid("uuid-1");
    source.SetCatalogUuid(&uuid);
    source.SetCatalogContentId(42);
    // The number is kept as unsigned 32-bit text, so -7 reads back as 4294967296 - 7 = 4294967289.
    source.SetMaterialContentId(-7);
    source.SetTitle(ZTString("caption"));
    source.AddTag(Named<ZTTagCloudItem>("t1"));
    source.AddFreeWord(ZTString("Word"), false);
    source.SetExcludedKinds({});
    source.SetSortKey(2);
    source.SetInCatalog(1);
    source.SetContentTypes(std::make_shared<ZTContentTypeList>(ZTContentTypeList{100}));
    source.SetKinds(std::make_shared<ZTSearchTextList>());

    ZTMaterialSetAttribute copy(source);
    EXPECT_EQ(copy.GetCatalogContentId()->GetView(), u"42");
    EXPECT_EQ(copy.GetMaterialContentId()->GetView(), u"4294967289") << "the catalog's unsigned form of the bits";
    EXPECT_EQ(copy.GetTitle().GetView(), u"caption");
    EXPECT_EQ(copy.GetSortKey(), 2);
    EXPECT_EQ(copy.GetInCatalog(), 1);
    // The source has to hold a real empty list here, otherwise the null in the copy would prove
    // nothing about dropping it.
    ASSERT_NE(source.GetExcludedKinds(), nullptr);
    EXPECT_EQ(copy.GetExcludedKinds(), nullptr) << "an empty list is not copied";
    EXPECT_EQ(copy.GetKinds(), nullptr);
    ASSERT_NE(copy.GetContentTypes(), nullptr);
    EXPECT_NE(copy.GetContentTypes(), source.GetContentTypes());

    *source.GetCatalogUuid() = ZTString("changed");
    EXPECT_EQ(copy.GetCatalogUuid()->GetView(), u"uuid-1");
    EXPECT_NE(copy.GetFreeWords()->at(0), source.GetFreeWords()->at(0));
    EXPECT_EQ(copy.GetTags()->at(0), source.GetTags()->at(0)) << "tag items are shared";
    // The items are shared but the list around them is not: the source grows to two tags and the
    // copy stays at one.
    source.AddTag(Named<ZTTagCloudItem>("t2"));
    EXPECT_EQ(copy.GetTags()->size(), 1u);

    ZTMaterialSetAttribute emptyTags;
    emptyTags.AddFolderTags({});
    EXPECT_EQ(emptyTags.GetFolderTags(), nullptr);
    // A null item is enough to create the list, yet it leaves nothing worth copying, so the copy
    // made below has no list at all.
    emptyTags.AddFolderTags({nullptr});
    ASSERT_NE(emptyTags.GetFolderTags(), nullptr);
    EXPECT_EQ(ZTMaterialSetAttribute(emptyTags).GetFolderTags(), nullptr);
    // Self-assignment must not clear the lists before they have been read.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetTags()->size(), 1u);
}

// Plain tags are compared with their case, system tags and free words without it. A folder tag is
// a duplicate when its title or its path matches an earlier one without case: "a:b" goes by title,
// "other" goes because P1 equals p1, and C stays as the second item.
TEST(MaterialSetAttribute, RemoveDuplicatesFoldsCaseAsEachTagKindDoes) {
    ZTMaterialSetAttribute a;
    a.AddTag(Named<ZTTagCloudItem>("Tag"));
    a.AddTag(Named<ZTTagCloudItem>("tag"));
    a.AddTag(Named<ZTTagCloudItem>("Tag"));
    a.AddExtraSystemTag(Named<ZTSystemTagCloudItem>("Mono"));
    a.AddExtraSystemTag(Named<ZTSystemTagCloudItem>("MONO"));
    a.AddFolderTag(Folder("A:B", "p1"));
    a.AddFolderTag(Folder("a:b", "p2"));
    a.AddFolderTag(Folder("other", "P1"));
    a.AddFolderTag(Folder("C", "p3"));
    a.AddFreeWord(ZTString("x"), false);
    a.AddFreeWord(ZTString("X"), false);  // both fold to x
    a.SetContentTypes(std::make_shared<ZTContentTypeList>(ZTContentTypeList{100, 110, 100, -1, -1}));
    a.RemoveDuplicates();
    EXPECT_EQ(Names(a.GetTags()), (std::vector<std::string>{"Tag", "tag"}));
    EXPECT_EQ(Names(a.GetExtraSystemTagsAll()), (std::vector<std::string>{"Mono"}));
    ASSERT_EQ(a.GetFolderTags()->size(), 2u);
    EXPECT_EQ(a.GetFolderTags()->at(1)->GetTitle().GetView(), u"C");
    EXPECT_EQ(a.GetFreeWords()->size(), 1u);
    EXPECT_EQ(*a.GetContentTypes(), (ZTContentTypeList{100, 110}));
}

// A -1 in the list makes the attribute report a second list, the known types that the first does
// not name. For {100, -1} the named list is {100} and the excluded list holds the other ten types;
// for {-1} nothing is named and all eleven are excluded. The order of the excluded list is
// compared too.
TEST(MaterialSetAttribute, ContentTypeListsAndPathTypes) {
    struct Case {
        ZTContentTypeList list;
        std::vector<int32_t> named;
        bool excludedNull;
        std::vector<int32_t> excluded;
    };
    const Case cases[] = {
        {{100, 210}, {100, 210}, true, {}},
        {{100, -1}, {100}, false, {170, 110, 120, 130, 140, 150, 160, 200, 210, 220}},
        {{-1}, {}, false, {170, 100, 110, 120, 130, 140, 150, 160, 200, 210, 220}},
    };
    for (const Case& c : cases) {
        ZTMaterialSetAttribute a;
        auto list = std::make_shared<ZTContentTypeList>(c.list);
        a.SetContentTypes(list);
        EXPECT_EQ(*a.GetContentTypes(), c.named);
        if (c.excludedNull) {
            EXPECT_EQ(a.GetContentTypes(), list) << "a list without -1 is handed out itself";
            EXPECT_EQ(a.GetExcludedContentTypes(), nullptr);
        } else {
            ASSERT_NE(a.GetExcludedContentTypes(), nullptr);
            EXPECT_EQ(*a.GetExcludedContentTypes(), c.excluded);
        }
    }
    ZTMaterialSetAttribute a;
    const ZTString any("x");
    a.SetMaterialFolderPathFilter(&any);
    a.SetRootPathFilter(&any);
    std::vector<int32_t> types;
    a.GetPathTypes(types);
    // The root path gives 1 and the material folder path gives 0, in this order although the
    // folder filter was set first.
    EXPECT_EQ(types, (std::vector<int32_t>{1, 0}));
    a.SetRootPathFilter(nullptr);
    // The vector still holds {1, 0} from the call before, so this also shows that it is cleared.
    a.GetPathTypes(types);
    EXPECT_EQ(types, (std::vector<int32_t>{0}));
}

// With split set, blanks separate words and a closed pair of quotes keeps its blanks, as in "dot
// tone". An unclosed quote is dropped and its text is split as usual. Letters become lower case,
// full-width letters become plain ones and hiragana becomes katakana. Empty text still adds one
// empty word.
TEST(MaterialSetAttribute, FreeWordsAreSplitAndPutInTheirSearchForm) {
    struct Case {
        std::u16string_view text;
        bool split;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {u"Tone \"Dot \uFF34one\" \u3072\u3089", true, {"tone", "dot tone", "\xE3\x83\x92\xE3\x83\xA9"}},
        {u"a \"b c", true, {"a", "b", "c"}},
        {u"\"\"", true, {""}},
        {u"", false, {""}},
        {u"A B", false, {"a b"}},
    };
    for (const Case& c : cases) {
        ZTMaterialSetAttribute a;
        a.AddFreeWord(U(c.text), c.split);
        EXPECT_EQ(Texts(*a.GetFreeWords()), c.words) << Utf8(U(c.text));
    }
}

TEST(MaterialSetAttribute, ExcludedKindListsAreAlwaysReplacedByCopies) {
    ZTMaterialSetAttribute a;
    // The null between the two kinds is left out, so the stored list has two elements and not
    // three.
    a.SetExcludedKinds({P(u"k1"), nullptr, P(u"k2")});
    EXPECT_EQ(Texts(*a.GetExcludedKinds()), (std::vector<std::string>{"k1", "k2"}));
    a.SetExcludedKinds({});
    ASSERT_NE(a.GetExcludedKinds(), nullptr);
    EXPECT_TRUE(a.GetExcludedKinds()->empty());
    auto kept = P(u"alias");
    a.SetExcludedAliasKinds({kept});
    // The stored text is another object than the caller's, so a later change to kept does not
    // reach the attribute.
    EXPECT_NE(a.GetExcludedAliasKinds()->at(0), kept);
}
