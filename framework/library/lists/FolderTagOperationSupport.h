#pragma once
// What the material and the document folder-tag operations share: the information alert, the progress of
// a run over the documents or materials of a folder tag, the closing of the writable open, the drop
// mark a drag of materials or documents leaves on the tree, and the tree's context menu.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTEvent;
class ZTProgress;
class ZTView;

// An alert with the list text message, an empty title, the information kind and the single button.
void InformFolderTagUser(uint32_t message);
// Tells that a change of the folders or of what they hold was not stored: the catalog or the folder store
// is in use by another program, or the disk is full.
void InformFolderTagsNotStored();
// A cancellable progress of mode 1 with the list text message and the range; empty when none can be made.
std::shared_ptr<ZTProgress> OpenFolderTagProgress(uint32_t message, int64_t range);
void AdvanceFolderTagProgress(const std::shared_ptr<ZTProgress>& progress);

// A drop-target event's point, which arrives in the frame of the scroll view showing the tree, in the
// tree's own frame.
SPoint FolderTagTreeDropPoint(const std::shared_ptr<ZTView>& scrollView, const SPoint& point);
// The drop mark follows a drag that enters or passes over the tree to the row at the point; a leave or a
// drop takes it away (a drop is followed by no leave).
void MarkFolderTagDropRow(const std::shared_ptr<ZTView>& scrollView, uint32_t dropKind, const SPoint& treePoint);
void ClearFolderTagDropMark(const std::shared_ptr<ZTView>& scrollView);
// The framework's folder menu (new, delete, rename) at the point of the tree's context-menu request, its
// items answered by the tree's owner; the chosen command is sent from the tree, so that it comes back to
// the owner as a tree command.
void ShowFolderTagTreeMenu(const std::shared_ptr<ZTView>& scrollView, const ZTEvent& request);

// Closes the manager's writable open however the scope ends; Close answers whether it was committed.
template <class Manager>
class FolderTagWritableScope {
public:
    explicit FolderTagWritableScope(Manager& manager) : m_manager(manager), m_open(manager.OpenWritable() != 0) {}
    ~FolderTagWritableScope() {
        if (m_open) m_manager.CloseWritable();
    }
    FolderTagWritableScope(const FolderTagWritableScope&) = delete;
    FolderTagWritableScope& operator=(const FolderTagWritableScope&) = delete;
    bool IsOpen() const noexcept { return m_open; }
    // Closes now; true when the unit was committed.
    bool Close() {
        if (!m_open) return false;
        m_open = false;
        return m_manager.CloseWritable() == 1;
    }

private:
    Manager& m_manager;
    bool m_open;
};

} // namespace Zantor
