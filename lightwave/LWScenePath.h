#pragma once
// Where an object named by a scene file is looked for: only inside one root folder (the read settings'
// search folder when set, else the scene's own folder), so that a scene cannot make the library open
// files elsewhere.
#include <cstddef>
#include <cstdint>

// The scene's root: searchFolder when not empty, else the folder of scenePath. out gets the root.
void LWSceneRoot(const char* scenePath, const char* searchFolder, char* out, size_t capacity);

// Resolves an object path as a scene names it (either separator) against root: a relative path is taken
// inside the root, an absolute one must lie inside it; after "..", "." and links are followed the file
// must exist inside the root. 0 with the resolved path in out, 2 when there is no such file inside it.
int32_t LWSceneResolveObjectPath(const char* root, const char* path, char* out, size_t capacity);
