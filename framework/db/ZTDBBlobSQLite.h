#pragma once
// Blob access over SQLite's incremental blob interface. A write never grows the blob.
#include "framework/db/ZTDBBlobSource.h"

struct sqlite3;
struct sqlite3_blob;
struct sqlite3_stmt;

namespace Zantor {

class ZTDBBlobSQLite : public ZTDBBlobSource {
public:
    // The connection must outlive the object.
    explicit ZTDBBlobSQLite(sqlite3* connection) : m_connection(connection) {}
    ~ZTDBBlobSQLite() override;

    void Open(const ZTString& table, const ZTString& column, int64_t rowId, bool readOnly) override;
    void Close() override;
    void Write(const void* buffer, int32_t length) override;
    int32_t Read(void* buffer, int32_t length) override;
    void SetPosition(int32_t offset) override { m_position = offset; }
    int32_t GetPosition() const override { return m_position; }
    int32_t GetSize() const override;

private:
    sqlite3* m_connection;
    sqlite3_blob* m_blob = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    int32_t m_position = 0;
};

} // namespace Zantor
