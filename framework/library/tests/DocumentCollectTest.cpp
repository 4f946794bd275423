// The document collector: the conditions and title built for each kind of collection request, as a table
// of the edge cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTResourceServices.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/lists/ZTDocumentCollect.h"
#include "framework/library/tests/PackageTestKit.h"
#include "framework/library/tests/TagViewTestKit.h"

namespace {

using namespace Zantor;

using packagetest::U8;

// Renders the list so that near-identical results stay apart: a null list gives "none", an empty
// list gives an empty string, and a null entry gives "[-]". The brackets make a tag with an empty
// name visible as "[]", which two rows of the table expect.
std::string Names(const std::shared_ptr<ZTSystemTagItemList>& tags) {
    if (!tags) return "none";
    std::string out;
    for (const auto& t : *tags) out += "[" + (t ? U8(t->GetName()) : std::string("-")) + "]";
    return out;
}

// A null list gives "none" and an empty list gives an empty string, so a row that expects "none"
// demands that the list was not set, not merely that it holds nothing.
std::string Paths(const std::shared_ptr<ZTFolderTagItemList>& tags) {
    if (!tags) return "none";
    std::string out;
    for (const auto& t : *tags) out += (out.empty() ? "" : ",") + (t ? U8(t->GetPath()) : std::string("-"));
    return out;
}

class DocumentCollectTest : public tagviewtest::TagViewTest {};

TEST_F(DocumentCollectTest, EachRequestBuildsItsConditionsAndTitle) {
    ZTFolderTagItemList three;
    for (const char* p : {"A", "A:B", "C"}) {
        auto f = std::make_shared<ZTFolderTagCloudItem>();
        f->SetTitle(ZTString(p));
        f->SetPath(ZTString(p));
        three.push_back(f);
    }
    // Builds one tag for a row. In the table, kind 2 yields the system tag "Favorite" whatever the
    // tag is called, while its name "Faves" becomes the title. Kind 1 yields folder tags instead,
    // and a nonzero suppress value leaves both tag lists null but keeps the title.
    auto tag = [](int32_t kind, const char* name, int32_t suppress) {
        auto t = std::make_shared<SDocumentCollectTag>();
        t->kind = kind;
        t->name = ZTString(name);
        t->suppressTags = suppress;
        return t;
    };
    // The title is fetched rather than written out, so the kind 5 row checks that Collect and
    // GetKindTitle agree, not what the wording is.
    ZTString kind5Title;
    ASSERT_TRUE(ZTDocumentCollect::GetKindTitle(kind5Title, ZTDocumentCollect::kCollectKinds[5].Get()));
    // Serves as a kind that is not a collection kind. GetKindTitle refuses it at the end of the
    // test, and Collect still builds an attribute for it, with an empty title.
    ZTIdentifier stranger;
    struct Case {
        const char* what;
        uint32_t kind;
        std::shared_ptr<SDocumentCollectTag> tag;
        bool withFolders;
        std::string title, systemTags, folderTags;
    } cases[] = {
        {"kind 0, no tag", ZTDocumentCollect::kCollectKinds[0].Get(), nullptr, true, "All Documents", "none", "none"},
        {"kind 0, a system tag", ZTDocumentCollect::kCollectKinds[0].Get(), tag(2, "Faves", 0), true, "Faves",
         "[Favorite]", "none"},
        {"kind 0, another tag, no folders", ZTDocumentCollect::kCollectKinds[0].Get(), tag(1, "Mine", 0), false,
         "Mine", "none", "none"},
        {"kind 0, another tag with folders", ZTDocumentCollect::kCollectKinds[0].Get(), tag(1, "Mine", 0), true,
         "Mine", "none", "A,A:B,C"},
        {"kind 0, suppressed", ZTDocumentCollect::kCollectKinds[0].Get(), tag(2, "Quiet", 1), true, "Quiet", "none",
         "none"},
        {"kind 5 with three folders", ZTDocumentCollect::kCollectKinds[5].Get(), nullptr, true, U8(kind5Title), "[]",
         "A,A:B,C"},
        {"no collection kind", stranger.Get(), nullptr, false, "", "[]", "none"},
    };
    ZTDocumentCollect collect(ZTString(u"C:\\Users\\docs"));
    for (const Case& c : cases) {
        SDocumentCollectResult result;
        // A row without folders passes an empty list, not a null one, and the expected "none"
        // shows that Collect then leaves the attribute's folder list null.
        collect.Collect(result, c.kind, c.tag, c.withFolders ? three : ZTFolderTagItemList());
        // This has to be an assertion that stops the test, because both pointers are dereferenced
        // just below.
        ASSERT_TRUE(result.attribute && result.title) << c.what;
        EXPECT_EQ(U8(*result.title), c.title) << c.what;
        ZTString name;
        result.attribute->GetName(name);
        EXPECT_EQ(U8(name), c.title) << c.what;
        ASSERT_TRUE(result.attribute->GetDocumentPath()) << c.what;
        EXPECT_EQ(U8(*result.attribute->GetDocumentPath()), "C:\\Users\\docs") << c.what;
        EXPECT_EQ(Names(result.attribute->GetSystemTags()), c.systemTags) << c.what;
        EXPECT_EQ(Paths(result.attribute->GetFolderTags()), c.folderTags) << c.what;
        EXPECT_FALSE(result.reserved1 || result.reserved2) << c.what;
    }
    // The string is filled beforehand so that a refused kind can be seen to leave the caller's
    // text as it was.
    ZTString untouched(u"kept");
    EXPECT_FALSE(ZTDocumentCollect::GetKindTitle(untouched, stranger.Get()));
    EXPECT_EQ(U8(untouched), "kept");
}

} // namespace
