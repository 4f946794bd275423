#pragma once
// Where an object named by a scene file is looked for: only inside one root folder (the read settings'
// search folder when set, else the scene's own folder), so that a scene cannot make the library open
// files elsewhere. Paths are in the system code page and go through the stand-in.
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The scene's root: searchFolder when not empty, else the folder of scenePath (up to its last separator
// of either kind; "." when it has none). out gets the root.
void LWSceneRoot(const char* scenePath, const char* searchFolder, char* out, size_t capacity);

// Opens an object as a scene names it (either separator) for reading: a relative path is taken inside
// root, an absolute one as it is. The file is opened first and kept only when what was opened is a plain
// file inside the root after every link and ".." is resolved, so that nothing swapped in after a check is
// read. name (may be null) receives the path opened. The stream, or null.
FILE* LWSceneOpenObjectFile(const char* root, const char* path, char* name, size_t capacity);
