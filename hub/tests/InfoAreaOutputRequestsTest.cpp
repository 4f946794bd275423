// The output pages sibling applications ask for, reached through their binders: a document unknown to
// the catalog ends on the document page with code 4, a document without its main data on the document
// page with the alert and no code, a page that opened posts 4 (the preview tool 18, only when shown); and
// the binders call nothing on a controller of another class.
#include "hub/infoarea/RDInfoAreaBinders.h"
#include "hub/tests/CatalogMaintenanceKit.h"

namespace {

using namespace infoareatest;

// The project page opener answers as scripted (a negative answer opens for real) and records the kinds.
class ScriptedPages : public RDInfoAreaController {
public:
    // The kind is recorded before the answer is looked at, so asked also lists openings that are
    // refused or only pretended. The qualified call runs the real opener without coming back here.
    int32_t OpenProjectPage(int32_t kind, int32_t keepPrevious, const ZTString& backTarget) override {
        asked.push_back(kind);
        return answer >= 0 ? answer : RDInfoAreaController::OpenProjectPage(kind, keepPrevious, backTarget);
    }
    // Negative runs the real opener; 0 stands for a page that did not open and 1 for one that did,
    // with no page built in either case.
    int32_t answer = -1;
    std::vector<int32_t> asked;
};

// Drives a controller of its own, with its own model, inside the base fixture's window. The base
// SetUp has to run first because it provides that window.
class InfoAreaOutputRequests : public CatalogMaintenanceTest {
protected:
    void SetUp() override {
        CatalogMaintenanceTest::SetUp();
        model_ = CreateInfoAreaModel();
        pages_ = std::make_shared<ScriptedPages>();
        ZTController::CompleteCreation(pages_);
        pages_->SetModel(model_);
        auto view = pages_->GetView();
        view->SetFrame(SRect{0, 0, 700, 500});
        window_->AddSubview(view);
        Pump();
        // The counter starts only after the Pump above, so events left over from attaching the
        // view are not counted as codes of a request.
        codes_.emplace(*pages_, std::vector<const ZTIdentifier*>{&MarkPageEvent});
    }
    void TearDown() override {
        // The counter listens to the controller, so it goes first; the view then leaves the window
        // before the base fixture is torn down. The null check covers a SetUp that stopped early.
        codes_.reset();
        if (pages_) pages_->GetView()->RemoveFromParent();
        pages_.reset();
        CatalogMaintenanceTest::TearDown();
    }
    // Posted events arrive only when the loop turns, hence the Pump. The list grows over the whole
    // test unless heard is cleared.
    std::vector<int32_t> Codes() {
        Pump();
        std::vector<int32_t> out;
        for (const auto& [kind, code] : codes_->heard) out.push_back(code);
        return out;
    }
    std::shared_ptr<ZTDocumentManager> PageDocuments() { return pages_->GetDocumentManageModel()->GetManager(); }
    // The name doubles as the package's catalog uuid, which is what the requests look up. The
    // folder file names a different folder, "data-" plus the name, so the package path and the
    // document folder cannot be confused.
    std::string Document(const std::string& name) {
        const std::string dir = DocumentRoot() + "/" + name;
        AddDocumentPackage(PageDocuments(), dir, name, browsertest::WinPath(DocumentRoot() + "/data-" + name));
        return dir;
    }

    std::shared_ptr<ScriptedPages> pages_;
    std::optional<EventCounter> codes_;
};

TEST_F(InfoAreaOutputRequests, AnUnknownDocumentEndsOnTheDocumentPageWithCodeFour) {
    EXPECT_EQ(CallOpenKindleProject(pages_, Z("nobody")), 1);
    // The lookup fails before the opener is reached, so no page kind is asked for.
    EXPECT_TRUE(pages_->asked.empty());
    EXPECT_EQ(pages_->GetShownPage(), kPageDocuments);
    EXPECT_EQ(Codes(), std::vector<int32_t>{4});
    EXPECT_TRUE(Shown().empty()) << "no alert";
}

TEST_F(InfoAreaOutputRequests, ADocumentWithoutItsMainDataShowsTheAlertAndPostsNothing) {
    const std::string dir = Document("epub1");
    // Removed only after registration: the catalog still knows the document, so the request gets
    // past the lookup and fails in the real opener.
    fs::remove(dir + "/page.qvd");
    Answer({&OkCommand});
    EXPECT_EQ(CallOpenEpubProject(pages_, Z("epub1")), 1);
    EXPECT_EQ(pages_->asked, std::vector<int32_t>{14});
    EXPECT_EQ(Shown(), std::vector<std::string>{"main-data-missing"});
    EXPECT_EQ(pages_->GetShownPage(), kPageDocuments);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(IsEmpty(pages_->workPath)) << "the work context is reset";
}

TEST_F(InfoAreaOutputRequests, EachDocumentRequestOpensItsPageKind) {
    const std::string dir = Document("doc1");
    struct SCase {
        int32_t (*binder)(const std::shared_ptr<ZTController>&, const ZTString&);
        int32_t kind;
    };
    pages_->answer = 1;
    for (const SCase& t : {SCase{&CallOpenKindleProject, 11}, SCase{&CallOpenFanzineProject, 8},
                           SCase{&CallOpenEpubProject, 14}, SCase{&CallOpenPrintProject, 16}}) {
        SCOPED_TRACE(t.kind);
        pages_->asked.clear();
        codes_->heard.clear();
        // Every round asks for the same document, so a work path left from the round before would
        // satisfy the check below even if the request set none.
        pages_->ResetWorkContext();
        EXPECT_EQ(t.binder(pages_, Z("doc1")), 1);
        EXPECT_EQ(pages_->asked, std::vector<int32_t>{t.kind});
        EXPECT_TRUE(ResolvesToSamePath(pages_->workPath, browsertest::WinPath(dir)));
        EXPECT_EQ(Codes(), std::vector<int32_t>{4});
    }
    // A page that could not be opened for another reason: the document page, no alert, no code.
    pages_->answer = 0;
    codes_->heard.clear();
    EXPECT_EQ(CallOpenPrintProject(pages_, Z("doc1")), 1);
    EXPECT_EQ(pages_->GetShownPage(), kPageDocuments);
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(InfoAreaOutputRequests, TheDocumentSetsAreToldTheStateOfTheDocumentAnOutputIsMadeFrom) {
    const std::string dir = Document("told");
    std::vector<std::string> told;
    // Each notice becomes one string: a mask of 35 (32 + 2 + 1) for this package's folder gives
    // "doc 35", and another path would give "other 35". Nothing pumps before told is read, so the
    // notice must come before the request returns.
    boost::signals2::scoped_connection watch = PageDocuments()->ConnectEvent(
        ZTDocumentManager::DocumentStatusChangedEvent.Get(), [&](ZTEvent& e) -> uint32_t {
            ZTString path;
            uint32_t mask = 0;
            e.GetParameters().GetStringValue(ZTDocumentManager::PathParameter.Get(), path);
            e.GetParameters().GetUIntValue(ZTDocumentManager::ChangeMaskParameter.Get(), mask);
            told.push_back((ResolvesToSamePath(path, browsertest::WinPath(dir)) ? "doc " : "other ") + std::to_string(mask));
            return 0;
        });
    pages_->answer = 1;
    EXPECT_EQ(CallOpenKindleProject(pages_, Z("told")), 1);
    EXPECT_EQ(told, std::vector<std::string>{"doc 35"});
    // A document the request cannot have tells nothing.
    told.clear();
    pages_->ResetWorkContext();
    EXPECT_EQ(CallOpenKindleProject(pages_, Z("nobody")), 1);
    EXPECT_TRUE(told.empty());
}

TEST_F(InfoAreaOutputRequests, ThePreviewToolPostsEighteenOnlyWhenShown) {
    pages_->answer = 0;
    EXPECT_EQ(CallShowKindleSetting(pages_), 1);
    EXPECT_TRUE(Codes().empty());
    // The same request now goes through the real opener, so asked holds 13 twice while only this
    // second run posts a code.
    pages_->answer = -1;
    EXPECT_EQ(pages_->ShowKindleSetting(), 1);
    EXPECT_EQ(pages_->asked, (std::vector<int32_t>{13, 13}));
    EXPECT_EQ(pages_->pageMode, 13);
    EXPECT_EQ(Codes(), std::vector<int32_t>{18});
}

TEST_F(InfoAreaOutputRequests, TheBindersCallNothingOnAControllerOfAnotherClass) {
    auto other = std::make_shared<ZTController>();
    ZTController::CompleteCreation(other);
    // 0 means that no member was called, for a controller of the wrong class as for a null one; a
    // call that went through gives 1 below.
    EXPECT_EQ(CallRebuildMaterialDatabase(other), 0);
    EXPECT_EQ(CallOpenKindleProject(other, Z("doc")), 0);
    EXPECT_EQ(CallShowPageKind(other, kPageMaterials), 0);
    EXPECT_EQ(CallShowPageKind(nullptr, kPageMaterials), 0);
    // The page binders answer the member's own answer.
    EXPECT_EQ(CallShowPageKind(pages_, kPageMaterials), 1);
    EXPECT_EQ(pages_->GetShownPage(), kPageMaterials);
    EXPECT_EQ(CallShowServicePage15(pages_), 1);
    EXPECT_EQ(pages_->GetShownPage(), kPageServiceList);
    EXPECT_EQ(CallOpenAddress(pages_, Z("https://127.0.0.1:1/app/x")), 1);
    EXPECT_TRUE(Shown().empty());
}

} // namespace
