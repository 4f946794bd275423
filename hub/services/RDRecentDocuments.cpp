#include "hub/services/RDRecentDocuments.h"

namespace Zantor::Rhodane {

namespace {
SRecentDocumentSource g_source;
} // namespace

void SetRecentDocumentSource(SRecentDocumentSource source) { g_source = std::move(source); }

void SaveRecentDocumentThumbnails(int32_t limit) {
    if (g_source.save) g_source.save(limit);
}

void GetRecentDocuments(SDocumentRecentList& list) {
    if (!g_source.get) return;
    SDocumentRecentList copies;
    if (g_source.get(copies)) list = std::move(copies);
}

} // namespace Zantor::Rhodane
