// Dragged documents: the block's bytes written out by hand, the round trip with non-ASCII paths, the
// refusal of lists with empty entries, blocks of paths alone, and a drop that offers the block.
#include <gtest/gtest.h>

#include "framework/app/ZTDropTargetEventParameter.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTPlatformServices.h"
#include "framework/foundation/ZTData.h"
#include "framework/library/document/ZTDocumentDragData.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/material/ZTMaterialDragData.h"
#include "framework/platform/ClipboardFormatsWin.h"
#include "testkit/PythonOracle.h"

using namespace Zantor;

namespace {

// The private formats are registered only after the identifier registry and the format table have
// been created, and TearDown destroys those two in the reverse order. Both drag formats are
// registered because the last test offers a block of each.
class DocumentDragDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZTIdentifierRegistry::Create();
        CreateClipboardFormatTable();
        RegisterPrivateClipboardFormat(ZTDocumentManager::DragAndDropDataKind, ZTString("DocumentDragAndDropData"));
        RegisterPrivateClipboardFormat(MaterialDragAndDropDataKind, ZTString("MaterialDragAndDropData"));
    }
    void TearDown() override {
        DestroyClipboardFormatTable();
        ZTIdentifierRegistry::Destroy();
    }
};

// An empty text becomes an entry that holds an empty string, not a null entry. The refusal test
// relies on this to build a list with an empty path.
ZTDocumentDragTexts List(std::initializer_list<std::u16string> texts) {
    auto out = std::make_shared<std::vector<std::shared_ptr<ZTString>>>();
    for (const auto& t : texts) out->push_back(std::make_shared<ZTString>(std::u16string_view(t)));
    return out;
}

// Two lower-case digits for each byte, and h has a third place for the terminator that snprintf
// writes. The expected strings in the tests must therefore use lower case.
std::string Hex(const ZTData& data) {
    std::string out;
    for (int32_t i = 0; i < data.GetSize(); ++i) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", data.GetBytes()[i]);
        out += h;
    }
    return out;
}

ZTData Bytes(const std::string& hex) {
    const auto b = testkit::FromHex(hex);
    return ZTData(b.data(), int32_t(b.size()));
}

std::vector<std::u16string> Units(const ZTDocumentDragTexts& list) {
    std::vector<std::u16string> out;
    for (const auto& t : *list) out.emplace_back(t->GetView());
    return out;
}

// Kept at namespace scope because the drag callbacks capture nothing. They look at it on every
// call, so a test can change what is on offer without installing the services again.
std::shared_ptr<ZTFreeFormData> g_offered;

} // namespace

TEST_F(DocumentDragDataTest, BlocksAreLaidOutByteForByteAndReadBack) {
    // Two empty lists still make a valid block: two four-byte zero counts, eight bytes in all.
    auto empty = EncodeDocumentDragData(List({}), List({}));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetFormat(), ZTDocumentManager::DragAndDropDataKind.Get());
    ZTData bytes;
    ASSERT_TRUE(empty->GetData(bytes));
    EXPECT_EQ(Hex(bytes), "0000000000000000");

    // "C:\ドキュ" is 3 + 9 bytes of UTF-8.
    auto block = EncodeDocumentDragData(List({u"C:\\\u30C9\u30AD\u30E5", u"D"}), List({u"u1", u"u2"}));
    ASSERT_TRUE(block);
    ASSERT_TRUE(block->GetData(bytes));
    // Each list is a count followed by its entries, and each entry is a byte length and UTF-8 text
    // without a terminator. The numbers are four bytes, lowest byte first. Here 02000000 announces
    // two paths, 0c000000 is the 12 bytes of the first one, and 01000000 44 is "D". The uuids
    // follow in the same form, so the lengths count bytes and not characters.
    EXPECT_EQ(Hex(bytes), "02000000" "0c000000" "433a5ce38389e382ade383a5" "01000000" "44"
                          "02000000" "02000000" "7531" "02000000" "7532");
    auto paths = List({}), uuids = List({});
    DecodeDocumentDragData(paths, uuids, bytes);
    EXPECT_EQ(Units(paths), (std::vector<std::u16string>{u"C:\\\u30C9\u30AD\u30E5", u"D"}));
    EXPECT_EQ(Units(uuids), (std::vector<std::u16string>{u"u1", u"u2"}));
}

TEST_F(DocumentDragDataTest, ListsWithEmptyEntriesAreRefusedAndShortBlocksReadWhatTheyHold) {
    // One empty path is enough to refuse the whole block, although the other path and both uuids
    // are good. A null list is refused as well, which is different from the empty lists accepted
    // above.
    EXPECT_FALSE(EncodeDocumentDragData(List({u"C:\\a", u""}), List({u"u1", u"u2"})));
    EXPECT_FALSE(EncodeDocumentDragData(List({u"C:\\a"}), nullptr));
    // In the first row the block ends right after two paths, so two empty uuids are added to keep
    // the lists the same length. In the second row the length says 9 but one byte is left, so no
    // path is read. In the last row two stray bytes follow the path, too few for a count, and the
    // uuids stay empty instead of being filled up.
    const struct {
        const char* what;
        std::string hex;
        std::vector<std::u16string> paths, uuids;
    } cases[] = {
        {"paths alone: as many empty uuids", "02000000" "01000000" "61" "01000000" "62", {u"a", u"b"}, {u"", u""}},
        {"a length past the end skips that entry", "01000000" "09000000" "61", {}, {}},
        {"fewer than four bytes", "010000", {}, {}},
        {"a cut second count", "01000000" "01000000" "61" "0100", {u"a"}, {}},
    };
    for (const auto& c : cases) {
        auto paths = List({}), uuids = List({});
        DecodeDocumentDragData(paths, uuids, Bytes(c.hex));
        EXPECT_EQ(Units(paths), c.paths) << c.what;
        EXPECT_EQ(Units(uuids), c.uuids) << c.what;
    }
}

TEST_F(DocumentDragDataTest, ADropOfferingTheBlockIsReadAndOtherKindsLeftAlone) {
    g_offered = EncodeDocumentDragData(List({u"C:\\docs\\one"}), List({u"uuid-1"}));
    ASSERT_TRUE(g_offered);
    SPlatformServices services;
    services.isOwnDrag = [](const Legacy::SLegacyDrag*) { return true; };
    // The block is offered only under its own format, so a reader that asks for another format
    // gets no for an answer and, from the next callback, a null item.
    services.ownDragHasFormat = [](uint32_t f) { return g_offered && f == g_offered->GetFormat(); };
    services.ownDragItem = [](uint32_t f) -> std::shared_ptr<ZTFreeFormData> {
        return g_offered && f == g_offered->GetFormat() ? g_offered : nullptr;
    };
    SetPlatformServices(services);
    // Only the address of this value matters: it gives the drop a drag pointer that is not null.
    // The callbacks ignore their drag argument and never read through it.
    static const int kDrag = 0;
    ZTDropTargetEventParameter drop;
    drop.SetPlatformDrag(reinterpret_cast<const Legacy::SLegacyDrag*>(&kDrag));
    // The path list starts with an entry so that the test can tell adding to the list from
    // replacing it.
    auto paths = List({u"kept"}), uuids = List({});
    ReadDocumentDropData(paths, uuids, drop);
    EXPECT_EQ(Units(paths), (std::vector<std::u16string>{u"kept", u"C:\\docs\\one"})) << "appended";
    EXPECT_EQ(Units(uuids), (std::vector<std::u16string>{u"uuid-1"}));

    // Material data is not a document block.
    g_offered = MakeMaterialDragData({std::make_shared<ZTString>("C:\\m")}, {std::make_shared<ZTString>("u")});
    // The callbacks now offer the material block under its own format. The document reader finds
    // nothing under the format it wants and leaves both lists empty.
    auto none = List({}), noUuids = List({});
    ReadDocumentDropData(none, noUuids, drop);
    EXPECT_TRUE(none->empty() && noUuids->empty());
    // The block is released and default services are put back, so neither the offered data nor
    // these callbacks carry over into later tests.
    g_offered.reset();
    SetPlatformServices(SPlatformServices{});
}
