#pragma once
// The record of an operation that changes the library or a user's folder in steps: a file the operation
// creates exclusively (never through a link, readable by the user alone) and holds locked while it runs,
// holding the operation's kind and its state, the step it reached and the side names it made. A start reads
// a record whose owner is gone and finishes or undoes exactly what the record names; a record held locked
// is a living operation's, and a file at the record's place without the kind's mark is not ours at all.
//
// The state is lines of "key=value" text; each write replaces it whole in one block written at the start of
// the file and flushed to disk, so that a kill or a power cut leaves the state before or after. A state too long
// for that block goes whole to the one of two areas behind it that the block does not name, flushed, and only
// then does the block name it.
#include <memory>
#include <string>
#include <string_view>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTOperationRecord {
public:
    // What TakeLeft found at a record's place: nothing; a record whose owner is gone, now held by the caller;
    // a record a living operation holds; something that is no record of that kind (left alone).
    enum class Left { kNone, kTaken, kHeld, kForeign };
    // The most a state may hold: room for several paths of the longest a system takes.
    static constexpr size_t kStateLimit = 32768;

    // Creates the record at path with the kind's mark and the first state; ZTFileException 103 when
    // anything stands at path or the file cannot be made, 104 when the state cannot be written.
    ZTOperationRecord(const ZTString& path, std::string_view kind, std::string_view state);
    // Closes the record, which stays on disk unless removed: what it names is the next start's.
    ~ZTOperationRecord();
    ZTOperationRecord(const ZTOperationRecord&) = delete;
    ZTOperationRecord& operator=(const ZTOperationRecord&) = delete;

    // The record of the kind at path whose owner is gone, taken over into out.
    static Left TakeLeft(std::unique_ptr<ZTOperationRecord>& out, const ZTString& path, std::string_view kind);

    // The state replaced, on disk before this returns; ZTFileException 104 when it cannot be.
    void Write(std::string_view state);
    const std::string& GetState() const noexcept { return m_state; }
    // The value of "key=..." in the state; empty when there is none.
    std::string GetValue(std::string_view key) const;
    // The operation ended: the record is deleted (ZTFileException 104 when it cannot be) and let go.
    void Remove();
    const ZTString& GetPath() const noexcept { return m_path; }

    // "key=value\n", for building states.
    static std::string Line(std::string_view key, std::string_view value);
    // Tests only: called just before and just after each state is written, and before a record made at its place
    // is locked, the kill points of the tests' tables (an operation killed there leaves its record as a crash
    // would).
    static void SetStepHookForTests(void (*hook)(std::string_view kind));
    // Tests only: records are made as on a file system without nameless files.
    static void SetNoNamelessFilesForTests(bool on);

    // A path as a state holds it (UTF-8), and back.
    static std::string PathText(const ZTString& path);
    static ZTString PathFromText(std::string_view text);

private:
    ZTOperationRecord(const ZTString& path, int fd, std::string kind, std::string state, int spillArea);
    // The record made whole without a name and linked at host; false where the system cannot (nothing made).
    bool MadeWhole(const std::string& host, std::string_view state);
    // The record's file made exclusively at host; -1 with errno when it cannot be.
    static int MakeInPlace(const std::string& host);
    // What stands at path is this operation's own record left before its first state, now removed (or nothing).
    static bool IsUnwrittenLeft(const ZTString& path, std::string_view kind);

    ZTString m_path;
    int m_fd = -1;
    std::string m_kind, m_state;
    // The area behind the first block the state stands in; -1 while it stands in that block.
    int m_spillArea = -1;
};

} // namespace Zantor
