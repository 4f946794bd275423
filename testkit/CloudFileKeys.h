#pragma once
// The keys a cloud service can hold a package's files under, as another machine or another system made
// them. A key is taken only where it is the one this program's upload forms for the place it writes; any
// other is passed over and named, and no later upload of this machine removes or renames it. The keys are in
// the order the loopback service lists them (by key), which the case row relies on.
#include <string>
#include <vector>

namespace testkit {

struct SCloudFileKey {
    const char* name;
    std::string key;  // UTF-8, as the service holds it
    bool taken;       // written at its place and recorded with a local stamp
};

inline std::string RepeatedName(size_t bytes, const std::string& extension) {
    return std::string(bytes - extension.size(), 'n') + extension;
}

inline std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

inline const std::vector<SCloudFileKey>& CloudFileKeys() {
    static const std::vector<SCloudFileKey> keys = {
        {"canonical", "output/plain.png", true},
        {"canonical, nested", "output/sub/deep.png", true},
        {"dot-dot segment", "data/../x.png", false},
        {"empty segment", "data//c.png", false},
        {"dot segment", "data/./d.png", false},
        {"leading dot segment", "./output/e.png", false},
        {"trailing slash", "output/f/", false},
        {"backslash", "data\\sub\\b.png", false},
        {"trailing dot", "output/dot.png.", false},
        {"trailing space", "output/space.png ", false},
        {"trailing space of a folder", "output/folder /g.png", false},
        {"colon", "output/render 12:30.png", false},
        {"device name", "output/CON", false},
        {"device name, lower case", "output/con", false},
        {"device name with an extension", "output/aux.png", false},
        {"device name with an extension, mixed case", "output/Lpt1.Txt", false},
        {"device name as a folder", "output/nul/h.png", false},
        {"unpacked catalog", "catalog.xml", false},
        {"unpacked info", "info.xml", false},
        {"unpacked catalog, other case", "Catalog.XML", false},
        // A name comes down through two side files of up to 16 more bytes each, which the host's 255 must hold.
        {"223-byte name", "output/" + RepeatedName(223, ".png"), true},
        {"224-byte name", "output/" + RepeatedName(224, ".png"), false},
        {"254-byte name", "output/" + RepeatedName(254, ".png"), false},
        {"255-byte name", "output/" + RepeatedName(255, ".jpg"), false},
        {"256-byte name", "output/" + RepeatedName(256, ".bmp"), false},
        {"223 bytes, in two-byte letters", "output/n" + Repeated("\xc3\xa9", 109) + ".png", true},
        {"224 bytes, in two-byte letters", "output/nn" + Repeated("\xc3\xa9", 109) + ".png", false},
        {"case, first", "output/Case.png", true},
        {"case, second: the same place", "output/case.png", false},
        {"composed form", "output/caf\xc3\xa9.png", true},
        {"decomposed form", "output/cafe\xcc\x81.png", true},
        // Escapes and look-alikes are letters of the name, no separators.
        {"percent escapes", "output/a%2Fb%41%2e.png", true},
        {"plus and ampersand", "output/a+b&c=d.png", true},
        {"fullwidth solidus", "output/a\xef\xbc\x8f" "b.png", true},
        {"division slash", "output/a\xe2\x88\x95" "b.png", true},
        {"fullwidth full stops as a folder", "output/\xef\xbc\x8e\xef\xbc\x8e/i.png", true},
        {"one dot leader", "output/j\xe2\x80\xa4png", true},
        // The next upload lists the catalog's files and the disk's renders alone: a key it would not list
        // is no file of this package's, whatever the name, and never takes the place of one of its own.
        {"the package's cloud record", "cloud.xml", false},
        {"a file list", "files.xml", false},
        {"the creation stamp", "created.dat", false},
        {"the running job's marker", "runningjob", false},
        {"the sync record", "cloud_sync.dat", false},
        {"the document folder record", "documentfolder.txt", false},
        {"a packed content", "content.zip", false},
        {"an update record", "update.xml", false},
        {"a catalog backup", "catalog.bak", false},
        {"a plain top-level file", "info.txt", false},
        {"a read-me", "readme.txt", false},
        {"a file of another top-level folder", "extra/x.png", false},
        {"a file at the render folder's place", "output", false},
        {"a file at the data folder's place", "data", false},
        {"the package's layer data's place", "zeldata", false},
        {"below a data file", "data/a.png/inner.png", false},
        {"below a render", "output/plain.png/inner.png", false},
        {"the uuid marker", "uuid.txt", false},
        {"the running edit's marker", "runningedit", false},
        {"the collision marker", "cloud_collision.dat", false},
        {"side-shaped, beside a data file", "data/a.png.1.saving", false},
        {"record-shaped, under data", "data/x.r1.saving", false},
    };
    return keys;
}

} // namespace testkit
