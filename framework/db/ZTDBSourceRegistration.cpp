/*
 * Registers the kinds of database source with their factories and file checks, fills the list of
 * external chunk columns, and tears both containers down in the reverse order of their creation.
 */
#include "framework/db/ZTDBSourceRegistration.h"

#include "framework/db/ZTChunkFile.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSQLiteChunk.h"
#include "framework/db/ZTDBSQLiteChunkRead.h"
#include "framework/db/ZTDBSQLiteOutline.h"

namespace Zantor {

void RegisterDatabaseSources() {
    // The registry and the column list must exist before the registrations below put entries into
    // them.
    InitDBSourceRegistry();
    CreateExternalChunkColumnList();
    RegisterDBSourceKind(kDBKindSQLite, CreateSQLiteSource, IsSQLiteFile);
    RegisterMemoryDBSource(CreateMemorySQLiteSource);
    RegisterDBSourceKind(kDBKindChunk, CreateChunkSource, IsChunkContainerFile);
    // Used only when asked for by name.
    RegisterDBSourceKind(kDBKindChunkRead, CreateChunkReadSource, [](const ZTString&) { return false; });
    static const char* const kColumns[][2] = {
        {"Offscreen", "BlockData"},           {"VectorObjectList", "VectorData"},
        {"Canvas3DModelBank", "BankData"},    {"Canvas3DModelLoader", "ModelData"},
        {"Track", "TrackActionMixer"},        {"CanvasItemBinary", "ItemBinaryData"},
        {"Manager3DVk", "SceneData"},         {"ModelData3D", "Layer3DModelData"},
    };
    // Both names are passed in the order they are written above, so a new entry must keep that
    // order.
    for (const auto& pair : kColumns) RegisterExternalChunkColumn(ZTString(pair[0]), ZTString(pair[1]));
}

void ReleaseDatabaseRegistries() {
    DestroyExternalChunkColumnList();
    DestroyDBSourceRegistry();
}

} // namespace Zantor
