#include "framework/foundation/ZTXmlParser.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/DeclHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDAttDef.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <climits>
#include <vector>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"

namespace Zantor {

using namespace xercesc;

namespace {

// Every external entity is answered with nothing and counted, so that the document can be refused.
class RefusingResolver : public XMLEntityResolver, public EntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier*) override { return Refuse(); }
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override { return Refuse(); }
    int requests = 0;

private:
    InputSource* Refuse() {
        ++requests;
        static const XMLByte nothing[1] = {0};
        return new MemBufInputSource(nothing, 0, "refused", false);
    }
};

// Records failures instead of throwing through the library, and tells a caller's reporter of every one.
class RecordingErrors : public ErrorHandler {
public:
    void warning(const SAXParseException& e) override {
        if (forward) forward->warning(e);
    }
    void error(const SAXParseException& e) override {
        if (forward) forward->error(e);
    }
    void fatalError(const SAXParseException& e) override {
        ++fatal;
        if (forward) forward->fatalError(e);
    }
    void resetErrors() override { fatal = 0; }
    int fatal = 0;
    ErrorHandler* forward = nullptr;
};

// A document type that makes a document grow past its own size as it is read: an entity declaration
// (each reference repeats the entity, nested ones multiply) or an attribute default (given to every
// element without the attribute). No format the system reads declares one, so such a document is refused
// once its document type is read, before any of its content.
struct SGrowthWatch {
    void Entity() { declared = true; }
    void AttributeDefault(const XMLCh* value) {
        if (value) declared = true;
    }
    bool declared = false;
};

// Elements open at once: past the limit a document is refused at its next element. Each open element
// costs the library a level of its own (a tree of a few hundred bytes each, a reading of events a walk
// down every level), so that a document of nothing but nesting would cost far more than its size.
struct SNestingWatch {
    // Whether one more element may open.
    bool Open() {
        if (depth >= ZTXmlParser::kDeepestNesting) {
            tooDeep = true;
            return false;
        }
        ++depth;
        return true;
    }
    void Close() {
        if (depth > 0) --depth;
    }
    size_t depth = 0;
    bool tooDeep = false;
};

class WatchedDomParser : public XercesDOMParser {
public:
    WatchedDomParser(SGrowthWatch& watch, SNestingWatch& nesting) : m_watch(watch), m_nesting(nesting) {}
    void startElement(const XMLElementDecl& element, const unsigned int uri, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override {
        if (!m_nesting.Open()) return;
        // An empty element closes at once: the library tells of no end.
        if (isEmpty) m_nesting.Close();
        XercesDOMParser::startElement(element, uri, prefix, attributes, count, isEmpty, isRoot);
    }
    void endElement(const XMLElementDecl& element, const unsigned int uri, const bool isRoot,
                    const XMLCh* const prefix) override {
        m_nesting.Close();
        XercesDOMParser::endElement(element, uri, isRoot, prefix);
    }
    // An ignored declaration (a predefined entity or an attribute declared again) defines nothing; the
    // event reading does not tell of it either.
    void entityDecl(const DTDEntityDecl& entity, bool isParameter, bool isIgnored) override {
        if (!isIgnored) m_watch.Entity();
        XercesDOMParser::entityDecl(entity, isParameter, isIgnored);
    }
    void attDef(const DTDElementDecl& element, const DTDAttDef& attribute, bool ignoring) override {
        if (!ignoring) m_watch.AttributeDefault(attribute.getValue());
        XercesDOMParser::attDef(element, attribute, ignoring);
    }

private:
    SGrowthWatch& m_watch;
    SNestingWatch& m_nesting;
};

// The caller's handler behind a watch of the nesting: an element too deep reaches it no more.
class NestingWatchedHandler : public ContentHandler {
public:
    NestingWatchedHandler(ContentHandler& handler, SNestingWatch& nesting) : m_handler(handler), m_nesting(nesting) {}
    void characters(const XMLCh* const chars, const XMLSize_t length) override { m_handler.characters(chars, length); }
    void endDocument() override { m_handler.endDocument(); }
    void endElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const qname) override {
        m_nesting.Close();
        m_handler.endElement(uri, local, qname);
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
        m_handler.ignorableWhitespace(chars, length);
    }
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
        m_handler.processingInstruction(target, data);
    }
    void setDocumentLocator(const Locator* const locator) override { m_handler.setDocumentLocator(locator); }
    void startDocument() override { m_handler.startDocument(); }
    void startElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const qname,
                      const Attributes& attributes) override {
        if (m_nesting.Open()) m_handler.startElement(uri, local, qname, attributes);
    }
    void startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) override {
        m_handler.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const XMLCh* const prefix) override { m_handler.endPrefixMapping(prefix); }
    void skippedEntity(const XMLCh* const name) override { m_handler.skippedEntity(name); }

private:
    ContentHandler& m_handler;
    SNestingWatch& m_nesting;
};

class WatchedDeclarations : public DeclHandler, public DTDHandler {
public:
    explicit WatchedDeclarations(SGrowthWatch& watch) : m_watch(watch) {}
    void elementDecl(const XMLCh* const, const XMLCh* const) override {}
    void attributeDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const,
                       const XMLCh* const value) override {
        m_watch.AttributeDefault(value);
    }
    void internalEntityDecl(const XMLCh* const, const XMLCh* const) override { m_watch.Entity(); }
    void externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override { m_watch.Entity(); }
    void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        m_watch.Entity();
    }
    void resetDocType() override {}

private:
    SGrowthWatch& m_watch;
};

[[noreturn]] void Fail() { throw ZTException(1, "", 0, ""); }

// A file read piece by piece as the parse asks for it: no copy of the whole is held. The file is opened
// before the parse, so that a refused open reaches the caller as it is. What is read is the size the file
// had then, as a whole reading would take it (a pipe or a device, of size 0, gives nothing and cannot
// hold the parse); a read that fails before that end is recorded, since the library cannot tell it from
// the end.
class FileInputSource : public InputSource {
public:
    explicit FileInputSource(const ZTString& path)
        : InputSource("file"), m_path(path),
          m_file(std::make_unique<ZTFileHandle>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0)) {}
    BinInputStream* makeStream() const override {
        // The library asks once per parse.
        if (!m_file) return nullptr;
        return new Stream(std::move(m_file), m_failed);
    }
    uint64_t GetSize() const { return m_file ? m_file->GetSize() : 0; }
    // A file over the size a whole reading takes is refused before it is read, by either reading, as the
    // whole reading refused it.
    void RefuseOverWholeReadingSize() const {
        if (GetSize() > uint64_t(INT32_MAX)) throw ZTFileException(100, "", 0, "", m_path);
    }
    bool Failed() const { return m_failed; }
    // Runs the parse; a refusal that a failed read caused is reported as that read's failure.
    template <class Parse>
    auto Run(Parse parse) const -> decltype(parse()) {
        try {
            return parse();
        } catch (const ZTException&) {
            if (m_failed) throw ZTFileException(100, "", 0, "", m_path);
            throw;
        }
    }

private:
    class Stream : public BinInputStream {
    public:
        Stream(std::unique_ptr<ZTFileHandle> file, bool& failed)
            : m_file(std::move(file)), m_failed(failed), m_size(m_file->GetSize()) {}
        XMLFilePos curPos() const override { return m_position; }
        XMLSize_t readBytes(XMLByte* const to, const XMLSize_t most) override {
            const uint64_t left = m_size - m_position;
            if (left == 0) return 0;
            const int32_t n = m_file->Read(to, int32_t(std::min<uint64_t>({uint64_t(most), left, uint64_t(INT32_MAX)})));
            if (n <= 0) {
                m_failed = true;
                return 0;
            }
            m_position += uint64_t(n);
            return XMLSize_t(n);
        }
        const XMLCh* getContentType() const override { return nullptr; }

    private:
        std::unique_ptr<ZTFileHandle> m_file;
        bool& m_failed;
        const uint64_t m_size;
        uint64_t m_position = 0;
    };

    ZTString m_path;
    mutable std::unique_ptr<ZTFileHandle> m_file;
    mutable bool m_failed = false;
};

} // namespace

class ZTXmlParser::Private {
public:
    Private() : dom(watch, nesting), declarations(watch) {
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        dom.setValidationScheme(XercesDOMParser::Val_Never);
        dom.setDoSchema(false);
        dom.setLoadSchema(false);
        dom.setLoadExternalDTD(false);
        dom.setDisableDefaultEntityResolution(true);
        dom.setXMLEntityResolver(&resolver);
        dom.setSecurityManager(&security);
        dom.setCreateEntityReferenceNodes(false);
        dom.setErrorHandler(&errors);
        dom.setExitOnFirstFatalError(true);
    }
    ~Private() {
        if (sax) delete sax;
    }

    SAX2XMLReader& Sax() {
        if (!sax) {
            sax = XMLReaderFactory::createXMLReader();
            sax->setFeature(XMLUni::fgSAX2CoreValidation, false);
            sax->setFeature(XMLUni::fgXercesSchema, false);
            sax->setFeature(XMLUni::fgXercesLoadSchema, false);
            sax->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
            sax->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
            sax->setProperty(XMLUni::fgXercesSecurityManager, &security);
            sax->setEntityResolver(&resolver);
            sax->setErrorHandler(&errors);
            sax->setDTDHandler(&declarations);
        }
        return *sax;
    }

    void Begin() {
        errors.resetErrors();
        resolver.requests = 0;
        watch.declared = false;
        nesting = SNestingWatch();
    }
    bool Refused() const { return errors.fatal > 0 || resolver.requests > 0 || watch.declared || nesting.tooDeep; }

    // Token by token, so that a refusal ends the reading at once: the document type is the first token.
    void ParseDom(const InputSource& source) {
        XMLPScanToken token;
        bool more = dom.parseFirst(source, token);
        while (more && !Refused()) more = dom.parseNext(token);
        if (more) dom.parseReset(token);
    }
    // The same for events; true when stop ended the reading.
    bool ParseSax(const InputSource& source, const bool& stop) {
        SAX2XMLReader& reader = Sax();
        // Given again each time: the reader stops telling of declarations when the lexical handler goes.
        reader.setDeclarationHandler(&declarations);
        XMLPScanToken token;
        bool more = reader.parseFirst(source, token);
        while (more && !stop && !Refused()) more = reader.parseNext(token);
        // A reading left midway must be reset, or the next one on this reader fails.
        if (more) reader.parseReset(token);
        return stop;
    }

    // The document of the source; a refused one fails.
    DOMDocument* Document(const InputSource& source, ErrorHandler* reporter = nullptr) {
        Begin();
        errors.forward = reporter;
        bool thrown = false;
        try {
            ParseDom(source);
        } catch (...) {
            // The library's own exceptions; the refusal below reports them as one.
            thrown = true;
        }
        errors.forward = nullptr;
        if (thrown || Refused()) {
            dom.resetDocumentPool();
            Fail();
        }
        DOMDocument* document = dom.adoptDocument();
        if (!document) Fail();
        return document;
    }
    // The events of the source to the handler until stop holds (true then); a refused source fails. With
    // lexical, a handler that also takes the document type sees it, and may stop there.
    bool Events(const InputSource& source, ContentHandler& handler, const bool& stop, bool lexical) {
        SAX2XMLReader& reader = Sax();
        Begin();
        bool thrown = false;
        bool stopped = false;
        NestingWatchedHandler watched(handler, nesting);
        try {
            reader.setContentHandler(&watched);
            if (lexical) reader.setLexicalHandler(dynamic_cast<LexicalHandler*>(&handler));
            stopped = ParseSax(source, stop);
        } catch (...) {
            thrown = true;
        }
        reader.setContentHandler(nullptr);
        reader.setLexicalHandler(nullptr);
        if (thrown || Refused()) Fail();
        return stopped;
    }

    SGrowthWatch watch;
    SNestingWatch nesting;
    SecurityManager security;
    RefusingResolver resolver;
    RecordingErrors errors;
    WatchedDomParser dom;
    WatchedDeclarations declarations;
    SAX2XMLReader* sax = nullptr;
};

ZTXmlParser::ZTXmlParser() : m_private(std::make_unique<Private>()) {}

ZTXmlParser::~ZTXmlParser() = default;

DOMDocument* ZTXmlParser::ParseMemory(const void* bytes, size_t count) {
    const MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
    return m_private->Document(source);
}

DOMDocument* ZTXmlParser::ParseSource(const InputSource& source, ErrorHandler& reporter) {
    return m_private->Document(source, &reporter);
}

DOMDocument* ZTXmlParser::ParseFile(const ZTString& path) {
    const FileInputSource source(path);
    source.RefuseOverWholeReadingSize();
    DOMDocument* document = source.Run([&] { return m_private->Document(source); });
    if (source.Failed()) {
        document->release();
        throw ZTFileException(100, "", 0, "", path);
    }
    return document;
}

namespace {
const bool kNeverStop = false;
} // namespace

void ZTXmlParser::ParseMemoryWithHandler(const void* bytes, size_t count, ContentHandler& handler) {
    const MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
    m_private->Events(source, handler, kNeverStop, false);
}

bool ZTXmlParser::ParseMemoryUntilStopped(const void* bytes, size_t count, ContentHandler& handler,
                                          const bool& stop) {
    const MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
    return !m_private->Events(source, handler, stop, true);
}

void ZTXmlParser::ParseFileWithHandler(const ZTString& path, ContentHandler& handler) {
    const FileInputSource source(path);
    source.RefuseOverWholeReadingSize();
    source.Run([&] { return m_private->Events(source, handler, kNeverStop, false); });
    // The events given so far came from the file; a read that failed after them still fails the parse.
    if (source.Failed()) throw ZTFileException(100, "", 0, "", path);
}

std::unique_ptr<ZTXmlParser> CreateXmlParser() { return std::make_unique<ZTXmlParser>(); }

} // namespace Zantor
