#pragma once
// The one parser set-up of the system; every XML parse goes through it. Nothing outside the document is
// loaded (no external DTD, no external entities, no schemas); a document type that declares an entity or
// an attribute default, by which a document grows past its own size as it is read, is refused before any
// content is read; a document nested deeper than kDeepestNesting is refused at its first element too deep;
// and a document that breaks these rules or is not well-formed fails with ZTException code 1. The library
// is started once for the process (Zantor::InitializeXml).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTXmlText.h"

XERCES_CPP_NAMESPACE_BEGIN
class ContentHandler;
class ErrorHandler;
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace Zantor {

class ZTXmlParser {
public:
    // Entity references expanded per document at most (a second guard: no document that declares an
    // entity is read).
    static constexpr size_t kEntityExpansionLimit = 10000;
    // Elements open at once at most: twice the deepest document the system writes, a pose of 1024 nodes
    // one inside the other.
    static constexpr size_t kDeepestNesting = 2048;

    ZTXmlParser();
    ~ZTXmlParser();
    ZTXmlParser(const ZTXmlParser&) = delete;
    ZTXmlParser& operator=(const ZTXmlParser&) = delete;

    // The document belongs to the caller (release it). The file is read through the system's file calls,
    // piece by piece as the parse goes (a file too large for one document is refused unread).
    xercesc::DOMDocument* ParseFile(const ZTString& path);
    xercesc::DOMDocument* ParseMemory(const void* bytes, size_t count);
    // The bytes of the caller's source, under the same rules; every problem the library reports (warnings
    // included) also reaches reporter, which records it and must not throw.
    xercesc::DOMDocument* ParseSource(const xercesc::InputSource& source, xercesc::ErrorHandler& reporter);

    // The same reading as a stream of events to the caller's handler, which must not throw. The file is
    // never held whole: a read that fails midway fails the parse after the events that came before it. A
    // file too large for one document is refused unread here too.
    void ParseFileWithHandler(const ZTString& path, xercesc::ContentHandler& handler);
    void ParseMemoryWithHandler(const void* bytes, size_t count, xercesc::ContentHandler& handler);
    // Event by event, so that the handler ends the reading by setting stop (it must not throw through the
    // library); a handler that is also a lexical handler receives the document type too. True when the
    // document was read to its end, false when stop ended it; a refused document fails as above.
    bool ParseMemoryUntilStopped(const void* bytes, size_t count, xercesc::ContentHandler& handler, const bool& stop);

private:
    class Private;
    std::unique_ptr<Private> m_private;
};

std::unique_ptr<ZTXmlParser> CreateXmlParser();

} // namespace Zantor
