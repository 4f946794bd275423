#pragma once
// Document commands between the family's applications: one command per "qvlcommand" file in the shared
// command folder, whose paths the sender hands the target application as its arguments.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTDictionary.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTQUILInterProcessDocumentCommandParameter {
public:
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kExport = 1;

    ZTQUILInterProcessDocumentCommandParameter();

    void SetCommandType(int32_t type) { m_type = type; }
    int32_t GetCommandType() const { return m_type; }
    void SetCallerApplicationKey(const ZTString& key) { m_callerKey = key; }
    const ZTString& GetCallerApplicationKey() const { return m_callerKey; }
    // A relative path throws ZTFileException 203; sets a fresh key beside the path.
    void SetOpenFilePath(const ZTString& path);
    const ZTString& GetOpenFilePath() const { return m_openPath; }
    const ZTString& GetOpenFilePathKey() const { return m_openPathKey; }
    void SetSyncEdit(int32_t on) { m_syncEdit = on; }
    int32_t GetSyncEdit() const { return m_syncEdit; }
    void SetBaseImageFilePath(const ZTString& path) { m_baseImagePath = path; }
    const ZTString& GetBaseImageFilePath() const { return m_baseImagePath; }
    // A relative path throws ZTFileException 203.
    void SetOutputFilePath(const ZTString& path);
    ZTString GetOutputFilePath() const { return m_outputPath; }
    std::unordered_map<std::u16string, ZTDictionary>& ExtendedParameters() { return m_extended; }
    // A command for the hub: a named command's text (kind 0) or a cloud synchronisation text (kind 1),
    // each a list of fields joined by ",", the first the command word.
    static constexpr int32_t kHubCommand = 0;
    static constexpr int32_t kHubSync = 1;
    void SetCommandText(const ZTString& text) { m_commandText = text; }
    const ZTString& GetCommandText() const { return m_commandText; }
    void SetSyncText(const ZTString& text) { m_syncText = text; }
    const ZTString& GetSyncText() const { return m_syncText; }
    // kHubCommand or kHubSync by the text the command carries; -1 for a command of neither kind.
    int32_t GetKind() const { return m_commandText.GetLength() ? kHubCommand : m_syncText.GetLength() ? kHubSync : -1; }

    ZTDictionary ToDictionary() const;
    // Keys that are absent or of another kind leave their fields as they were.
    int32_t FromDictionary(const ZTDictionary& command);
    bool WriteFile(const ZTString& path) const;
    bool ReadFile(const ZTString& path);

private:
    int32_t m_type = kOpen;
    ZTString m_callerKey;
    ZTString m_openPath;
    ZTString m_openPathKey;
    int32_t m_syncEdit = 0;
    ZTString m_baseImagePath;
    ZTString m_outputPath;
    std::unordered_map<std::u16string, ZTDictionary> m_extended;
    ZTString m_commandText;
    ZTString m_syncText;
};

using ZTCommandParameterList = std::vector<std::shared_ptr<ZTQUILInterProcessDocumentCommandParameter>>;
using ZTPathList = std::vector<std::shared_ptr<ZTString>>;

std::optional<ZTDictionary> ReadCommandFileDictionary(const ZTString& key, const ZTString& path);
// The registered command folder (plus a sub-folder), created when missing; nothing when it is no folder.
// ZTException 2 while no command folder is registered.
std::optional<ZTString> GetCommandFolder(const ZTString& subFolder);
bool IsInCommandFolder(const ZTString& path);
std::optional<ZTString> MakeCommandFilePath(const ZTString& appId, const ZTString& folder);
// Reads the file into the parameter; a file inside the command folder is deleted once read.
bool LoadCommandFile(ZTQUILInterProcessDocumentCommandParameter& parameter, const ZTString& path);
bool IsCommandFileOf(const ZTString& appId, const ZTString& fileTitle);
void DeleteAppCommandFiles(const ZTString& appId);
ZTPathList WriteCommandFiles(const ZTString& folder, const ZTString& appId, const ZTCommandParameterList& parameters);
// Our launcher hands each argument over whole, so no quotes are added.
ZTPathList QuoteArguments(const ZTPathList& paths);
bool LaunchAppWithFiles(const ZTPathList& paths, const ZTString& executablePath);
bool SendDocumentCommands(const ZTString& appId, const ZTCommandParameterList& parameters);
bool SendOpenDocumentCommand(const ZTString& appId, const ZTString& documentPath, const ZTString& callerKey);
// One hub command: the command text and the path (with a fresh key beside it) written as a command file
// for the registered application, which is started on it. Nonzero when it was started; 0 when the
// application is not registered or could not be started.
int32_t SendAppCommand(const ZTString& appId, const ZTString& commandText, const ZTString& path);

} // namespace Zantor
