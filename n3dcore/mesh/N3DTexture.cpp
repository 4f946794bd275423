/*
 * Ends a texture's use by counting its references down, and resets its fields on unload.
 */
#include "n3dcore/mesh/N3DTexture.h"

namespace N3DCore {

void N3DTexture::Release() {
    if (--refCount > 0) return;
    if (owner) {
        N3DTextureOwner* keeper = owner;
        // Cleared before the hand-over, so the next last release deletes the texture unless an
        // owner is set again.
        owner = nullptr;
        keeper->TakeTexture(this);
        return;
    }
    delete this;
}

void N3DTexture::Unload() {
    state = 0;
    owner = nullptr;
    path.Clear();
    preloaded = 0;
    deleteFileOnRelease = 0;
}

} // namespace N3DCore
