// A document's item bank whose chain links, kind names, hold methods, stored paths, binary links and
// thumbnails come from the input: read, saved and read again. Damage must end in a refused read or items
// with empty data, never a crash or a walk without end.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzKit.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLite.h"
#include "framework/document/items/ZTCanvasItemAudio.h"
#include "framework/document/items/ZTCanvasItemBank.h"
#include "framework/document/items/ZTCanvasItemFilePath.h"
#include "framework/document/items/ZTCanvasItemMotion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Ready writes the base file once and later inputs only copy it; the damage, the reads and the
// save all go to the work copy. SQLite and std::filesystem take the host paths, the framework
// takes the ZTString forms.
std::string g_base, g_work, g_temp;
ZTString g_basePath, g_workPath;

ZTString Framework(const std::string& host) { return ZTString(std::u16string_view(w32c::ToWindowsPath(host))); }

// The document's root: it knows where the document's file is, so that relative paths resolve.
class Root : public ZTElement {
public:
    // m_self is set right after construction, since GetSelf returns null until then.
    static std::shared_ptr<Root> Make(const std::shared_ptr<ZTElementScheme>& scheme) {
        std::shared_ptr<Root> e(new Root(ZTElementConstruction{scheme, nullptr, 1}));
        e->m_self = e;
        return e;
    }
    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    // Gives the work file's path even while Ready writes the base file; the two lie in the same
    // folder.
    int32_t GetDocumentPath(ZTString& out) override {
        out = g_workPath;
        return 1;
    }

private:
    using ZTElement::ZTElement;
    // Weak, because a shared pointer to itself would keep the element alive for ever.
    std::weak_ptr<Root> m_self;
};

// The member order matters: root's initialiser uses schemes, so schemes must be declared first.
// The bank's tables are declared once both exist.
struct Document {
    std::shared_ptr<ZTElementSchemeArray> schemes = ZTElementSchemeArray::Create();
    std::shared_ptr<Root> root = Root::Make(schemes->FindOrAdd(ZTString("Material"), kOwnerRoot));
    Document() { ZTCanvasItemBank::DeclareScheme(*schemes); }
};

// Builds the base file with four items: a copied sound, a linked sound, a linked movie and a
// copied pose. It returns false when the scratch folder cannot be made or the database does not
// close well, and then every input is skipped.
bool Ready() {
    std::string folderPattern = fuzzkit::ScratchPattern("qvitemfuzz-XXXXXX");
    char* folder = folderPattern.data();
    if (!mkdtemp(folder)) return false;
    setenv("QUILVANE_PREFIX", folder, 1);
    g_base = std::string(folder) + "/base.clip";
    g_work = std::string(folder) + "/work.clip";
    g_basePath = Framework(g_base);
    g_workPath = Framework(g_work);
    InitDBSourceRegistry();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    ZTIdentifierRegistry::Create();
    ZTString temp;
    GetSpecialFolderPath(temp, kSpecialFolderTemporary);
    CreateFolderTree(temp);
    // Kept as a host path so that the entry can empty this folder after each input.
    g_temp = w32c::ToUnixPath(temp.GetView(), true);
    std::ofstream(std::string(folder) + "/s.wav") << "sound";
    std::ofstream(std::string(folder) + "/p.pose") << "pose";
    Document doc;
    auto bank = ZTCanvasItemBank::Create(doc.root, 0);
    uint8_t id[16] = {};
    // The first id byte is raised before each use, so the items get distinct ids with first bytes
    // 1 to 4.
    auto add = [&](const std::shared_ptr<ZTCanvasItemBase>& item) {
        ++id[0];
        bank->AddItem(item, ZTUuid(id, 16), true);
    };
    auto audio = MakeCanvasItem<ZTCanvasItemAudio>(bank, 0, true);
    audio->SetInternalFileByCopy(Framework(std::string(folder) + "/s.wav"), ZTString());
    add(audio);
    auto outside = MakeCanvasItem<ZTCanvasItemAudio>(bank, 0, true);
    outside->SetExternalFilePath(Framework(std::string(folder) + "/s.wav"));
    add(outside);
    auto movie = MakeCanvasItem<ZTCanvasItemMovie>(bank, 0, true);
    // Ready creates no file at this path, unlike the sound and the pose.
    movie->SetExternalFilePath(ZTString("C:\\films\\a.mp4"));
    add(movie);
    auto pose = MakeCanvasItem<ZTCanvasItemPose>(bank, 0, true);
    pose->SetInternalFileByCopy(Framework(std::string(folder) + "/p.pose"), ZTString());
    add(pose);
    ZTDB db;
    db.Open(kDBKindSQLite, g_basePath, 0);
    bank->Write(db, false, nullptr);
    doc.schemes->WriteSchemes(db, false);
    return db.Close();
}

// A cursor over the input that gives zeros once the bytes run out, so a short input still fills
// every field. With only 01 02 left, Word returns 0x01020000.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | (at < size ? data[at++] : 0);
        return v;
    }
    // The length is a word folded into 0 to most, then cut to what is left. With most 48, a word
    // of 100 gives 100 % 49 = 2 bytes.
    std::string Bytes(size_t most) {
        const size_t n = Word() % (most + 1);
        std::string out;
        while (out.size() < n && at < size) out += char(data[at++]);
        return out;
    }
};

// Damage picks from these lists with % 9 and % 6, so a change in either list's length needs the
// same change there.
const char* const kKinds[] = {"Audio", "Movie", "Image", "QuilProject", "Pose", "Motion", "3DCharacter", "audio", "Other"};
const char* const kHolds[] = {"ExternalFilePath", "InternalFilePath", "MemoryData", "None", "Instance", ""};

// Applies the input to the work copy through plain SQL with bound values.
void Damage(Input& in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(g_work.c_str(), &db) != SQLITE_OK) return;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "UPDATE CanvasItem SET ItemNextItemMainIndex = ?1, ItemType = ?2, ItemDataHoldMethod = ?3, "
                       "ItemExternalFilePathType = ?4, ItemExternalFilePath = ?5, ItemBinaryMainIndex = ?6, "
                       "ItemThumbnail = ?7, ItemUuid = ?8, BankId = ?9 WHERE rowid = ?10",
                       -1, &st, nullptr);
    for (int64_t row = 1; row <= 4; ++row) {
        // Bit 0 sets the next link instead of null, bit 1 the thumbnail, bit 2 a chosen bank id,
        // bits 3 and 4 let the update run, and bit 31 leaves links unfolded. Without bit 31 a link
        // of 9 becomes 3.
        const uint32_t pick = in.Word();
        // Small values name the file's own rows; the others reach anywhere.
        auto link = [&](uint32_t v) { return (pick & 0x80000000u) ? v : v % 6; };
        // The null branch takes no word from the input, so this bit also shifts where the later
        // fields are read.
        if (pick & 1) sqlite3_bind_int64(st, 1, link(in.Word()));
        else sqlite3_bind_null(st, 1);
        sqlite3_bind_text(st, 2, kKinds[in.Word() % 9], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, kHolds[in.Word() % 6], -1, SQLITE_STATIC);
        // The signed cast lets negative types through: 0xFFFFFFFF is -1 and stays -1, so the range
        // is -5 to 5.
        sqlite3_bind_int64(st, 4, int32_t(in.Word()) % 6);
        const std::string path = in.Bytes(48);
        // SQLite copies the bytes, because path dies with this pass of the loop; the kind and hold
        // names above live as long as the program and are bound without a copy.
        sqlite3_bind_blob(st, 5, path.data(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 6, link(in.Word()));
        // Read even when null is bound, so bit 1 does not move the fields that follow.
        const std::string thumbnail = in.Bytes(96);
        if (pick & 2) sqlite3_bind_blob(st, 7, thumbnail.data(), int(thumbnail.size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(st, 7);
        const std::string uuid = in.Bytes(40);
        sqlite3_bind_text(st, 8, uuid.data(), int(uuid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 9, (pick & 4) ? in.Word() % 3 : 1);
        sqlite3_bind_int64(st, 10, row);
        // With both bits clear the row stays as Ready wrote it, though its values have been taken
        // from the input.
        if ((pick & 0x18) != 0) sqlite3_step(st);
        // A reset keeps the old bindings, so each pass must bind all ten parameters again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // There is no WHERE clause, so the update reaches every row of the bank table.
    sqlite3_prepare_v2(db, "UPDATE CanvasItemBank SET BankRootItemMainIndex = ?1, ModelBankMainIndex = ?2", -1, &st, nullptr);
    // Bit 0 lets the bank update run and bit 1 the binary update below.
    const uint32_t pick = in.Word();
    sqlite3_bind_int64(st, 1, in.Word() % 6);
    sqlite3_bind_int64(st, 2, in.Word() % 3);
    if (pick & 1) sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "UPDATE CanvasItemBinary SET ItemBinaryData = ?1, ItemId = ?2 WHERE rowid = ?3", -1, &st, nullptr);
    const std::string bytes = in.Bytes(64);
    sqlite3_bind_blob(st, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, in.Word() % 6);
    // Rowids 0 to 2; one the table lacks changes nothing.
    sqlite3_bind_int64(st, 3, in.Word() % 3);
    if (pick & 2) sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Schemes are read before the bank. A null bank skips both the read and the save. When saving,
// every item present is notified as changed before the bank is written, and the schemes are
// written last, as in Ready.
void ReadOnce(uint32_t readOnly, bool save) {
    ZTDB db;
    db.Open(kDBKindSQLite, g_workPath, int32_t(readOnly));
    Document doc;
    doc.schemes->ReadSchemes(db);
    if (auto bank = ZTCanvasItemBank::Create(doc.root, 1)) {
        bank->Read(db, nullptr);
        if (save) {
            for (const auto& entry : bank->GetItems())
                if (entry.second) entry.second->NotifyChanged();
            doc.schemes->FlushRemovals(db, false);
            bank->Write(db, false, nullptr);
            doc.schemes->WriteSchemes(db, false);
        }
    }
    db.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    if (!ready) return 0;
    // A fresh copy for each input keeps the damage and the save of one run out of the next.
    std::filesystem::copy_file(g_base, g_work, std::filesystem::copy_options::overwrite_existing);
    Input in{data, size};
    Damage(in);
    try {
        ReadOnce(0, true);
        // Reads what the first pass saved, this time with the open flag at 1. If the first pass
        // throws, this one does not run.
        ReadOnce(1, false);
    } catch (const ZTException&) {
        // Refused input from the database layer is an answer, not a fault.
    }
    // The temporary files of kinds the banks keep go with the run.
    std::error_code ignored;
    // With the error code, a missing folder gives an empty loop and an entry that cannot be
    // removed is left without a throw.
    for (const auto& e : std::filesystem::directory_iterator(g_temp, ignored))
        std::filesystem::remove(e.path(), ignored);
    return 0;
}
