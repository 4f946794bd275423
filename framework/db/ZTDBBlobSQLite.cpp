/*
 * Reads and writes one stored value in pieces through an SQLite incremental blob handle, on a
 * connection that it only borrows. Open attaches the handle to one row's column, Read and Write
 * move a shared position forward by the bytes that went through, and Close lets the handle go.
 * Reading or writing without an open handle throws, while a failed transfer answers 0 or returns
 * quietly and leaves the position where it was.
 */
#include "framework/db/ZTDBBlobSQLite.h"

#include <algorithm>

#include <sqlite3.h>

#include <string>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Zantor {

namespace {
std::string Utf8(const ZTString& s) {
    ZTData d;
    StringToUTF8(d, s);
    return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize()));
}
} // namespace

ZTDBBlobSQLite::~ZTDBBlobSQLite() { Close(); }

void ZTDBBlobSQLite::Open(const ZTString& table, const ZTString& column, int64_t rowId, bool readOnly) {
    Close();
    if (!m_connection || sqlite3_blob_open(m_connection, "main", Utf8(table).c_str(), Utf8(column).c_str(),
                                           sqlite3_int64(rowId), readOnly ? 0 : 1, &m_blob) != SQLITE_OK) {
        // Whatever handle a failed open left behind is closed and nulled before the throw, so the
        // object stays closed.
        if (m_blob) sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        throw ZTDBException(0, "", 0, "");
    }
}

void ZTDBBlobSQLite::Close() {
    if (m_blob) sqlite3_blob_close(m_blob);
    m_blob = nullptr;
    if (m_statement) sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

int32_t ZTDBBlobSQLite::GetSize() const { return m_blob ? sqlite3_blob_bytes(m_blob) : 0; }

int32_t ZTDBBlobSQLite::Read(void* buffer, int32_t length) {
    if (!m_blob) throw ZTDBException(0, "", 0, "");
    if (length <= 0 || m_position < 0) return 0;
    // One read of what the buffer takes and the blob still holds: a retry with the rest of the blob could
    // write past a buffer of length bytes.
    const int32_t n = std::min(length, GetSize() - m_position);
    if (n <= 0 || sqlite3_blob_read(m_blob, buffer, n, m_position) != SQLITE_OK) return 0;
    m_position += n;
    return n;
}

void ZTDBBlobSQLite::Write(const void* buffer, int32_t length) {
    if (!m_blob) throw ZTDBException(0, "", 0, "");
    if (length <= 0 || m_position < 0) return;
    // The length is cut to the bytes left: 10 bytes at position 95 of a 100-byte blob write 5 and
    // leave the position at 100.
    const int32_t room = GetSize() - m_position;
    if (length > room) length = room;
    if (length <= 0) return;
    if (sqlite3_blob_write(m_blob, buffer, length, m_position) != SQLITE_OK) return;
    m_position += length;
}

} // namespace Zantor
