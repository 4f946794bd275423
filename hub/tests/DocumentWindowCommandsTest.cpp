// The document window's buttons through the real view tree and command queries over a real catalog: the
// folder buttons with none, one and two folders selected, the sort pairs and their normalisation, the
// icon and row styles, the sort menu with scripted choices, the open button without the bridge library
// and the paths the delete button reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/ZTCommandEventParameter.h"
#include "framework/app/ZTEvent.h"
#include "framework/library/lists/ZTDocumentChildList.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tags/ZTFolderTagTree.h"
#include "hub/browser/RDWebViewContainerView.h"
#include "hub/services/RDFlatButton.h"
#include "hub/tests/DocumentWindowTestKit.h"

namespace documentwindowtest {
namespace {

using Feature = RDDocumentFeatureController;

// Fixture that reads sort orders as "key,descending" text from two places: Sort asks the list what
// it is sorted by now, while IconSort and RowSort ask the feature controller for the pair it keeps
// for each style. The tests compare both to see when a kept pair is applied.
class DocumentWindowCommands : public DocumentWindowTest {
protected:
    std::string Sort(const std::shared_ptr<ZTDocumentListController>& list) {
        int32_t key = -1, descending = -1;
        list->GetSortOrder(key, descending);
        return std::to_string(key) + "," + std::to_string(descending);
    }
    std::string IconSort() {
        int32_t key = -1, descending = -1;
        feature->GetIconSort(key, descending);
        return std::to_string(key) + "," + std::to_string(descending);
    }
    std::string RowSort() {
        int32_t key = -1, descending = -1;
        feature->GetRowSort(key, descending);
        return std::to_string(key) + "," + std::to_string(descending);
    }
    std::string Caption() { return U8(feature->GetSortButton()->GetTitle()); }
    // One digit for each button in the order of the arguments, so "100" means that only the first
    // is enabled.
    std::string States(std::initializer_list<std::shared_ptr<RDFlatButton>> buttons) {
        std::string out;
        for (const auto& b : buttons) out += b->IsEnabled() ? "1" : "0";
        return out;
    }
    // Selects the tree's rows of the given folder titles; several only with the tree's single selection
    // switched off, as a user's control-click would add them.
    void SelectFolders(const std::vector<std::string>& titles) {
        const auto& tree = feature->GetFolderTagTree();
        const uint32_t flags = FolderTagTreeGetFlags(tree);
        // Clears just the single selection bit. The saved flags are put back after the last row,
        // so the tree is in its usual mode again when the test goes on.
        if (titles.size() > 1) FolderTagTreeSetFlags(tree, flags & ~uint32_t(ZTFolderTagTree::SingleSelection));
        bool first = true;
        for (const auto& title : titles) {
            const auto item = manager->FindFolderTagByPath(ZTString(U16(title)));
            ASSERT_TRUE(item) << title;
            const int32_t row = FolderTagTreeFindRowOfItem(tree, item);
            ASSERT_GE(row, 0) << title;
            // The first row is selected with 0 and each later one with 4, which keeps the rows
            // before it: two titles end as two selected rows, as the folder test asserts.
            FolderTagTreeSelectRow(tree, row, first ? 0u : 4u, true, true);
            first = false;
        }
        FolderTagTreeSetFlags(tree, flags);
    }
    std::shared_ptr<ZTDocumentChildList> Child() { return feature->GetDocumentListController()->GetChildList(); }
};

TEST_F(DocumentWindowCommands, FolderButtonsNeedExactlyOneSelectedFolder) {
    Register({{"d0", {"Inks"}}, {"d1", {"Pens"}}});
    MakeWindow();
    Search(2);
    OpenTree();
    const auto newButton = feature->GetFolderNewButton(), second = feature->GetFolderSecondButton(),
               third = feature->GetFolderThirdButton();
    // The search selects the root of all documents, which takes no deletion or renaming.
    feature->UpdateFolderButtons();
    EXPECT_EQ(States({newButton, second, third}), "100") << "the root selected";
    const auto model = controller->GetSetModel();
    // The selection is cleared in the model and the tree is then rebuilt from it. Without the
    // rebuild the tree would be asked about rows that still show the old selection.
    for (const auto& root : manager->GetFolderTagTrees()) model->SetTagSelected(root, false);
    feature->RebuildFolderTagTree();
    std::vector<int32_t> none;
    // An ASSERT, because the expectations that follow mean nothing if a row is still selected.
    ASSERT_EQ(FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), none), 0);
    feature->UpdateFolderButtons();
    EXPECT_EQ(States({newButton, second, third}), "000") << "nothing selected";
    EXPECT_EQ(Enabled(Feature::FolderNewCommandId), 0u);
    SelectFolders({"Inks"});
    // The tree's selection notice asked the buttons again.
    EXPECT_EQ(States({newButton, second, third}), "111");
    EXPECT_EQ(Enabled(Feature::FolderThirdCommandId), 1u);
    SelectFolders({"Inks", "Pens"});
    std::vector<int32_t> rows;
    ASSERT_EQ(FolderTagTreeGetSelectedRows(feature->GetFolderTagTree(), rows), 2);
    EXPECT_EQ(States({newButton, second, third}), "000") << "two selected";
    // Executed anyway, they change nothing: no entry in place, no question, no new or lost folder.
    const size_t before = manager->GetFolderTagTrees().size();
    // The events go straight to the handler, past the disabled buttons, so the handler itself has
    // to check the selection. It still answers 1: the command is its own even when there is
    // nothing to do.
    for (const auto& button : {newButton, second, third}) {
        ZTCommandEventParameter execute(CommandExecuteEvent);
        execute.SetCommand(button->GetCommand());
        ZTEvent event;
        execute.WriteTo(event);
        EXPECT_EQ(feature->OnFolderCommand(event), 1u);
    }
    // The number of folder trees stands for the whole effect: a folder created or deleted at the
    // top level would change it.
    EXPECT_EQ(manager->GetFolderTagTrees().size(), before);
    ZTEvent other(ControlNotificationEvent.Get());
    EXPECT_EQ(feature->OnFolderCommand(other), 0u) << "no command event";
}

TEST_F(DocumentWindowCommands, TheIconSortIsNormalisedAndCaptionedAndAppliedInIconView) {
    Register({{"d0", {}}, {"d1", {}}});
    MakeWindow();
    Search(2);
    const auto list = feature->GetDocumentListController();
    feature->SetListStyle(Feature::kIconStyle);
    struct Case {
        int32_t key, descending;
        const char* pair;
        const char* caption;
    };
    // Key 0 always ends as "0,0" and key 2 as "2,1", whatever flag is passed, and any other key
    // becomes "2,0". So 0,1 loses its flag, 2,0 gains one, and both 7 and -3 turn into the update
    // date. The 0,0 case before -3 moves the pair away, so the last result has to be set anew.
    const Case cases[] = {{0, 1, "0,0", "Title"},       {2, 0, "2,1", "Update date"}, {1, 1, "2,0", "Update date"},
                          {7, 0, "2,0", "Update date"}, {0, 0, "0,0", "Title"},       {-3, 1, "2,0", "Update date"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + "," + std::to_string(c.descending));
        feature->SetIconSort(c.key, c.descending);
        EXPECT_EQ(IconSort(), c.pair);
        EXPECT_EQ(Sort(list), c.pair) << "applied to the list in icon view";
        EXPECT_EQ(Caption(), c.caption);
    }
}

// Each style has its own pair, and only the pair of the style on show reaches the list. The test
// changes the pair of the hidden style and then switches, in both directions, to see that neither
// overwrites the other.
TEST_F(DocumentWindowCommands, SwitchingStylesKeepsEachStylesPairAndTheSortButtonFollows) {
    Register({{"d0", {}}, {"d1", {}}});
    MakeWindow();
    Search(2);
    const auto list = feature->GetDocumentListController();
    const auto icon = feature->GetIconViewButton(), row = feature->GetRowViewButton(), sort = feature->GetSortButton();
    feature->SetListStyle(Feature::kIconStyle);
    feature->SetIconSort(0, 0);
    // The two pairs differ, "0,0" for icons and "2,0" for rows, so the list's sort order shows
    // which of them is in force.
    feature->SetRowSort(2, 0);
    EXPECT_EQ(Sort(list), "0,0") << "the row pair waits for row view";
    // The row-view button, clicked: its command climbs the tree as a query, then as an execute event.
    row->SendSimpleCommand(Feature::RowViewCommandId.Get());
    int32_t style = 0;
    feature->GetListStyle(style);
    EXPECT_EQ(style, Feature::kRowStyle);
    EXPECT_EQ(row->GetSelected(), 1);
    EXPECT_EQ(icon->GetSelected(), 0);
    EXPECT_FALSE(sort->IsEnabled());
    EXPECT_EQ(Sort(list), "2,0");
    // The row pair is kept as given: the same 2,0 passed to SetIconSort would come back as "2,1".
    EXPECT_EQ(RowSort(), "2,0");
    feature->SetRowSort(0, 1);
    EXPECT_EQ(Sort(list), "0,1") << "applied at once in row view";
    EXPECT_EQ(IconSort(), "0,0") << "the icon pair kept";
    icon->SendSimpleCommand(Feature::IconViewCommandId.Get());
    // The variable still holds the row style from the first click, so this read must really change
    // it.
    feature->GetListStyle(style);
    EXPECT_EQ(style, Feature::kIconStyle);
    // The icon pair is applied again by the switch alone. The row pair set in the meantime stays
    // stored as "0,1" for the next time row view is shown.
    EXPECT_EQ(Sort(list), "0,0");
    EXPECT_EQ(Caption(), "Title");
    EXPECT_TRUE(sort->IsEnabled());
    EXPECT_EQ(icon->GetSelected(), 1);
    EXPECT_EQ(row->GetSelected(), 0);
    EXPECT_EQ(RowSort(), "0,1");
    // The style buttons and the sort button are always enabled.
    for (const ZTIdentifier* id : {&Feature::IconViewCommandId, &Feature::RowViewCommandId, &Feature::SortMenuCommandId})
        EXPECT_EQ(Enabled(*id), 1u);
}

// Each round scripts its keys first and sends the button's command afterwards, so the keys are
// ready when the menu opens. The results are read after Settle.
TEST_F(DocumentWindowCommands, TheSortMenuMarksTheCurrentKeyAndItsChoicesSetTheIconSort) {
    Register({{"d0", {}}, {"d1", {}}});
    MakeWindow();
    ShowInWindow();
    Search(2);
    const auto list = feature->GetDocumentListController();
    feature->SetListStyle(Feature::kIconStyle);
    feature->SetIconSort(2, 1);
    const auto sort = feature->GetSortButton();
    // The update-date entry, the second.
    script.Then([](Legacy::SPlatformWindow*) {
        // The menu opens with no entry highlighted, so the first press reaches the title and the
        // second the update date. The current sort key does not shift this: further down, one
        // press reaches the title while the update date is current.
        ti::Key(VK_DOWN);
        ti::Key(VK_DOWN);
        ti::Key(VK_RETURN);
    });
    // Puts the title sort in force before the menu opens, so "2,1" afterwards can only come from
    // the chosen entry.
    feature->SetIconSort(0, 0);
    sort->SendSimpleCommand(Feature::SortMenuCommandId.Get());
    Settle();
    EXPECT_EQ(IconSort(), "2,1");
    EXPECT_EQ(Sort(list), "2,1") << "newest first";
    EXPECT_EQ(Caption(), "Update date");
    // The title entry, the first.
    script.Then([](Legacy::SPlatformWindow*) {
        ti::Key(VK_DOWN);
        ti::Key(VK_RETURN);
    });
    sort->SendSimpleCommand(Feature::SortMenuCommandId.Get());
    Settle();
    EXPECT_EQ(IconSort(), "0,0");
    EXPECT_EQ(Caption(), "Title");
    // Dismissed: nothing changes.
    script.Then([](Legacy::SPlatformWindow*) { ti::Key(VK_ESCAPE); });
    // The pair is still "0,0" from the round before, and dismissing the menu must leave both it
    // and the caption alone.
    sort->SendSimpleCommand(Feature::SortMenuCommandId.Get());
    Settle();
    EXPECT_EQ(IconSort(), "0,0");
    EXPECT_EQ(Caption(), "Title");
}

TEST_F(DocumentWindowCommands, WithoutTheBridgeLibraryTheOpenButtonStaysOffAndOpensNothing) {
    // The whole test rests on the library being absent, so it stops here if the library is loaded.
    ASSERT_FALSE(IsBrowserBridgeLoaded());
    Register({{"d0", {}}});
    MakeWindow();
    ShowInWindow();
    Search(1, true);
    int opened = 0;
    // Listens on the controller's view, where an open request raised by the feature below would
    // arrive.
    auto watch = controller->GetView()->ConnectSenderHandler(
        [&](ZTEvent&) -> uint32_t {
            ++opened;
            return 1;
        },
        ZTDocumentListController::kDocumentListOpenRequest.Get());
    // A document is selected on purpose: with a selection present, the missing library is the
    // remaining reason for the button to be off.
    Child()->SelectItem(0, true);
    feature->UpdateControlStates();
    EXPECT_TRUE(feature->GetDocumentListController()->HasSelection());
    EXPECT_FALSE(feature->GetOpenButton()->IsEnabled());
    EXPECT_EQ(Enabled(Feature::OpenDocumentCommandId), 0u);
    ZTCommandEventParameter execute(CommandExecuteEvent);
    execute.SetCommand(Feature::OpenDocumentCommandId.Get());
    ZTEvent event;
    execute.WriteTo(event);
    // Executing the command by hand passes by the disabled button. The handler answers 1, yet no
    // open request may reach the counter.
    EXPECT_EQ(feature->OnListCommand(event), 1u);
    EXPECT_EQ(opened, 0);
    // Disconnected while the counter that the handler captures by reference still exists.
    watch.disconnect();
}

// Five documents are listed and four selected, and three of those drop out for different reasons:
// "husk" is a cloud placeholder, "gone" has lost its folder and "outside" lies beyond the
// documents root. Only "local" may be reported, and "kept" is never selected.
TEST_F(DocumentWindowCommands, TheDeletedPathsLeaveOutCloudPlaceholdersMissingFoldersAndFoldersOutsideTheRoot) {
    LeaveLibraryNotWhole("a package is deleted by hand behind the catalog");
    Register({{"local", {}}, {"husk", {}}, {"gone", {}}, {"kept", {}}});
    // A document whose folder lies outside the documents root, as a damaged catalog may list one.
    const std::string outside = root + "/Elsewhere/outside";
    MakeDocument(outside, "outside");
    SCatalogInfo info;
    InitCatalogInfo(info);
    info.catalogUuid = std::make_shared<ZTString>(U16("outside"));
    info.uuid = std::make_shared<ZTString>(U16("it-outside"));
    // The document is added to the list only if the manager returns one. A refusal would leave
    // four entries, which the ASSERT on the count catches.
    if (auto document = manager->AddDocument(Win(outside), Win(outside + "/page.qvd"), info, true, 1, false, true,
                                             true, false, false))
        kept.push_back(document);
    const int32_t listed = int32_t(kept.size());
    ASSERT_EQ(listed, 5) << "the catalog takes the outside document";
    // A placeholder of a cloud document, and a document whose folder went while it was listed.
    Write(documents + "/husk/cloud_husk.dat", "");
    // The reset follows the writing of the placeholder file, so whatever a document reads from its
    // folder from here on includes that file.
    for (const auto& document : kept) document->ResetCatalogDocument();
    MakeWindow();
    ShowInWindow();
    Search(listed, true);
    // Removed only after the search, so that "gone" is still among the results and can be selected
    // although its folder no longer exists.
    std::filesystem::remove_all(documents + "/gone");
    const auto model = controller->GetSetModel();
    const auto child = Child();
    std::vector<std::string> selected;
    for (int32_t i = 0; i < model->GetResultCount(); ++i) {
        ZTString name;
        model->GetResult(i)->GetName(name);
        if (U8(name) != "kept") {
            // The result index doubles as the item index, so the child list has to show the
            // documents in the order of the model's results. The false adds each item to the
            // selection, as the count of four serial numbers below confirms.
            child->SelectItem(i, false);
            selected.push_back(U8(name));
        }
    }
    std::vector<int32_t> serials;
    feature->GetDocumentListController()->GetSelection(serials);
    ASSERT_EQ(serials.size(), size_t(listed - 1));
    std::vector<std::string> paths;
    int notices = 0;
    auto watch = controller->GetView()->ConnectSenderHandler(
        [&](ZTEvent& e) -> uint32_t {
            // Counted before the list is looked at, so a notice that arrives without paths is
            // still noticed.
            ++notices;
            std::shared_ptr<ZTStringList> list;
            if (e.GetParameters().GetValue(Feature::SelectionPathsKey.Get(), list) && list)
                for (const auto& p : *list) paths.push_back(U8(*p));
            return 1;
        },
        Feature::SelectionPathsId.Get());
    // The deletion asks first (the folder that went counts as missing data); declined, it deletes nothing,
    // and the paths are told all the same.
    script.Then([](Legacy::SPlatformWindow*) { ti::Key(VK_ESCAPE); });
    feature->GetDeleteButton()->SendSimpleCommand(Feature::DeleteDocumentsCommandId.Get());
    // All paths have to come in a single notice, not one for each document.
    EXPECT_EQ(notices, 1);
    // An ASSERT, since the next line reads the first element and must not run on an empty vector.
    ASSERT_EQ(paths.size(), 1u) << testing::PrintToString(paths);
    EXPECT_NE(paths[0].find("local"), std::string::npos) << paths[0];
    watch.disconnect();
}

} // namespace
} // namespace documentwindowtest
