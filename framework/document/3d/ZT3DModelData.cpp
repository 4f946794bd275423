// Model data items and the host's model file sets: building and parsing items, merging equal sets, and
// writing a set's files out for the engine to load, kept inside a temporary folder of their own.
#include <algorithm>
#include <cstring>
#include <set>

#include "framework/document/3d/ZT3DBlob.h"
#include "framework/document/3d/ZT3DOperationHost.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/kernel/Paths.h"

namespace Zantor {

namespace {
// Stands first in every split path, so paths from different drives, and relative ones, can be
// compared component by component.
const ZTString kRootFolder("RootFolder");

ZTString TempFolder() {
    ZTString folder;
    GetSpecialFolderPath(folder, kSpecialFolderTemporary);
    return folder;
}

// The components of a path, "RootFolder" standing for its drive or share root.
std::vector<ZTString> SplitPath(const ZTString& path) {
    std::vector<ZTString> parts;
    ZTString current = path;
    // Names are taken from the end; the bound of 4096 rounds keeps an odd path from looping for
    // ever.
    for (int guard = 0; guard < 4096; ++guard) {
        if (current.GetLength() == 0 || IsRootPath(current)) break;
        ZTString name;
        GetFileName(name, current);
        parts.push_back(name);
        const auto view = current.GetView();
        // Trailing backslashes are passed over, or the search would find them instead of the one
        // before the last name.
        size_t end = view.size();
        while (end > 0 && view[end - 1] == u'\\') --end;
        const size_t slash = view.substr(0, end).rfind(u'\\');
        if (slash == std::u16string_view::npos) {
            current = ZTString();
            break;
        }
        // For a folder directly under a drive the backslash is kept, giving "C:\" and not "C:", so
        // that the root test ends the loop.
        current = ZTString(view.substr(0, slash == 2 && view[1] == u':' ? 3 : slash));
    }
    parts.push_back(kRootFolder);
    std::reverse(parts.begin(), parts.end());
    return parts;
}

ZTString Join(const std::vector<ZTString>& parts, size_t from = 0, size_t to = SIZE_MAX) {
    ZTString out;
    for (size_t i = from; i < std::min(to, parts.size()); ++i) AppendPath(out, parts[i]);
    return out;
}

// The result starts with RootFolder instead of a drive, which makes it a relative name that can be
// stored and later placed under another folder.
ZTString Normalised(const ZTString& path) { return Join(SplitPath(path)); }

ZTString Joined(const ZTString& folder, const ZTString& relative) {
    ZTString out = folder;
    AppendPath(out, relative);
    return out;
}

// Deepest index up to which every path shares the components of the first.
size_t DeepestShared(const std::vector<std::vector<ZTString>>& paths) {
    // A single path has nothing to be compared with, so its own folder is the answer: for
    // RootFolder, t, m.lws that is index 1.
    if (paths.size() == 1) return paths[0].size() >= 2 ? paths[0].size() - 2 : 0;
    size_t deepest = SIZE_MAX;
    for (size_t p = 1; p < paths.size(); ++p) {
        size_t same = 0;
        while (same < paths[0].size() && same < paths[p].size() &&
               paths[0][same].GetView() == paths[p][same].GetView())
            ++same;
        // An index, not a count: two shared components give 1. Identical paths give the index of
        // the file name itself, which ExtractModelFiles allows for when it cuts the paths.
        deepest = std::min(deepest, same == 0 ? 0 : same - 1);
    }
    return deepest;
}

// A stored name's components must each be a plain file name a Windows file system can hold.
bool IsSafeStoredPath(const ZTString& stored) {
    const auto v = stored.GetView();
    if (v.empty() || v.front() == u'\\') return false;
    size_t start = 0;
    // The test includes the end of the string, so a name ending in a backslash has its empty last
    // component checked too.
    while (start <= v.size()) {
        size_t end = v.find(u'\\', start);
        if (end == std::u16string_view::npos) end = v.size();
        if (!w32c::IsHoldableName(v.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

void WriteFileRecord(ZT3DBlobWriter& out, const ZTString& path, const std::shared_ptr<ZTData>& data) {
    ZTString colons;
    BackslashesToColons(colons, path);
    ZTData name;
    StringToUTF8(name, colons);
    const int32_t size = data ? data->GetSize() : 0;
    // The length covers everything after itself: the two 4-byte size fields, the name and the
    // data. A 5-byte name with 10 bytes of data gives 23. Missing data is written as size 0.
    out.U32(uint32_t(8 + name.GetSize() + size));
    out.U32(uint32_t(name.GetSize()));
    out.Bytes(name.GetBytes(), size_t(name.GetSize()));
    out.U32(uint32_t(size));
    if (size > 0) out.Bytes(data->GetBytes(), size_t(size));
}

void ReadFileRecord(ZT3DBlobReader& in, ZTString& path, std::shared_ptr<ZTData>& data) {
    // Read only to step over it; the name and data sizes inside the record decide how much is
    // taken. The fields must be read in the order WriteFileRecord writes them.
    in.U32();  // record length
    const uint32_t nameLength = in.U32();
    const uint8_t* name = in.Take(nameLength);
    ZTString colons;
    UTF8ToString(colons, name, int32_t(nameLength));
    ColonsToBackslashes(path, colons);
    const uint32_t size = in.U32();
    const uint8_t* bytes = in.Take(size);
    data = std::make_shared<ZTData>(bytes, int32_t(size));
}

int64_t Size(const std::shared_ptr<ZTData>& d) { return d ? d->GetSize() : 0; }

bool SameBytes(const std::shared_ptr<ZTData>& a, const std::shared_ptr<ZTData>& b) {
    // The size test comes before memcmp, so null data and empty data count as equal and no null
    // pointer is dereferenced.
    return Size(a) == Size(b) && (Size(a) == 0 || std::memcmp(a->GetBytes(), b->GetBytes(), size_t(Size(a))) == 0);
}

std::vector<std::shared_ptr<ZTData>> AllData(const SModelFileSet& set) {
    std::vector<std::shared_ptr<ZTData>> all{set.mainData};
    for (const auto& c : set.companions) all.push_back(c.data);
    return all;
}

// Compares content only: file names and the order of the files play no part. The count and the
// total size are checked first because they are cheap.
bool EqualSets(const SModelFileSet& a, const SModelFileSet& b) {
    if (a.companions.size() != b.companions.size()) return false;
    const auto da = AllData(a), db = AllData(b);
    int64_t ta = 0, tb = 0;
    for (const auto& d : da) ta += Size(d);
    for (const auto& d : db) tb += Size(d);
    if (ta != tb) return false;
    // Each file of b may be paired once. Without this, the set A, A would match A, B whenever A
    // and B have the same size.
    std::vector<bool> used(db.size(), false);
    for (const auto& d : da) {
        bool paired = false;
        for (size_t j = 0; j < db.size() && !paired; ++j)
            if (!used[j] && SameBytes(d, db[j])) used[j] = paired = true;
        if (!paired) return false;
    }
    return true;
}

// What one extraction made, removed again in reverse: files first, then folders inner first.
struct SExtraction {
    std::vector<ZTString> files;
    std::vector<ZTString> folders;

    void Remove() {
        for (const auto& f : files) {
            // Each removal has its own guard, so one file that cannot be deleted does not keep the
            // rest from going.
            try {
                if (PathExists(f) && !IsFolder(f)) DeleteFile(f);
            } catch (const ZTException&) {
            }
        }
        // Descending path order puts an inner folder ahead of the one that holds it, which must be
        // empty to be removed.
        std::sort(folders.begin(), folders.end(),
                  [](const ZTString& a, const ZTString& b) { return ComparePaths(a, b) > 0; });
        for (const auto& d : folders) {
            try {
                if (PathExists(d) && IsFolder(d)) RemoveFolder(d);
            } catch (const ZTException&) {
            }
        }
        files.clear();
        folders.clear();
    }
};

// Creates the folders from root down to folder, noting each one made here.
bool MakeFolders(const ZTString& root, const std::vector<ZTString>& below, SExtraction& made) {
    ZTString current = root;
    for (const auto& c : below) {
        AppendPath(current, c);
        if (PathExists(current)) {
            // A folder already there is used only if it lies inside root, and it is not noted, so
            // Remove takes away nothing this extraction did not make.
            if (!IsFolder(current) || !IsPathInside(current, root)) return false;
            continue;
        }
        CreateFolder(current);
        // Noted at once, so a failure further down still finds it in the list.
        made.folders.push_back(current);
    }
    return true;
}

bool WriteNewFile(const ZTString& path, const std::shared_ptr<ZTData>& data) {
    // The file must be new, so an existing one is not overwritten. A short write or a failed close
    // counts as failure.
    ZTFileHandle file(path, ZTFileHandle::kCreateNew, ZTFileHandle::kWrite, 0);
    const int32_t size = data ? data->GetSize() : 0;
    if (size > 0 && file.Write(data->GetBytes(), size) != size) return false;
    return file.Close();
}

// Lets LoadModelData have ExtractModelFiles note its files in the caller's record, so they can be
// removed after loading. One per thread, so loads on different threads do not mix their lists.
thread_local SExtraction* t_lastExtraction = nullptr;
} // namespace

bool IsArchiveModelFile(const ZTString& path) {
    return HasExtension(path, ZTString("q4tr")) || HasExtension(path, ZTString("zip"));
}

bool IsSceneModelFile(const ZTString& path) { return HasExtension(path, ZTString("lws")); }

// Only works out a free name; no folder is created. If the title cannot be taken from the name, an
// empty title is used.
ZTString MakeModelTempFolder(const ZTString& path) {
    ZTString name, title, out;
    GetFileName(name, path);
    try {
        GetFileTitle(title, name);
    } catch (const ZTException&) {
    }
    MakeUniquePath(out, TempFolder(), title, ZTString());
    return out;
}

int32_t GetModelDataId(const ZTData& item) {
    ZT3DBlobReader in(item);
    in.U32();
    return in.I32();
}

// An item holds a field that is skipped, the id, the file count, and then one record per file with
// the main file first. Everything is read into a local set and moved out at the end, so a failure
// leaves the caller's set alone.
void ParseModelData(const ZTData& item, SModelFileSet& set) {
    ZT3DBlobReader in(item);
    in.U32();
    in.U32();
    const uint32_t count = in.U32();
    SModelFileSet read;
    ReadFileRecord(in, read.mainPath, read.mainData);
    // The stored count is not taken at its word. A record needs at least 12 bytes for its three
    // size fields, so with 24 bytes left at most 3 are tried, however large the count.
    const size_t companions = count > 1 ? std::min<size_t>(count - 1, in.Left() / 12 + 1) : 0;
    for (size_t i = 0; i < companions; ++i) {
        SModelFile file;
        ReadFileRecord(in, file.path, file.data);
        read.companions.push_back(std::move(file));
    }
    if (count > 1 && read.companions.size() != count - 1) throw ZTException(1, __FILE__, __LINE__, "model data ends");
    const bool bare = read.mainPath.GetView().find(u'\\') == std::u16string_view::npos;
    if (IsSceneModelFile(read.mainPath) && !read.companions.empty()) {
        const ZTString folder = MakeModelTempFolder(read.mainPath);
        const ZTString a = Joined(folder, read.mainPath), b = Joined(folder, read.companions[0].path);
        const auto fa = SplitPath(folder);
        const size_t shared = DeepestShared({SplitPath(a), SplitPath(b)});
        // True when the main file and the first companion meet no deeper than the model's own
        // folder, as with s.lws and obj\x.lwo. If both lie in one subfolder, the stored paths
        // already agree and stay as they are.
        if (fa.size() == shared + 1) {
            ZTString parent;
            GetParentPath(parent, a);
            read.mainPath = Normalised(a);
            for (auto& c : read.companions) c.path = Normalised(Joined(parent, c.path));
        }
    } else if (bare) {
        const ZTString folder = MakeModelTempFolder(read.mainPath);
        read.mainPath = Normalised(Joined(folder, read.mainPath));
        for (auto& c : read.companions) c.path = Normalised(Joined(folder, c.path));
    }
    set = std::move(read);
}

std::shared_ptr<ZTData> ZTOpenGLOffscreen::BuildModelData(int32_t id) {
    const SModelFileSet& set = m_fileSets[id];
    ZT3DBlobWriter out;
    out.U32(0);
    out.I32(id);
    // The count includes the main file, which is why ParseModelData subtracts one for the
    // companions.
    out.U32(uint32_t(set.companions.size() + 1));
    WriteFileRecord(out, set.mainPath, set.mainData);
    for (const auto& c : set.companions) WriteFileRecord(out, c.path, c.data);
    return out.Take();
}

// Equal content gets the id it already has; otherwise the lowest free id is given, so with 0, 1
// and 3 in use it is 2. Withheld ids are neither matched nor handed out.
int32_t ZTOpenGLOffscreen::RegisterModelFiles(const SModelFileSet& set) {
    for (const auto& [id, known] : m_fileSets)
        if (!m_withheld.count(id) && EqualSets(known, set)) return id;
    int32_t id = 0;
    while (m_fileSets.count(id) || m_withheld.count(id)) ++id;
    m_fileSets[id] = set;
    return id;
}

void ZTOpenGLOffscreen::KeepStoredModelData(const ZTData& item) {
    if (item.GetSize() < 8) return;
    const int32_t id = GetModelDataId(item);
    if (id < 0) return;
    SModelFileSet set;
    try {
        ParseModelData(item, set);
    } catch (const ZTException& e) {
        if (e.GetCode() != 1) throw;
        // The id stays reserved though its data cannot be read, so that no new model is stored
        // under a number an existing item already uses.
        m_withheld.insert(id);
        return;
    }
    auto found = m_fileSets.find(id);
    // The first set kept under an id stands. A second with different content makes the id
    // ambiguous, and it is withheld.
    if (found == m_fileSets.end()) m_fileSets.emplace(id, std::move(set));
    else if (!EqualSets(found->second, set)) m_withheld.insert(id);
}

// Writes a set's files below a new folder and lists them with the main file first. Every stored
// name is checked before anything is created. Returns 0 with an empty list on failure.
int32_t ZTOpenGLOffscreen::ExtractModelFiles(int32_t id, ZTString& root, std::vector<ZTString>& paths) {
    paths.clear();
    auto found = m_fileSets.find(id);
    if (found == m_fileSets.end()) return 0;
    const SModelFileSet& set = found->second;
    std::vector<const SModelFile*> files;
    SModelFile main{set.mainPath, set.mainData};
    files.push_back(&main);
    for (const auto& c : set.companions) files.push_back(&c);
    for (const auto* f : files)
        if (!IsSafeStoredPath(f->path)) return 0;

    const ZTString temp = TempFolder();
    std::vector<std::vector<ZTString>> split;
    for (const auto* f : files) split.push_back(SplitPath(Joined(temp, f->path)));
    const size_t floor = SplitPath(temp).size() - 1;
    // Folders common to all files are dropped: m\s.lws and m\obj\x.lwo share m, so under root they
    // become the main file itself and obj\x.lwo.
    const size_t shared = std::max(DeepestShared(split), floor);

    SExtraction local;
    SExtraction* made = t_lastExtraction ? t_lastExtraction : &local;
    try {
        CreateFolderTree(temp);
        root = Joined(temp, ZTString("model_tmp"));
        if (PathExists(root)) MakeUniquePath(root, temp, ZTString("model_tmp"), ZTString());
        CreateFolder(root);
        made->folders.push_back(root);
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& parts = split[i];
            // The limit keeps the start from passing the file name when the shared part reaches
            // that far.
            std::vector<ZTString> below(parts.begin() + ptrdiff_t(std::min(shared + 1, parts.size() - 1)),
                                        parts.end() - 1);
            if (!MakeFolders(root, below, *made)) throw ZTException(1, __FILE__, __LINE__, "model folder taken");
            ZTString target = root;
            for (const auto& c : below) AppendPath(target, c);
            ZTString name;
            if (i == 0) {
                ZTString ext;
                GetExtension(ext, parts.back());
                // The main file gets a fixed name and keeps only its extension; companions keep
                // their own names.
                name = ZTString("modeldata");
                if (ext.GetLength() > 0) AppendExtension(name, ext);
            } else {
                name = parts.back();
            }
            AppendPath(target, name);
            if (!IsPathInside(target, root) || !WriteNewFile(target, files[i]->data))
                throw ZTException(1, __FILE__, __LINE__, "model file refused");
            made->files.push_back(target);
            paths.push_back(target);
        }
    } catch (const ZTException&) {
        // Only a record of its own is cleaned up here. If the caller supplied one, removal is left
        // to the caller.
        if (made == &local) local.Remove();
        paths.clear();
        return 0;
    }
    return 1;
}

int32_t ZTOpenGLOffscreen::AddCompanionFiles(const ZTString& mainPath, const std::vector<ZTString>& paths,
                                             int32_t id) {
    (void)mainPath;
    try {
        SModelFileSet& set = m_fileSets[id];
        for (const auto& p : paths) {
            if (!PathExists(p) || IsFolder(p)) continue;
            auto data = std::make_shared<ZTData>();
            ZTFileHandle file(p, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
            ReadFileContent(*data, file);
            set.companions.push_back(SModelFile{Normalised(p), data});
        }
        return 1;
    } catch (const ZTException&) {
        // Files added before the failure remain in the set; LoadModelData then discards the whole
        // set.
        return 0;
    }
}

// Returns 1 for an instance already loaded, 2 for a new load and 0 for failure. With a path the
// file is loaded directly; with an empty one the registered files are extracted first.
int32_t ZTOpenGLOffscreen::LoadModelData(const ZTString& path, int32_t id, int32_t instance, int32_t& handle) {
    for (auto it = m_loaded.lower_bound(id); it != m_loaded.upper_bound(id); ++it)
        if (it->second.instance == instance) {
            handle = it->second.handle;
            return 1;
        }
    if (m_operation) {
        if (path.GetLength() > 0) {
            handle = LoadModelFile(path);
            if (handle == -1) {
                m_fileSets.erase(id);
                return 0;
            }
            // The companions belong to the id, not to the instance, so they are gathered for the
            // first instance only. Archives are left out of this.
            if (instance == 0 && !IsArchiveModelFile(path)) {
                std::vector<ZTString> files;
                m_operation->GetModelFiles(handle, files);
                if (!AddCompanionFiles(path, files, id)) {
                    m_fileSets.erase(id);
                    return 0;
                }
            }
        } else {
            SExtraction made;
            t_lastExtraction = &made;
            ZTString root;
            std::vector<ZTString> paths;
            const int32_t extracted = ExtractModelFiles(id, root, paths);
            // Reset before loading, because it points at a local object that is gone once this
            // block ends.
            t_lastExtraction = nullptr;
            handle = extracted && !paths.empty() ? LoadModelFile(paths.front()) : -1;
            // The temporary files go whether or not the load succeeded, so LoadModelFile must have
            // read all it needs by the time it returns.
            made.Remove();
            if (handle == -1) return 0;
        }
    }
    m_loaded.emplace(id, SLoadedModel{handle, instance});
    return 2;
}

} // namespace Zantor
