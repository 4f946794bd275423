#pragma once
// The database layer's process-wide tables: filled once while the application starts, before any
// database is opened, and freed when the process ends.
namespace Zantor {

// The source registry with every kind and its detector, and the columns kept in the chunk store.
void RegisterDatabaseSources();
// The column list, then the source registry; no database may be opened afterwards.
void ReleaseDatabaseRegistries();

} // namespace Zantor
