#pragma once
// The default folder-tag trees of both sides, their conversions from and to the stored form, and the
// merges of a stored tree into them with each side's reading of alternate titles.
#include <cstdint>
#include <memory>

#include "framework/library/tags/FolderTagTree.h"
#include "framework/library/tags/SFolderTagTreeItem.h"

namespace Zantor {

// Where the default root stands in each side's default list.
constexpr size_t kDocumentDefaultRootIndex = 2;
constexpr size_t kMaterialDefaultRootIndex = 0;

// The two fixed document entries (never stored), then the root with its one built-in child.
void BuildDefaultDocumentFolderTagTrees(ZTFolderTagTrees& trees);
void AddDocumentFixedFolderTagItems(ZTFolderTagTrees& trees);
// One tree: the root and its 108 built-in folders.
void BuildDefaultMaterialFolderTagTrees(ZTFolderTagTrees& trees);

// One new item per non-empty stored tree; true.
bool DocumentFolderTagTreesFromDBTrees(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees);
bool MaterialFolderTagTreesFromDBTrees(ZTFolderTagTrees& out, const ZTFolderTagDBTrees& trees);
// The stored form of a list: the document side keeps only entries of kind 0, the material side all.
void DocumentFolderTagDBTreesOf(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees);
void MaterialFolderTagDBTreesOf(ZTFolderTagDBTrees& out, const ZTFolderTagTrees& trees);

// The readers of alternate titles the merges use; the document side ignores the parent's title.
void ReadDocumentFolderAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle);
void ReadMaterialFolderAlternate(ZTString& out, const ZTString& text, const ZTString& parentTitle);

bool MergeDocumentFolderTagDBTree(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source);
bool MergeMaterialFolderTagDBTree(SFolderTagTreeDBItem& target, const SFolderTagTreeDBItem& source);
bool MergeDocumentFolderTagTree(SFolderTagTreeItem& target, const SFolderTagTreeItem& source);
bool MergeMaterialFolderTagTree(SFolderTagTreeItem& target, const SFolderTagTreeItem& source);

} // namespace Zantor
