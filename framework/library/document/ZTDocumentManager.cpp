/*
 * Keeps four things in step for each document: its catalog rows, its package folder with the
 * marker files, its cached model and the listeners' view of it. A change is written as a function
 * over the connection, run either in an open of its own, which commits or rolls back by itself, or
 * inside the caller's unit. Tag moves and status changes touch the package or its markers before
 * the rows and take that back on failure, while a removal recycles files after the rows are
 * committed. Notifications come last, once the rows are written.
 */
#include "framework/library/document/ZTDocumentManager.h"

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTFreeFormData.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBSource.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentCatalogDB.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTKanaComposition.h"
#include "framework/library/tags/MaterialSystemTags.h"
#include "framework/library/tags/ZTTagTables.h"
#include "framework/settings/ZTInterProcessLock.h"
#include "framework/settings/ZTProcessWindowRegistry.h"

namespace Zantor {

// The table below stores the addresses of some of these identifiers, not their values, so it does
// not matter whether an identifier has been assigned when the table is built.
ZTIdentifier ZTDocumentManager::BeginWriteEvent;
ZTIdentifier ZTDocumentManager::EndWriteEvent;
ZTIdentifier ZTDocumentManager::CatalogChangedEvent;
ZTIdentifier ZTDocumentManager::FolderTagsChangedEvent;
ZTIdentifier ZTDocumentManager::FolderTagsEditedEvent;
ZTIdentifier ZTDocumentManager::DocumentChangedEvent;
ZTIdentifier ZTDocumentManager::DocumentStatusChangedEvent;
ZTIdentifier ZTDocumentManager::FolderTagRowDeletedEvent;
ZTIdentifier ZTDocumentManager::DocumentsRemovedEvent;
ZTIdentifier ZTDocumentManager::ModelsReleasedEvent;
ZTIdentifier ZTDocumentManager::DocumentsResetEvent;
ZTIdentifier ZTDocumentManager::PathParameter;
ZTIdentifier ZTDocumentManager::DocumentUuidParameter;
ZTIdentifier ZTDocumentManager::ChangeMaskParameter;
ZTIdentifier ZTDocumentManager::FolderTagRowParameter;
ZTIdentifier ZTDocumentManager::DocumentModelsParameter;
ZTIdentifier ZTDocumentManager::DragAndDropDataKind;

namespace {

// Filled by position: an entry added to or moved in SCatalogManagerSide has to be added or moved
// here as well, and neighbouring entries of the same type would be swapped without an error.
const SCatalogManagerSide kDocumentSide = {"ReadDBProcessLockD",
                                           "ReadFolderDBProcessLockD",
                                           &ZTDocumentManager::BeginWriteEvent,
                                           &ZTDocumentManager::EndWriteEvent,
                                           &ZTDocumentManager::DragAndDropDataKind,
                                           "DocumentDragAndDropData",
                                           &ZTDocumentManager::PathParameter,
                                           &ZTDocumentManager::DocumentUuidParameter,
                                           &ZTDocumentManager::ChangeMaskParameter,
                                           // Its path check indexes its own column, ignoring case.
                                           nullptr,
                                           nullptr};

// A null text stays null, so a uuid that is absent does not turn into one that is present but
// empty. The copy is the identity's own and outlives the info it came from.
std::shared_ptr<ZTString> CopyOf(const ZTSharedText& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

// In the info the plain contentId and userId belong to the catalog, while uuid, elementId and
// elementUserId belong to the document. The names do not show this, and a swap would compile, so
// keep the pairs as they are.
SDocumentIdentity IdentityOf(const SCatalogInfo& info) {
    SDocumentIdentity ids;
    ids.catalogUuid = CopyOf(info.catalogUuid);
    ids.catalogContentId = uint32_t(info.contentId);
    ids.catalogUserId = uint32_t(info.userId);
    ids.documentUuid = CopyOf(info.uuid);
    ids.documentContentId = uint32_t(info.elementId);
    ids.documentUserId = uint32_t(info.elementUserId);
    ids.parentUuid = CopyOf(info.ornUuid);
    return ids;
}

// The two forms a document path is compared in: kana composed, and kana composed in colon form.
void PathForms(ZTString& plain, ZTString& colons, const ZTString& path) {
    // Both forms are composed from the path as given: the colon form converts the separators first
    // and composes afterwards, rather than starting from the composed plain form.
    ComposeKanaSoundMarks(plain, path);
    ZTString colon;
    BackslashesToColons(colon, path);
    ComposeKanaSoundMarks(colons, colon);
}

// Letter case aside, the rows whose path begins with the same units below 0x80 as the form does. Case
// folding and kana composition leave such a leading run as it is, so every row that can equal the form
// is among them. An empty text when the form has no such run: then every row can.
void SamePrefixRange(ZTString& sql, std::vector<ZTDBVariant>& bounds, const ZTString& form) {
    std::u16string_view units = form.GetView();
    // The run ends before 0x7F, so its last unit is at most 0x7E and adding one to it below still
    // gives a unit under 0x80.
    size_t n = 0;
    while (n < units.size() && units[n] < 0x7F) ++n;
    // Leaves sql and bounds untouched; the caller sees from the number of bounds that no range was
    // made.
    if (n == 0) return;
    std::u16string low(units.substr(0, n)), high(low);
    for (char16_t& u : high)
        if (u >= u'A' && u <= u'Z') u = char16_t(u + 32);
    ++high.back();  // past every text that begins with the run, as NOCASE compares
    // A second call extends the same statement. Its two bounds go behind the first two, in the
    // order of the question marks.
    if (!IsEmpty(sql)) sql.Append(ZTString(" OR "));
    sql.Append(ZTString("(\"DocumentPath\" >= ? COLLATE NOCASE AND \"DocumentPath\" < ? COLLATE NOCASE)"));
    bounds.emplace_back(std::make_shared<ZTString>(std::u16string_view(low)));
    bounds.emplace_back(std::make_shared<ZTString>(std::u16string_view(high)));
}

// The index the range above reads; an index of the column's own, which every reader of the catalog
// passes over.
void IndexDocumentPaths(ZTDB& db) {
    ZTDBSource* source = db.GetSource();
    // Without the index the range still selects the same rows, just more slowly, so a catalog that
    // cannot be written is left as it is.
    if (!source || source->IsReadOnly()) return;
    IndexTableColumn(db, ZTString("DocumentModifier"), ZTString("DocumentPath"), true);
}

} // namespace

ZTString SDocumentModelTraits::Path(ZTDocumentModel& model) { return CatalogModelText(model, &ZTDocumentModel::GetPath); }

ZTString SDocumentModelTraits::Uuid(ZTDocumentModel& model) { return CatalogModelText(model, &ZTDocumentModel::GetDocumentUuid); }

// The member pointers choose the document's uuid and content id for the comparison, not the
// catalog's, since two documents of one catalog share the latter. The identities are copied out
// once, so both fields of a side come from the same moment.
bool SDocumentModelTraits::IsSame(ZTDocumentModel& a, ZTDocumentModel& b) {
    const SDocumentIdentity x = a.GetIdentity(), y = b.GetIdentity();
    return IsSameCatalogEntry(Path(a), Path(b), x, y, &SDocumentIdentity::documentUuid,
                              &SDocumentIdentity::documentContentId);
}

ZTDocumentManager::ZTDocumentManager(const ZTString& catalogPath, const ZTString& folderTagPath,
                                     const ZTString& rootFolder)
    : ZTCatalogManagerCore(kDocumentSide, catalogPath, folderTagPath), m_rootFolder(rootFolder) {}

// Hands over the function that yields the folder tag path, not a path, and leaves m_rootFolder at
// its default.
ZTDocumentManager::ZTDocumentManager() : ZTCatalogManagerCore(kDocumentSide, &GetDocumentFolderTagPath) {}

// The lock changes owner: the caller's pointer is empty afterwards.
ZTDocumentManager::ZTDocumentManager(const ZTString& folderTagPath, std::unique_ptr<ZTInterProcessLock> folderTagLock)
    : ZTCatalogManagerCore(kDocumentSide, folderTagPath, std::move(folderTagLock)) {}

// The body runs before any member or base is destroyed, so the cached models are let go while the
// rest of the manager still exists.
ZTDocumentManager::~ZTDocumentManager() { m_cache.Clear(); }

// ---- Events ----

void ZTDocumentManager::NotifyCatalogChanged() { SendPlain(CatalogChangedEvent.Get()); }
void ZTDocumentManager::NotifyFolderTagsChanged() { SendPlain(FolderTagsChangedEvent.Get()); }
void ZTDocumentManager::NotifyFolderTagsEdited() { SendPlain(FolderTagsEditedEvent.Get()); }

void ZTDocumentManager::NotifyFolderTagRowDeleted(int32_t row) {
    SendIntEvent(FolderTagRowDeletedEvent.Get(), FolderTagRowParameter.Get(), row);
}

void ZTDocumentManager::PostDocumentChanged(const std::shared_ptr<ZTDocumentModel>& model) {
    if (model) PostWhileFolderExists(DocumentChangedEvent.Get(), SDocumentModelTraits::Path(*model));
}

void ZTDocumentManager::NotifyStatusChanged(ZTDocumentModel& model, uint32_t mask) {
    SendModelChange(DocumentStatusChangedEvent.Get(), SDocumentModelTraits::Path(model),
                    SDocumentModelTraits::Uuid(model), mask, false);
}

// Differs from NotifyStatusChanged in the last argument alone; a change to what one of them passes
// belongs in the other too.
void ZTDocumentManager::PostStatusChanged(ZTDocumentModel& model, uint32_t mask) {
    SendModelChange(DocumentStatusChangedEvent.Get(), SDocumentModelTraits::Path(model),
                    SDocumentModelTraits::Uuid(model), mask, true);
}

// Carries serial numbers, not models: RemoveDocuments has already reset the entries it removed
// when this is sent, so a listener matches the numbers against what it holds.
void ZTDocumentManager::SendDocumentsRemoved(const std::shared_ptr<std::vector<int32_t>>& serials) {
    ZTEvent event(DocumentsRemovedEvent.Get());
    event.GetParameters().SetValue(DocumentModelsParameter.Get(), serials);
    m_sender.Send(event);
}

// ---- Rows of single documents ----

bool ZTDocumentManager::IsDocumentPathUnique(ZTDB& db, ZTDocumentModel& model) {
    // False means that uniqueness was not shown, not that another row was found. RemoveOne
    // recycles the package on true alone, so each doubtful case here (no record, a cloud
    // placeholder, no path, a missing file, an exception) leaves the files where they are.
    ZTAutoCriticalSection guard(m_connections.GetLock());
    try {
        std::shared_ptr<ZTDocumentModifier> modifier = model.GetModifier();
        if (!modifier) return false;
        if (HasCloudHuskMarker(SDocumentModelTraits::Path(model))) return false;
        ZTString path;
        model.GetDocumentPath(path);
        if (IsEmpty(path) || !PathExists(path)) return false;
        ZTString plain, colons;
        PathForms(plain, colons, path);
        ZTDBTable table;
        // Without the table there is no row that could name the file.
        if (!db.OpenExistingTable(table, kDocumentModifierTable)) return true;
        // Only the rows that can name the same file, in one statement: reading every row made each removal
        // cost a walk of the catalog.
        IndexDocumentPaths(db);
        ZTString range;
        std::vector<ZTDBVariant> bounds;
        SamePrefixRange(range, bounds, plain);
        if (!IsEmpty(range)) SamePrefixRange(range, bounds, colons);
        // Two bounds per range: four mean that both forms have one. With fewer, for instance when
        // the path begins with kana, no condition is set and the walk reads every row, since a
        // single range could miss a row that equals the other form.
        if (bounds.size() == 4) table.SetCondition(ZTDBConditional(range, bounds));
        const ZTString column("DocumentPath");
        // In a full removal the document's own row is already deleted at this point, but a
        // document kept as a cloud placeholder still has it. Without this exclusion the document
        // would count as a second user of its own path.
        const int64_t own = modifier->GetElementId();
        bool unique = true;
        ZTDBTableRow row;
        table.AttachRow(row, kDBNoRow);
        ZTString value;
        // Asked for before the walk, this makes value the place each row read puts its path in.
        // ClearRequests after the walk ends that, as value is destroyed before row.
        row.GetValue(column, &value);
        table.ReadEachRow(row, [&] {
            const bool read = row.GetReadResult(column) == 1;
            // The own row, a row whose path could not be read and a row without a path are passed
            // over; true lets the walk go on.
            if (row.GetRowId() == own || !read || IsEmpty(value)) return true;
            ZTString otherPlain, otherColons;
            PathForms(otherPlain, otherColons, value);
            // One equal form is enough to make the path shared. The false returned then ends the
            // walk, so that a later row cannot set unique back to true.
            unique = !IsSamePathText(otherPlain, plain) && !IsSamePathText(otherColons, colons);
            return unique;
        });
        row.ClearRequests();
        table.ClearConditions();
        return unique;
    } catch (...) {
        // A walk that did not end cannot vouch for the path: removal would recycle files another row names.
        return false;
    }
}

namespace {

// Every row of the document, inside the caller's unit. Half a removal is not kept: the rows it left would
// name files the removal recycles, so a row the catalog refuses to let go throws and the unit undoes the rest.
void DeleteDocumentRows(ZTDB& db, const ZTDocumentModifier& modifier) {
    // The tag mappings go before the document's own row, the free words and the metadata; all of
    // them are found through this element id, so it is read once at the start.
    const int32_t id = modifier.GetElementId();
    RemoveElementFromAllFolderTags(db, id);
    RemoveElementFromAllSystemTags(db, id);
    RemoveElementFromAllTags(db, id);
    if (!(RemoveDocumentRow(db, modifier) && RemoveDocumentFreeWords(db, id) && RemoveDocumentMetaData(db, id)))
        throw ZTException(1, __FILE__, __LINE__, "a document row was not removed");
}

} // namespace

bool ZTDocumentManager::RemoveDocumentRows(const ZTDocumentModifier& modifier, bool openItself) {
    const auto rows = [&](ZTDB& db) { DeleteDocumentRows(db, modifier); };
    try {
        // The own open reports whether its unit was committed. The nested branch reports that the
        // deletes ran; whether they last still depends on the unit of the caller. Either way an
        // exception becomes false.
        if (openItself) return m_connections.WriteInOwnOpen(false, rows);
        m_connections.WriteNested(rows);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Replaces the whole set: the old mappings are removed and one is added for each tag in the list,
// so an empty list leaves the document without tags. Only rows change here; the model's own tags
// and the listeners are the caller's concern, and the catalog must already be open for writing.
void ZTDocumentManager::SetDocumentTags(const ZTDocumentModifier& modifier, const ZTTagItemList& tags) {
    ZTAutoCriticalSection guard(m_connections.GetLock());
    ReplaceElementTagMappings(GetWritableConnection(), modifier.GetElementId(), tags, &RemoveElementFromAllTags,
                              &AddElementToTag);
}

// Writes the document's main row and then, through write, whatever hangs on its element id. The
// order is fixed, because a new document has no id until its row is added. With previous, the row
// of that record is replaced; without it a row is added. Null means that no record could be made
// or that the own open did not commit; in the caller's unit an exception passes through.
template <class Write>
std::shared_ptr<ZTDocumentModifier> ZTDocumentManager::WriteDocumentRows(ZTDocumentModel& model, bool openItself,
                                                                         Write write,
                                                                         const ZTDocumentModifier* previous,
                                                                         const SCatalogInfo* facts) {
    std::shared_ptr<ZTDocumentModifier> modifier = model.MakeModifier();
    if (!modifier) return nullptr;
    // The name and the identity go into the record alone for now. The model keeps its old identity
    // until Update sees that the rows were written.
    if (facts) {
        if (facts->name) modifier->SetName(*facts->name);
        modifier->SetIdentity(IdentityOf(*facts));
    }
    const auto rows = [&](ZTDB& db) {
        if (previous) {
            // The replacement works on a copy, so the caller's record of the previous state stays
            // as it was.
            ZTDocumentModifier key(*previous);
            ReplaceDocumentRow(db, key, *modifier);
        } else {
            AddDocumentRow(db, *modifier);
        }
        // Rows keyed by no element would belong to nobody.
        if (modifier->GetElementId() != kDocumentNoElement) {
            write(db, modifier->GetElementId());
            model.SetModifier(modifier);
        }
    };
    // An own open keeps or undoes this document's rows alone, and rows that were not committed are none.
    if (openItself) return m_connections.WriteInOwnOpen(false, rows) ? modifier : nullptr;
    // The caller's unit decides over these rows, so nothing is caught here: an exception has to
    // reach the caller for it to roll back.
    ZTAutoCriticalSection guard(m_connections.GetLock());
    rows(GetWritableConnection());
    return modifier;
}

namespace {

void SetFreeWordsOf(ZTDocumentModel& model, ZTDB& db, int32_t id) {
    ZTStringList words;
    model.GetSearchWords(words);
    SetDocumentFreeWords(db, id, words);
}

} // namespace

// For a change to one aspect of a document: finds its row, adds one if there is none, and lets
// write store the change under its id. The two modes fail differently. With an own open a failure
// returns false and the callers put the model back; in the caller's unit an exception passes
// through.
template <class Write>
bool ZTDocumentManager::WriteOwnRows(ZTDocumentModel& model, bool openItself, Write write) {
    std::shared_ptr<ZTDocumentModifier> modifier = model.MakeModifier();
    if (!modifier) return false;
    const auto rows = [&](ZTDB& db) {
        // The stored record is read, not written: another program may have renamed the document since.
        // A document without a row gets one from the model.
        const bool stored = FindDocumentRow(db, *modifier) != 0;
        if (!stored) AddDocumentRow(db, *modifier);
        if (modifier->GetElementId() == kDocumentNoElement)
            throw ZTException(1, __FILE__, __LINE__, "the document has no catalog row");
        // Only a row added just now gets its search words here; a stored row keeps the ones it
        // has.
        if (!stored) SetFreeWordsOf(model, db, modifier->GetElementId());
        write(db, modifier->GetElementId());
    };
    if (openItself) {
        try {
            if (!m_connections.WriteInOwnOpen(false, rows)) return false;
        } catch (const std::exception&) {
            // The unit was rolled back: nothing of the change is stored.
            return false;
        }
    } else {
        ZTAutoCriticalSection guard(m_connections.GetLock());
        rows(GetWritableConnection());
    }
    // The model receives the record after the write has succeeded, so a failed write leaves it
    // with the record it had.
    model.SetModifier(modifier);
    return true;
}

namespace {

// Written as a single column, so that the other metadata columns keep what the row holds, even
// where the model's values are older.
const std::vector<ZTString> kFavoriteColumn{ZTString("Favorite")};

// Titles match without regard to case. The two callers ask before they change the model, to know
// on failure whether there is anything to take back.
bool HoldsSystemTag(ZTDocumentModel& model, const ZTString& title) {
    ZTSystemTagItemList tags;
    model.GetSystemTags(tags);
    for (const auto& tag : tags)
        if (tag && ZTString::IsEqual(tag->GetName(), title, kStringFoldCase)) return true;
    return false;
}

} // namespace

// The model is changed first because it works out what the tag means for the metadata: comparing
// Favorite before and after shows whether that column must be written too. A tag that leaves
// Favorite alone costs just the mapping row.
bool ZTDocumentManager::AddSystemTag(ZTDocumentModel& model, const ZTString& title, bool openItself, bool notify) {
    ZTCatalogDocumentDBItem before, after;
    model.GetCatalogMetaData(before);
    const bool held = HoldsSystemTag(model, title);
    model.AddSystemTag(title);
    model.GetCatalogMetaData(after);
    const bool written = WriteOwnRows(model, openItself, [&](ZTDB& db, int32_t id) {
        AddElementToSystemTag(db, title, id);
        if (before.GetFavorite() != after.GetFavorite()) SetDocumentMetaDataColumns(db, id, after, kFavoriteColumn);
    });
    if (!written) {
        // A tag the document had before the call stays; removing it here would turn a failed
        // repeat into a loss.
        if (!held) model.RemoveSystemTag(title);
        // Comes after the tag is taken back, because changing tags can change the metadata as
        // well; the values from before the call must be the last ones set.
        model.SetCatalogMetaData(before);
        return false;
    }
    if (notify) NotifyStatusChanged(model, kSystemTagsChanged);
    return true;
}

// The mirror of AddSystemTag: the model first, then the mapping and, if it changed, Favorite.
bool ZTDocumentManager::RemoveSystemTag(ZTDocumentModel& model, const ZTString& title, bool openItself, bool notify) {
    ZTCatalogDocumentDBItem before, after;
    model.GetCatalogMetaData(before);
    const bool held = HoldsSystemTag(model, title);
    model.RemoveSystemTag(title);
    model.GetCatalogMetaData(after);
    const bool written = WriteOwnRows(model, openItself, [&](ZTDB& db, int32_t id) {
        RemoveElementFromSystemTag(db, title, id);
        if (before.GetFavorite() != after.GetFavorite()) SetDocumentMetaDataColumns(db, id, after, kFavoriteColumn);
    });
    if (!written) {
        // Put back only if it was there: removing a tag the document did not have must not give it
        // one when the write fails.
        if (held) model.AddSystemTag(title);
        model.SetCatalogMetaData(before);
        return false;
    }
    if (notify) NotifyStatusChanged(model, kSystemTagsChanged);
    return true;
}

bool ZTDocumentManager::MoveFolderTag(ZTDocumentModel& model, const ZTString& fromTitle, const ZTString& toTitle,
                                      bool openItself, bool notify) {
    // What the document held before anything is changed; both the steps and the way back depend on
    // it.
    const bool heldFrom = model.HasFolderTag(fromTitle) != 0;
    const bool heldTo = model.HasFolderTag(toTitle) != 0;
    // The model and the package go back to the folders they had.
    const auto restore = [&] {
        // The new folder goes only if this call added it, and the old one returns only if it was
        // there and is now missing. That makes restore fit for any point at which the move
        // stopped, even before its first change.
        if (!heldTo && model.HasFolderTag(toTitle)) model.RemoveFolderTag(toTitle);
        if (heldFrom && !model.HasFolderTag(fromTitle)) model.AddFolderTag(fromTitle);
    };
    // The package first, the new folder before the old one goes (a title that differs only in case goes out
    // first); the rows follow only a saved package.
    const bool sameTitle = ZTString::IsEqual(fromTitle, toTitle, kStringFoldCase);
    // Moving from A to B, with only A held, adds B and then removes A, so the document is never
    // without a folder in between. If B is already held, adding counts as done. For a move from
    // "work" to "Work" the two titles are equal apart from case, so heldTo says nothing about the
    // new spelling and the title is added regardless.
    const auto add = [&] { return (!sameTitle && heldTo) || model.AddFolderTag(toTitle) == 1; };
    // A document that is not in the old folder has nothing to remove, and the move then amounts to
    // an addition.
    const auto remove = [&] { return !heldFrom || model.RemoveFolderTag(fromTitle) == 1; };
    if (!(sameTitle ? remove() && add() : add() && remove())) {
        restore();
        return false;
    }
    bool written = false;
    try {
        written = WriteOwnRows(model, openItself, [&](ZTDB& db, int32_t id) {
            RemoveElementFromFolderTag(db, fromTitle, id);
            AddElementToFolderTag(db, toTitle, id);
        });
    } catch (const std::exception&) {
        // This is reached in the caller's unit, where WriteOwnRows lets exceptions through. The
        // package is put back here, since a rollback of the rows does not touch files; the
        // exception goes on so that the caller can do that rollback.
        restore();
        throw;
    }
    if (!written) {
        restore();
        return false;
    }
    if (notify) NotifyStatusChanged(model, kFolderTagChanged);
    return true;
}

// ---- Registration and update ----

template <class Adjust>
void ZTDocumentManager::WriteRegistrationRows(ZTDB& db, ZTDocumentModel& model, int32_t id, Adjust adjust) {
    // Brings everything that hangs on the id in line with the model: words, tags, system tags,
    // folder tags and metadata. Each set of mappings is replaced whole, so a tag the model no
    // longer has also leaves the catalog.
    SetFreeWordsOf(model, db, id);
    ZTTagItemList tags;
    model.GetTags(tags);
    ReplaceElementTagMappings(db, id, tags, &RemoveElementFromAllTags, &AddElementToTag);
    ZTSystemTagItemList systemTags;
    model.GetSystemTags(systemTags);
    ReplaceElementTagMappings(db, id, systemTags, &RemoveElementFromAllSystemTags, &AddElementToSystemTag);
    ZTFolderTagItemList folderTags;
    model.GetFolderTags(folderTags);
    ReplaceElementTagMappings(db, id, folderTags, &RemoveElementFromAllFolderTags, &AddElementToFolderTag);
    ZTCatalogDocumentDBItem item;
    // A model without metadata still gets its words and tags stored; adjust is not called and no
    // metadata is written.
    if (!model.GetCatalogMetaData(item)) return;
    // The adjusted item goes both to the row and back to the model, so the two hold the same flags
    // afterwards.
    adjust(item);
    SetDocumentMetaData(db, id, item);
    model.SetCatalogMetaData(item);
}

// Adds one rule to WriteDocumentRows: with an own open any exception becomes null, because that
// unit has been rolled back. In the caller's unit the exception goes on, as rows written before it
// may still be pending there.
template <class Write>
std::shared_ptr<ZTDocumentModifier> ZTDocumentManager::WriteRowsOrNothing(ZTDocumentModel& model, bool openWritable,
                                                                          Write write,
                                                                          const ZTDocumentModifier* previous,
                                                                          const SCatalogInfo* facts) {
    try {
        return WriteDocumentRows(model, openWritable, write, previous, facts);
    } catch (...) {
        // The own unit was rolled back: nothing of the document was written.
        if (openWritable) return nullptr;
        throw;
    }
}

// The empty adjust stores the metadata just as the model has it, unlike WriteNewDocumentRows,
// which sets the flags from its arguments.
std::shared_ptr<ZTDocumentModifier> ZTDocumentManager::WriteModelRows(ZTDocumentModel& model, bool openWritable) {
    return WriteRowsOrNothing(model, openWritable, [&](ZTDB& db, int32_t id) {
        WriteRegistrationRows(db, model, id, [](ZTCatalogDocumentDBItem&) {});
    });
}

std::shared_ptr<ZTDocumentModifier> ZTDocumentManager::WriteNewDocumentRows(ZTDocumentModel& model,
                                                                           const SCatalogInfo&, bool openWritable,
                                                                           int32_t entryKind, bool inCatalog,
                                                                           bool created, bool downloaded,
                                                                           bool downloadNotYet) {
    return WriteRowsOrNothing(model, openWritable, [&](ZTDB& db, int32_t id) {
        // A new document starts with flags that come from the arguments and not from whatever its
        // package says; uploaded and editing start at 0.
        WriteRegistrationRows(db, model, id, [&](ZTCatalogDocumentDBItem& item) {
            item.SetAlias(entryKind);
            item.SetUploaded(0);
            item.SetDownloaded(downloaded ? 1 : 0);
            item.SetEditing(0);
            item.SetCreated(created ? 1 : 0);
            item.SetDownloadNotYet(downloadNotYet ? 1 : 0);
            // InCatalog has three values. With inCatalog false it is 0, whatever the kind; with
            // inCatalog true, kind 1 gives 1 unless IsCloudPlaceholderKind claims it, and kind 201
            // gives 2, which tells a placeholder member from one whose package is there.
            const bool placeholder = IsCloudPlaceholderKind(entryKind) || entryKind == 200 || entryKind == 201;
            item.SetInCatalog(!inCatalog ? 0 : placeholder ? 2 : 1);
        });
    });
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::AddDocument(const ZTString& folder, const ZTString& documentPath,
                                                                const SCatalogInfo& info, bool openWritable,
                                                                int32_t entryKind, bool inCatalog, bool created,
                                                                bool downloaded, bool downloadNotYet, bool notify) {
    std::shared_ptr<ZTDocumentModel> model = ZTDocumentModel::Create(folder, documentPath, IdentityOf(info));
    if (!model) return nullptr;
    // The marker is created before the rows, so a placeholder's folder can already be recognised
    // as one when its row appears.
    if (IsCloudPlaceholderKind(entryKind)) CreateMarkerFile(folder, ZTString("cloud_husk.dat"));
    if (!WriteNewDocumentRows(*model, info, openWritable, entryKind, inCatalog, created, downloaded, downloadNotYet))
        return nullptr;
    // The marker files repeat the flags in the folder, where RebuildCatalog looks for uploaded,
    // downloaded and created when it makes the rows anew. For a member of a catalog the flags are
    // kept in the row only.
    if (!inCatalog) {
        if (created) CreateMarkerFile(folder, ZTString("created.dat"));
        if (downloaded) CreateMarkerFile(folder, ZTString("downloaded.dat"));
        if (downloadNotYet) CreateMarkerFile(folder, ZTString("downloadnotyet.dat"));
    }
    // An equal model already in the cache stays there, so the cache does not hold two for one
    // document. The caller still gets the model made here, which is then not the cached one.
    if (!FindEqualModel(*model)) KeepModel(model);
    if (notify) SendPlain(DocumentChangedEvent.Get());
    return model;
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::FindOrCreateModel(const ZTString& folder,
                                                                      const ZTString& documentUuid, bool openWritable,
                                                                      bool notify) {
    // The cache comes first, so a known document costs neither a read of the package nor a write.
    // The notify argument has no effect in that case, as nothing is new.
    if (std::shared_ptr<ZTDocumentModel> kept = LookupModel(folder, documentUuid)) return kept;
    std::shared_ptr<ZTDocumentModel> model = ReadFolderRecord(folder, documentUuid);
    // The model enters the cache after its rows are written; otherwise later calls would find a
    // document that has no row.
    if (!model || !WriteModelRows(*model, openWritable)) return nullptr;
    KeepModel(model);
    if (notify) {
        ZTEvent event(DocumentChangedEvent.Get());
        event.GetParameters().SetStringValue(PathParameter.Get(), folder);
        m_sender.Send(event);
    }
    return model;
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::FindOrCreateModelByUuid(const ZTString& folder,
                                                                            const ZTString& documentUuid,
                                                                            bool openWritable, bool notify) {
    // FindOrCreateModel hands an empty uuid on to the cache and the package; a caller that asks by
    // uuid gets null instead of whatever that would find.
    if (IsEmpty(documentUuid)) return nullptr;
    return FindOrCreateModel(folder, documentUuid, openWritable, notify);
}

// Makes the model for a row that has been read already, so nothing is written to the catalog. A
// row without a path, a folder that is gone and any exception all give null.
std::shared_ptr<ZTDocumentModel> ZTDocumentManager::MakeModel(const ZTDocumentModifier& record, bool notify) {
    ZTString path, folder, documentPath;
    if (!record.GetPath(path) || IsEmpty(path)) return nullptr;
    try {
        // A relative path counts from the folder named by DocumentFolder, so such rows stay valid
        // when that folder is somewhere else.
        if (IsRelativePath(path)) {
            ZTString root;
            GetNamedString(DocumentFolder.Get(), root);
            ResolveRelativePath(folder, path, root);
        } else {
            folder = path;
        }
        if (!PathExists(folder)) return nullptr;
        record.GetDocumentPath(documentPath);
        std::shared_ptr<ZTDocumentModel> model = ZTDocumentModel::Create(folder, documentPath, record.GetIdentity());
        // The new model serves as the key of this search. If an equal one is cached, callers share
        // that one, and the record passed in is not applied to it.
        if (std::shared_ptr<ZTDocumentModel> kept = FindEqualModel(*model)) return kept;
        // The model gets its own copy of the record, so the caller can go on using the one it
        // passed.
        model->SetModifier(std::make_shared<ZTDocumentModifier>(record));
        KeepModel(model);
        if (notify) SendPlain(DocumentChangedEvent.Get());
        return model;
    } catch (...) {
        return nullptr;
    }
}

// Takes the new catalog data into the model, writes the rows from the model and tells the
// listeners. The rows are built from the model's tags, words and metadata, so the model must be
// updated first. Returns 1 when the rows were written and 0 when they were not; in the caller's
// unit exceptions pass through.
int32_t ZTDocumentManager::Update(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info,
                                  const ZTDocumentModifier* previous, bool openWritable, int32_t changeKind) {
    try {
        model.UpdateCatalogDocument(data, info);
        if (info.name) model.SetName(*info.name);
        const std::shared_ptr<ZTDocumentModifier> written = WriteRowsOrNothing(
            model, openWritable,
            [&](ZTDB& db, int32_t id) { WriteRegistrationRows(db, model, id, [](ZTCatalogDocumentDBItem&) {}); },
            previous, &info);
        if (!written) return 0;
        // Only an update that starts from a previous record can change which document this is. The
        // identity changes after the rows, so a failed write does not leave the model naming a row
        // that is not there.
        if (previous) model.SetIdentity(IdentityOf(info));
        DecrementCloudSyncAlready(SDocumentModelTraits::Path(model));
        model.ResetCatalogDocument();
    } catch (...) {
        if (openWritable) return 0;
        throw;
    }
    // Kind 0 sends the mask 0x23, that is the bits 0x20, 0x02 and 0x01 together; kind 1 sends the
    // folder tag bit. Any other kind sends nothing, which suits a caller that notifies by itself.
    if (changeKind == 0) NotifyStatusChanged(model, 0x23);
    else if (changeKind == 1) NotifyStatusChanged(model, kFolderTagChanged);
    return 1;
}

int32_t ZTDocumentManager::UpdateDocument(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info,
                                          bool openWritable, int32_t changeKind) {
    return Update(model, data, info, nullptr, openWritable, changeKind);
}

// For a document whose key fields change: the row found by previous is replaced, where
// UpdateDocument adds the row from the model's own record.
int32_t ZTDocumentManager::UpdateDocumentFrom(ZTDocumentModel& model, ZTCatalogData& data, const SCatalogInfo& info,
                                              const ZTDocumentModifier& previous, bool openWritable,
                                              int32_t changeKind) {
    return Update(model, data, info, &previous, openWritable, changeKind);
}

// ---- Removal ----

namespace {

// Null when the configuration cannot be had.
std::shared_ptr<SAppConfig> LoadConfiguration() {
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        config.reset();
    }
    return config;
}

} // namespace

bool ZTDocumentManager::RemoveRowsOf(ZTDocumentModel& model, const ZTDocumentModifier& record,
                                     ZTCatalogDocumentDBItem& item, bool keepAsCloud) {
    ZTDB& db = GetWritableConnection();
    const ZTString folder = SDocumentModelTraits::Path(model);
    const int32_t id = record.GetElementId();
    if (keepAsCloud) {
        // Opening the package is the test here; the data is not used. If it does not open, the row
        // keeps its old kind and RemoveOne reports that nothing was done.
        if (!OpenCatalogData(folder, 1, ZTString())) return false;
        // The row stays and only its kind changes to 201, so tags, words and the other metadata
        // are kept for the document.
        item.SetAlias(201);
        SetDocumentMetaData(db, id, item);
        model.SetCatalogMetaData(item);
        return true;
    }
    DeleteDocumentRows(db, record);
    return true;
}

bool ZTDocumentManager::RemoveMemberEntry(ZTDocumentModel& model) {
    ZTCatalogDocumentDBItem now;
    model.GetCatalogMetaData(now);
    // A document that is no member of a catalog has no entry to take out, which counts as success.
    if (!now.IsInCatalog()) return true;
    std::shared_ptr<ZTCatalogData> data = OpenCatalogData(SDocumentModelTraits::Path(model), 1, ZTString());
    if (!data) return false;
    ZTString uuid;
    model.GetDocumentUuid(uuid);
    // A file that another member of the catalog names stays.
    const int32_t keepSharedFiles = 1;
    // A removal that could not be judged whole saves nothing.
    return data->RemoveElement(uuid, keepSharedFiles) && data->Save();
}

// Returns 1 when the document was removed or turned into a placeholder, 0 when it was passed over,
// and -1 when the record could not be read or the unit did not commit. The rows function decides
// and writes; the files are touched only after it has been committed.
int32_t ZTDocumentManager::RemoveOne(const std::shared_ptr<ZTDocumentModel>& model, bool openWritable, bool fromCache,
                                     bool memberHandling, bool useCloud, bool keepCloud) {
    // Starts as Passed, so each early return in the rows function that sets nothing means that the
    // document is passed over.
    enum class Outcome { Passed, Failed, RowsWritten } outcome = Outcome::Passed;
    bool keepAsCloud = false;
    bool unique = false;
    bool uncached = false;
    const auto rows = [&](ZTDB& db) {
        // Only cached models are removed.
        if (fromCache && !(uncached = m_cache.Remove(*model))) return;
        std::shared_ptr<ZTDocumentModifier> record = ReadModifier(*model);
        ZTCatalogDocumentDBItem item;
        if (!record || !model->GetCatalogMetaData(item)) {
            outcome = Outcome::Failed;
            return;
        }
        if (!model->GetModifier()) model->SetModifier(record);
        // Needs cloud sync switched on, the caller's wish and a document that is itself synced; if
        // one is missing, the removal is a full one.
        keepAsCloud = useCloud && keepCloud && item.GetCloudSync() != 0;
        // A package folder that cannot be reached leaves the rows alone.
        if (!PathExists(SDocumentModelTraits::Path(*model))) return;
        if (!RemoveRowsOf(*model, *record, item, keepAsCloud)) return;
        // Asked in the same unit, after the document's rows were written, so it judges the catalog
        // as it will be once committed. The model still knows its path, which the deleted row no
        // longer could give.
        unique = IsDocumentPathUnique(db, *model);
        outcome = Outcome::RowsWritten;
    };
    bool committed = false;
    try {
        // WriteNested reports failure by throwing, so the comma expression yields true whenever it
        // returns.
        committed = openWritable ? m_connections.WriteInOwnOpen(false, rows) : (m_connections.WriteNested(rows), true);
    } catch (const std::exception&) {
        committed = false;
    }
    if (!committed || outcome == Outcome::Failed) {
        // The rows stay: so does the model.
        if (uncached && !committed) KeepModel(model);
        return -1;
    }
    if (outcome == Outcome::Passed) return 0;
    // The files follow the committed rows: a package without a row is found again by the rebuild.
    if (memberHandling && !keepAsCloud && !RemoveMemberEntry(*model)) return 0;
    // When another row names the same file, the package stays on disk and only this document's
    // rows are gone.
    if (unique) model->RecyclePackage(0, 0);
    if (useCloud) {
        ZTString catalogUuid;
        model->GetCatalogUuid(catalogUuid);
        RemoveFromCatalogCloudUpdateList(catalogUuid);
    }
    return 1;
}

int32_t ZTDocumentManager::RemoveDocuments(ModelList& models, int32_t, bool openWritable, bool notify,
                                           bool keepCloud) {
    auto serials = std::make_shared<std::vector<int32_t>>();
    const std::shared_ptr<SAppConfig> config = LoadConfiguration();
    // Without the configuration it is not known whether cloud sync is on, and with it whether
    // documents should become placeholders, so nothing is removed.
    if (!config) return 0;
    const bool useCloud = config->useCloudSync != 0;
    int32_t result = 1;
    for (std::shared_ptr<ZTDocumentModel>& entry : models) {
        if (!entry) continue;
        int32_t done = -1;
        try {
            done = RemoveOne(entry, openWritable, true, true, useCloud, keepCloud);
        } catch (const std::exception&) {
            // A package file step that failed after the rows were committed: the rebuild finds it again.
            done = -1;
        }
        // A failure ends the loop, and the documents after it are not tried. A document passed
        // over with 0 does not: the loop goes on to the next.
        if (done < 0) {
            result = 0;
            break;
        }
        if (done == 0) continue;
        // The number is read before the entry is reset. Afterwards the caller's list shows the
        // outcome: the entries removed are null, the others still hold their models.
        if (notify) serials->push_back(entry->GetSerialNumber());
        entry.reset();
    }
    if (result && notify && !serials->empty()) SendDocumentsRemoved(serials);
    return result;
}

int32_t ZTDocumentManager::RemoveDocument(const ZTString& folder, const ZTString& documentUuid, bool openWritable,
                                          bool notify, int32_t extra, bool keepCloud) {
    if (std::shared_ptr<ZTDocumentModel> kept = LookupModel(folder, documentUuid)) {
        if (!kept->IsCatalogDocumentUnloaded()) {
            // A list of its own, so the reset in RemoveDocuments clears that entry and not kept.
            ModelList list{kept};
            return RemoveDocuments(list, extra, openWritable, notify, keepCloud);
        }
    }
    const std::shared_ptr<SAppConfig> config = LoadConfiguration();
    if (!config) return 0;
    const bool useCloud = config->useCloudSync != 0;
    // Here the document is not cached, or its cached model is unloaded, so a model is made from
    // the package for this removal alone. RemoveOne is therefore told not to look in the cache,
    // and the entry in the package's catalog file is left alone.
    std::shared_ptr<ZTDocumentModel> model = ReadFolderRecord(folder, documentUuid);
    if (!model) return 0;
    int32_t done = -1;
    try {
        // Called for its effect, before RemoveOne asks the model for its metadata.
        model->GetCatalogDocument();
        done = RemoveOne(model, openWritable, false, false, useCloud, keepCloud);
    } catch (const std::exception&) {
        // A package file step that failed after the rows were committed: the rebuild finds it again.
        done = -1;
    }
    if (done == 1 && notify) SendDocumentsRemoved(std::make_shared<std::vector<int32_t>>(1, model->GetSerialNumber()));
    return done == 1 ? 1 : 0;
}

// ---- Package folders ----

void ZTDocumentManager::CollectDocumentFolders(const ZTString& folder, ZTStringList& list,
                                               const std::shared_ptr<ZTProgress>& progress) {
    if (!PathExists(folder)) return;
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        if (progress) ProgressUpdate(progress);
        // Links are not followed: one that points back to a folder above would make the recursion
        // endless, and a package reached twice would be listed twice.
        if (IsLinkPath(path) || !IsFolder(path)) continue;
        ZTString name;
        GetFileName(name, path);
        // Folders with these names are left out with everything below them, at any depth. The
        // comparison is exact, so another spelling in case is walked like any other folder.
        if (name.GetView() == u"DocumentDownload" || name.GetView() == u"Update") continue;
        // A package is listed before those below it, and the walk goes on into it, so packages
        // nested in packages are found too.
        if (HasCatalogFile(path)) list.push_back(std::make_shared<ZTString>(path));
        CollectDocumentFolders(path, list, progress);
    }
}

// ---- Rebuild ----

namespace {

// The document file of the package's own element, kept inside the package unless the package names its
// document folder; empty when the catalog gives none.
bool ReadRebuildFacts(const ZTString& folder, SCatalogInfo& info, ZTString& documentFile) {
    ZTCatalogData data;
    // Opened without naming an element; the info read next says which one is the package's own,
    // and its uuid then finds the element.
    if (data.Open(&folder, 1, ZTString()) == 0) return false;
    if (InitCatalogInfo(info) == 0 || data.ReadCatalogInfo(info, ZTString()) == 0) return false;
    const Q4TCatalogElement* element = data.FindElement(nullptr, info.uuid ? *info.uuid : ZTString());
    if (!element) return false;
    auto refs = std::make_shared<ZTStringList>();
    // The first reference is taken as the document file. A package without one counts as
    // unreadable and is reported by the rebuild.
    if (data.CollectFileRefs(refs, element, 0) == 0 || refs->empty() || !refs->front()) return false;
    data.ResolvePath(documentFile, *refs->front());
    // ResolvePath has filled in a named folder if there was one. A path that is still relative is
    // resolved from the raw reference and must end inside the package; one that does not gives an
    // empty path.
    if (IsRelativePath(documentFile)) {
        try {
            ResolveRelativePathInside(documentFile, *refs->front(), folder);
        } catch (...) {
            documentFile.Clear();
        }
    }
    // True even with an empty document file: the caller decides, since a cloud placeholder is
    // registered without one.
    return true;
}

} // namespace

int32_t ZTDocumentManager::RebuildCatalog(const std::shared_ptr<ZTProgress>& progress,
                                          const std::shared_ptr<ZTStringList>& errors, bool notify,
                                          const std::function<bool(const ZTString&)>& jobWorksIn) {
    // The function fills a new catalog while the old one stays in place; returning true lets the
    // new one take over.
    const int32_t result = m_connections.RebuildBeside([&] {
        ZTString root;
        GetNamedString(DocumentFolder.Get(), root);
        ZTStringList folders;
        CollectDocumentFolders(root, folders, progress);
        if (progress) ProgressSetRange(progress, static_cast<int64_t>(folders.size()));
        int64_t number = 0;
        for (const std::shared_ptr<ZTString>& entry : folders) {
            const ZTString& folder = *entry;
            if (progress) {
                ProgressSetPosition(progress, ++number);
                ProgressUpdate(progress);
            }
            // A stop (the hub closing) abandons the new file: the old catalog stays.
            if (ProgressIsStopRequested(progress)) return false;
            // A job still at work registers the package itself when it is done.
            if (CheckRunningJobMarker(folder, jobWorksIn && jobWorksIn(folder))) continue;
            SCatalogInfo info;
            ZTString documentFile;
            bool failed = true;
            try {
                failed = !ReadRebuildFacts(folder, info, documentFile);
            } catch (...) {
            }
            if (failed) {
                // An unreadable package is noted by its folder and the walk goes on, so one
                // damaged package does not cost the whole rebuild.
                if (errors) errors->push_back(std::make_shared<ZTString>(folder));
                continue;
            }
            const auto has = [&folder](ZTStatusMarker marker) { return HasStatusMarker(folder, marker); };
            // A package whose document file is gone is left out without an error. A placeholder is
            // let through, because its file is expected to be missing.
            if (!(!IsEmpty(documentFile) && PathExists(documentFile)) && !HasCloudHuskMarker(folder)) continue;
            // Each package's registration is kept or undone whole, and one that fails is reported while the
            // walk goes on.
            std::shared_ptr<ZTDocumentModel> model;
            try {
                m_connections.WriteNested([&](ZTDB&) {
                    // Registered as kind 1 with every flag off, and without an own open so that
                    // the rows belong to this package's unit. With the flags off AddDocument
                    // creates no marker files; the calls below set the flags from the markers the
                    // folder really has.
                    model = AddDocument(folder, documentFile, info, false, 1, false, false, false, false, false);
                    // A null model would otherwise end the unit normally; the throw undoes the
                    // package's rows and puts its folder on the error list.
                    if (!model) throw ZTException(1, __FILE__, __LINE__, "the package was not registered");
                    if (has(ZTStatusMarker::kUploaded)) SetUploaded(*model, 1, false, false);
                    if (has(ZTStatusMarker::kDownloaded)) SetDownloaded(*model, 1, false, false);
                    // A document without a content id counts as created here even if its marker is
                    // missing, and the call then creates the marker.
                    if (info.contentId == 0 || has(ZTStatusMarker::kCreated)) SetCreated(*model, 1, false, false);
                    if (has(ZTStatusMarker::kEditing)) SetEditing(*model, 1, false, false);
                    if (has(ZTStatusMarker::kCloudHusk)) SetCloudHusk(*model, 1, false, false);
                    // If both markers are present, the lost state, 2, wins over the collision, 1,
                    // as the column holds one value.
                    if (has(ZTStatusMarker::kCloudLost)) SetCloudSyncError(*model, 2, false, false);
                    else if (has(ZTStatusMarker::kCloudCollision)) SetCloudSyncError(*model, 1, false, false);
                    if (has(ZTStatusMarker::kCloudSync)) SetCloudSync(*model, 1, false, false);
                });
            } catch (const std::exception&) {
                // AddDocument put the model into the cache before the failure; with its rows
                // undone it must not be found there.
                if (model) m_cache.Remove(*model);
                if (errors) errors->push_back(std::make_shared<ZTString>(folder));
            }
        }
        return true;
    });
    if (result == 1 && notify) NotifyCatalogChanged();
    return result;
}

// ---- Status flags ----

bool ZTDocumentManager::WriteStatusColumns(ZTDocumentModel& model, const ZTCatalogDocumentDBItem& before,
                                           const std::vector<ZTString>& columns, bool openItself) {
    // The model already has the new value here, so the item read is the one to store. Only the
    // named columns are written, which leaves the row's other flags as they are.
    ZTCatalogDocumentDBItem item;
    const bool known = model.GetCatalogMetaData(item) != 0;
    if (WriteOwnRows(model, openItself, [&](ZTDB& db, int32_t id) {
            if (known) SetDocumentMetaDataColumns(db, id, item, columns);
        }))
        return true;
    // The metadata from before the change goes back into the model, so it agrees with the row that
    // was not changed.
    model.SetCatalogMetaData(before);
    return false;
}

// One setter per flag, all in the same order: marker file, model, row, then Keep. The marker
// change is provisional until Keep, so a row that cannot be written also takes the marker back,
// and a marker that cannot be written stops the call before the model changes. The flag thus stays
// the same in all three places. Any value other than 0 sets the marker, while the model gets the
// value itself.
#define QV_DOCUMENT_STATUS(Name, ModelCall, marker, columns, mask)                                                    \
    bool ZTDocumentManager::Name(ZTDocumentModel& model, int32_t value, bool openItself, bool notify) {              \
        ZTString folder;                                                                                               \
        model.GetPath(folder);                                                                                         \
        ZTCatalogDocumentDBItem before;                                                                                \
        model.GetCatalogMetaData(before);                                                                              \
        ZTMarkerChange markers(folder);                                                                                \
        if (!markers.Set(marker, value != 0)) return false;                                                            \
        model.ModelCall(value);                                                                                        \
        if (!WriteStatusColumns(model, before, columns, openItself)) return false;                                     \
        markers.Keep();                                                                                                \
        if (notify) NotifyStatusChanged(model, mask);                                                                  \
        return true;                                                                                                   \
    }
// The preprocessor splits arguments at commas inside braces but not inside parentheses. A list of
// one column can stand bare; the two columns of SetCloudHusk need the parentheses, and with them
// the type written out.
QV_DOCUMENT_STATUS(SetUploaded, SetUploaded, ZTStatusMarker::kUploaded, {ZTString("Uploaded")}, kStateChanged)
QV_DOCUMENT_STATUS(SetDownloaded, SetDownloaded, ZTStatusMarker::kDownloaded, {ZTString("Downloaded")}, kStateChanged)
QV_DOCUMENT_STATUS(SetCreated, SetCreated, ZTStatusMarker::kCreated, {ZTString("Created")}, kStateChanged)
QV_DOCUMENT_STATUS(SetEditing, SetEditing, ZTStatusMarker::kEditing, {ZTString("Editing")}, kStateChanged)
QV_DOCUMENT_STATUS(SetCloudHusk, SetCloudPlaceholder, ZTStatusMarker::kCloudHusk,
                   (std::vector<ZTString>{ZTString("Alias"), ZTString("InCatalog")}), kPlaceholderChanged)
QV_DOCUMENT_STATUS(SetCloudSync, SetCloudSync, ZTStatusMarker::kCloudSync, {ZTString("CloudSync")}, kCloudSyncChanged)
#undef QV_DOCUMENT_STATUS

bool ZTDocumentManager::SetCloudSyncError(ZTDocumentModel& model, int32_t value, bool openItself, bool notify) {
    // Written out because this flag has more than on and off: the rebuild sets 1 for a collision
    // and 2 for a lost document, each with its own marker. The order of the steps is that of the
    // setters above.
    ZTString folder;
    model.GetPath(folder);
    ZTCatalogDocumentDBItem before;
    model.GetCatalogMetaData(before);
    ZTMarkerChange markers(folder);
    if (!markers.SetCloudSyncError(value)) return false;
    model.SetCloudSyncError(value);
    if (!WriteStatusColumns(model, before, {ZTString("CloudSyncError")}, openItself)) return false;
    markers.Keep();
    if (notify) NotifyStatusChanged(model, kCloudSyncChanged);
    return true;
}

std::shared_ptr<ZTDocumentModifier> ZTDocumentManager::ReadModifier(ZTDocumentModel& model) {
    ZTAutoCriticalSection guard(m_connections.GetLock());
    try {
        // The record made from the model is the key of the search, and it is returned only if its
        // row exists. No row and a failed read both give null, and the model's own record is not
        // touched.
        std::shared_ptr<ZTDocumentModifier> modifier = model.MakeModifier();
        if (FindDocumentRow(GetOpenConnection(), *modifier)) return modifier;
    } catch (...) {
    }
    return nullptr;
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::ReadFolderRecord(const ZTString& folder,
                                                                     const ZTString& documentUuid) {
    try {
        ZTCatalogData data;
        // Needs no catalog row: everything comes from the package, for the element with this uuid.
        if (data.Open(&folder, 1, documentUuid) == 0) return nullptr;
        SCatalogInfo info;
        if (InitCatalogInfo(info) == 0 || data.ReadCatalogInfo(info, documentUuid) == 0) return nullptr;
        ZTString reference, dataPath;
        data.GetMainDataPath(reference);
        // Kept only inside the package: the catalog may come from the web service.
        if (!IsEmpty(reference)) {
            try {
                // A relative reference is resolved within the package, and an absolute one is
                // taken only if it already lies there. In all other cases the path stays empty and
                // the model is still made, so the document can be handled even though its file is
                // not used.
                if (IsRelativePath(reference)) ResolveRelativePathInside(dataPath, reference, folder);
                else if (IsPathTextInside(reference, folder)) dataPath = reference;
            } catch (...) {
                dataPath.Clear();
            }
        }
        return ZTDocumentModel::Create(folder, dataPath, IdentityOf(info));
    } catch (...) {
        return nullptr;
    }
}

// ---- The model cache ----

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::FindEqualModel(ZTDocumentModel& model) {
    return m_cache.FindEqual(model);
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::LookupModel(const ZTString& path, const ZTString& documentUuid) {
    return m_cache.Find(path, documentUuid);
}

std::shared_ptr<ZTDocumentModel> ZTDocumentManager::FindModel(const ZTString& path, const ZTString& documentUuid) {
    return LookupModel(path, documentUuid);
}

std::shared_ptr<ZTDocumentManager::SDocumentModelManage> ZTDocumentManager::FindModelManage(ZTDocumentModel& model,
                                                                                            int32_t& index,
                                                                                            BucketLock& lockHolder) {
    return m_cache.FindPlace(model, index, lockHolder);
}

void ZTDocumentManager::RemoveModelManage(const std::shared_ptr<SDocumentModelManage>& record) {
    m_cache.RemoveBucket(record);
}

void ZTDocumentManager::KeepModel(const std::shared_ptr<ZTDocumentModel>& model) { m_cache.Add(model); }

void ZTDocumentManager::AddModel(const std::shared_ptr<ZTDocumentModel>& model, bool notify) {
    // A null model or one whose equal is already cached changes nothing, so no event is sent
    // either.
    if (!model || FindEqualModel(*model)) return;
    KeepModel(model);
    if (notify) SendPlain(DocumentChangedEvent.Get());
}

void ZTDocumentManager::ReleaseModels(ModelList& models) {
    ModelCache::SReleased released;
    // When nothing was released there is nothing to tell, and listeners are spared an event with
    // no serial numbers.
    if (!m_cache.Release(models, released)) return;
    ZTEvent event(ModelsReleasedEvent.Get());
    event.GetParameters().SetValue(DocumentModelsParameter.Get(), released.serials);
    m_sender.Send(event);
}

void ZTDocumentManager::ReleaseAllModels() {
    // The cache is emptied before the event, so a listener that asks for a model while handling it
    // does not get one of the old ones.
    m_cache.Clear();
    SendPlain(DocumentsResetEvent.Get());
}

// Tells the windows of the related processes to refresh their documents. No exception leaves it; 0
// means that sending failed.
int32_t PostRefreshDocumentMessage() {
    try {
        SendToFamilyWindows(ZTString("RefreshDocumentMessage"));
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
