#include "framework/library/catalog/model/Q4TCatalogFile.h"

#include <algorithm>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/ZTFileStreamBuffer.h"
#include "framework/library/catalog/model/Q4TCatalogLoadImpl.h"
#include "framework/library/catalog/model/Q4TCatalogSaveImpl.h"
#include "framework/library/q4t/ContainerParsing.h"
#include "framework/library/q4t/ContainerWriting.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {

constexpr int64_t kCatalogEncryptedSize = 5120;

std::mutex gStepHookLock;
Q4TCatalogSaveStepHook gStepHook;

// Opens source for reading and target for writing from its start; false when either cannot be opened.
bool OpenPair(std::optional<ZTFileStream>& source, std::optional<ZTFileStream>& target, const ZTString& sourcePath,
              const ZTString& targetPath) {
    try {
        source.emplace(sourcePath, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0u);
        target.emplace(targetPath, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite, 0u);
        target->SetSize(0);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

Q4TCatalogFile::Q4TCatalogFile() = default;

Q4TCatalogFile::~Q4TCatalogFile() {
    for (Q4TCatalogElement*& root : roots) {
        delete root;
        root = nullptr;
    }
}

Q4TCatalogElement* Q4TCatalogFile::CreateMetaData(const xercesc::DOMElement*, const ZTString&) { return nullptr; }

bool Q4TCatalogFile::Load(int32_t kind, const ZTString& path, const ZTString& stopUuid, bool zipped) {
    if (kind < 0 || kind >= kKindCount) return false;
    if (!m_loader) m_loader = std::make_unique<Q4TCatalogLoadImpl>();
    m_loader->owner = this;
    Q4TCatalogElement* read = m_loader->ReadFile(path, stopUuid, zipped);
    if (!read) return false;
    delete roots[kind];
    roots[kind] = read;
    return true;
}

bool Q4TCatalogFile::Save(Q4TCatalogElement* root, const ZTString& path, bool pack, bool zip, bool keepPlain,
                          const BeforeCommit& beforeCommit) {
    if (!m_saver) m_saver = std::make_unique<Q4TCatalogSaveImpl>();
    return m_saver->SaveToFile(root, path, pack, zip, keepPlain, beforeCommit);
}

template <class T>
void Q4TCatalogFile::Ensure(int32_t kind) {
    if (roots[kind]) return;
    try {
        roots[kind] = new T;
    } catch (...) {
    }
}

void Q4TCatalogFile::EnsureArchive() { Ensure<Q4TCatalogArchive>(kArchive); }
void Q4TCatalogFile::EnsureInfoList() { Ensure<Q4TCatalogInfoList>(kInfoList); }
void Q4TCatalogFile::EnsureZelInfoList() { Ensure<Q4TCatalogInfoList>(kZelInfoList); }
void Q4TCatalogFile::EnsureCommands() { Ensure<Q4TCatalogCommands>(kCommands); }
void Q4TCatalogFile::EnsureCloudFiles() { Ensure<Q4TCatalogCloudFiles>(kCloudFiles); }
void Q4TCatalogFile::EnsureCloud() { Ensure<Q4TCatalogCloud>(kCloud); }

void SetCatalogSaveStepHook(Q4TCatalogSaveStepHook hook) {
    std::lock_guard<std::mutex> hold(gStepHookLock);
    gStepHook = std::move(hook);
}

void RunCatalogSaveStep(const char* step) {
    Q4TCatalogSaveStepHook hook;
    {
        std::lock_guard<std::mutex> hold(gStepHookLock);
        hook = gStepHook;
    }
    if (hook) hook(step);
}

bool PackCatalogContainer(const ZTString& source, const ZTString& target) {
    std::optional<ZTFileStream> in, out;
    if (!OpenPair(in, out, source, target)) return false;
    try {
        ZTFileStreamBuffer inBuffer(*in), outBuffer(*out);
        std::istream input(&inBuffer);
        std::ostream output(&outBuffer);
        Q4T::ContainerWriting writer(GetCatalogContainerKey());
        writer.SetEncryptedSize(uint32_t(std::min<int64_t>(in->GetSize(), kCatalogEncryptedSize)));
        if (!writer.Write(input, output)) return false;
        output.flush();
        return bool(output);
    } catch (...) {
        return false;
    }
}

bool UnpackCatalogContainer(const ZTString& source, const ZTString& target) {
    std::optional<ZTFileStream> in, out;
    if (!OpenPair(in, out, source, target)) return false;
    try {
        ZTFileStreamBuffer inBuffer(*in), outBuffer(*out);
        std::istream input(&inBuffer);
        std::ostream output(&outBuffer);
        if (!Q4T::ContainerParsing(GetCatalogContainerKey()).Parse(input, output)) return false;
        output.flush();
        return bool(output);
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
