#pragma once
#include <cstddef>
#include <string>

namespace testkit {

// A fresh data root: sets QUILVANE_PREFIX for the life of the object and removes the folder afterwards.
// With bytes, the root's path is that long (folders nested inside the fresh one): a long root leaves no
// room beside it for what the platform caps, such as a socket's address.
class TempPrefix {
public:
    explicit TempPrefix(size_t bytes = 0);
    ~TempPrefix();
    TempPrefix(const TempPrefix&) = delete;
    TempPrefix& operator=(const TempPrefix&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string base_;
    std::string path_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The data root of the running test (set by the test main for every test).
std::string CurrentPrefix();

// Removes a folder tree without following links.
void RemoveTree(const std::string& path);

} // namespace testkit
