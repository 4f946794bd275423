#pragma once
// The merge of a folder-tag store that several processes of the family write: what this process holds
// (ours) and what the store holds now (theirs), each against the tree this process last read or wrote
// (the base), so that a deletion or a rename on either side is not undone by the other's next write.
#include "framework/library/tags/FolderTagTree.h"

namespace Zantor {

// Folders are told apart by their identifier; one without (nil) or with one already seen in its tree by
// its parent and title. The result keeps:
// - what both sides hold; its fields and its parent from the side that changed them since the base,
//   ours when both did;
// - what either side added; a folder each side added under one parent with one title (case folded, as
//   the path lookups match titles) is one folder, with ours' fields and the children of both;
// - what one side deleted only when the other changed it or something below it since the base (the
//   folder then stays, with the changed part of its subtree); otherwise it stays deleted.
// Where the two sides' moves cross into a loop, the folders on it take their parents in ours; nothing else
// moves. Children stand in ours' order, theirs' own in front of the entry that follows them in theirs. changed
// tells whether the result differs from ours. An empty base merges nothing away.
ZTFolderTagDBTrees MergeFolderTagDBForests(const ZTFolderTagDBTrees& base, const ZTFolderTagDBTrees& ours,
                                           const ZTFolderTagDBTrees& theirs, bool& changed);

// The same trees, field by field and in the same order, identifiers included.
bool AreSameFolderTagDBTrees(const ZTFolderTagDBTrees& a, const ZTFolderTagDBTrees& b);

} // namespace Zantor
