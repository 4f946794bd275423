// The texture files of an object layer: full paths, work copies and one texture per distinct file.
#include <map>

#include "framework/foundation/ZTFilePath.h"
#include "n3dcore/N3DCommonOperator.h"
#include "n3dcore/mesh/N3DMaterial.h"
#include "n3dcore/mesh/N3DMesh.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/mesh/N3DTexture.h"

namespace N3DCore {

using Zantor::ZTString;

namespace {

// Every texture slot of every material of every mesh, in order.
template <class F>
void ForEachSlot(N3DObjectLayerBase& layer, F&& visit) {
    // The count is read once, so a visitor must not add or remove meshes. A return inside a
    // visitor ends the work on that slot only, and the walk goes on with the next one.
    const int32_t count = layer.GetMeshCount();
    for (int32_t i = 0; i < count; ++i) {
        N3DMesh* mesh = layer.GetMesh(i);
        if (!mesh) continue;
        for (N3DMaterial* material : mesh->materials) {
            if (!material) continue;
            for (int32_t s = 0; s < 4; ++s) visit(*material->GetTextureInfo(s));
        }
    }
}

template <class T>
bool Contains(const std::vector<T>& list, const T& item) {
    for (const T& entry : list) {
        if (entry.Equals(item)) return true;
    }
    return false;
}

// Errors are swallowed, so that removing a leftover file cannot turn the caller's empty result
// into an exception.
void DeleteQuietly(const ZTString& path) {
    try {
        if (Zantor::PathExists(path) && !Zantor::IsFolder(path)) Zantor::DeleteFile(path);
    } catch (...) {
    }
}

// A work copy of the source in the folder, or empty: the file is made exclusively under a fresh "QKV" name
// and only then filled, so that no other file or link at that name is ever written.
ZTString MakeWorkCopy(N3DCommonOperator& op, const ZTString& source, const ZTString& folder) {
    ZTString sourceFolder, fileName;
    if (!op.SplitPath(source, sourceFolder, fileName) || !op.PathExists(source)) return ZTString();
    ZTString suffix(".");
    try {
        suffix.Append(op.GetExtension(fileName));
    } catch (...) {
        return ZTString();
    }
    const ZTString copy = op.MakeUniqueFileName(folder, ZTString("QKV"), suffix);
    if (copy.GetLength() == 0) return copy;
    if (op.CopyFileTo(source, copy, true)) return copy;
    // The name already belongs to a file made in the folder, so a failed copy has to remove it
    // again.
    DeleteQuietly(copy);
    return ZTString();
}

} // namespace

// Lists files without changing the slots. A slot with no base folder is skipped even when an
// override folder is given. A path is added once, also over several calls, because the check runs
// against the layer's own list.
void N3DObjectLayer::CollectTexturePaths(const N3DString& baseFolder) {
    N3DCommonOperator* op = GetCommonOperator();
    if (!op) return;
    ForEachSlot(*this, [&](N3DTextureInfo& slot) {
        if (slot.baseFolder.IsEmpty()) return;
        N3DString full;
        if (!baseFolder.IsEmpty()) {
            // The full path is built from the slot itself, so the override is put in for this one
            // call and the slot's own folder is restored afterwards.
            const N3DString kept = slot.baseFolder;
            slot.baseFolder = baseFolder;
            full = N3DTextureInfo::GetFullPath(slot);
            slot.baseFolder = kept;
        } else {
            full = N3DTextureInfo::GetFullPath(slot);
        }
        if (!full.IsEmpty() && !Contains(existingTexturePaths, full) && op->PathExists(full.GetString()))
            existingTexturePaths.push_back(full);
    });
}

// Slots that name the same file share one work copy: three slots, two of them on the same path,
// give two copies and two new entries in sourceTexturePaths.
void N3DObjectLayer::ResolveTexturePaths(const N3DString& folder, const N3DString& baseFolder, bool recordCopies) {
    N3DCommonOperator* op = GetCommonOperator();
    if (!op) return;
    std::map<N3DString, N3DString> copies;
    ForEachSlot(*this, [&](N3DTextureInfo& slot) {
        if (!baseFolder.IsEmpty()) slot.baseFolder = baseFolder;
        const N3DString full = N3DTextureInfo::GetFullPath(slot);
        if (full.IsEmpty()) return;
        const auto known = copies.find(full);
        if (known != copies.end()) {
            slot.baseFolder = known->second;
            slot.fileName = known->second;
            return;
        }
        const ZTString copy = MakeWorkCopy(*op, full.GetString(), folder.GetString());
        // A failed copy is not remembered, so a later slot with the same path tries again. This
        // slot keeps its file name and the base folder set above.
        if (copy.GetLength() == 0) return;
        sourceTexturePaths.push_back(full);
        slot.baseFolder = N3DString(copy);
        slot.fileName = N3DString(copy);
        copies.emplace(full, N3DString(copy));
    });
    // ForgetWorkCopy and DeleteWorkCopies search workCopies only, so they do not reach copies left
    // unrecorded here.
    if (!recordCopies) return;
    for (const auto& [full, copy] : copies) {
        if (!copy.IsEmpty() && !Contains(workCopies, copy)) workCopies.push_back(copy);
    }
}

// Slots that already have a texture keep it and their resolved path. A file's removal can be
// handed to its texture only if the copy was recorded in workCopies beforehand.
void N3DObjectLayer::PrepareTextures(N3DTextureOwner* cache, CTextureFactory* factory) {
    std::map<N3DString, N3DTexture*> made;
    ForEachSlot(*this, [&](N3DTextureInfo& slot) {
        if (slot.GetTexture()) return;
        slot.resolvedPath = N3DTextureInfo::GetFullPath(slot);
        if (slot.resolvedPath.IsEmpty()) return;
        const auto known = made.find(slot.resolvedPath);
        if (known != made.end()) {
            slot.SetTexture(known->second);
            return;
        }
        N3DTexture* texture = factory ? factory->CreateTexture() : nullptr;
        if (!texture) return;
        texture->path = slot.resolvedPath;
        texture->owner = cache;
        texture->preloaded = 0;
        // The new texture comes with one reference held here. The slot must get it before that
        // reference is released, because a count falling to zero sends the texture to the cache,
        // or deletes it when there is none.
        slot.SetTexture(texture);
        texture->Release();
        made.emplace(slot.resolvedPath, texture);
        // Removal of the file passes from the layer to the texture: once the path has left
        // workCopies, DeleteWorkCopies no longer touches it. This runs once per path, since later
        // slots with the same path return above.
        if (ForgetWorkCopy(slot.resolvedPath)) texture->deleteFileOnRelease = 1;
    });
}

bool N3DObjectLayer::ForgetWorkCopy(const N3DString& path) {
    if (path.IsEmpty()) return false;
    for (auto it = workCopies.begin(); it != workCopies.end(); ++it) {
        if (it->Equals(path)) {
            workCopies.erase(it);
            return true;
        }
    }
    return false;
}

void N3DObjectLayer::DeleteWorkCopies() {
    if (!GetCommonOperator()) return;
    try {
        ZTString temp;
        Zantor::GetSpecialFolderPath(temp, Zantor::kSpecialFolderTemporary);
        // Without a temporary folder to compare against, no file is deleted and the list is kept.
        if (!Zantor::PathExists(temp) || !Zantor::IsFolder(temp)) return;
        for (const N3DString& copy : workCopies) {
            const ZTString& path = copy.GetString();
            if (Zantor::PathExists(path) && !Zantor::IsFolder(path) && Zantor::IsPathInside(path, temp))
                Zantor::DeleteFile(path);
        }
    } catch (...) {
    }
    workCopies.clear();
}

} // namespace N3DCore
