// The 3D canvas items over the document's model bank and real catalog items: identifiers in their rows,
// rows that name no model, clones between banks, attaching and the catalog item's reference count.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/tests/CanvasItemTestKit.h"
#include "velkor/items/VKCCanvas3DModelBank.h"
#include "velkor/items/ZTCanvasItem3DModelT.h"
#include "velkor/motion/VKDocumentSupport.h"
#include "velkor/serialize/tests/VelkorBankTestKit.h"

namespace {

using namespace itemtest;
using velkorbank::Content;
using Velkor::VKCCanvas3DModelBank;
using Velkor::VKDUuid;

// GoogleTest builds a fresh fixture for each test, so the content and the items made from it are
// never shared between tests.
class Item3DTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Velkor::N3DMotionData::InstallCatalogCodec();
        Velkor::InstallDocumentSupport();
    }

    // Gives null when the bank's model bank is of another type. Tests that dereference the result
    // straight away rely on the cast succeeding.
    static std::shared_ptr<VKCCanvas3DModelBank> ModelBank(ZTCanvasItemBank& bank) {
        return std::dynamic_pointer_cast<VKCCanvas3DModelBank>(bank.GetModelBank());
    }

    Velkor::VKDCatalogCharacterPtr NewCharacter() { return velkorbank::Character(content, velkorbank::Motion(content, 1)); }

    // A character item entering a bank whose model bank does not yet hold its catalog item.
    std::shared_ptr<ZTCanvasItem3DCharacter> AddCharacter(Document& doc, const ZTUuid& uuid,
                                                          const Velkor::VKDCatalogCharacterPtr& character) {
        // A helper that returns a value cannot use the ASSERT macros, so a failed creation is
        // recorded here but does not stop the test.
        auto item = MakeCanvasItem<ZTCanvasItem3DCharacter>(doc.bank, 0, true);
        EXPECT_TRUE(item);
        // The catalog item has to be set before AddItem, since adding the item is what carries its
        // model into the bank's model bank.
        item->Set3DCatalogItem(character);
        EXPECT_TRUE(doc.bank->AddItem(item, uuid, true));
        return item;
    }

    Content content{1104};
};

// Gives the bytes an item saves to, so that two separate objects can be compared by content. The
// cast is to a reference and throws std::bad_cast for anything but a character.
template <class Item>
std::vector<uint8_t> Saved(const Item& item) {
    Velkor::VKCBinaryExportStream out;
    dynamic_cast<const Velkor::VKCCatalogCharacter&>(item).SaveToStream(out);
    return out.GetBytes();
}

} // namespace

TEST_F(Item3DTest, ACharacterItemStoresItsModelIdentifierAndReadsBackItsModel) {
    const auto character = NewCharacter();
    {
        Document doc(file);
        auto item = AddCharacter(doc, Uuid(1), character);
        VKDUuid uuid;
        ASSERT_TRUE(item->GetModelUuid(uuid));
        EXPECT_TRUE(uuid == character->GetUuid());
        EXPECT_TRUE(ModelBank(*doc.bank)->FindCharacter(uuid) == character) << "the item brought its model in";
        // The loader rows are made from the model bank's loaders, so the sync has to come before
        // the save for the model to be reachable in the file.
        doc.bank->SyncModelLoaders();
        SaveDocument(file, doc);
    }
    // The second query yields 1 when the loader row and the item row hold the same identifier
    // text. Its subquery relies on the document having a single item.
    EXPECT_EQ(Ask("SELECT ItemType, kLabelItem3DDataID FROM CanvasItem;\n"
                  "SELECT ModelUuid = (SELECT kLabelItem3DDataID FROM CanvasItem) FROM Canvas3DModelLoader;\n"),
              "3DCharacter|" + Narrow(character->GetUuid().ToString()) + "\n1\n");
    OpenedDocument opened(file);
    ASSERT_TRUE(opened.read);
    auto item = std::dynamic_pointer_cast<ZTCanvasItem3DCharacter>(opened.Bank().FindItem(Uuid(1)));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->Get3DCatalogItem());
    VKDUuid uuid;
    ASSERT_TRUE(item->GetModelUuid(uuid));
    // Ask ends each row with a newline. The text form of an identifier is 36 characters, 32 hex
    // digits and 4 hyphens, so the cut leaves just the identifier.
    EXPECT_EQ(Narrow(uuid.ToString()), Ask("SELECT kLabelItem3DDataID FROM CanvasItem;\n").substr(0, 36));
    // The model read back is a new object, so it is compared with the original by bytes. The next
    // check compares pointers: item and model bank must share one object.
    EXPECT_EQ(Saved(*item->Get3DCatalogItem()), Saved(*character));
    EXPECT_TRUE(ModelBank(opened.Bank())->FindCharacter(uuid) == item->Get3DCatalogItem());
    EXPECT_EQ(ModelBank(opened.Bank())->GetChangeCount(), 0) << "reading attaches without a change";
}

TEST_F(Item3DTest, RowsWhoseIdentifierNamesNoModelGiveItemsWithout3DData) {
    {
        Document doc(file);
        AddCharacter(doc, Uuid(1), NewCharacter());
        auto room = MakeCanvasItem<ZTCanvasItem3DRoom>(doc.bank, 0, true);
        ASSERT_TRUE(room);
        auto form = velkorbank::Named(content, Velkor::VKCCatalogForm::Create());
        room->Set3DCatalogItem(velkorbank::Stage(content, form));
        ASSERT_TRUE(doc.bank->AddItem(room, Uuid(2), true));
        doc.bank->SyncModelLoaders();
        SaveDocument(file, doc);
    }
    // Two different failures: the room's text does not parse as an identifier, while the
    // character's is well formed but matches no model. The loader rows stay untouched, so only the
    // link from item to model is broken.
    Ask("UPDATE CanvasItem SET kLabelItem3DDataID = 'no uuid' WHERE ItemType = '3DRoom';\n"
        "UPDATE CanvasItem SET kLabelItem3DDataID = '00000000-0000-0000-0000-0000000000ff' WHERE ItemType = '3DCharacter';\n");
    OpenedDocument opened(file);
    // The open still succeeds: an item that cannot find its model is kept without 3D data and does
    // not fail the read.
    ASSERT_TRUE(opened.read);
    auto room = std::dynamic_pointer_cast<ZTCanvasItem3DRoom>(opened.Bank().FindItem(Uuid(2)));
    auto character = std::dynamic_pointer_cast<ZTCanvasItem3DCharacter>(opened.Bank().FindItem(Uuid(1)));
    ASSERT_TRUE(room && character);
    EXPECT_FALSE(room->Get3DCatalogItem());
    EXPECT_FALSE(character->Get3DCatalogItem());
    VKDUuid uuid;
    EXPECT_FALSE(room->GetModelUuid(uuid));
    ZTDBTableRow row;
    // Without a catalog item there is no identifier to store, so the item's kind data is refused
    // as well.
    EXPECT_FALSE(room->WriteKindData(opened.db, row, false));
    EXPECT_FALSE(room->Clone(opened.doc->bank, opened.doc->bank)) << "an item without 3D data is not cloned";
}

TEST_F(Item3DTest, AClonePrefersTheTargetsCatalogItemAndIsAccepted) {
    const DBFile other = FileInRoot("docs/other.clip");
    Document source(file), target(other);
    const auto character = NewCharacter();
    auto item = AddCharacter(source, Uuid(1), character);
    item->SetCaption(S("hero"));
    // The target already holds a model under the same identifier, as a document that had it copied in.
    Velkor::VKCBinaryExportStream out;
    // Saving and loading gives a second object with the same identifier and content. Pointer
    // comparisons below can then tell the target's item from the source's.
    dynamic_cast<const Velkor::VKCCatalogCharacter&>(*character).SaveToStream(out);
    auto copy = Velkor::VKCCatalogCharacter::Create();
    Velkor::VKCBinaryImportStream in(out.GetBytes().data(), out.GetBytes().size());
    copy->LoadFromStream(in);
    ASSERT_TRUE(copy->GetUuid() == character->GetUuid());
    ASSERT_TRUE(ModelBank(*target.bank)->AddCharacter(copy));

    auto clone = std::dynamic_pointer_cast<ZTCanvasItem3DCharacter>(item->Clone(target.bank, source.bank));
    ASSERT_TRUE(clone);
    EXPECT_EQ(Narrow(clone->GetCaption()), "hero");
    EXPECT_TRUE(clone->Get3DCatalogItem() == copy) << "the target's catalog item is reused";
    // Taken before the add, so that the equality after it shows that accepting the clone put no
    // further model into the target.
    const int32_t changes = ModelBank(*target.bank)->GetChangeCount();
    EXPECT_TRUE(target.bank->AddItem(clone, Uuid(9), true)) << "a clone that reuses the target's item is accepted";
    EXPECT_EQ(ModelBank(*target.bank)->GetChangeCount(), changes);

    // Another catalog item under an identifier the target holds is refused.
    auto stranger = MakeCanvasItem<ZTCanvasItem3DCharacter>(target.bank, 0, true);
    // The source's object has the same identifier as the copy but is a different object, which is
    // what makes the add fail. The lookup after it checks that the refused item left no entry
    // behind.
    stranger->Set3DCatalogItem(character);
    EXPECT_FALSE(target.bank->AddItem(stranger, Uuid(10), true));
    EXPECT_FALSE(target.bank->FindItem(Uuid(10)));

    // Without the model in the target, the clone shares the source's catalog item.
    const DBFile third = FileInRoot("docs/third.clip");
    Document empty(third);
    // Clone takes the target bank first and the source bank second. The third document has no
    // models yet, so there is nothing to prefer over the source's object.
    auto shared = std::dynamic_pointer_cast<ZTCanvasItem3DCharacter>(item->Clone(empty.bank, source.bank));
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->Get3DCatalogItem() == character);
    EXPECT_TRUE(empty.bank->AddItem(shared, Uuid(1), true));
    EXPECT_TRUE(ModelBank(*empty.bank)->FindCharacter(character->GetUuid()) == character);
}

TEST_F(Item3DTest, AttachAndDetachNeedAModelBankAndACatalogItem) {
    Document doc(file);
    auto model = ModelBank(*doc.bank);
    ASSERT_TRUE(model);
    auto object = MakeCanvasItem<ZTCanvasItem3DSmallObject>(doc.bank, 0, true);
    // With no catalog item set, both calls answer false even though the model bank is valid. The
    // null bank further down tests the opposite case.
    EXPECT_FALSE(object->AttachToModelBank(model));
    EXPECT_FALSE(object->DetachFromModelBank(model));
    const auto made = velkorbank::Object3D(content, velkorbank::Motion(content, 1));
    object->Set3DCatalogItem(made);
    EXPECT_FALSE(object->AttachToModelBank(nullptr));
    EXPECT_TRUE(object->AttachToModelBank(model));
    EXPECT_TRUE(model->FindSmallObject(made->GetUuid()) == made);
    // The identifier is looked up among the characters too, to show that a small object is filed
    // under its own kind only.
    EXPECT_FALSE(model->FindCharacter(made->GetUuid()));
    EXPECT_TRUE(object->DetachFromModelBank(model));
    EXPECT_FALSE(model->FindSmallObject(made->GetUuid()));
    // One successful attach and one successful detach make 2. The three refused calls before them
    // count nothing.
    EXPECT_EQ(model->GetChangeCount(), 2);
}

TEST_F(Item3DTest, TheItemsLastReferenceDropsExactlyOneCatalogReference) {
    Document doc(file);
    const auto character = velkorbank::Character(content, velkorbank::Motion(content, 1));
    auto item = AddCharacter(doc, Uuid(1), character);
    // This pointer keeps the model bank alive after the item bank is released, so its reference to
    // the character remains.
    auto model = ModelBank(*doc.bank);
    // At this point the test, the item and the model bank all hold the character. Only the item's
    // share should go, which gives held - 1.
    const uint32_t held = character->GetReferenceCount();
    item.reset();
    // Resetting the local pointer is not enough, because the item bank holds the item too.
    // Releasing the bank drops the last reference to the item.
    doc.bank.reset();
    ASSERT_TRUE(model->FindCharacter(character->GetUuid()) == character);
    EXPECT_EQ(character->GetReferenceCount(), held - 1) << "the model bank still holds its reference";
}
