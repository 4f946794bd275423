#pragma once
// The ustar archive of a package's files: adding regular-file entries, closing the archive, and reading
// the entries back. Names are 8-bit strings; the archive holds "/" where callers use "\".
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Q4T {

class TarArchive {
public:
    static constexpr unsigned kBlock = 512;

    // Appends one regular-file entry with the whole content (positioned at its start). False when a
    // stream is bad, the content reaches 4 GiB, the name is longer than the name and prefix fields hold
    // (over 100 bytes it is split at a "/"), or a write fails.
    bool AddFile(const char* userName, const std::string& entryName, std::istream& content, std::ostream& archive,
                 int64_t time);
    // The two zero blocks that end the archive; false when the archive stream is or goes bad.
    bool Finish(std::ostream& archive);
    // 1 a regular file (name and size set, the archive at its content); 2 another kind (size set, its
    // content skipped); 0 the end block; -1 a damaged or cut-off header.
    int ReadNextEntry(std::istream& archive, std::string& name, unsigned& size);
    // Copies an entry's content to out and moves to the next header: 1, or -1 when the archive ended
    // early or out failed.
    int ExtractEntry(std::istream& archive, std::ostream& out, unsigned size);
    // Moves past an entry's content without copying it.
    void SkipEntry(std::istream& archive, unsigned size);

    // Names given to AddFile already separate with "/" and are stored as they stand: a byte 0x5C that
    // ends a double-byte character of the code page is then kept.
    void SetNamesUseSlashes(bool on) { m_namesUseSlashes = on; }

private:
    bool m_namesUseSlashes = false;
};

} // namespace Q4T
