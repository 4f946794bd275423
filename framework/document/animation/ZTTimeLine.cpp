/*
 * Keeps a time line as one table row with two chains of rows below it, tracks and labels. Load
 * creates the object and has Read fill it; WriteRecord stores it again. The storage level decides
 * whether the chains take part, and the change count decides whether an existing row's chains are
 * rewritten. Where a chain could not be followed, the dangling link is kept and written back
 * rather than cut. DeclareTable sets up the scheme that reading and writing look up, so it has to
 * run first.
 */
#include "framework/document/animation/ZTTimeLine.h"

#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/animation/ZTScenarioTables.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/vector/ZTElementChain.h"

namespace Zantor {

namespace {

const ZTString kTimeLineTable("TimeLine"), kTrackTable("Track"), kScenarioTable("Scenario"),
    kLabelTable("TimeLineLabel");
const ZTString kNextTimeLine("NextTimeLine"), kNextScenario("NextScenario"), kFirstTrack("FirstTrack"),
    kLabelFirst("LabelFirstIndex"), kUuid("TimeLineUuid"), kName("TimeLineName"), kScene("SceneIndexForName"),
    kCut("CutIndexForName"), kFrameRate("FrameRate"), kStart("StartFrame"), kEnd("EndFrame"),
    kCurrent("CurrentFrame"), kGuideline("GuidelineFrameRate");

constexpr uint32_t kTimeLineKind = kOwnerItem;
constexpr uint32_t kTimeLineOwnerKeys = kOwnerRoot | kOwnerBank;

// Time lines and scenarios share the item key, so a new time line's id passes the scenarios' ids.
ZTElementConstruction PastScenarioIds(ZTElementConstruction c) {
    // An id that is already given, as when a stored row is loaded, must stay as it is or the row
    // would not be found.
    if (c.mainId != 0 || !c.scheme) return c;
    c.mainId = c.scheme->NextIndex();
    auto schemes = c.scheme->GetArray();
    auto scenario = schemes ? schemes->Find(kScenarioTable) : nullptr;
    // Ids are drawn until one passes the highest scenario id. If that is 7 and the draws run 5, 6,
    // 7, 8, the time line gets 8 and the first three are passed over.
    if (scenario)
        while (c.mainId <= scenario->GetMaxIndex()) c.mainId = c.scheme->NextIndex();
    return c;
}

// Gives an empty result when the owner, its scheme or the scheme's array is missing, so callers
// test one pointer.
std::shared_ptr<ZTElementSchemeArray> SchemesOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    return scheme ? scheme->GetArray() : nullptr;
}

} // namespace

std::shared_ptr<ZTTimeLineFrame> CreateTimeLineFrame(double frameRate, double startFrame, double endFrame,
                                                     double currentFrame, int32_t guidelineFrameRate, int32_t word) {
    return std::make_shared<ZTTimeLineFrame>(frameRate, startFrame, endFrame, currentFrame, guidelineFrameRate, word);
}

// The id is settled before the base class is constructed, so ZTElement receives the final one. The
// frame values match the defaults in ZTTimeLineFrame and ReadFields; change them together.
ZTTimeLine::ZTTimeLine(const ZTElementConstruction& construction)
    : ZTElement(PastScenarioIds(construction)), m_frame(CreateTimeLineFrame(30.0, 0.0, 100.0, 0.0, 6, 0)) {}

std::shared_ptr<ZTElementScheme> ZTTimeLine::DeclareTable(const std::shared_ptr<ZTElementSchemeArray>& schemes) {
    if (!schemes) return nullptr;
    if (auto scheme = schemes->Find(kTimeLineTable)) return scheme;
    auto track = schemes->Find(kTrackTable);
    if (!track) track = ZTTrack::DeclareTable(*schemes);
    auto label = schemes->Find(kLabelTable);
    if (!label) label = ZTTimeLineLabel::DeclareTable(*schemes);
    // The scheme joins the array before the scenario table is declared, because
    // DeclareScenarioTable looks TimeLine up for its "NextTimeLine" link. Moving this below that
    // call would leave the link without its scheme.
    auto scheme = schemes->FindOrAdd(kTimeLineTable, kTimeLineKind);
    if (!scheme) return nullptr;
    scheme->SetOwnerKeys(kTimeLineOwnerKeys);
    auto scenario = schemes->Find(kScenarioTable);
    if (!scenario) scenario = DeclareScenarioTable(schemes);
    scheme->AddLinkedParameter(kNextTimeLine, scheme, 6, 4, 1024);
    scheme->AddLinkedParameter(kNextScenario, scenario, 4, 4, 1024);
    scheme->AddLinkedParameter(kFirstTrack, track, 4, 1, 0);
    scheme->AddLinkedParameter(kLabelFirst, label, 4, 0, 0);
    scheme->AddParameter(kUuid, 4, 0, 0, 0);
    scheme->AddParameter(kName, 3, 0, 0, 0);
    scheme->AddParameter(kScene, 1, 0, 0, 0);
    scheme->AddParameter(kCut, 1, 0, 0, 0);
    scheme->AddParameter(kFrameRate, 2, 0, 0, 0);
    scheme->AddParameter(kStart, 2, 0, 0, 0);
    scheme->AddParameter(kEnd, 2, 0, 0, 0);
    scheme->AddParameter(kCurrent, 2, 0, 0, 0);
    scheme->AddParameter(kGuideline, 1, 0, 0, 0);
    return scheme;
}

// Use this rather than the constructor: m_self can be set only once a shared_ptr owns the object,
// and GetSelf is empty until then. The pointer is weak, so the time line does not keep itself
// alive. Without a scheme the object is still created, but Read then fails.
std::shared_ptr<ZTTimeLine> ZTTimeLine::Create(const std::shared_ptr<ZTElement>& owner, uint32_t mainId) {
    auto schemes = SchemesOf(owner);
    auto scheme = schemes ? schemes->Find(kTimeLineTable) : nullptr;
    auto timeLine = std::make_shared<ZTTimeLine>(ZTElementConstruction{scheme, owner, mainId});
    timeLine->m_self = timeLine;
    return timeLine;
}

std::shared_ptr<ZTTimeLine> ZTTimeLine::Load(const std::shared_ptr<ZTElement>& owner, ZTDB& db, uint32_t mainId,
                                             int32_t level, const std::shared_ptr<ZTLayer>& root,
                                             const std::shared_ptr<ZTTrackBuildContentParameter>& parameter,
                                             uint32_t& nextTimeLine, uint32_t& nextScenario) {
    nextTimeLine = 0;
    nextScenario = 0;
    if (!SchemesOf(owner)) return nullptr;
    auto timeLine = Create(owner, mainId);
    // Read fails only before it fetches the links, so both indexes are still 0 when this returns
    // empty.
    if (!timeLine->Read(db, level, root, parameter, nextTimeLine, nextScenario)) return nullptr;
    return timeLine;
}

bool ZTTimeLine::Read(ZTDB& db, int32_t level, const std::shared_ptr<ZTLayer>& root,
                      const std::shared_ptr<ZTTrackBuildContentParameter>& parameter, uint32_t& nextTimeLine,
                      uint32_t& nextScenario) {
    nextTimeLine = 0;
    nextScenario = 0;
    auto scheme = GetScheme();
    ZTDBTable table;
    ZTDBTableRow row;
    ZTElementRowIndexScope index;
    // Everything that can fail comes before the first change to a member, so a failed Read leaves
    // the time line as it was.
    if (!scheme || !db.OpenExistingTable(table, kTimeLineTable) ||
        !FindElementRow(table, row, scheme, GetMainId(), GetParent()))
        return false;
    uint32_t firstTrack = 0;
    row.GetValue(kNextTimeLine, ZTDBRecvVariant::Link(&nextTimeLine));
    row.GetValue(kNextScenario, ZTDBRecvVariant::Link(&nextScenario));
    // At kLevelOwn firstTrack stays 0.
    if (level == kLevelWhole) row.GetValue(kFirstTrack, ZTDBRecvVariant::Link(&firstTrack));
    ReadFields(db, table, row, level);

    // The tracks are dropped at both levels. After a read at kLevelOwn the list is empty, but
    // m_level then keeps WriteRecord from touching the stored chain.
    m_tracks.clear();
    m_unreadTrack = 0;
    ZTDBTable tracks;
    auto trackScheme = scheme->GetArray() ? scheme->GetArray()->Find(kTrackTable) : nullptr;
    if (level == kLevelWhole && firstTrack != 0 && trackScheme && db.OpenExistingTable(tracks, kTrackTable)) {
        // A damaged file's chain may come back to a track already read: reading stops there, the link kept as a
        // missing row's is. A track of a layer that is gone is left out and the chain goes on.
        std::set<uint32_t> read;
        for (uint32_t id = firstTrack; id != 0;) {
            // For a chain 3, 5, 3 the second 3 is refused: tracks 3 and 5 are kept and
            // m_unreadTrack becomes 3, so writing gives track 5 its old link again.
            if (!read.insert(id).second) {
                m_unreadTrack = id;
                break;
            }
            uint32_t next = 0;
            bool missing = false;
            if (auto track = ZTTrack::Load(db, tracks, GetSelf(), trackScheme, id, root, parameter, next, &missing))
                m_tracks.push_back(track);
            // An empty result alone is not enough to set this: a track left out because its layer
            // is gone is not a missing row.
            if (missing) m_unreadTrack = id;
            id = next;
        }
    }
    m_level = level;
    // The object now matches the file. WriteRecord takes a count of 0 to mean that an existing
    // row's chains need no rewriting.
    m_changeCount = 0;
    return true;
}

void ZTTimeLine::ReadFields(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, int32_t level) {
    ZTData uuid;
    // The locals start from the default timing, so a column that leaves its local untouched yields
    // the default, not a random value.
    double current = 0.0, rate = 30.0, start = 0.0, end = 100.0;
    int32_t guideline = 6;
    uint32_t firstLabel = 0;
    row.GetValue(kUuid, &uuid);
    row.GetValue(kName, &m_name);
    row.GetValue(kScene, &m_sceneIndex);
    row.GetValue(kCut, &m_cutIndex);
    row.GetValue(kCurrent, &current);
    row.GetValue(kFrameRate, &rate);
    row.GetValue(kStart, &start);
    row.GetValue(kEnd, &end);
    row.GetValue(kGuideline, &guideline);
    // Time lines of writers before the labels hold NULL for none.
    if (level == kLevelWhole) row.GetValue(kLabelFirst, ZTDBRecvVariant::Link(&firstLabel, true));
    ReadUnknownParameters(db, table, row, false);
    // The read result of CurrentFrame speaks for all five timing columns. Unless it is 1, the
    // present frame is kept whole, even if the others were read.
    if (row.GetReadResult(kCurrent) == 1) {
        if (!m_frame) m_frame = std::make_shared<ZTTimeLineFrame>();
        m_frame->SetCurrentFrame(current);
        m_frame->SetFrameRate(rate);
        m_frame->SetStartFrame(start);
        m_frame->SetEndFrame(end);
        m_frame->SetGuidelineFrameRate(guideline);
    }
    if (row.GetReadResult(kUuid) == 1) m_uuid.SetBytes(uuid.GetBytes(), uuid.GetSize());
    m_labels.clear();
    // At kLevelOwn firstLabel is 0, so the label list ends up empty with no unread link. Otherwise
    // the result is the link at which the label chain broke off, kept for writing.
    m_unreadLabel = firstLabel != 0 ? ReadTimeLineLabels(m_labels, db, GetSelf(), firstLabel) : 0;
}

bool ZTTimeLine::WriteRecord(ZTDB& db, bool keep, uint32_t nextTimeLine, uint32_t nextScenario) {
    // A time line that was neither read nor given a storage level writes nothing and reports
    // success. One made by Create needs SetStorageLevel before it can be stored.
    if (m_level == 0) return true;
    auto scheme = GetScheme();
    ZTDBTable table;
    db.OpenTable(table, kTimeLineTable);
    if (scheme) EnsureDeclaredColumns(db, *scheme);
    ZTDBTableRow row;
    bool added = false;
    if (!GetRow(table, keep, row, added)) return false;
    // The chains are written for a new row or after NotifyChanged. Editing the list from GetTracks
    // without that call leaves an existing row's chains as stored, while the row's own columns are
    // still updated.
    const bool chains = m_level == kLevelWhole && (added || m_changeCount != 0);
    row.SetValue(kNextTimeLine, ZTDBVariant(nextTimeLine));
    row.SetValue(kNextScenario, ZTDBVariant(nextScenario));
    if (chains)
        row.SetValue(kFirstTrack, ZTDBVariant(m_tracks.empty() ? m_unreadTrack : m_tracks.front()->GetMainId()));
    if (WriteFields(db, table, row, added, chains)) WriteTimeLineLabels(m_labels, db, keep, m_unreadLabel);
    bool written = true;
    if (chains && !m_tracks.empty()) {
        ZTDBTable tracks;
        db.OpenTable(tracks, kTrackTable);
        if (auto trackScheme = m_tracks.front()->GetScheme()) EnsureDeclaredColumns(db, *trackScheme);
        WriteElementChain(
            m_tracks,
            [&](const std::shared_ptr<ZTTrack>& track, uint32_t next) {
                // WriteRecord stands to the left of && so that it runs for each track; with the
                // operands swapped, one failure would skip the tracks after it.
                written = track->WriteRecord(db, tracks, keep, next) && written;
            },
            m_unreadTrack);
    }
    ResetDirty(keep);
    return written;
}

bool ZTTimeLine::WriteFields(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, bool chains) {
    const auto& uuid = m_uuid.GetBytes();
    row.SetValue(kUuid, ZTDBVariant(uuid.data(), int32_t(uuid.size())));
    row.SetValue(kName, ZTDBVariant(m_name));
    row.SetValue(kScene, ZTDBVariant(m_sceneIndex));
    row.SetValue(kCut, ZTDBVariant(m_cutIndex));
    // The row needs timing values even without a frame, so the defaults step in. The frame's word
    // has no column and is not stored.
    const ZTTimeLineFrame frame = m_frame ? *m_frame : ZTTimeLineFrame();
    row.SetValue(kCurrent, ZTDBVariant(frame.GetCurrentFrame()));
    row.SetValue(kFrameRate, ZTDBVariant(frame.GetFrameRate()));
    row.SetValue(kStart, ZTDBVariant(frame.GetStartFrame()));
    row.SetValue(kEnd, ZTDBVariant(frame.GetEndFrame()));
    row.SetValue(kGuideline, ZTDBVariant(frame.GetGuidelineFrameRate()));
    // The first label present wins over the unread link: an empty slot followed by label 7 gives
    // 7, and an empty list with an unread link of 4 gives 4, which keeps the stored chain
    // reachable.
    uint32_t firstLabel = m_unreadLabel;
    for (const auto& label : m_labels)
        if (label) {
            firstLabel = label->GetMainId();
            break;
        }
    // Without chains the stored label link is left alone, since the list in memory may not have
    // been loaded.
    if (chains) row.SetValue(kLabelFirst, ZTDBVariant(firstLabel));
    WriteUnknownParameters(db, table, row, added);
    return chains && firstLabel != 0;
}

void ZTTimeLine::NotifyChanged() {
    // This count is what makes WriteRecord rewrite the chains. The setters do not call this
    // method, so whoever changes the time line has to.
    ++m_changeCount;
    if (auto parent = GetParent()) parent->NotifyChanged();
}

} // namespace Zantor
