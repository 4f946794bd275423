#include "framework/foundation/ZTXmlParser.h"

#include "framework/foundation/ZTFilePath.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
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

#include <vector>

#include "framework/foundation/ZTData.h"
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

class WatchedDomParser : public XercesDOMParser {
public:
    explicit WatchedDomParser(SGrowthWatch& watch) : m_watch(watch) {}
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

} // namespace

class ZTXmlParser::Private {
public:
    Private() : dom(watch), declarations(watch) {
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
    }
    bool Refused() const { return errors.fatal > 0 || resolver.requests > 0 || watch.declared; }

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

    SGrowthWatch watch;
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
    Private& p = *m_private;
    p.Begin();
    bool thrown = false;
    try {
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
        p.ParseDom(source);
    } catch (...) {
        thrown = true;
    }
    if (thrown || p.Refused()) {
        p.dom.resetDocumentPool();
        Fail();
    }
    DOMDocument* document = p.dom.adoptDocument();
    if (!document) Fail();
    return document;
}

DOMDocument* ZTXmlParser::ParseSource(const InputSource& source, ErrorHandler& reporter) {
    Private& p = *m_private;
    p.Begin();
    p.errors.forward = &reporter;
    bool thrown = false;
    try {
        p.ParseDom(source);
    } catch (...) {
        // The library's own exceptions; the refusal below reports them as one.
        thrown = true;
    }
    p.errors.forward = nullptr;
    if (thrown || p.Refused()) {
        p.dom.resetDocumentPool();
        Fail();
    }
    DOMDocument* document = p.dom.adoptDocument();
    if (!document) Fail();
    return document;
}

DOMDocument* ZTXmlParser::ParseFile(const ZTString& path) {
    ZTData bytes;
    ReadFileContent(bytes, path);
    return ParseMemory(bytes.GetBytes(), size_t(bytes.GetSize()));
}

void ZTXmlParser::ParseMemoryWithHandler(const void* bytes, size_t count, ContentHandler& handler) {
    Private& p = *m_private;
    SAX2XMLReader& reader = p.Sax();
    p.Begin();
    bool thrown = false;
    try {
        reader.setContentHandler(&handler);
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
        static const bool kNever = false;
        p.ParseSax(source, kNever);
    } catch (...) {
        thrown = true;
    }
    reader.setContentHandler(nullptr);
    if (thrown || p.Refused()) Fail();
}

bool ZTXmlParser::ParseMemoryUntilStopped(const void* bytes, size_t count, ContentHandler& handler,
                                          const bool& stop) {
    Private& p = *m_private;
    SAX2XMLReader& reader = p.Sax();
    p.Begin();
    bool thrown = false;
    bool stopped = false;
    try {
        reader.setContentHandler(&handler);
        // A handler that also takes the document type sees it, and may stop there.
        reader.setLexicalHandler(dynamic_cast<LexicalHandler*>(&handler));
        MemBufInputSource source(static_cast<const XMLByte*>(bytes), XMLSize_t(count), "memory", false);
        stopped = p.ParseSax(source, stop);
    } catch (...) {
        thrown = true;
    }
    reader.setContentHandler(nullptr);
    reader.setLexicalHandler(nullptr);
    if (thrown || p.Refused()) Fail();
    return !stopped;
}

void ZTXmlParser::ParseFileWithHandler(const ZTString& path, ContentHandler& handler) {
    ZTData bytes;
    ReadFileContent(bytes, path);
    ParseMemoryWithHandler(bytes.GetBytes(), size_t(bytes.GetSize()), handler);
}

std::unique_ptr<ZTXmlParser> CreateXmlParser() { return std::make_unique<ZTXmlParser>(); }

} // namespace Zantor
