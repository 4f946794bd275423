/*
 * Holds one material in memory and moves it to and from its database file in steps. InitSchemes
 * has to run first, because reading and writing go through the schemes it creates. A load level
 * then says how much is held: the row and tags first, the thumbnail from level 2, the listeners'
 * full data at level 3. Listeners registered elsewhere add, read, write and release their own
 * columns at the matching moments. Public operations take the object's lock and call each other
 * while holding it, so the lock must be re-entrant. Single changes such as a name, folder tag or
 * thumbnail go straight to the file; the rest waits for Save.
 */
#include "framework/library/material/ZTMaterial.h"

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/material/ZTMaterialParameterFactory.h"
#include "framework/library/material/MaterialToneParameters.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagCloudItem.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/raster/ToneScreeningName.h"
#include "framework/raster/ZTToneRenderer.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {
constexpr uint32_t kFlagLockedByValue = 1;
constexpr uint32_t kFlagLockedByCall = 2;
const ZTString kMaterialTable("Material");

template <class Item>
void ReplaceWhenRead(std::shared_ptr<std::vector<std::shared_ptr<Item>>>& list,
                     std::vector<std::shared_ptr<Item>>& read) {
    // An empty result leaves the list as it was, so a material without tags keeps a null list, and
    // users of the lists have to test for that.
    if (!read.empty()) list = std::make_shared<std::vector<std::shared_ptr<Item>>>(std::move(read));
}

// Each item is duplicated, so a caller can change what it gets without the lock and without
// touching the material. A null list gives an empty result and 0.
template <class Item>
int32_t CopyItems(const std::shared_ptr<std::vector<std::shared_ptr<Item>>>& list,
                  std::vector<std::shared_ptr<Item>>& out) {
    out.clear();
    if (list)
        for (const auto& item : *list) out.push_back(std::make_shared<Item>(*item));
    return int32_t(out.size());
}
} // namespace

ZTMaterial::ZTMaterial() = default;
ZTMaterial::~ZTMaterial() = default;

std::shared_ptr<ZTMaterial> ZTMaterial::Construct() {
    auto material = std::make_shared<ZTMaterial>();
    // Has to be set before anything calls Shared, which hands this object to listeners and
    // thumbnails. The constructor cannot do it, as no shared pointer owns the object yet.
    material->m_self = material;
    return material;
}

void ZTMaterial::Lock() {
    ZTAutoCriticalSection hold(m_lock);
    m_flags |= kFlagLockedByCall;
}

void ZTMaterial::MarkChanged() {
    ZTAutoCriticalSection hold(m_lock);
    // A count other than zero is what makes WriteToFile rewrite a row that already exists.
    ++m_changeCount;
}

int32_t ZTMaterial::IsLocked() {
    ZTAutoCriticalSection hold(m_lock);
    if (m_flags & kFlagLockedByValue) return 1;
    return ZTElement::IsLocked();
}

bool ZTMaterial::GetFilePath(ZTString& out) {
    ZTAutoCriticalSection hold(m_lock);
    // An unset and an empty path both answer false, with out left untouched.
    if (!m_filePath || IsEmpty(*m_filePath)) return false;
    out = *m_filePath;
    return true;
}

// Builds the table layout that reading and writing depend on. The thumbnail scheme is added before
// the column that links to it, and the listeners are called once the basic columns are in place so
// that they can add theirs.
void ZTMaterial::InitSchemes() {
    ZTAutoCriticalSection hold(m_lock);
    m_schemes = ZTElementSchemeArray::Create();
    auto scheme = m_schemes->FindOrAdd(kMaterialTable, 1);
    Reassign(scheme, nullptr);
    auto thumbnail = AddThumbnailScheme(*m_schemes);
    scheme->AddLinkedParameter("MaterialThumbnail", thumbnail, 4, 1, 0);
    scheme->AddParameter("MaterialType", 1, 0, 0, 0);
    scheme->AddParameter("MaterialContentType", 1, 0, 0, 0);
    scheme->AddParameter("MaterialName", 3, 0, 0, 0);
    scheme->AddParameter("MaterialUuid", 4, 0, 0, 0);
    NotifyMaterialTablesDeclared(scheme);
    // Comes after the listeners, so a scheme of this name is gone whichever of the steps above
    // added it.
    m_schemes->Remove("LayerThumbnail");
}

int32_t ZTMaterial::GetLoadLevel() {
    ZTAutoCriticalSection hold(m_lock);
    return m_loadLevel;
}

namespace {

// A material file whose unit of work was not committed (a full disk, a reader holding the file past the
// busy wait) keeps what it held, and the caller hears of it as of any other failed write.
void CloseCommitted(ZTDB& db) {
    if (!db.Close()) throw ZTException(101, __FILE__, __LINE__, "the material file was not written");
}

} // namespace

// Only ever raises the level: asking for 1 when 3 is held returns at once, without opening the
// file.
bool ZTMaterial::Load(int32_t level) {
    ZTAutoCriticalSection hold(m_lock);
    if (m_loadLevel >= level) return true;
    if (!m_filePath || !PathExists(*m_filePath)) return false;
    ZTDB db;
    db.Open(kMaterialDBKind, *m_filePath, 0);
    const bool result = ReadFromDB(db, level);
    db.Close();
    return result;
}

// Reads from a database the caller has open, for both Load and OpenMaterial. Only the first row of
// the table counts; without the table or a row it answers false and the level stays as it was.
bool ZTMaterial::ReadFromDB(ZTDB& db, int32_t level) {
    ZTAutoCriticalSection hold(m_lock);
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kMaterialTable)) return false;
    ZTDBTableRow row;
    if (!table.FindFirstRow(row)) return false;
    // Kept because the tag tables refer to the material by this id, both in the reads below and
    // when folder tags are added or removed later.
    m_rowId = int32_t(row.GetRowId());
    {
        std::vector<std::shared_ptr<ZTTagCloudItem>> tags;
        std::vector<std::shared_ptr<ZTSystemTagCloudItem>> systemTags;
        std::vector<std::shared_ptr<ZTFolderTagCloudItem>> folderTags;
        GetTagsOfElement(db, tags, m_rowId);
        GetSystemTagsOfElement(db, systemTags, m_rowId);
        GetFolderTagsOfElement(db, folderTags, m_rowId);
        ReplaceWhenRead(m_tags, tags);
        ReplaceWhenRead(m_systemTags, systemTags);
        ReplaceWhenRead(m_folderTags, folderTags);
    }

    ZTData uuid;
    row.GetValue("MaterialType", &m_materialType);
    row.GetValue("MaterialContentType", &m_contentType);
    row.GetValue("MaterialName", &m_name);
    row.GetValue("MaterialUuid", &uuid);
    row.GetValue("MaterialThumbnail", &m_thumbnailId);
    ReadUnknownParameters(db, table, row, false);
    // An empty column leaves the current uuid in place.
    if (uuid.GetSize() != 0) m_uuid = ZTUuid(static_cast<const uint8_t*>(uuid.GetBytes()), int32_t(uuid.GetSize()));

    // Listeners are called on the first load and on a full one. Loading 1, then 2, then 3 calls
    // them with 1, not at all, and with 0, and the last call makes them fetch what the partial
    // read left out.
    if (m_loadLevel == 0 || level == 3) NotifyMaterialRead(Shared(), db, row, level == 3 ? 0 : 1);
    row.ClearRequests();
    if (level >= 2 && m_thumbnailId != 0 && !m_thumbnail) {
        // With the thumbnail table present, only an element carrying the id is made here. Without
        // it, the same id is looked up among the mipmaps and the picture is read at once.
        if (db.HasTable("MaterialThumbnail")) m_thumbnail = CreateMaterialThumbnail(Shared(), uint32_t(m_thumbnailId));
        else ReadOlderThumbnail(db);
    }
    // Set at the end, so that after a throw the old level still stands and the next Load reads
    // again.
    m_loadLevel = level;
    return true;
}

// Lowers the level and drops what the lower one does not hold; a level at or above the current one
// changes nothing. Name, types, uuid and tags stay in memory even at 0.
void ZTMaterial::Unload(int32_t level) {
    ZTAutoCriticalSection hold(m_lock);
    if (level >= m_loadLevel) return;
    const int32_t from = m_loadLevel;
    m_loadLevel = level;
    if (level == 0) {
        // At 0 the parameters go altogether, and the next load calls the listeners as if for the
        // first time. Changes not yet saved in them are lost.
        m_parameters.clear();
        m_resetIds.clear();
    } else if (from == 3) {
        // Going from 3 to 2 or 1 keeps the parameters and lets the listeners release their bulky
        // data. Going from 2 to 1 needs no call, as only the thumbnail is dropped.
        NotifyMaterialUnloaded(Shared());
    }
    if (level <= 1) m_thumbnail.reset();
}

void ZTMaterial::Save() {
    ZTAutoCriticalSection hold(m_lock);
    WriteToFile(m_filePath ? *m_filePath : ZTString(), 0);
}

// Writes into the file's first row, or adds one when there is none. A new row receives everything
// held, while an existing one is touched only after a counted change. The flag goes on to the
// listeners and the schemes; Save passes 0.
void ZTMaterial::WriteToFile(const ZTString& path, uint32_t flag) {
    ZTAutoCriticalSection hold(m_lock);
    ZTDB db;
    db.Open(kMaterialDBKind, path, 0);
    // Pending removals are flushed only from a fully loaded material and when the flag is 0.
    if (m_loadLevel == 3 && flag == 0) m_schemes->FlushRemovals(db, false);
    ZTDBTable table;
    db.OpenTable(table, kMaterialTable);
    ZTDBTableRow row;
    bool added = false;
    const bool found = table.FindFirstRow(row);
    if (!found || m_changeCount != 0) {
        if (!found) {
            table.AddRow(row);
            added = true;
        }
        row.SetValue("MaterialType", m_materialType);
        row.SetValue("MaterialContentType", m_contentType);
        // These values go only into a new row. In an existing row they are kept current by
        // SetName, the folder tag methods and SetThumbnailImage, which write at once.
        if (added) {
            row.SetValue("MaterialName", m_name);
            row.SetValue("MaterialUuid", ZTDBVariant(m_uuid.GetBytes().data(), int32_t(m_uuid.GetBytes().size())));
            // The tags are tied to the row just added, not to m_rowId, which belongs to the row
            // that was read and may come from another file.
            const int32_t id = int32_t(row.GetRowId());
            if (m_tags)
                for (const auto& tag : *m_tags) AddElementToTag(db, tag->GetName(), id);
            if (m_systemTags)
                for (const auto& tag : *m_systemTags) AddElementToSystemTag(db, tag->GetName(), id);
            if (m_folderTags)
                for (const auto& tag : *m_folderTags) AddElementToFolderTag(db, tag->GetTitle(), id);
            if (m_thumbnail) {
                row.SetValue("MaterialThumbnail", uint32_t(m_thumbnail->GetMainId()));
                m_thumbnail->WriteToDB(db);
            }
        }
        WriteUnknownParameters(db, table, row, added);
        // The listeners use the same row object next, so the requests made so far are cleared
        // before they add their own.
        row.ClearRequests();
        NotifyMaterialWritten(Shared(), db, row, flag);
        row.ClearRequests();
    }
    // Runs even when the row was left alone, so changes to the schemes reach the file without a
    // counted change.
    m_schemes->WriteSchemes(db, flag != 0);
    CloseCommitted(db);
}

// Puts one value into the file at once, without touching the change count. A non-null text is
// written and code ignored; a null text selects code. It takes no lock itself, so the caller must
// hold it.
void ZTMaterial::WriteSingleColumn(const ZTString& column, const ZTString* text, int32_t code) {
    ZTDB db;
    db.Open(kMaterialDBKind, m_filePath ? *m_filePath : ZTString(), 0);
    ZTDBTable table;
    db.OpenTable(table, kMaterialTable);
    ZTDBTableRow row;
    if (!table.FindFirstRow(row)) table.AddRow(row);
    if (text) row.SetValue(column, *text);
    else row.SetValue(column, code);
    row.WriteValues();
    row.ClearRequests();
    CloseCommitted(db);
}

void ZTMaterial::SetName(const ZTString& name) {
    ZTAutoCriticalSection hold(m_lock);
    m_name = name;
    WriteSingleColumn("MaterialName", &m_name, 0);
}

void ZTMaterial::SetContentType(int32_t code) {
    ZTAutoCriticalSection hold(m_lock);
    m_contentType = code;
    WriteSingleColumn("MaterialContentType", nullptr, code);
}

ZTString ZTMaterial::GetName() {
    ZTAutoCriticalSection hold(m_lock);
    // Returned by value, because a reference could be read while another thread changes the name
    // after the lock is released.
    return m_name;
}

ZTUuid ZTMaterial::GetUuid() {
    ZTAutoCriticalSection hold(m_lock);
    return m_uuid;
}

int32_t ZTMaterial::GetContentType() {
    ZTAutoCriticalSection hold(m_lock);
    return m_contentType;
}

int32_t ZTMaterial::GetMaterialType() {
    ZTAutoCriticalSection hold(m_lock);
    return m_materialType;
}

int32_t ZTMaterial::GetChangeCount() {
    ZTAutoCriticalSection hold(m_lock);
    return m_changeCount;
}

std::shared_ptr<ZTElementSchemeArray> ZTMaterial::GetSchemes() {
    ZTAutoCriticalSection hold(m_lock);
    return m_schemes;
}

void ZTMaterial::ResetParameter(int32_t id) {
    ZTAutoCriticalSection hold(m_lock);
    auto it = m_parameters.find(id);
    if (it == m_parameters.end()) return;
    m_parameters.erase(it);
    // Recorded only for an id that had a value. Listeners ask for it through IsParameterReset when
    // writing, to tell a removed value, whose column must be cleared, from one that was not there.
    m_resetIds.insert(id);
}

bool ZTMaterial::IsParameterReset(int32_t id) {
    ZTAutoCriticalSection hold(m_lock);
    return m_resetIds.count(id) != 0;
}

int32_t ZTMaterial::GetTags(std::vector<std::shared_ptr<ZTTagCloudItem>>& out) {
    ZTAutoCriticalSection hold(m_lock);
    return CopyItems(m_tags, out);
}

int32_t ZTMaterial::GetSystemTags(std::vector<std::shared_ptr<ZTSystemTagCloudItem>>& out) {
    ZTAutoCriticalSection hold(m_lock);
    return CopyItems(m_systemTags, out);
}

int32_t ZTMaterial::GetFolderTags(std::vector<std::shared_ptr<ZTFolderTagCloudItem>>& out) {
    ZTAutoCriticalSection hold(m_lock);
    return CopyItems(m_folderTags, out);
}

// A title that differs only in case counts as present: adding "sky" beside "Sky" returns without
// opening the file.
void ZTMaterial::AddFolderTag(const ZTString& title) {
    ZTAutoCriticalSection hold(m_lock);
    if (!m_folderTags) m_folderTags = std::make_shared<std::vector<std::shared_ptr<ZTFolderTagCloudItem>>>();
    for (const auto& item : *m_folderTags)
        if (item->HasTitleNoCase(title)) return;
    // Copies the pointers, not the items, which is enough to restore the list because the items
    // themselves are not changed.
    const auto kept = *m_folderTags;
    auto item = std::make_shared<ZTFolderTagCloudItem>();
    item->SetTitle(title);
    m_folderTags->push_back(item);
    try {
        ZTDB db;
        db.Open(kMaterialDBKind, m_filePath ? *m_filePath : ZTString(), 0);
        AddElementToFolderTag(db, title, m_rowId);
        CloseCommitted(db);
    } catch (...) {
        // The list shows what the file holds.
        *m_folderTags = kept;
        throw;
    }
}

// Removes each entry whose title matches without regard to case. The file is opened and closed
// even when nothing matches.
void ZTMaterial::RemoveFolderTag(const ZTString& title) {
    ZTAutoCriticalSection hold(m_lock);
    if (!m_folderTags) m_folderTags = std::make_shared<std::vector<std::shared_ptr<ZTFolderTagCloudItem>>>();
    const auto kept = *m_folderTags;
    try {
        ZTDB db;
        db.Open(kMaterialDBKind, m_filePath ? *m_filePath : ZTString(), 0);
        for (auto it = m_folderTags->begin(); it != m_folderTags->end();) {
            if (!(*it)->HasTitleNoCase(title)) {
                ++it;
                continue;
            }
            // Taken before the erase moves the iterator on. The file is asked for the spelling it
            // holds, which may differ in case from the title passed in.
            const ZTString stored = (*it)->GetTitle();
            it = m_folderTags->erase(it);
            RemoveElementFromFolderTag(db, stored, m_rowId);
        }
        CloseCommitted(db);
    } catch (...) {
        // The list shows what the file holds.
        *m_folderTags = kept;
        throw;
    }
}

// Makes sure there is a thumbnail element to work on, created from the stored id when loading has
// not done so. The caller must hold the lock.
void ZTMaterial::HoldThumbnail() {
    if (!m_thumbnail) m_thumbnail = CreateMaterialThumbnail(Shared(), uint32_t(m_thumbnailId));
}

// Turns the mipmap of a file without a thumbnail table into a thumbnail, taking the level nearest
// to 1000 by 1000. When no level has a picture, m_thumbnail stays null.
void ZTMaterial::ReadOlderThumbnail(ZTDB& db) {
    const auto levels = ReadMaterialMipmap(db, Shared(), uint32_t(m_thumbnailId));
    std::shared_ptr<ZTVOffscreen> nearest;
    int64_t best = 0;
    for (const auto& level : levels) {
        if (!level) continue;
        const int64_t dw = 1000 - level->GetWidth(), dh = 1000 - level->GetHeight();
        // The squared distance is enough for comparing: 512 by 512 gives 476288 and 1024 by 1024
        // gives 1152, so the larger wins. The sum is 64-bit because a side of 50000 alone already
        // gives 2401000000, too much for 32 bits.
        const int64_t distance = dw * dw + dh * dh;
        if (!nearest || distance < best) {
            nearest = level;
            best = distance;
        }
    }
    if (!nearest) return;
    // Created with id 0, since the stored id names the mipmap and not a thumbnail row.
    m_thumbnail = CreateMaterialThumbnail(Shared(), 0);
    m_thumbnail->SetImage(nearest);
}

std::shared_ptr<ZTMaterialThumbnail> ZTMaterial::GetThumbnail() {
    ZTAutoCriticalSection hold(m_lock);
    return m_thumbnail;
}

// Renders the thumbnail at the requested size with the material's current tiling and tone. A
// ZTException on the way gives null, so callers must be ready for no picture.
std::shared_ptr<ZTMaterialThumbnailImage> ZTMaterial::GetThumbnailImage(int32_t width, int32_t height) {
    ZTAutoCriticalSection hold(m_lock);
    try {
        HoldThumbnail();
        ZTDB db;
        if (!m_filePath || !PathExists(*m_filePath)) {
            // Nothing to read: a picture only from what is in memory.
            db.OpenInMemory();
        } else {
            db.Open(kMaterialDBKind, *m_filePath, 0);
        }
        ZTToneRenderer renderer;
        int32_t toneFlag = 0, densityType = 0;
        const auto self = Shared();
        // Without tone the renderer stays as constructed and both values stay 0.
        if (GetUseTone(self) != 0) {
            toneFlag = 1;
            SetupToneRenderer(renderer, self);
            densityType = GetToneDensityType(self);
        }
        auto image = m_thumbnail->GetImage(db, width, height, GetTilingMode(self), toneFlag, densityType, renderer);
        db.Close();
        return image;
    } catch (const ZTException&) {
        return nullptr;
    }
}

// Stores the picture and the row's link to it in one open of the file, so a failed commit of
// either is reported by the same throw. The row is added if the file has none yet.
void ZTMaterial::SetThumbnailImage(const std::shared_ptr<ZTVOffscreen>& image) {
    ZTAutoCriticalSection hold(m_lock);
    HoldThumbnail();
    m_thumbnail->SetImage(image);
    ZTDB db;
    db.Open(kMaterialDBKind, m_filePath ? *m_filePath : ZTString(), 0);
    ZTDBTable table;
    db.OpenTable(table, kMaterialTable);
    ZTDBTableRow row;
    if (!table.FindFirstRow(row)) table.AddRow(row);
    row.SetValue("MaterialThumbnail", uint32_t(m_thumbnail->GetMainId()));
    row.WriteValues();
    row.ClearRequests();
    m_thumbnail->WriteToDB(db);
    CloseCommitted(db);
}

std::shared_ptr<ZTMaterial> CreateMaterial(const ZTString& path, int32_t materialType, int32_t contentType) {
    auto material = ZTMaterial::Construct();
    material->InitSchemes();
    material->m_filePath = std::make_shared<ZTString>(path);
    material->m_materialType = materialType;
    material->m_contentType = contentType;
    // There is nothing on disk to read, so the material counts as fully loaded and Load returns at
    // once. The first Save writes it whole even without a counted change, because the file has no
    // row yet.
    material->m_loadLevel = 3;
    return material;
}

std::shared_ptr<ZTMaterial> OpenMaterial(const ZTString& path, int32_t level) {
    // Opening writable would leave an empty file behind for a missing path.
    if (!PathExists(path)) return nullptr;
    try {
        auto material = ZTMaterial::Construct();
        material->InitSchemes();
        material->m_filePath = std::make_shared<ZTString>(path);
        ZTDB db;
        db.Open(kMaterialDBKind, path, 0);
        material->m_schemes->ReadSchemes(db);
        const bool read = material->ReadFromDB(db, level);
        db.Close();
        // A file without the material table or without a row in it also gives null.
        return read ? material : nullptr;
    } catch (const ZTException&) {
        // A half-read material would look whole to its caller.
        return nullptr;
    }
}

void DeleteMaterialFile(const std::shared_ptr<ZTMaterial>& material) {
    ZTString path;
    if (!material || !material->GetFilePath(path)) return;
    // A path that is missing or names a folder is passed over, and the material object itself is
    // left unchanged.
    if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
}

bool GetContentTypeLabel(ZTString& out, int32_t code) {
    static const std::pair<int32_t, uint32_t> kLabels[] = {
        {0, 0x1B003F},   {170, 0x1B0040}, {100, 0x1B0041}, {110, 0x1B0042}, {120, 0x1B0043}, {130, 0x1B0044},
        {140, 0x1B0045}, {150, 0x1B0047}, {160, 0x1B0046}, {200, 0x1B0048}, {210, 0x1B0049}, {220, 0x1B004A}};
    for (const auto& [listed, label] : kLabels)
        if (listed == code) {
            GetFrameworkText(out, label);
            return true;
        }
    // An unlisted code still fills out, with a general text, so only the result tells the two
    // cases apart.
    GetFrameworkText(out, 0x1B003E);
    return false;
}

void GetContentTypeOrder(std::vector<int32_t>& out) {
    // The same order as the label table, but without 0, which has a label and is not offered here.
    out = {170, 100, 110, 120, 130, 140, 150, 160, 200, 210, 220};
}

} // namespace Zantor
