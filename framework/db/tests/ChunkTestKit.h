#pragma once
// Shared set-up of the chunk container tests: the sources registered with the external columns, a
// scratch root for the working copies, documents of patterned values, hand-made containers, and the
// Python walker that checks a container from its layout alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/db/ZTChunkFile.h"
#include "framework/db/ZTDBSQLiteChunk.h"
#include "framework/db/ZTDBSQLiteChunkRead.h"
#include "framework/db/ZTDBSourceRegistration.h"
#include "framework/db/tests/DBTestKit.h"
#include "testkit/PythonOracle.h"

namespace dbtest {

inline std::string ReadHostFile(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteHostFile(const std::string& host, const std::string& bytes) {
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

class ChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterDatabaseSources();
        SetUpTemporaryRoot(ZTString("QVChunkTests"));
    }
    void TearDown() override {
        SetChunkCacheFolder(ZTString());
        ReleaseTemporaryRoot();
        ReleaseDatabaseRegistries();
    }
};

// Adds one row to table with its external column set to value; answers the row id.
inline int64_t AddValue(ZTDB& db, const char* table, const char* column, const ZTData& value) {
    ZTDBTable t;
    db.OpenTable(t, ZTString(table));
    ZTDBTableRow row;
    EXPECT_TRUE(t.AddRow(row));
    row.SetValue(ZTString(column), ZTDBVariant(value));
    EXPECT_TRUE(row.WriteValues());
    return row.GetRowId();
}

inline void SetValue(ZTDB& db, const char* table, const char* column, int64_t rowId, const ZTData& value) {
    ZTDBTable t;
    db.OpenTable(t, ZTString(table));
    ZTDBTableRow row;
    t.AttachRow(row, rowId);
    row.SetValue(ZTString(column), ZTDBVariant(value));
    EXPECT_TRUE(row.WriteValues());
}

// The value of a row; false when the read failed.
inline bool ReadValue(ZTDB& db, const char* table, const char* column, int64_t rowId, ZTData& out) {
    ZTDBTable t;
    if (!db.OpenExistingTable(t, ZTString(table))) return false;
    ZTDBTableRow row;
    t.AttachRow(row, rowId);
    out.Clear();
    row.GetValue(ZTString(column), &out);
    return row.ReadValues() && row.GetReadResult(ZTString(column)) == 1;
}

// The walker: checks a container only from the layout, writes its database chunk to a file and answers
// "ok <count of values> <file id> <ids, comma separated, or ->" or "bad <reason>".
inline const char* kWalkerScript = R"PY(
import struct, sys

def walk(path, out):
    data = open(path, 'rb').read()
    if len(data) < 32 or data[:8] != b'QVFCHUNK':
        return 'bad signature'
    total, first = struct.unpack('>qq', data[8:24])
    if total != len(data):
        return 'bad total %d of %d' % (total, len(data))
    if first != 24:
        return 'bad first chunk %d' % first
    chunks, pos = [], first
    while pos < len(data):
        if pos + 16 > len(data):
            return 'bad chunk head at %d' % pos
        tag = data[pos:pos + 8]
        length, = struct.unpack('>q', data[pos + 8:pos + 16])
        if length < 0 or pos + 16 + length > len(data):
            return 'bad length at %d' % pos
        chunks.append((tag, pos, length))
        pos += 16 + length
    tags = [c[0] for c in chunks]
    if len(chunks) < 3 or tags[0] != b'CHNKHead' or tags[-2] != b'CHNKSQLi' or tags[-1] != b'CHNKFoot':
        return 'bad chunk order %r' % tags
    if chunks[-1][2] != 0 or chunks[-1][1] != len(data) - 16:
        return 'bad foot'
    if any(t != b'CHNKExta' for t in tags[1:-2]):
        return 'bad middle chunks %r' % tags
    head = chunks[0]
    if head[2] != 40:
        return 'bad head length'
    version, sqli, idlen = struct.unpack('>qqq', data[head[1] + 16:head[1] + 40])
    if version != 256 or idlen != 16:
        return 'bad head fields'
    if sqli != chunks[-2][1]:
        return 'bad database offset %d, chunk at %d' % (sqli, chunks[-2][1])
    fileid = data[head[1] + 40:head[1] + 56].hex().upper()
    ids = []
    for tag, at, length in chunks[1:-2]:
        idl, = struct.unpack('>q', data[at + 16:at + 24])
        ident = data[at + 24:at + 64]
        n, = struct.unpack('>q', data[at + 64:at + 72])
        if idl != 40 or not ident.startswith(b'extrnlid') or n != length - 56:
            return 'bad value chunk at %d' % at
        ids.append(ident.decode('ascii'))
    s = chunks[-2]
    if out != '-':
        open(out, 'wb').write(data[s[1] + 16:s[1] + 16 + s[2]])
    return 'ok %d %s %s' % (len(ids), fileid, ','.join(ids) if ids else '-')

for line in sys.stdin:
    path, out = line.rstrip('\n').split('\t')
    print(walk(path, out))
)PY";

struct Walked {
    std::string verdict;  // "ok" or the reason
    int count = -1;
    std::string fileId;
    std::vector<std::string> ids;
    std::string databaseHost;  // the database chunk cut out
};

inline Walked Walk(const std::string& host) {
    Walked w;
    w.databaseHost = host + ".walked.sqlite";
    const auto lines = testkit::RunPython(kWalkerScript, {host + "\t" + w.databaseHost});
    if (lines.size() != 1) {
        w.verdict = "no answer";
        return w;
    }
    if (lines[0].rfind("ok ", 0) != 0) {
        w.verdict = lines[0];
        return w;
    }
    w.verdict = "ok";
    std::istringstream s(lines[0].substr(3));
    std::string ids;
    s >> w.count >> w.fileId >> ids;
    if (ids != "-") {
        std::istringstream list(ids);
        for (std::string id; std::getline(list, id, ',');) w.ids.push_back(id);
    }
    return w;
}

// Big-endian container pieces for hand-made files.
inline void Put64(std::string& out, int64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(char(uint64_t(v) >> shift));
}
inline void PutChunk(std::string& out, const char* tag, const std::string& payload) {
    out.append(tag, 8);
    Put64(out, int64_t(payload.size()));
    out += payload;
}
inline std::string ValuePayload(const std::string& id, const std::string& value) {
    std::string p;
    Put64(p, 40);
    p += id;
    Put64(p, int64_t(value.size()));
    return p + value;
}

} // namespace dbtest
