#pragma once
// What the two enumerators' model checks share: the Python pieces that write the tag tables of a random
// catalog and test the tag, folder-tag and free-word conditions as set logic, the loop that serves the
// test's requests, and the C++ side's reading of the model's lines.
#include <sstream>
#include <string>
#include <vector>

namespace searchmodel {

// Defines make_tags(db) and tag_element(db, r, ids, i) for the writer, collect_tags(db, m) and tags_hold(m, a)
// and words_hold(m, a) for the model, and serve(build, rows, attribute, matches, keys), which answers
// "catalog PATH SEED COUNT" with "ok" and "model PATH SEED N" with N lines: the fields of a random
// attribute, a tab, "=>", a tab and the matching ids. A side's script is this text followed by its own.
inline const char* const kPythonPieces = R"PY(
import random, sqlite3, sys
TAGS = ["a", "b", "A", "c", "it's", "x') OR 1=1 --", "50%", "x_y"]
FOLDERS = ["A", "A:B", "A:B:C", "AB", "B", "50%", "50%:x", "5x%", "a_b", "axb"]
WORDS = ["red", "blue", "o'k", "50%", "x_y", "xay", "$#@^&", "$", "b\\c"]
TAG_TABLES = ["Tag", "SystemTag", "FolderTag"]

def make_tags(db, system_tags):
    ids = {}
    for t, names in zip(TAG_TABLES, [TAGS, system_tags, FOLDERS]):
        db.execute("CREATE TABLE %s(_ZT_ID INTEGER PRIMARY KEY, Title TEXT)" % t)
        db.execute("CREATE TABLE Table%sElementMap(_ZT_ID INTEGER PRIMARY KEY, TagId INTEGER, ElementId INTEGER)" % t)
        ids[t] = {}
        for n in names:
            ids[t][n] = db.execute("INSERT INTO %s(Title) VALUES(?)" % t, (n,)).lastrowid
    return ids

def tag_element(db, r, ids, i):
    for t in TAG_TABLES:
        for n in r.sample(list(ids[t]), r.randint(0, 3)):
            db.execute("INSERT INTO Table%sElementMap(TagId, ElementId) VALUES(?,?)" % t, (ids[t][n], i))

def collect_tags(db, m):
    for e in m.values():
        for t in TAG_TABLES: e[t] = set()
    for t in TAG_TABLES:
        for (e, title) in db.execute("SELECT ElementId, Title FROM Table%sElementMap JOIN %s ON TagId = %s._ZT_ID"
                                     % (t, t, t)):
            m[e][t].add(title)

# Tags and system tags by exact title; folder tags exact, or with sub-tags by LIKE (letter case ignored).
def tags_hold(m, a):
    for key, table, every in [("sysall", "SystemTag", True), ("sysany", "SystemTag", False), ("tags", "Tag", True)]:
        if a[key] is None: continue
        names = set(n for n in a[key] if n)
        if not names: return False
        if every and not names <= m[table]: return False
        if not every and not (names & m[table]): return False
    if a["folders"]:
        return bool(set(n for n in a["folders"] if n) & m["FolderTag"])
    if a["trees"]:
        for f in m["FolderTag"]:
            for t in a["trees"]:
                p = t if t.endswith(":") else t + ":"
                if f.lower() == t.lower() or f.lower().startswith(p.lower()): return True
        return False
    return True

def words_hold(m, a):
    if not a["words"]: return True
    if m["words"] is None: return False
    return all(w.lower() in m["words"].lower() for w in a["words"])

def enc(v):
    if v is None: return "~"
    if isinstance(v, list): return "|".join(str(x) for x in v) if v else "-"
    return str(v)

def serve(build, rows, attribute, matches, keys):
    for line in sys.stdin:
        f = line.split()
        if f[0] == "catalog":
            build(f[1], int(f[2]), int(f[3]))
            print("ok")
        elif f[0] == "model":
            m = rows(f[1])
            r = random.Random(int(f[2]))
            for _ in range(int(f[3])):
                a = attribute(r)
                ids = sorted(i for i in m if matches(m[i], a))
                print("\t".join(enc(a[k]) for k in keys) + "\t=>\t" + " ".join(str(i) for i in ids))
)PY";

inline std::vector<std::string> SplitFields(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(s);
    while (std::getline(in, piece, sep)) out.push_back(piece);
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}

// A list field of a model line: "-" an empty list, "" one empty entry, else entries split at "|".
inline std::vector<std::string> ListEntries(const std::string& field) {
    if (field == "-") return {};
    if (field.empty()) return {""};
    return SplitFields(field, '|');
}

} // namespace searchmodel
