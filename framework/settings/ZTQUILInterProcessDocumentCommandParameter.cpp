#include "framework/settings/ZTQUILInterProcessDocumentCommandParameter.h"

#include <algorithm>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/platform/ProcessLaunchWin.h"
#include "framework/settings/ZTAppRegistry.h"

namespace Zantor {

namespace {

const ZTString kCommandExtension("qvlcommand");
const ZTString kCommandKey("qvlcommand");
const ZTString kCommandType("commandtype");
const ZTString kCallerKey("callerapplicationkey");
const ZTString kOpenPath("openfilepath");
const ZTString kOpenPathKey("openfilepathkey");
const ZTString kSyncEdit("syncedit");
const ZTString kOutputPath("outputfilepath");
const ZTString kBaseImagePath("baseimagefilepath");
const ZTString kExtended("extendedparameter");
const ZTString kExtendedKeys("extendedparameterkeys");

bool IsExistingFile(const ZTString& path) {
    try {
        return PathExists(path) && !IsFolder(path);
    } catch (const ZTException&) {
        return false;
    }
}

void RefuseRelative(const ZTString& path) {
    if (IsRelativePath(path)) throw ZTFileException(203, "", 0, "", path);
}

// The registered folder; ZTException 2 when none is.
ZTString RegisteredCommandFolder() {
    ZTString folder;
    GetNamedString(CommandFolderIdentifier.Get(), folder);
    return folder;
}

} // namespace

ZTQUILInterProcessDocumentCommandParameter::ZTQUILInterProcessDocumentCommandParameter() = default;

void ZTQUILInterProcessDocumentCommandParameter::SetOpenFilePath(const ZTString& path) {
    RefuseRelative(path);
    m_openPath = path;
    ZTUuid().ToString(m_openPathKey);
}

void ZTQUILInterProcessDocumentCommandParameter::SetOutputFilePath(const ZTString& path) {
    RefuseRelative(path);
    m_outputPath = path;
}

ZTDictionary ZTQUILInterProcessDocumentCommandParameter::ToDictionary() const {
    ZTDictionary d;
    if (m_callerKey.GetLength()) d.SetString(kCallerKey, m_callerKey);
    if (m_openPath.GetLength()) d.SetString(kOpenPath, m_openPath);
    if (m_openPathKey.GetLength()) d.SetString(kOpenPathKey, m_openPathKey);
    if (m_type == kExport) {
        d.SetString(kCommandType, ZTString("export"));
        if (m_outputPath.GetLength()) d.SetString(kOutputPath, m_outputPath);
    } else {
        d.SetString(kCommandType, ZTString("open"));
        if (m_type == kOpen) d.SetBool(kSyncEdit, m_syncEdit);
    }
    if (m_baseImagePath.GetLength()) d.SetString(kBaseImagePath, m_baseImagePath);
    if (m_commandText.GetLength()) d.SetString(ZTString("commandtext"), m_commandText);
    if (m_syncText.GetLength()) d.SetString(ZTString("synctext"), m_syncText);
    // Names in sorted order, so that the same command always writes the same bytes.
    std::vector<const std::u16string*> names;
    for (const auto& [name, value] : m_extended)
        if (!name.empty()) names.push_back(&name);
    std::sort(names.begin(), names.end(), [](auto* a, auto* b) { return *a < *b; });
    if (!names.empty()) {
        ZTDictionaryValueArray keys;
        ZTDictionary extended;
        for (const auto* name : names) {
            const ZTString n(*name);
            keys.AppendString(n);
            extended.SetDictionary(n, m_extended.at(*name));
        }
        // Inside the extended dictionary, where the reader looks for it.
        extended.SetArray(kExtendedKeys, keys);
        d.SetDictionary(kExtended, extended);
    }
    return d;
}

int32_t ZTQUILInterProcessDocumentCommandParameter::FromDictionary(const ZTDictionary& d) {
    ZTString text, second;
    if (d.GetString(text, kCommandType)) {
        if (ZTString::IsEqual(text, ZTString("open"), kStringFoldCase)) m_type = kOpen;
        else if (ZTString::IsEqual(text, ZTString("export"), kStringFoldCase)) m_type = kExport;
    }
    if (d.GetString(text, kCallerKey)) m_callerKey = text;
    if (d.GetString(text, kOpenPath) && d.GetString(second, kOpenPathKey)) {
        m_openPath = text;
        m_openPathKey = second;
    }
    int32_t flag = 0;
    if (d.GetBool(flag, kSyncEdit)) m_syncEdit = flag;
    if (d.GetString(text, kOutputPath)) m_outputPath = text;
    if (d.GetString(text, kBaseImagePath)) m_baseImagePath = text;
    if (d.GetString(text, ZTString("commandtext"))) m_commandText = text;
    if (d.GetString(text, ZTString("synctext"))) m_syncText = text;
    ZTDictionary extended;
    ZTDictionaryValueArray keys;
    if (d.GetDictionary(extended, kExtended) && extended.GetArray(keys, kExtendedKeys)) {
        for (int32_t i = 0; i < keys.GetCount(); ++i) {
            ZTString name;
            ZTDictionary value;
            if (!keys.GetString(name, i) || !extended.GetDictionary(value, name)) continue;
            m_extended[std::u16string(name.GetView())] = value;
        }
    }
    return 1;
}

namespace {

void WriteCommandDictionary(const std::shared_ptr<ZTFileStream>& file, const ZTDictionary& command) {
    ZTDictionary outer;
    outer.SetDictionary(kCommandKey, command);
    ZTExportStream writer(file);
    outer.Write(writer);
    // An older, longer file at the path keeps no tail.
    const int64_t end = writer.GetPosition();
    writer.Flush();
    writer.SetStreamSize(end);
}

// The file made new at the path, else at the next numbered variant that nobody took first: the name is
// chosen and the file created in one step, so that two senders never share one.
std::shared_ptr<ZTFileStream> CreateCommandFile(ZTString& path, const ZTString& folder, const ZTString& title) {
    constexpr uint32_t kMaxVariants = 0x10000;
    for (uint32_t n = 0;; ++n) {
        try {
            return std::make_shared<ZTFileStream>(path, ZTFileHandle::kCreateNew, ZTFileHandle::kReadWrite, 0);
        } catch (const ZTFileException&) {
            if (n == kMaxVariants || !PathExists(path)) throw;
        }
        ZTString name;
        FormatNumberedName(name, title, n, kCommandExtension);
        path = folder;
        AppendPath(path, name);
    }
}

} // namespace

bool ZTQUILInterProcessDocumentCommandParameter::WriteFile(const ZTString& path) const {
    try {
        WriteCommandDictionary(
            std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenAlways, ZTFileHandle::kReadWrite, 0), ToDictionary());
        return true;
    } catch (...) {
        return false;
    }
}

bool ZTQUILInterProcessDocumentCommandParameter::ReadFile(const ZTString& path) {
    if (!PathExists(path)) return false;
    auto command = ReadCommandFileDictionary(kCommandKey, path);
    if (!command) return false;
    FromDictionary(*command);
    return true;
}

std::optional<ZTDictionary> ReadCommandFileDictionary(const ZTString& key, const ZTString& path) {
    try {
        if (!PathExists(path)) return std::nullopt;
        auto file = std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        ZTImportStream reader(file);
        ZTDictionary outer;
        outer.Read(reader);
        ZTDictionary inner;
        if (!outer.GetDictionary(inner, key)) return std::nullopt;
        return inner;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ZTString> GetCommandFolder(const ZTString& subFolder) {
    const ZTString folder = RegisteredCommandFolder();
    try {
        return EnsureFolder(folder, subFolder);
    } catch (const ZTFileException&) {
        return std::nullopt;
    }
}

bool IsInCommandFolder(const ZTString& path) {
    ZTString folder;
    try {
        GetNamedString(CommandFolderIdentifier.Get(), folder);
    } catch (const ZTException&) {
        return false;
    }
    return folder.GetLength() != 0 && IsPathInside(path, folder);
}

namespace {

// "<appId>_<local time to the second>".
ZTString CommandFileTitle(const ZTString& appId) {
    SDateTime now{};
    GetLocalDateTime(now);
    ZTString stamp, title;
    ZTString::Format(stamp, ZTString("%04d%02d%02d%02d%02d%02d"), now.year, now.month, now.day, now.hour, now.minute,
                     now.second);
    ZTString::Format(title, ZTString("%s_%s"), appId, stamp);
    return title;
}

} // namespace

std::optional<ZTString> MakeCommandFilePath(const ZTString& appId, const ZTString& folder) {
    try {
        const ZTString title = CommandFileTitle(appId);
        ZTString path = folder;
        AppendPath(path, title);
        AppendExtension(path, kCommandExtension);
        // The plain name while it is free, then the numbered ones.
        if (PathExists(path)) MakeUniquePath(path, folder, title, kCommandExtension);
        return path;
    } catch (const ZTFileException&) {
        return std::nullopt;
    }
}

bool LoadCommandFile(ZTQUILInterProcessDocumentCommandParameter& parameter, const ZTString& path) {
    if (!PathExists(path) || !parameter.ReadFile(path)) return false;
    if (IsInCommandFolder(path)) DeleteCommandFile(path);
    return true;
}

bool IsCommandFileOf(const ZTString& appId, const ZTString& fileTitle) {
    if (appId.GetLength() == 0) return false;
    ZTStringList parts;
    ZTString::Split(parts, fileTitle, ZTString("_"));
    return !parts.empty() && parts[0] && ZTString::IsEqual(*parts[0], appId, kStringFoldCase);
}

void DeleteAppCommandFiles(const ZTString& appId) {
    const ZTString folder = RegisteredCommandFolder();
    try {
        if (!PathExists(folder) || !IsFolder(folder)) return;
    } catch (const ZTException&) {
        return;
    }
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        ZTString title;
        try {
            if (!HasExtension(path, kCommandExtension)) continue;
            GetFileTitle(title, path);
            if (IsCommandFileOf(appId, title) && IsExistingFile(path)) DeleteFile(path);
        } catch (const ZTFileException&) {
        }
    }
}

ZTPathList WriteCommandFiles(const ZTString& folder, const ZTString& appId, const ZTCommandParameterList& parameters) {
    ZTPathList written;
    for (const auto& parameter : parameters) {
        if (!parameter) continue;
        ZTString path;
        std::shared_ptr<ZTFileStream> file;
        try {
            const ZTString title = CommandFileTitle(appId);
            path = folder;
            AppendPath(path, title);
            AppendExtension(path, kCommandExtension);
            file = CreateCommandFile(path, folder, title);
            WriteCommandDictionary(file, parameter->ToDictionary());
            file.reset();
        } catch (...) {
            // A half-written command is no command.
            if (file) {
                file.reset();
                DeleteCommandFile(path);
            }
            continue;
        }
        written.push_back(std::make_shared<ZTString>(path));
    }
    return written;
}

ZTPathList QuoteArguments(const ZTPathList& paths) {
    ZTPathList arguments;
    for (const auto& path : paths) arguments.push_back(std::make_shared<ZTString>(path ? *path : ZTString()));
    return arguments;
}

bool LaunchAppWithFiles(const ZTPathList& paths, const ZTString& executablePath) {
    ZTString folder, title;
    try {
        GetParentPath(folder, executablePath);
        GetFileTitle(title, executablePath);
    } catch (const ZTException&) {
        return false;
    }
    return LaunchApplication(folder, title, QuoteArguments(paths), kRunThroughShell);
}

bool SendDocumentCommands(const ZTString& appId, const ZTCommandParameterList& parameters) {
    DeleteAppCommandFiles(appId);
    if (!IsAppVersionAtLeast(appId, ZTString())) return false;
    ZTString executable, version;
    GetAppPath(executable, appId);
    GetAppVersion(version, appId);
    auto folder = GetCommandFolder(ZTString());
    if (!folder) return false;
    return LaunchAppWithFiles(WriteCommandFiles(*folder, appId, parameters), executable);
}

bool SendOpenDocumentCommand(const ZTString& appId, const ZTString& documentPath, const ZTString& callerKey) {
    auto parameter = std::make_shared<ZTQUILInterProcessDocumentCommandParameter>();
    parameter->SetCommandType(ZTQUILInterProcessDocumentCommandParameter::kOpen);
    parameter->SetCallerApplicationKey(callerKey);
    parameter->SetOpenFilePath(documentPath);
    return SendDocumentCommands(appId, {parameter});
}

int32_t SendAppCommand(const ZTString& appId, const ZTString& commandText, const ZTString& path) {
    auto parameter = std::make_shared<ZTQUILInterProcessDocumentCommandParameter>();
    parameter->SetCommandText(commandText);
    try {
        parameter->SetOpenFilePath(path);
    } catch (const ZTException&) {
        // A relative path names nothing the receiver could find.
        return 0;
    }
    return SendDocumentCommands(appId, {parameter}) ? 1 : 0;
}

} // namespace Zantor
