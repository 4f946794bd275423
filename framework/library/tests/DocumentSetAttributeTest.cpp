// The conditions of a document search: defaults, free-word splitting and folding, copies that share the
// tag items but not the words, duplicate removal, and the kind names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/tests/MaterialTestKit.h"

using namespace Zantor;
using materialtest::P;

namespace {

// Turns a list of string pointers into UTF-8 text, with "<null>" for a null pointer, so that a
// comparison tells a missing entry from an empty string.
template <class List>
std::vector<std::string> Texts(const List& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s ? materialtest::Utf8(*s) : std::string("<null>"));
    return out;
}

// An absent list gives the single marker "<absent>", a present but empty one gives no elements. A
// case that expects {} therefore also demands that the list exists.
std::vector<std::string> Words(const ZTDocumentSetAttribute& a) {
    return a.GetFreeWords() ? Texts(*a.GetFreeWords()) : std::vector<std::string>{"<absent>"};
}

ZTTagCloudItem Tag(const char16_t* name) {
    ZTTagCloudItem t;
    t.SetName(ZTString(std::u16string_view(name)));
    return t;
}

ZTSystemTagCloudItem SystemTag(const char16_t* name) {
    ZTSystemTagCloudItem t;
    t.SetName(ZTString(std::u16string_view(name)));
    return t;
}

std::shared_ptr<ZTFolderTagCloudItem> Folder(const char16_t* title, const char16_t* path) {
    auto f = std::make_shared<ZTFolderTagCloudItem>();
    f->SetTitle(ZTString(std::u16string_view(title)));
    f->SetPath(ZTString(std::u16string_view(path)));
    return f;
}

TEST(DocumentSetAttribute, ADefaultAttributeRestrictsNothing) {
    ZTDocumentSetAttribute a;
    EXPECT_EQ(a.GetAlias(), -1);
    EXPECT_EQ(a.GetUploaded(), -1);
    EXPECT_EQ(a.GetInCatalog(), -1);
    EXPECT_EQ(a.GetCloudSyncError(), -1);
    EXPECT_EQ(a.GetCloudSync(), -1);
    EXPECT_EQ(a.GetDocumentFilter(), -1);
    EXPECT_EQ(a.GetSortKey(), 0);
    EXPECT_EQ(a.GetSortOrder(), 0);
    // One joined check for all optional lists: a failure says that some list is present, not which
    // one.
    EXPECT_FALSE(a.GetFreeWords() || a.GetTags() || a.GetSystemTags() || a.GetAnySystemTags() || a.GetFolderTags() ||
                 a.GetFolderTagsWithSubTags() || a.GetKinds() || a.GetExcludedKinds());
    EXPECT_FALSE(a.GetLabel() || a.GetPathTypeMarker() || a.GetCatalogUuid() || a.GetCatalogContentId() ||
                 a.GetDocumentUuid() || a.GetDocumentContentId() || a.GetDocumentPath());
    // Seeded with a value so that the check proves GetPathTypes empties the caller's vector rather
    // than leaving it untouched.
    std::vector<int32_t> types{9};
    a.GetPathTypes(types);
    EXPECT_TRUE(types.empty());
    // The filter turns the state conditions off without changing them.
    a.SetAlias(101);
    a.SetDocumentFilter(0);
    EXPECT_EQ(a.GetAlias(), 101);
    a.SetDocumentPath(ZTString());
    EXPECT_FALSE(a.GetDocumentPath()) << "an empty path removes the condition";
}

TEST(DocumentSetAttribute, FreeWordsSplitAndFold) {
    struct Case {
        const char16_t* text;
        bool split;
        // Expected words after folding. An unclosed quote groups nothing and is dropped, while a
        // closed empty pair yields an empty word. Blanks alone give a present, empty list when
        // split; unsplit, the ideographic space becomes an ordinary one, which makes four spaces.
        // Full-width letters become narrow lower case, hiragana becomes katakana, and a half-width
        // kana with its sound mark becomes one full-width character.
        std::vector<std::string> words;
    } cases[] = {
        {u"one  \"two words\" last", true, {"one", "two words", "last"}},
        {u"a \"open ended", true, {"a", "open", "ended"}},
        {u"x \"\" y", true, {"x", "", "y"}},
        {u"  \u3000 ", true, {}},
        {u"  \u3000 ", false, {"    "}},
        {u"\uFF21\uFF22c \u306D\u3053", true, {"abc", "\xE3\x83\x8D\xE3\x82\xB3"}},
        {u"\uFF8A\uFF9F\uFF9D", true, {"\xE3\x83\x91\xE3\x83\xB3"}},
        {u"Two Words", false, {"two words"}},
    };
    for (const Case& c : cases) {
        ZTDocumentSetAttribute a;
        a.AddFreeWords(ZTString(std::u16string_view(c.text)), c.split);
        EXPECT_EQ(Words(a), c.words) << materialtest::Utf8(ZTString(std::u16string_view(c.text)));
    }
}

TEST(DocumentSetAttribute, AssignCopiesWordsAndSharesTagItems) {
    ZTDocumentSetAttribute source;
    source.SetName(ZTString("list"));
    source.SetLabel(ZTString("label"));
    source.AddFreeWords(ZTString("word"), false);
    source.AddTag(Tag(u"red"));
    source.AppendFolderTags({Folder(u"Work", u"Work"), nullptr});
    // Leaves the source with a present but empty list, which the copy below must turn into an
    // absent one.
    source.SetExcludedKinds({});
    ZTString uuid("cat");
    source.SetCatalogUuid(&uuid);
    source.SetSortKey(2);
    source.SetCloudSync(1);
    ZTDocumentSetAttribute copy(source);
    EXPECT_EQ(Words(copy), std::vector<std::string>{"word"});
    *(*source.GetFreeWords())[0] = ZTString("changed");
    // The line above wrote through the source's own string pointer; a copy sharing that pointer
    // would now read "changed".
    EXPECT_EQ(Words(copy), std::vector<std::string>{"word"}) << "words are copied";
    EXPECT_EQ((*copy.GetTags())[0].get(), (*source.GetTags())[0].get()) << "tag items are shared";
    // The lists are separate although their items are shared: adding a tag to one side leaves the
    // other alone, but editing a tag item shows on both.
    EXPECT_NE(copy.GetTags().get(), source.GetTags().get());
    EXPECT_EQ(copy.GetFolderTags()->size(), 1u) << "null items are not appended";
    EXPECT_FALSE(copy.GetExcludedKinds()) << "an empty list becomes absent";
    EXPECT_TRUE(source.GetExcludedKinds());
    EXPECT_NE(copy.GetCatalogUuid().get(), source.GetCatalogUuid().get());
    EXPECT_EQ(copy.GetSortKey(), 2);
    EXPECT_EQ(copy.GetCloudSync(), 1);
    ZTString name;
    copy.GetName(name);
    EXPECT_EQ(materialtest::Utf8(name), "list");

    ZTDocumentSetAttribute emptyTags;
    emptyTags.AddTag(Tag(u"x"));
    // GetTags hands out the attribute's own list, so clearing it leaves a list that is present and
    // empty.
    emptyTags.GetTags()->clear();
    ZTDocumentSetAttribute fromEmpty;
    fromEmpty.AddTag(Tag(u"y"));
    // The target already holds "y", so an Assign that merely skipped empty lists would leave that
    // old tag standing.
    fromEmpty.Assign(emptyTags);
    EXPECT_FALSE(fromEmpty.GetTags()) << "a present but empty tag list is absent in the copy";
    source.SetCatalogUuid(nullptr);
    EXPECT_FALSE(source.GetCatalogUuid());
}

TEST(DocumentSetAttribute, RemoveDuplicatesKeepsTheFirstOfEqualEntries) {
    ZTDocumentSetAttribute a;
    // Splits into b, a, b. The result below is b, a: the first occurrences stay in their order and
    // nothing is sorted.
    a.AddFreeWords(ZTString("b a b"), true);
    a.AddTag(Tag(u"Red"));
    a.AddTag(Tag(u"red"));
    a.AddTag(Tag(u"Red"));
    a.AddSystemTag(SystemTag(u"Favorite"));
    a.AddSystemTag(SystemTag(u"FAVORITE"));
    // Only two of the four survive: "WORK" has the first one's title, "Other" has its path under a
    // different title, and "Else" differs in both.
    a.AppendFolderTags({Folder(u"Work", u"A:Work"), Folder(u"WORK", u"B:Work"), Folder(u"Other", u"a:work"),
                        Folder(u"Else", u"C:Else")});
    // Excluded kinds compare with case, so only the third entry goes. IsSameDocumentKind, tested
    // further down, ignores case instead.
    a.SetExcludedKinds({P(u"tdv"), P(u"TDV"), P(u"tdv")});
    a.RemoveDuplicates();
    EXPECT_EQ(Words(a), (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(a.GetTags()->size(), 2u) << "tag names compare with case";
    ASSERT_EQ(a.GetSystemTags()->size(), 1u) << "system tag names ignore case";
    EXPECT_EQ(materialtest::Utf8(a.GetSystemTags()->front()->GetName()), "Favorite");
    ASSERT_EQ(a.GetFolderTags()->size(), 2u) << "same title or same path ignoring case";
    EXPECT_EQ(materialtest::Utf8(a.GetFolderTags()->back()->GetTitle()), "Else");
    EXPECT_EQ(Texts(*a.GetExcludedKinds()), (std::vector<std::string>{"tdv", "TDV"}));
    EXPECT_FALSE(a.GetKinds()) << "an absent list stays absent";
}

TEST(DocumentSetAttribute, KindNamesAndUniqueAppends) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {{100, "velmorapage"}, {102, "quilvaneformat"}, {111, "velmorawork2"}, {133, "gulvaneobject"},
                 {144, "ostraneobject"}, {150, "tamvoro"},    {151, "tdv"},          {101, nullptr},
                 {103, nullptr},       {152, nullptr},        {-1, nullptr}};
    for (const Case& c : cases) {
        // The old text must be gone even for a code without a name, where the call returns false
        // and leaves an empty string.
        ZTString out("stale");
        EXPECT_EQ(GetDocumentKindName(c.code, out), c.name != nullptr) << c.code;
        EXPECT_EQ(materialtest::Utf8(out), c.name ? c.name : "") << c.code;
    }
    EXPECT_TRUE(IsSameDocumentKind(ZTString("tamvoro"), ZTString("Tamvoro")));

    ZTStringList dst{P(u"a")};
    // The result tells of a skipped duplicate, not of an append: this call adds "b", drops "a" and
    // returns true. The later one adds "A", which differs by case, and returns false.
    EXPECT_TRUE(AppendUniqueStrings(dst, ZTStringList{P(u"b"), P(u"a")}));
    EXPECT_EQ(Texts(dst), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(AppendUniqueStrings(dst, ZTStringList{P(u"A")}));
    EXPECT_EQ(dst.size(), 3u);
}

} // namespace
