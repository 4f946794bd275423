/*
 * Connects the zip writer to an event: the parameter record is stored in the event under one key,
 * and the writer's progress goes back into that event through EventSink. The setters read the
 * record, change one field and store it again, so they can be called in any order.
 */
#include "framework/library/ZipJob.h"

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJob.h"

namespace Zantor {

namespace {

ZTIdentifier ZipParameterKey;

class EventSink : public ZTZipProgressSink {
public:
    explicit EventSink(ZTEvent& event) : m_event(event) {}
    void StoreProgress(const SZipParameter& parameter, int32_t resultCode) override {
        SetZipParameter(m_event, parameter);
        ZTJob::SetResultCode(m_event, resultCode);
    }
    bool IsCancelRequested() override { return ZTJob::IsCancelRequested(); }
    // The parameter is ignored because the event itself is reported; StoreProgress must have put
    // the current record there beforehand.
    void PostProgress(const SZipParameter&) override { ZTJob::ReportProgress(m_event); }

private:
    ZTEvent& m_event;
};

} // namespace

void GetZipParameter(const ZTEvent& event, SZipParameter& parameter) {
    SZipParameter stored;
    if (event.GetParameters().GetValue(ZipParameterKey, stored)) {
        parameter = stored;
        return;
    }
    // The reset would lose the caller's flag, so it is saved first and put back.
    const int32_t storeOnly = parameter.storeOnly;
    parameter = SZipParameter();
    parameter.storeOnly = storeOnly;
}

void SetZipParameter(ZTEvent& event, const SZipParameter& parameter) {
    event.GetParameters().SetValue(ZipParameterKey, parameter);
}

void SetZipArchivePath(ZTEvent& event, const ZTString& path) {
    SZipParameter parameter;
    GetZipParameter(event, parameter);
    // A new string is made instead of changing the old one, so record copies sharing the earlier
    // pointer keep their path.
    parameter.archivePath = std::make_shared<ZTString>(path);
    SetZipParameter(event, parameter);
}

void SetZipSourcePath(ZTEvent& event, const ZTString& path) {
    SZipParameter parameter;
    GetZipParameter(event, parameter);
    parameter.sourcePath = std::make_shared<ZTString>(path);
    SetZipParameter(event, parameter);
}

void SetZipSourcePaths(ZTEvent& event, const ZTStringList& paths) {
    SZipParameter parameter;
    GetZipParameter(event, parameter);
    parameter.sourcePaths = std::make_shared<ZTStringList>(paths);
    SetZipParameter(event, parameter);
}

void GetZipSourcePaths(const ZTEvent& event, ZTStringList& paths) {
    SZipParameter parameter;
    GetZipParameter(event, parameter);
    if (parameter.sourcePaths) {
        paths = *parameter.sourcePaths;
    } else {
        paths.clear();
    }
}

void WriteZipArchive(ZTEvent& event) {
    SZipParameter parameter;
    GetZipParameter(event, parameter);
    // The writer works on a local copy of the record; progress reaches the event only through the
    // sink, which refers to event and must not outlive this call.
    EventSink sink(event);
    WriteZipArchive(parameter, &sink);
}

bool ReportZipProgress(ZTEvent& event, int32_t result, int32_t state, int64_t total, int64_t current,
                       int64_t& lastPostTime, bool checkCancel) {
    SZipParameter parameter;
    // Reads the record anew on each call, so a report builds on what the event holds now.
    GetZipParameter(event, parameter);
    EventSink sink(event);
    return ReportZipProgress(parameter, sink, result, state, total, current, lastPostTime, checkCancel);
}

} // namespace Zantor
