/*
 * Defines three unrelated value types for tags, with comparison functions overloaded for them.
 * Plain and system tags carry a name, while a folder tag carries a title and a path. As there is
 * no common base, the compiler picks the overload by type, and a list of one kind cannot take
 * another. The aliases at the end hold items by shared pointer, so copying a list shares its items
 * and a change through one list shows in the other.
 */
#pragma once
// The items by which materials and documents name their tags: text only, never a row id.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTTagCloudItem {
public:
    ZTTagCloudItem() = default;
    // Declaring the copy operations keeps the compiler from adding move operations, so moving an
    // item copies its text.
    ZTTagCloudItem(const ZTTagCloudItem& other) = default;
    ZTTagCloudItem& operator=(const ZTTagCloudItem& other) = default;
    virtual ~ZTTagCloudItem();

    void GetName(ZTString& out) const { out = m_name; }
    // The reference is to the item's own string: it follows a later SetName and must not outlive
    // the item.
    const ZTString& GetName() const noexcept { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    bool HasName(const ZTString& text) const;

private:
    ZTString m_name;
};

class ZTSystemTagCloudItem {
public:
    ZTSystemTagCloudItem() = default;
    ZTSystemTagCloudItem(const ZTSystemTagCloudItem& other) = default;
    ZTSystemTagCloudItem& operator=(const ZTSystemTagCloudItem& other) = default;
    virtual ~ZTSystemTagCloudItem();

    void GetName(ZTString& out) const { out = m_name; }
    const ZTString& GetName() const noexcept { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    // The material search calls the name of a system tag its title.
    void GetTitle(ZTString& out) const { out = m_name; }

private:
    ZTString m_name;
};

// Has no GetName, so code written against that method, such as ZTTagCloudCounter, does not accept
// folder tags.
class ZTFolderTagCloudItem {
public:
    ZTFolderTagCloudItem() = default;
    ZTFolderTagCloudItem(const ZTFolderTagCloudItem& other) = default;
    ZTFolderTagCloudItem& operator=(const ZTFolderTagCloudItem& other) = default;
    virtual ~ZTFolderTagCloudItem();

    void GetTitle(ZTString& out) const { out = m_title; }
    const ZTString& GetTitle() const noexcept { return m_title; }
    void SetTitle(const ZTString& title) { m_title = title; }
    void GetPath(ZTString& out) const { out = m_path; }
    const ZTString& GetPath() const noexcept { return m_path; }
    void SetPath(const ZTString& path) { m_path = path; }
    bool HasTitleNoCase(const ZTString& text) const;
    bool HasPathNoCase(const ZTString& text) const;

private:
    ZTString m_title;
    ZTString m_path;  // held in memory only: the folder-tag store never keeps it
};

bool IsSameTagName(const ZTTagCloudItem& a, const ZTTagCloudItem& b);
bool IsSameTagName(const ZTSystemTagCloudItem& a, const ZTSystemTagCloudItem& b);
bool IsSameTagNameNoCase(const ZTTagCloudItem& a, const ZTTagCloudItem& b);
bool IsSameTagNameNoCase(const ZTSystemTagCloudItem& a, const ZTSystemTagCloudItem& b);
// Compares the titles.
bool IsSameTagNameNoCase(const ZTFolderTagCloudItem& a, const ZTFolderTagCloudItem& b);
// Looks at the path alone; the titles play no part.
bool IsSameFolderTagPathNoCase(const ZTFolderTagCloudItem& a, const ZTFolderTagCloudItem& b);

using ZTTagItemList = std::vector<std::shared_ptr<ZTTagCloudItem>>;
using ZTSystemTagItemList = std::vector<std::shared_ptr<ZTSystemTagCloudItem>>;
using ZTFolderTagItemList = std::vector<std::shared_ptr<ZTFolderTagCloudItem>>;

} // namespace Zantor
