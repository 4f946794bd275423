#pragma once
// The update of an installed package from the network: every new file is fetched into a hidden folder
// beside the package (so on its filesystem), and only after the last one arrived are they moved into the
// package, each by rename. A failed move puts back every file moved so far, so the package holds either
// all of the old files or all of the new ones; a stage given up (cancel, failure, destruction) leaves the
// package as it was. A stage left by a killed run is swept when the next stage of the package begins.
#include <cstdint>
#include <vector>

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

    // Moves every staged file that exists into its final place. False, with every final file as it was
    // before, when a move failed.
    bool Commit();
    // The number of files moved by the last successful commit.
    size_t GetCommittedCount() const noexcept { return m_committed; }

    // The stage folder of a package; nothing is made.
    static void StageFolderOf(ZTString& out, const ZTString& packageFolder);
    // Removes a folder and what it holds, following no link; failures ignored.
    static void RemoveTree(const ZTString& folder) noexcept;

    // Tests: the move of the n-th file (0-based) fails as a refused rename would.
    static void FailMoveForTesting(int32_t n) noexcept;

private:
    struct SFile {
        ZTString staged;
        ZTString final;
        ZTString backup;  // the old file, while the commit runs
        bool backedUp = false;
        bool placed = false;
    };
    bool Rollback(size_t count);

    ZTString m_package;
    ZTString m_extraFolder;
    ZTString m_stage;
    std::vector<SFile> m_files;
    size_t m_committed = 0;
    bool m_done = false;
};

} // namespace Zantor
