#pragma once
// The ways a package's marker file refuses a status change: read-only, held open by another program
// without delete sharing (both keep a marker from being deleted), a folder of its name in the way (keeps one
// from being made). Each block is put on a marker's path and taken off again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/tests/ZipTestKit.h"
#include "win32compat/Windows.h"

namespace markerblock {

class MarkerBlock {
public:
    enum Kind { kReadOnly, kHeldOpen, kFolderInTheWay };
    explicit MarkerBlock(Kind kind) : m_kind(kind) {}
    ~MarkerBlock() { Release(); }
    MarkerBlock(const MarkerBlock&) = delete;
    MarkerBlock& operator=(const MarkerBlock&) = delete;

    const char* Name() const {
        return m_kind == kReadOnly ? "read-only" : m_kind == kHeldOpen ? "held open" : "a folder in the way";
    }
    // A block of a marker to be deleted (the marker must be there), or of one to be made.
    bool BlocksDeletion() const { return m_kind != kFolderInTheWay; }
    void Put(const std::string& path) {
        m_path = path;
        const Zantor::ZTString win = ziptest::Win(path);
        if (m_kind == kReadOnly) Zantor::SetFileReadOnly(win, true);
        if (m_kind == kHeldOpen)
            m_handle = CreateFileW(win.GetBuffer(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_kind == kFolderInTheWay) std::filesystem::create_directories(path);
    }
    void Release() {
        if (m_path.empty()) return;
        if (m_kind == kReadOnly && std::filesystem::exists(m_path))
            Zantor::SetFileReadOnly(ziptest::Win(m_path), false);
        if (m_kind == kHeldOpen && m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
        if (m_kind == kFolderInTheWay) std::filesystem::remove(m_path);
        m_handle = INVALID_HANDLE_VALUE;
        m_path.clear();
    }

private:
    Kind m_kind;
    std::string m_path;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

inline const std::vector<MarkerBlock::Kind>& AllBlocks() {
    static const std::vector<MarkerBlock::Kind> kinds{MarkerBlock::kReadOnly, MarkerBlock::kHeldOpen,
                                                      MarkerBlock::kFolderInTheWay};
    return kinds;
}

// Each block of the table on the marker of a flag: the flag first brought (by set(value, notify)) to the state
// the block needs, then the change the block refuses tried; it must answer false and leave the marker and
// what look() reports (the rows, the model, the notices) as they were.
template <class Set, class Look>
void TryEveryBlock(const std::string& marker, const std::string& name, int32_t on, Set set, Look look) {
    for (const auto kind : AllBlocks()) {
        MarkerBlock block(kind);
        const std::string label = name + ", " + block.Name();
        const int32_t from = block.BlocksDeletion() ? on : 0, to = block.BlocksDeletion() ? 0 : on;
        ASSERT_TRUE(set(from, false)) << label;
        const std::string before = look();
        block.Put(marker);
        EXPECT_FALSE(set(to, true)) << label;
        block.Release();
        EXPECT_EQ(std::filesystem::is_regular_file(marker), from != 0) << label;
        EXPECT_EQ(look(), before) << label;
    }
}

} // namespace markerblock
