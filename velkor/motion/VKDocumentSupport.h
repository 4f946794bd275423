#pragma once
// What the document needs of the 3D library, installed once at start-up (and by tests): the 3D item
// loaders, the model bank's maker and reader, and the motion-document hook.
namespace Velkor {

void InstallDocumentSupport();

} // namespace Velkor
