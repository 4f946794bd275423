// The readers of the web service's XML and JSON replies, the first byte choosing which: the status of an
// XML reply, content records, and the JSON replies about sign-in, tokens and notifications; content lists and
// totals; upload, begin, add and storage replies; the print announcement; and the readers of reply files (material,
// fanzine, content item, downloaded file).
#include <xercesc/dom/DOM.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzKit.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/ContentUploads.h"
#include "framework/net/PrintDataUpload.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

// Gives the same bytes to the XML readers and then to the JSON ones, whichever format they
// resemble. The cast to int32_t cannot overflow because the caller caps the input at 1 MiB.
void ReadShared(const uint8_t* data, size_t size) {
    const ZTData reply(data, int32_t(size));
    ZTString message;
    ParseXMLReplyStatus(message, reply);
    // A null document skips only the content records; the JSON readers below still run.
    if (xercesc::DOMDocument* document = ParseXMLReply(reply)) {
        if (const xercesc::DOMElement* root = document->getDocumentElement()) {
            // One record serves every call, so the parser also meets a record that an earlier
            // element may have filled. The root is tried as a record itself, then its direct child
            // elements: <a><b/><c/></a> gives three calls, for a, b and c.
            SCloudContentInfo record;
            ParseContentRecord(record, *root);
            for (const xercesc::DOMElement* e = root->getFirstElementChild(); e; e = e->getNextElementSibling())
                ParseContentRecord(record, *e);
        }
        // The document owns root and every element walked above, so it is released only after the
        // last of them is used.
        document->release();
    }
    auto stream = std::make_shared<ZTDataStream>();
    stream->Write(data, int32_t(size));
    ParseLoginReply(stream);
    int32_t notification = 0, direct = 0;
    ParseNotificationReply(stream, notification, direct);
}

// The bytes as a reply file of the process's own.
const ZTString& ReplyFile(const uint8_t* data, size_t size) {
    // Made once per process and reused for each input. mkstemp creates the file, but only its name
    // is kept, so the descriptor is closed at once.
    static const std::string path = [] {
        std::string namePattern = fuzzkit::ScratchPattern("cloud-reply-fuzz-XXXXXX");
        char* name = namePattern.data();
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    static const ZTString windowsPath(std::u16string_view(w32c::ToWindowsPath(path)));
    // Opening with "wb" truncates, so a short reply keeps no tail of a longer one before it, and
    // closing flushes the bytes before a reader gets the path.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return windowsPath;
}

} // namespace

// No reader's answer is checked and nothing is caught here: an input fails by crashing, or by an
// exception that leaves a reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = InitializeXml();
    if (!started || size < 1 || size > (1 << 20)) return 0;
    // The remainder picks the reader, so a first byte of 13 gives 5, the print reply. Renumbering
    // the cases would send inputs already collected to other readers.
    const uint8_t choice = data[0] % 8;
    // The choosing byte is not part of the reply. An input of one byte therefore tests its reader
    // with an empty reply.
    ++data, --size;
    const ZTData reply(data, int32_t(size));
    ZTString message, text, other, third;
    SCloudContentInfo record;
    switch (choice) {
    case 0:
        ReadShared(data, size);
        break;
    case 1: {
        std::vector<SCloudContentInfo> records;
        ParseContentListReply(message, records, reply);
        break;
    }
    case 2: {
        int64_t total = 0;
        ParseContentTotalsReply(message, total, text, reply);
        break;
    }
    case 3:
        ParseUploadReply(message, record, reply);
        // Takes message and record as the reader above left them, not fresh ones.
        ParseUploadBeginReply(message, text, record, reply);
        break;
    case 4: {
        ZTStringList names, values;
        ParseUploadAddReply(text, names, values, reply);
        ParseStorageReply(message, reply);
        break;
    }
    case 5:
        ParsePrintUploadReply(text, other, third, reply);
        break;
    case 6: {
        // Written once for all three readers, which take the file's path instead of the bytes in
        // memory.
        const ZTString& path = ReplyFile(data, size);
        ReadMaterialUploadReply(message, text, path);
        ReadFanzineUploadReply(message, other, path);
        ReadContentItemReply(message, path);
        break;
    }
    // Only 7 gets here, since the remainder of 8 is at most 7.
    default:
        IsAcceptedDownload(ReplyFile(data, size));
        break;
    }
    return 0;
}
