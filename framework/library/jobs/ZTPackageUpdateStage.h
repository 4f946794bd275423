#pragma once
// The update of an installed package from the network: every new file is fetched into a hidden folder
// beside the package (so on its filesystem), and only after the last one arrived are they moved into the
// package, each by rename. A failed move puts back every file moved so far, so the package holds either
// all of the old files or all of the new ones; a stage given up (cancel, failure, destruction) leaves the
// package as it was. Before its first rename a commit writes the stage's manifest (each file's number and
// final path) and syncs it, so that a stage left by a run killed inside a commit can be made whole when
// the next stage of the package begins: rolled back to the old files, or forward when every new file
// had reached its place. Only then is the stage swept.
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTPackageUpdateStage {
public:
    // Makes the hidden folder "<parent>\.<package name>.update" afresh; ZTFileException when it cannot.
    explicit ZTPackageUpdateStage(const ZTString& packageFolder);
    // Unless committed, removes the stage and everything in it; never throws.
    ~ZTPackageUpdateStage();
    ZTPackageUpdateStage(const ZTPackageUpdateStage&) = delete;
    ZTPackageUpdateStage& operator=(const ZTPackageUpdateStage&) = delete;

    const ZTString& GetFolder() const noexcept { return m_stage; }
    // The staged place of a file bound for finalPath (inside the package folder, or inside extraFolder
    // when one was allowed), its folder made; false for a final path outside both.
    bool Prepare(ZTString& stagedPath, const ZTString& finalPath);
    // A second folder whose files may be replaced too (a document's data folder).
    void AllowFolder(const ZTString& folder) { m_extraFolder = folder; }
    size_t GetCount() const noexcept { return m_files.size(); }

    // A file of the package (or of the allowed folder) that the commit takes away with the moves, one that
    // the new files make stale: it goes before the last move and comes back with a rollback. False
    // outside both folders.
    bool RemoveOnCommit(const ZTString& finalPath);

    // Moves every staged file that exists into its final place and takes away the files to remove. False,
    // with every final file as it was before, when a move failed.
    bool Commit();
    // The number of files moved by the last successful commit.
    size_t GetCommittedCount() const noexcept { return m_committed; }

    // The stage folder of a package; nothing is made.
    static void StageFolderOf(ZTString& out, const ZTString& packageFolder);
    // Removes a folder and what it holds, following no link; failures ignored.
    static void RemoveTree(const ZTString& folder) noexcept;

    // Makes whole the package of a stage that a killed commit left (its manifest still there): every new
    // file in place, or else every old one back, then sweeps the stage. 0 when no commit was left, 1
    // rolled back, 2 rolled forward, -1 when a file could not be put back or the manifest not read (the
    // stage is kept for a later try). The constructor runs it first.
    static int32_t RecoverStage(const ZTString& packageFolder) noexcept;

    // Tests: the move of the n-th file (0-based) fails as a refused rename would.
    static void FailMoveForTesting(int32_t n) noexcept;
    // Tests: called before each step of a commit with its number: 0 the manifest, then each rename.
    static void SetCommitStepHookForTesting(std::function<void(size_t)> hook);

private:
    struct SFile {
        ZTString staged;
        ZTString final;
        ZTString backup;  // the old file, while the commit runs
        bool backedUp = false;
        bool placed = false;
        bool removal = false;  // taken away, nothing staged for it
    };

    ZTString m_package;
    ZTString m_extraFolder;
    ZTString m_stage;
    std::vector<SFile> m_files;
    // The final paths, each resolved once, to their file's index: one place on disk, one file.
    ZTSamePathIndex m_finals;
    size_t m_committed = 0;
    bool m_done = false;
    // A rollback that could not put every old file back keeps the stage and its manifest for the next.
    bool m_keep = false;
};

} // namespace Zantor
