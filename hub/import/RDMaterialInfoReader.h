#pragma once
// Reading what identifies a source file of an earlier product: tone files ("tne", little-endian), page files
// ("mpz", big-endian but for their string counts) and material information files ("mfd", little-endian), by way of
// a small chunk reader. Counts and sizes come from outside files: each is held against what remains of the file
// before anything is read or skipped, so that a damaged file answers 0 instead of reading past its end.
#include <cstdint>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "hub/import/SMaterialConvertInfo.h"

namespace Zantor {
class ZTImportStream;
}

namespace Zantor::Rhodane {

// Nested chunks, each a 32-bit byte count and that many bytes; the innermost is on top.
class RDChunkReader {
public:
    void Reset();
    // Reads the count (big-endian with bigEndian) and pushes the chunk; false, nothing pushed, when the count runs
    // past fileSize.
    bool OpenChunk(ZTImportStream& stream, int64_t fileSize, bool bigEndian);
    // End of the innermost chunk minus the position; 0 with no chunk open.
    int64_t GetChunkRemaining(const ZTImportStream& stream) const;
    // Moves to the innermost chunk's end when less was consumed, and drops it; nothing with no chunk open.
    void EndChunk(ZTImportStream& stream);
    int32_t GetDepth() const { return m_depth; }

private:
    int32_t m_depth = 0;
    std::vector<int64_t> m_sizes;
    std::vector<int64_t> m_starts;
};

// A 16-bit byte count (always little-endian unless bigEndian) and that many bytes in the system code page. 1, or
// 0 when the count runs past fileSize or the read fails; a count of 0 leaves out unchanged.
int32_t ReadLegacyString(ZTString& out, ZTImportStream& stream, int32_t bigEndian, int64_t fileSize);

// Each fills info from a stream at its start over a file of fileSize bytes; 1, or 0 when the file ends early or a
// count runs past its end. A short read throws, which the caller answers with 0.
int32_t ReadToneFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks);
int32_t ReadPageFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks);
// folder is the information file's folder: the data file and "icon.jpg" lie in it.
int32_t ReadInfoFileInfo(SMaterialConvertInfo& info, ZTImportStream& stream, int64_t fileSize, RDChunkReader& chunks,
                         const ZTString& folder);

// The whole identification of one path (the last extension decides); 0 when it cannot be read as its extension
// demands, never throwing.
int32_t ReadMaterialInfoAt(SMaterialConvertInfo& info, const ZTString& path, RDChunkReader& chunks);
// The kind and the data path's extension decide.
bool IsMaterialInfoConvertible(const SMaterialConvertInfo& info);
// "lwo", "lws", "obj", "6kt" or "6kh", case folded.
bool IsModelFileExtension(const ZTString& extension);
// The last component equals name, case folded; false on any failure.
bool IsFileNamed(const ZTString& path, const ZTString& name);

} // namespace Zantor::Rhodane
