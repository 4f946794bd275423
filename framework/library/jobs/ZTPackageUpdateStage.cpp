#include "framework/library/jobs/ZTPackageUpdateStage.h"

#include <atomic>
#include <string>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

std::atomic<int32_t> gFailMove{-1};

struct SMoveRefused {};

ZTString Numbered(const ZTString& folder, size_t n) {
    ZTString path(folder);
    AppendPath(path, ZTString(std::to_string(n).c_str()));
    return path;
}

bool Exists(const ZTString& path) noexcept {
    try {
        return PathExists(path);
    } catch (...) {
        return false;
    }
}

bool IsFile(const ZTString& path) noexcept {
    try {
        return PathExists(path) && !IsFolder(path) && !IsLinkPath(path);
    } catch (...) {
        return false;
    }
}

} // namespace

void ZTPackageUpdateStage::FailMoveForTesting(int32_t n) noexcept { gFailMove.store(n); }

void ZTPackageUpdateStage::StageFolderOf(ZTString& out, const ZTString& packageFolder) {
    ZTString parent, name;
    GetParentPath(parent, packageFolder);
    GetFileName(name, packageFolder);
    ZTString stageName(".");
    stageName.Append(name);
    stageName.Append(ZTString(".update"));
    out = parent;
    AppendPath(out, stageName);
}

void ZTPackageUpdateStage::RemoveTree(const ZTString& folder) noexcept {
    try {
        if (!Exists(folder)) return;
        if (IsFolder(folder)) ZTCatalogData::DeleteFolderTree(folder);
        else DeleteFile(folder);
    } catch (...) {
    }
}

ZTPackageUpdateStage::ZTPackageUpdateStage(const ZTString& packageFolder) : m_package(packageFolder) {
    StageFolderOf(m_stage, packageFolder);
    RemoveTree(m_stage);
    CreateFolder(m_stage);
    SetFileHidden(m_stage, true);
    CreateFolder(JoinedPath(m_stage, {"new"}));
    CreateFolder(JoinedPath(m_stage, {"old"}));
}

ZTPackageUpdateStage::~ZTPackageUpdateStage() { RemoveTree(m_stage); }

bool ZTPackageUpdateStage::Prepare(ZTString& stagedPath, const ZTString& finalPath) {
    stagedPath.Clear();
    if (m_done) return false;
    const bool inside = IsPathTextInside(finalPath, m_package) ||
                        (!IsEmpty(m_extraFolder) && IsPathTextInside(finalPath, m_extraFolder));
    if (!inside) return false;
    // One final path, one staged file: the later fetch wins.
    for (const auto& f : m_files) {
        if (IsSamePath(f.final, finalPath)) {
            stagedPath = f.staged;
            return true;
        }
    }
    SFile file;
    file.staged = Numbered(JoinedPath(m_stage, {"new"}), m_files.size());
    file.backup = Numbered(JoinedPath(m_stage, {"old"}), m_files.size());
    file.final = finalPath;
    stagedPath = file.staged;
    m_files.push_back(std::move(file));
    return true;
}

bool ZTPackageUpdateStage::Rollback(size_t count) {
    bool whole = true;
    for (size_t i = count; i-- > 0;) {
        SFile& f = m_files[i];
        try {
            if (f.placed && Exists(f.final)) DeleteFile(f.final);
            if (f.backedUp) RenameFile(f.final, f.backup);
        } catch (...) {
            whole = false;
        }
        f.placed = f.backedUp = false;
    }
    return whole;
}

bool ZTPackageUpdateStage::Commit() {
    if (m_done) return false;
    m_committed = 0;
    size_t i = 0;
    for (; i < m_files.size(); ++i) {
        SFile& f = m_files[i];
        if (!IsFile(f.staged)) continue;
        try {
            if (gFailMove.load() == int32_t(i)) throw SMoveRefused{};
            ZTString parent;
            GetParentPath(parent, f.final);
            CreateFolderTree(parent);
            if (Exists(f.final)) {
                if (!IsFile(f.final)) throw SMoveRefused{};
                RenameFile(f.backup, f.final);
                f.backedUp = true;
            }
            RenameFile(f.final, f.staged);
            f.placed = true;
            ++m_committed;
        } catch (...) {
            Rollback(i + 1);
            m_committed = 0;
            return false;
        }
    }
    m_done = true;
    return true;
}

} // namespace Zantor
