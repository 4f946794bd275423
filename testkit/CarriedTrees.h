#pragma once
// The table of library trees as host tools leave them (archives unpacked and folders copied by other
// programs): names that fold alike in one folder, of files and of folders, in ASCII and accented; links to
// files and folders outside; and, beside them, trees a case-blind place does hold whole (both Unicode
// spellings of one name, one name in two folders, long kana names). Every walk that carries a library
// (a backup and its restore, a move and the clean-up after it) runs the whole table: each tree is either
// carried byte for byte or refused with the library untouched.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct SCarriedTree {
    const char* what;
    // Paths relative to the data folder ("Material/...", "Document/..."), each with its bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Links: their paths, and the name of what they lead to in the outside folder ("file" or "folder").
    std::vector<std::pair<std::string, std::string>> links;
    // The entry a refusal names first (relative, with "/"), empty when the tree is carried whole.
    std::string refused;
};

inline std::string KanaName(int count) {
    std::string name;
    for (int i = 0; i < count; ++i) name += "\xe3\x82\xa2";
    return name;
}

inline const std::vector<SCarriedTree>& CarriedTrees() {
    static const std::vector<SCarriedTree> trees = {
        {"case twins of files", {{"Material/m1/A.png", "upper"}, {"Material/m1/a.png", "lower"}}, {},
         "Material/m1/a.png"},
        {"accented case twins", {{"Material/m2/\xc3\x89t\xc3\xa9.png", "upper"}, {"Material/m2/\xc3\xa9t\xc3\xa9.png", "lower"}},
         {}, "Material/m2/\xc3\xa9t\xc3\xa9.png"},
        {"case twins of folders", {{"Material/M3/x.png", "upper"}, {"Material/m3/x.png", "lower"}}, {}, "Material/m3"},
        {"case twins of documents", {{"Document/d1/Page.qvd", "upper"}, {"Document/d1/page.qvd", "lower"}}, {},
         "Document/d1/page.qvd"},
        {"a link to an outside file", {{"Material/a/one/in.png", "in"}}, {{"Material/a/one/link.png", "file"}},
         "Material/a/one/link.png"},
        {"a link to an outside folder", {{"Material/a/in.png", "in"}}, {{"Material/a/linked", "folder"}},
         "Material/a/linked"},
        {"both Unicode spellings of one name",
         {{"Material/u/cafe\xcc\x81.png", "decomposed"}, {"Material/u/caf\xc3\xa9.png", "composed"}}, {}, ""},
        {"one name in two folders", {{"Material/x/A.png", "x"}, {"Material/y/a.png", "y"}}, {}, ""},
        {"long kana names", {{"Material/k/" + KanaName(80) + ".png", "kana"}, {"Material/" + KanaName(60) + "/f.png", "deep"}},
         {}, ""},
    };
    return trees;
}

// Where a path of the table lies: "Material/..." below the material root, "Document/..." below the
// document root.
struct SLibraryRoots {
    std::string material, document;
    std::string Place(const std::string& path) const {
        const size_t slash = path.find('/');
        return (path.compare(0, slash, "Material") == 0 ? material : document) + path.substr(slash);
    }
    // The top folder below its root that holds the path.
    std::string Top(const std::string& path) const {
        const size_t slash = path.find('/'), next = path.find('/', slash + 1);
        return Place(path.substr(0, next));
    }
};

// The tree made below the roots; outside holds the file and the folder its links lead to.
inline void MakeCarriedTree(const SCarriedTree& tree, const SLibraryRoots& roots, const std::string& outside) {
    namespace fs = std::filesystem;
    fs::create_directories(outside + "/folder");
    std::ofstream(outside + "/file") << "outside";
    std::ofstream(outside + "/folder/inner.png") << "outside";
    for (const auto& [path, bytes] : tree.files) {
        fs::create_directories(fs::path(roots.Place(path)).parent_path());
        std::ofstream(roots.Place(path), std::ios::binary) << bytes;
    }
    for (const auto& [path, target] : tree.links) {
        fs::create_directories(fs::path(roots.Place(path)).parent_path());
        fs::create_symlink(outside + "/" + target, roots.Place(path));
    }
}

// What the tree added below the roots taken away again: its top folders.
inline void RemoveCarriedTree(const SCarriedTree& tree, const SLibraryRoots& roots) {
    for (const auto& entry : tree.files) std::filesystem::remove_all(roots.Top(entry.first));
    for (const auto& entry : tree.links) std::filesystem::remove_all(roots.Top(entry.first));
}

} // namespace testkit
