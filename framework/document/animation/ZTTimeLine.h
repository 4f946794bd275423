#pragma once
// The timing of a canvas animation and its tracks and labels: one "TimeLine" row, its tracks and labels
// chains of rows below it.
#include <cstdint>
#include <memory>

#include "framework/document/animation/ZTTimeLineLabel.h"
#include "framework/document/animation/ZTTrack.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTTimeLineFrame {
public:
    ZTTimeLineFrame() = default;
    ZTTimeLineFrame(double frameRate, double startFrame, double endFrame, double currentFrame,
                    int32_t guidelineFrameRate, int32_t word)
        : m_frameRate(frameRate), m_startFrame(startFrame), m_endFrame(endFrame), m_currentFrame(currentFrame),
          m_guidelineFrameRate(guidelineFrameRate), m_word(word) {}
    virtual ~ZTTimeLineFrame() = default;

    double GetFrameRate() const noexcept { return m_frameRate; }
    void SetFrameRate(double value) noexcept { m_frameRate = value; }
    double GetStartFrame() const noexcept { return m_startFrame; }
    void SetStartFrame(double value) noexcept { m_startFrame = value; }
    double GetEndFrame() const noexcept { return m_endFrame; }
    void SetEndFrame(double value) noexcept { m_endFrame = value; }
    double GetCurrentFrame() const noexcept { return m_currentFrame; }
    void SetCurrentFrame(double value) noexcept { m_currentFrame = value; }
    int32_t GetGuidelineFrameRate() const noexcept { return m_guidelineFrameRate; }
    void SetGuidelineFrameRate(int32_t value) noexcept { m_guidelineFrameRate = value; }
    int32_t GetWord() const noexcept { return m_word; }
    void SetWord(int32_t value) noexcept { m_word = value; }

private:
    double m_frameRate = 30.0;
    double m_startFrame = 0.0;
    double m_endFrame = 100.0;
    double m_currentFrame = 0.0;
    int32_t m_guidelineFrameRate = 6;
    int32_t m_word = 0;
};

std::shared_ptr<ZTTimeLineFrame> CreateTimeLineFrame(double frameRate, double startFrame, double endFrame,
                                                     double currentFrame, int32_t guidelineFrameRate, int32_t word);

class ZTTimeLine : public ZTElement {
public:
    // Level 1 reads and writes the time line's own columns; level 2 its track and label chains too.
    static constexpr int32_t kLevelOwn = 1;
    static constexpr int32_t kLevelWhole = 2;

    // Without an id, the id is taken past the ids the scenarios of the file were given.
    explicit ZTTimeLine(const ZTElementConstruction& construction);

    static std::shared_ptr<ZTElementScheme> DeclareTable(const std::shared_ptr<ZTElementSchemeArray>& schemes);
    static std::shared_ptr<ZTTimeLine> Create(const std::shared_ptr<ZTElement>& owner, uint32_t mainId = 0);
    // Empty, both indexes 0, without an owner's file, the table or the row.
    static std::shared_ptr<ZTTimeLine> Load(const std::shared_ptr<ZTElement>& owner, ZTDB& db, uint32_t mainId,
                                            int32_t level, const std::shared_ptr<ZTLayer>& root,
                                            const std::shared_ptr<ZTTrackBuildContentParameter>& parameter,
                                            uint32_t& nextTimeLine, uint32_t& nextScenario);
    bool Read(ZTDB& db, int32_t level, const std::shared_ptr<ZTLayer>& root,
              const std::shared_ptr<ZTTrackBuildContentParameter>& parameter, uint32_t& nextTimeLine,
              uint32_t& nextScenario);
    // False when a track could not be written (its stored row is left as it was).
    bool WriteRecord(ZTDB& db, bool keep, uint32_t nextTimeLine, uint32_t nextScenario);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override;
    bool IsModified() override { return m_modified != 0 || ZTElement::IsModified(); }
    void MarkModified() noexcept { m_modified = 1; }

    ZTTrackList& GetTracks() { return m_tracks; }
    // The track or label chain found no row where it linked: that link is written after the last one.
    bool HasUnreadLinks() const noexcept { return m_unreadTrack != 0 || m_unreadLabel != 0; }
    ZTTimeLineLabelList& GetLabels() { return m_labels; }
    const ZTUuid& GetUuid() const { return m_uuid; }
    void SetUuid(const ZTUuid& uuid) { m_uuid = uuid; }
    const ZTString& GetName() const { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    int32_t GetSceneIndex() const noexcept { return m_sceneIndex; }
    void SetSceneIndex(int32_t index) noexcept { m_sceneIndex = index; }
    int32_t GetCutIndex() const noexcept { return m_cutIndex; }
    void SetCutIndex(int32_t index) noexcept { m_cutIndex = index; }
    const std::shared_ptr<ZTTimeLineFrame>& GetFrame() const { return m_frame; }
    void SetFrame(const std::shared_ptr<ZTTimeLineFrame>& frame) { m_frame = frame; }
    int32_t GetStorageLevel() const noexcept { return m_level; }
    void SetStorageLevel(int32_t level) noexcept { m_level = level; }
    int32_t GetChangeCount() const noexcept { return m_changeCount; }

private:
    void ReadFields(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, int32_t level);
    // Whether the labels are to be written after the row.
    bool WriteFields(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, bool chains);

    ZTTrackList m_tracks;
    uint32_t m_unreadTrack = 0;
    uint32_t m_unreadLabel = 0;
    ZTUuid m_uuid;
    ZTString m_name;
    int32_t m_sceneIndex = 0;
    int32_t m_cutIndex = 0;
    std::shared_ptr<ZTTimeLineFrame> m_frame;
    ZTTimeLineLabelList m_labels;
    std::weak_ptr<ZTTimeLine> m_self;
    int32_t m_changeCount = 0;
    int32_t m_modified = 0;
    int32_t m_level = 0;
};

} // namespace Zantor
