// Time line labels as a chain of "TimeLineLabel" rows: chains of three, missing rows, cycles, a first
// index of 0 and documents without the table.
#include <gtest/gtest.h>

#include <string>

#include "framework/document/animation/ZTTimeLineLabel.h"
#include "framework/document/tests/CanvasItemTestKit.h"

namespace {

using namespace itemtest;

// Writes time line labels as linked rows of a SQLite document, changes those rows with SQL and
// reads the chain back from a given first MainId. WriteThree fills the file and returns the ids,
// Ask edits or queries it, and Names opens it anew and flattens the labels read into one string.
// Both go through LabelDocument, so the label scheme is declared before rows are written or read.
class TimeLineLabelTest : public ItemsTest {
protected:
    // A document whose root owns the labels.
    struct LabelDocument : Document {
        explicit LabelDocument(const DBFile& file) : Document(file) { ZTTimeLineLabel::DeclareTable(*schemes); }
        LabelDocument(ZTDB& db, const DBFile& file) : Document(db, file) { ZTTimeLineLabel::DeclareTable(*schemes); }
    };

    // Labels A, B, C at frames 1, 2, 3 written as a chain; their MainIds.
    std::vector<uint32_t> WriteThree() {
        LabelDocument doc(file);
        ZTTimeLineLabelList labels;
        for (int i = 0; i < 3; ++i) {
            auto label = ZTTimeLineLabel::Create(doc.root);
            label->SetName(S(std::string(1, char('A' + i)).c_str()));
            label->SetFrame(1.0 + i);
            label->SetType(uint32_t(10 + i));
            labels.push_back(label);
            // The list becomes A, null, B, C. The rows expected later link A straight to B, so
            // writing has to pass over the empty entry without ending the chain.
            if (i == 0) labels.push_back(nullptr);
        }
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        WriteTimeLineLabels(labels, db, false);
        doc.schemes->WriteSchemes(db, false);
        EXPECT_TRUE(db.Close());
        std::vector<uint32_t> ids;
        for (const auto& label : labels)
            if (label) ids.push_back(label->GetMainId());
        return ids;
    }

    std::string Names(uint32_t first) {
        ZTDB db;
        db.Open(kDBKindSQLite, file.path, 0);
        LabelDocument doc(db, file);
        // Starts with a null entry that reading must clear, since the loop below dereferences each
        // element.
        ZTTimeLineLabelList labels{nullptr};
        ReadTimeLineLabels(labels, db, doc.root, first);
        std::string names;
        for (const auto& label : labels)
            names += Narrow(label->GetName()) + "@" + std::to_string(label->GetFrame()).substr(0, 3) + "/" +
                     std::to_string(label->GetType()) + ",";
        EXPECT_TRUE(db.Close());
        return names;
    }
};

} // namespace

TEST_F(TimeLineLabelTest, ThreeLabelsChainInListOrder) {
    const auto ids = WriteThree();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(Ask("SELECT MainId, LabelNextIndex, LabelName FROM TimeLineLabel ORDER BY LabelName;\n"),
              std::to_string(ids[0]) + "|" + std::to_string(ids[1]) + "|A\n" + std::to_string(ids[1]) + "|" +
                  std::to_string(ids[2]) + "|B\n" + std::to_string(ids[2]) + "|0|C\n");
    EXPECT_EQ(Names(ids[0]), "A@1.0/10,B@2.0/11,C@3.0/12,");
    EXPECT_EQ(Names(0), "") << "a first index of 0 reads no labels whatever the table holds";
}

TEST_F(TimeLineLabelTest, MissingRowsAndCyclesEndTheChain) {
    const auto ids = WriteThree();
    // Turns the chain into a ring, C back to A. Reading ends at a label already read, wherever it
    // began: from B it gives B, C, A.
    Ask("UPDATE TimeLineLabel SET LabelNextIndex = " + std::to_string(ids[0]) + " WHERE MainId = " +
        std::to_string(ids[2]) + ";\n");
    EXPECT_EQ(Names(ids[0]), "A@1.0/10,B@2.0/11,C@3.0/12,");
    EXPECT_EQ(Names(ids[1]), "B@2.0/11,C@3.0/12,A@1.0/10,");
    // A still links to the deleted B, so C can no longer be reached from A.
    Ask("DELETE FROM TimeLineLabel WHERE MainId = " + std::to_string(ids[1]) + ";\n");
    EXPECT_EQ(Names(ids[0]), "A@1.0/10,");
    EXPECT_EQ(Names(ids[1]), "");
}

TEST_F(TimeLineLabelTest, ADocumentWithoutTheTableReadsNoLabelsAndStaysWithoutIt) {
    {
        Document doc(file);
        SaveDocument(file, doc);
    }
    // A non-zero index, so the early end for 0 does not answer here.
    EXPECT_EQ(Names(5), "");
    EXPECT_EQ(Ask("SELECT count(*) FROM sqlite_master WHERE name = 'TimeLineLabel';\n"), "0\n");
    // Declaring again gives the same scheme and no second set of columns.
    auto schemes = ZTElementSchemeArray::Create();
    auto first = ZTTimeLineLabel::DeclareTable(*schemes);
    ASSERT_TRUE(first);
    const size_t columns = first->GetParameters().size();
    EXPECT_EQ(ZTTimeLineLabel::DeclareTable(*schemes), first);
    EXPECT_EQ(first->GetParameters().size(), columns);
}
