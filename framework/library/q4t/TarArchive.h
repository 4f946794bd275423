#pragma once
// The ustar archive of a package's files: adding regular-file entries, closing the archive, and reading
// the entries back. Names are 8-bit strings; the archive holds "/" where callers use "\". A name in UTF-8
// that is not plain ASCII, or any name too long for the header's fields, is carried by a record before its
// entry: a pax "path" record for UTF-8 names, a long-name entry for names in the code page. Both kinds, as
// other writers make them, are read back.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Q4T {

class TarArchive {
public:
    static constexpr unsigned kBlock = 512;
    static constexpr uint32_t kDefaultMode = 0644;

    // One regular file to add.
    struct SFile {
        std::string name;
        // The name is UTF-8 (and kept whole through a pax record when it needs one), not the code page.
        bool nameIsUtf8 = false;
        uint32_t mode = kDefaultMode;
        int64_t time = 0;
    };

    // Appends one regular-file entry with the whole content (positioned at its start). False when a
    // stream is bad, the content reaches 4 GiB, the name is empty, or a write fails.
    bool AddFile(const char* userName, const SFile& file, std::istream& content, std::ostream& archive);
    // The same for a name in the code page, with the default mode.
    bool AddFile(const char* userName, const std::string& entryName, std::istream& content, std::ostream& archive,
                 int64_t time);
    // The two zero blocks that end the archive; false when the archive stream is or goes bad.
    bool Finish(std::ostream& archive);
    // 1 a regular file (name and size set, the archive at its content); 2 another kind (size set, its
    // content skipped); 0 the end block; -1 a damaged or cut-off header or name record.
    int ReadNextEntry(std::istream& archive, std::string& name, unsigned& size);
    // Whether the name the last ReadNextEntry gave came from a pax record, and so is UTF-8.
    bool NameIsUtf8() const { return m_nameIsUtf8; }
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
    bool m_nameIsUtf8 = false;
};

} // namespace Q4T
