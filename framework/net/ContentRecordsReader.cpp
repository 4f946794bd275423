#include "framework/net/ContentRecordsReader.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTXmlParser.h"

namespace Zantor {

namespace {

// The most the records and files of one reply may take as structures: a 32 MiB listing of files as the
// service lists them (some 130 bytes of text each) takes 80 MB; empty elements of 8 bytes each would take
// forty times their text.
constexpr size_t kRecordsMemoryBudget = size_t(128) << 20;

std::u16string_view View(const XMLCh* text) {
    return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

// Cut as an element's text is.
ZTString Attribute(const xercesc::Attributes& attributes, const char16_t* name) {
    const std::u16string_view value = View(attributes.getValue(reinterpret_cast<const XMLCh*>(name)));
    if (value.empty()) return ZTString();
    return ZTString(value.data(), int32_t(std::min<size_t>(value.size(), size_t(kReplyTextLimit))));
}

// An element's text is its first text run among its own children (a child element after text ends it),
// cut as the document reader cuts it.
void Keep(ZTString& to, std::u16string_view more) {
    const size_t have = size_t(to.GetLength());
    const size_t room = have < size_t(kReplyTextLimit) ? size_t(kReplyTextLimit) - have : 0;
    to.Append(more.data(), int32_t(std::min(room, more.size())));
}

class RecordsHandler : public xercesc::DefaultHandler {
public:
    RecordsHandler(SContentRecordsReply& out, const ZTContentRecordTarget& target) : m_out(out), m_target(target) {}

    // No exception crosses the library: a record list this process cannot hold stops the reading.
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        Guarded([&] { Start(View(qname), attributes); });
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        Guarded([&] { End(); });
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        Guarded([&] { Text(std::u16string_view(reinterpret_cast<const char16_t*>(chars), length)); });
    }

    bool seenRoot = false;
    bool stop = false;
    bool outOfMemory = false;

private:
    template <class F>
    void Guarded(F f) {
        if (stop) return;
        try {
            f();
        } catch (const std::bad_alloc&) {
            outOfMemory = stop = true;
        }
    }

    void Start(std::u16string_view tag, const xercesc::Attributes& attributes) {
        // A child element ends its parent's first text run, as a node after a text node does.
        if (!m_open.empty()) m_open.back().closed = m_open.back().closed || m_open.back().sawText;
        const size_t depth = m_open.size();  // 0 for the root
        SOpen open;
        if (depth == 0) {
            seenRoot = true;
            m_out.errorNumber = Attribute(attributes, u"errno");
        } else if (IsRecord(depth, tag)) {
            if (!Spend(sizeof(SCloudContentInfo))) return;
            m_record = &m_target();
            m_record->files.clear();
            m_recordDepth = depth;
        } else if (m_record && depth == m_recordDepth + 1) {
            open.sink = FieldOf(tag);
            if (tag == u"cfiles") m_inFiles = true;
        } else if (m_record && m_inFiles && depth == m_recordDepth + 2 && tag == u"cfile") {
            if (!Spend(sizeof(SCloudFileInfo))) return;
            SCloudFileInfo file;
            file.serverDate = Attribute(attributes, u"lastModified");
            file.versionId = Attribute(attributes, u"versionId");
            const ZTString size = Attribute(attributes, u"size");
            file.size = ParseWholeNumber(size);
            file.sizeListed = !IsEmpty(size);
            m_record->files.push_back(std::move(file));
            open.sink = &m_record->files.back().key;
            m_inFile = true;
        } else if (depth == 1 && tag == u"resourceId") {
            m_out.hasResourceId = true;
            open.sink = &m_out.resourceId;
        }
        if (!open.sink && !m_messageSeen && tag == u"message") {
            m_messageSeen = true;
            m_out.message.Clear();
            open.sink = &m_out.message;
        }
        if (open.sink) open.sink->Clear();
        open.permitted = depth == 1 && tag == u"PermittedContent";
        m_open.push_back(open);
    }

    void End() {
        if (m_open.empty()) return;
        m_open.pop_back();
        const size_t depth = m_open.size();
        if (m_inFile && m_record && depth == m_recordDepth + 2) {
            SCloudFileInfo& file = m_record->files.back();
            SlashPathToLocal(file.path, file.key);
            m_inFile = false;
        } else if (m_record && depth == m_recordDepth + 1) {
            m_inFiles = false;
            FinishField();
        } else if (m_record && depth == m_recordDepth) {
            m_record = nullptr;
        }
    }

    void Text(std::u16string_view text) {
        if (m_open.empty()) return;
        SOpen& open = m_open.back();
        open.sawText = true;
        if (!open.closed && open.sink) Keep(*open.sink, text);
    }

    // False, and the reading stopped, once the reply's records pass the budget.
    bool Spend(size_t bytes) {
        m_spent += bytes;
        if (m_spent <= kRecordsMemoryBudget) return true;
        outOfMemory = stop = true;
        return false;
    }

    struct SOpen {
        ZTString* sink = nullptr;
        bool sawText = false;
        bool closed = false;
        bool permitted = false;  // the root's "PermittedContent"
    };

    bool IsRecord(size_t depth, std::u16string_view tag) const {
        if (m_record || tag != u"Content") return false;
        return depth == 1 || (depth == 2 && m_open[1].permitted);
    }

    // The text field a child of a record names; the numbers are read from a text held aside.
    ZTString* FieldOf(std::u16string_view tag) {
        m_numberTag.clear();
        for (const auto& t : ContentRecordTextFields())
            if (tag == t.tag) return &(m_record->*t.field);
        if (tag == u"size" || tag == u"husk" || tag == u"lock" || tag == u"enable") {
            m_numberTag = tag;
            return &m_number;
        }
        return nullptr;
    }

    void FinishField() {
        if (m_numberTag.empty()) return;
        if (m_numberTag == u"size") m_record->size = ParseWholeNumber(m_number);
        else if (m_numberTag == u"husk") m_record->husk = int32_t(ParseWholeNumber(m_number));
        else if (m_numberTag == u"lock") m_record->lock = int32_t(ParseWholeNumber(m_number));
        else m_record->enable = m_number.GetView() == u"1" ? 1 : 0;
        m_numberTag.clear();
    }

    SContentRecordsReply& m_out;
    const ZTContentRecordTarget& m_target;
    std::vector<SOpen> m_open;
    SCloudContentInfo* m_record = nullptr;
    size_t m_recordDepth = 0;
    bool m_inFiles = false, m_inFile = false, m_messageSeen = false;
    size_t m_spent = 0;
    std::u16string m_numberTag;
    ZTString m_number;
};

} // namespace

bool ReadContentRecordsReply(SContentRecordsReply& out, const ZTData& bytes, const ZTContentRecordTarget& target) {
    out = SContentRecordsReply();
    RecordsHandler handler(out, target);
    try {
        ZTXmlParser parser;
        parser.ParseMemoryUntilStopped(bytes.GetBytes(), size_t(bytes.GetSize()), handler, handler.stop);
    } catch (const ZTException&) {
        // Not well-formed, or refused by the parser's rules: no reply.
        return false;
    }
    out.tooLarge = handler.outOfMemory;
    return handler.seenRoot && !handler.outOfMemory;
}

} // namespace Zantor
