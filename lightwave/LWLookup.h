#pragma once
// Indexes beside the context's lists of surfaces, tags, clips and envelopes: the last entry for appends,
// the entries by position and by name for lookups. Built from the lists on first use; the functions that
// add to a list add here too, and whatever changes a list otherwise forgets its index.
#include <cstdint>

struct LWObjectContext;
struct LWSurface;
struct LWTag;
struct LWClipEntry;
struct LWEnvelopeEntry;

// The first surface of the name as stored (already cut to the field); null when none.
LWSurface* LWLookupSurface(LWObjectContext* ctx, const char* storedName);
// The first surface with the id; null when none.
LWSurface* LWLookupSurfaceById(LWObjectContext* ctx, int32_t id);
// Links the surface last.
void LWLookupAppendSurface(LWObjectContext* ctx, LWSurface* surface);
void LWLookupForgetSurfaces(LWObjectContext* ctx);

// The first tag of the stored name and the type; null when none.
LWTag* LWLookupTag(LWObjectContext* ctx, const char* storedName, uint32_t type);
LWTag* LWLookupTagById(LWObjectContext* ctx, int32_t id);
void LWLookupAppendTag(LWObjectContext* ctx, LWTag* tag);
void LWLookupForgetTags(LWObjectContext* ctx);

LWClipEntry* LWLookupClipAt(LWObjectContext* ctx, int32_t position);
void LWLookupAppendClip(LWObjectContext* ctx, LWClipEntry* clip);
void LWLookupForgetClips(LWObjectContext* ctx);

LWEnvelopeEntry* LWLookupEnvelopeAt(LWObjectContext* ctx, int32_t position);
void LWLookupAppendEnvelope(LWObjectContext* ctx, LWEnvelopeEntry* envelope);
void LWLookupForgetEnvelopes(LWObjectContext* ctx);

// Makes the context's indexes (empty until used), so that a copy taken next shares them with it.
void LWLookupEnsure(LWObjectContext* ctx);
// Frees the indexes (the lists stay).
void LWLookupFree(LWObjectContext* ctx);
