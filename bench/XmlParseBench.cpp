// The system's guarded XML reading (token by token, watching the document type) beside the library's own
// whole-document parse of the same catalog-like document, at two sizes.
#include "BenchRatioReporter.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <string>

#include "framework/foundation/ZTXmlParser.h"
#include "framework/foundation/ZTXmlText.h"

using namespace Zantor;

namespace {

// Each item brings two attributes, two child elements and an entity reference, so the parsers meet
// more than plain text. Size grows linearly with the count.
std::string CatalogLike(int items) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<archive version=\"2.1.1\"><catalog>";
    for (int i = 0; i < items; ++i)
        text += "<item uuid=\"u" + std::to_string(i) + "\" kind=\"3\"><name>Item " + std::to_string(i) +
                " &amp; more</name><tag>t</tag></item>";
    return text + "</catalog></archive>\n";
}

void BM_GuardedParse(benchmark::State& state) {
    // Called before the parser is built, because Xerces objects need the library initialised; each
    // benchmark does it, as either may be run alone.
    InitializeXml();
    const std::string text = CatalogLike(int(state.range(0)));
    ZTXmlParser parser;
    for (auto _ : state) parser.ParseMemory(text.data(), text.size())->release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_GuardedParse)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_LibraryParse(benchmark::State& state) {
    InitializeXml();
    const std::string text = CatalogLike(int(state.range(0)));
    xercesc::XercesDOMParser parser;
    // Without validation or an external document type, the library's side does little beyond
    // checking well-formedness and building the tree.
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setLoadExternalDTD(false);
    for (auto _ : state) {
        // The last argument, false, leaves the buffer owned by the string, which outlives the
        // source.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "bench", false);
        parser.parse(source);
        // Adopting takes the document from the parser, which would otherwise keep every parsed
        // tree until its own end.
        parser.adoptDocument()->release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LibraryParse)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The argument is part of a benchmark's name, so each size needs its own pair.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_GuardedParse/2000", "BM_LibraryParse/2000"},
                                    {"BM_GuardedParse/8000", "BM_LibraryParse/8000"}});
}
