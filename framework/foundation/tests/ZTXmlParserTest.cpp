// Event reading that the handler ends by a flag: the reading stops at the event that set it, the parser
// stays usable, and the guards of the whole-document reading still hold.
#include <gtest/gtest.h>

#include <xercesc/sax2/DefaultHandler.hpp>

#include <string>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlParser.h"

using namespace Zantor;

namespace {

class StoppingHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override {
        if (stop) return;
        if (++elements == stopAt) stop = true;
    }
    int elements = 0;
    int stopAt = -1;
    bool stop = false;
};

// Also sees the document type, and refuses one that names an outside definition.
class TypeRefusingHandler : public StoppingHandler {
public:
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const systemId) override {
        if (systemId && *systemId) stop = true;
    }
};

} // namespace

TEST(XmlProgressive, TheHandlerEndsTheReadingByItsFlag) {
    ASSERT_TRUE(InitializeXml());
    ZTXmlParser parser;
    const std::string text = "<r><a/><b/><c/><d/></r>";
    StoppingHandler all;
    EXPECT_TRUE(parser.ParseMemoryUntilStopped(text.data(), text.size(), all, all.stop));
    EXPECT_EQ(all.elements, 5);

    SCOPED_TRACE("early");
    StoppingHandler early;
    early.stopAt = 2;
    EXPECT_FALSE(parser.ParseMemoryUntilStopped(text.data(), text.size(), early, early.stop));
    EXPECT_EQ(early.elements, 2);

    // Refused documents fail as the other readings do; the parser goes on working afterwards.
    for (const std::string& bad : {std::string("<r><a></r>"), std::string("<!DOCTYPE r [<!ENTITY x SYSTEM "
                                                                          "\"file:///etc/hostname\">]><r>&x;</r>")}) {
        StoppingHandler h;
        EXPECT_THROW(parser.ParseMemoryUntilStopped(bad.data(), bad.size(), h, h.stop), ZTException) << bad;
    }
    // The document type reaches a handler that takes it, before any element.
    const std::string typed = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r><a/></r>";
    TypeRefusingHandler refusing;
    EXPECT_FALSE(parser.ParseMemoryUntilStopped(typed.data(), typed.size(), refusing, refusing.stop));
    EXPECT_EQ(refusing.elements, 0);
    StoppingHandler plain;
    EXPECT_TRUE(parser.ParseMemoryUntilStopped(typed.data(), typed.size(), plain, plain.stop));
    EXPECT_EQ(plain.elements, 2);

    SCOPED_TRACE("again");
    StoppingHandler again;
    EXPECT_TRUE(parser.ParseMemoryUntilStopped(text.data(), text.size(), again, again.stop));
    EXPECT_EQ(again.elements, 5);
}
