#include "framework/library/jobs/ZTJobInfo.h"

#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTCloudUploadJobInfo.h"
#include "framework/library/jobs/ZTEnvBackupUploadJobInfo.h"
#include "framework/library/jobs/ZTFileJobInfo.h"
#include "framework/library/jobs/ZTMaterialJobInfo.h"
#include "framework/library/jobs/ZTPrintJobInfo.h"

namespace Zantor {

bool IsRunningJobState(int32_t state) noexcept {
    return state == 1 || state == 2 || state == 4 || state == 5 || state == 6 || state == 7 || state == 9 ||
           state == 10;
}

bool IsFinishedJobState(int32_t state) noexcept { return state >= 11 && state <= 13; }

ZTJobInfo::ZTJobInfo() = default;
ZTJobInfo::~ZTJobInfo() = default;

void ZTJobInfo::Reset() {
    material.reset();
    file.reset();
    print.reset();
    upload.reset();
    download.reset();
    backup.reset();
    SetJobId(0);
    SetKind(0);
    SetState(0);
    SetSavedState(0);
    SetProgressTotal(0);
    SetProgressDone(0);
    SetStepTotal(0);
    SetStepDone(0);
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        m_title.Clear();
        m_errorText.Clear();
        m_noticeText.Clear();
        m_stepLabel.Clear();
        m_argumentText.Clear();
    }
    pauseButtonDown = 0;
    stopButtonDown = 0;
    configSnapshot[0] = configSnapshot[1] = configSnapshot[2] = 0;
    ended.store(0);
}

bool ZTJobInfo::ChangeState(int32_t& expected, int32_t desired) noexcept {
    return m_state.compare_exchange_strong(expected, desired, std::memory_order_acq_rel);
}

bool ZTJobInfo::RequestState(uint32_t from, int32_t desired) noexcept {
    int32_t seen = GetState();
    for (;;) {
        if (seen < 0 || seen > 31 || !(from & (1u << seen))) return false;
        // The saved state is written first: a body that sees the new state may read it at once.
        SetSavedState(seen);
        if (m_state.compare_exchange_weak(seen, desired, std::memory_order_acq_rel)) return true;
    }
}

#define QV_JOB_TEXT(Name, field)                                                                                       \
    ZTString ZTJobInfo::Get##Name() const {                                                                            \
        std::lock_guard<std::mutex> hold(m_textLock);                                                                  \
        return field;                                                                                                  \
    }                                                                                                                  \
    void ZTJobInfo::Set##Name(const ZTString& text) {                                                                  \
        ZTString copy(text);                                                                                           \
        std::lock_guard<std::mutex> hold(m_textLock);                                                                  \
        field = std::move(copy);                                                                                       \
    }
QV_JOB_TEXT(Title, m_title)
QV_JOB_TEXT(ErrorText, m_errorText)
QV_JOB_TEXT(NoticeText, m_noticeText)
QV_JOB_TEXT(StepLabel, m_stepLabel)
QV_JOB_TEXT(ArgumentText, m_argumentText)
#undef QV_JOB_TEXT

} // namespace Zantor

namespace Zantor {

ZTCloudDownloadJobInfo::ZTCloudDownloadJobInfo()
    : downloadedFiles(std::make_shared<ZTJobPathList>()), itemMap(std::make_shared<std::map<ZTString, ZTString, ZTStringOrder>>()) {}
ZTCloudDownloadJobInfo::~ZTCloudDownloadJobInfo() = default;

} // namespace Zantor
