#pragma once
// What the material and the document folder-tag operations share: the information alert, the progress of
// a run over the documents or materials of a folder tag, and the closing of the writable open.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTProgress;

// An alert with the list text message, an empty title, the information kind and the single button.
void InformFolderTagUser(uint32_t message);
// A cancellable progress of mode 1 with the list text message and the range; empty when none can be made.
std::shared_ptr<ZTProgress> OpenFolderTagProgress(uint32_t message, int64_t range);
void AdvanceFolderTagProgress(const std::shared_ptr<ZTProgress>& progress);

// Closes the manager's writable open however the scope ends.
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

private:
    Manager& m_manager;
    bool m_open;
};

} // namespace Zantor
