/*
 * Converts a clip body between its bytes and an LWClip, whose members point to separately
 * allocated records, null where a sub-chunk is absent. LWClipParse fills the records; LWClipSize
 * stores a payload length in each record present; LWClipSerialise calls it first and writes its
 * headers from those lengths. Reading and writing must keep the same field order for a body to
 * survive a round trip. The clip-level functions reach the clip table through the context, use an
 * LWClip as a working copy and release it with LWClipFree.
 */
#include "lightwave/LWClip.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "lightwave/LWByteStream.h"
#include "lightwave/LWFormat.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWSubChunks.h"
#include "lightwave/LWText.h"

namespace {

// A three-letter name is padded with a space, as in "HUE ", so that the id keeps its four
// characters.
constexpr uint32_t kSTIL = LWId('S', 'T', 'I', 'L'), kISEQ = LWId('I', 'S', 'E', 'Q'), kANIM = LWId('A', 'N', 'I', 'M'),
                   kXREF = LWId('X', 'R', 'E', 'F'), kSTCC = LWId('S', 'T', 'C', 'C'), kCONT = LWId('C', 'O', 'N', 'T'),
                   kBRIT = LWId('B', 'R', 'I', 'T'), kSATR = LWId('S', 'A', 'T', 'R'), kHUE = LWId('H', 'U', 'E', ' '),
                   kGAMM = LWId('G', 'A', 'M', 'M'), kNEGA = LWId('N', 'E', 'G', 'A'), kCROP = LWId('C', 'R', 'O', 'P'),
                   kALPH = LWId('A', 'L', 'P', 'H'), kCOMP = LWId('C', 'O', 'M', 'P'), kIFLT = LWId('I', 'F', 'L', 'T'),
                   kPFLT = LWId('P', 'F', 'L', 'T'), kFLAG = LWId('F', 'L', 'A', 'G'), kTIME = LWId('T', 'I', 'M', 'E'),
                   kAMOD = LWId('A', 'M', 'O', 'D');

// The filter owns its data block, which has to go while f can still be read. Nulling the caller's
// pointer makes a second call on the same slot do nothing.
void FreeFilter(LWClipFilter*& f) {
    if (f) free(f->data);
    free(f);
    f = nullptr;
}

// Visits the records that share the LWClipValue layout, so sizing, writing and dumping keep the
// same set and order. Absent records arrive as null and the callback must test for that. The clip
// is const but its records are not, which lets LWClipSize store sizes through this.
template <typename F>
void ForEachValue(const LWClip* clip, F f) {
    f(kCONT, clip->cont);
    f(kBRIT, clip->brit);
    f(kSATR, clip->satr);
    f(kHUE, clip->hue);
    f(kGAMM, clip->gamm);
}

// Reads the server name and flags, then takes what remains of the sub-chunk as raw data. The
// caller passes in before the consumed count from the start of the payload, so the rest can be
// measured against size.
void ReadFilter(LWClipFilter*& slot, uint16_t size, int32_t before, LWMemCursor* c) {
    // A repeated filter sub-chunk replaces the earlier one, whose data block would otherwise be
    // lost.
    FreeFilter(slot);
    LWClipFilter* f = LWFreshPart(slot);
    // Without a record the fields are still read, into a local one. Its data block is freed at the
    // end because no slot owns it.
    LWClipFilter ignored{};
    if (!f) f = &ignored;
    LWMemReadS0(f->server, sizeof f->server, c);
    LWMemReadU2(&f->flags, 1, c);
    f->dataLength = LWReadRestOfSubChunk(c, size, before, f->data);
    f->size = size;
    if (f == &ignored) free(ignored.data);
}

int32_t NameSize(const char* text) { return LWPaddedStringSize(text); }

// A path converted to native form into out.
void Native(const char* path, char* out, int32_t capacity) {
    LWPathRequest r{};
    r.source = path;
    r.output = out;
    r.outputCapacity = uint32_t(capacity);
    // A failed conversion gives an empty string, so out needs room for at least one character.
    if (!LWPathOp(LW_PATH_TO_NATIVE, &r)) out[0] = '\0';
}

void Portable(const char* path, char* out, int32_t capacity) {
    LWPathRequest r{};
    r.source = path;
    r.output = out;
    r.outputCapacity = uint32_t(capacity);
    if (!LWPathOp(LW_PATH_TO_PORTABLE, &r)) out[0] = '\0';
}

} // namespace

// Clears clip without freeing anything, so a clip that still owns records must go through
// LWClipFree first. The records made here belong to the caller. Returns clip itself.
LWClip* LWClipParse(LWObjectContext* ctx, int32_t size, const void* body, LWClip* clip) {
    memset(clip, 0, sizeof *clip);
    LWMemCursor c;
    // A null body is read as an empty one whatever size says, which yields a clip with no records.
    LWMemInit(&c, const_cast<void*>(body), body ? size : 0);
    LWWalkSubChunks(ctx, &c, [&](uint32_t id, uint16_t chunkSize, LWMemCursor* m) {
        const int32_t before = m->consumed;
        auto value = [&](LWClipValue*& slot) {
            if (LWClipValue* v = LWFreshPart(slot)) {
                v->size = chunkSize;
                LWMemReadF4(&v->value, 1, m);
                LWMemReadVX(&v->envelope, m);
            }
        };
        switch (id) {
        case kSTIL:
            if (LWClipStil* r = LWFreshPart(clip->stil)) {
                r->size = chunkSize;
                LWMemReadS0(r->name, sizeof r->name, m);
            }
            return true;
        case kISEQ:
            if (LWClipIseq* r = LWFreshPart(clip->iseq)) {
                r->size = chunkSize;
                LWMemReadBytes(&r->digits, 1, m);
                LWMemReadBytes(&r->flags, 1, m);
                LWMemReadI2(&r->offset, 1, m);
                LWMemReadI2(&r->reserved, 1, m);
                LWMemReadI2(&r->start, 1, m);
                LWMemReadI2(&r->end, 1, m);
                LWMemReadS0(r->prefix, sizeof r->prefix, m);
                LWMemReadS0(r->suffix, sizeof r->suffix, m);
            }
            return true;
        case kANIM:
            if (LWClipAnim* r = LWFreshPart(clip->anim)) {
                r->size = chunkSize;
                LWMemReadS0(r->name, sizeof r->name, m);
                LWMemReadS0(r->server, sizeof r->server, m);
            }
            return true;
        case kXREF:
            if (LWClipXref* r = LWFreshPart(clip->xref)) {
                r->size = chunkSize;
                LWMemReadU4(&r->index, 1, m);
                LWMemReadS0(r->name, sizeof r->name, m);
            }
            return true;
        case kSTCC:
            if (LWClipStcc* r = LWFreshPart(clip->stcc)) {
                r->size = chunkSize;
                LWMemReadI2(&r->low, 1, m);
                LWMemReadI2(&r->high, 1, m);
                LWMemReadS0(r->name, sizeof r->name, m);
            }
            return true;
        case kCONT: value(clip->cont); return true;
        case kBRIT: value(clip->brit); return true;
        case kSATR: value(clip->satr); return true;
        case kHUE: value(clip->hue); return true;
        case kGAMM: value(clip->gamm); return true;
        case kNEGA:
        case kAMOD:
            // Both ids carry one 16-bit word. The conditional picks the slot itself, not a copy of
            // its pointer, so the new record lands in the clip.
            if (LWClipWord* r = LWFreshPart(id == kNEGA ? clip->nega : clip->amod)) {
                r->size = chunkSize;
                LWMemReadU2(&r->value, 1, m);
            }
            return true;
        case kCROP:
            if (LWClipCrop* r = LWFreshPart(clip->crop)) {
                r->size = chunkSize;
                LWMemReadF4(r->values, 4, m);
            }
            return true;
        case kALPH:
            if (LWClipAlpha* r = LWFreshPart(clip->alph)) {
                r->size = chunkSize;
                LWMemReadVX(&r->index, m);
            }
            return true;
        case kCOMP:
            if (LWClipComp* r = LWFreshPart(clip->comp)) {
                r->size = chunkSize;
                LWMemReadVX(&r->index, m);
                LWMemReadF4(&r->opacity, 1, m);
                LWMemReadVX(&r->envelope, m);
            }
            return true;
        case kIFLT: ReadFilter(clip->iflt, chunkSize, before, m); return true;
        case kPFLT: ReadFilter(clip->pflt, chunkSize, before, m); return true;
        case kFLAG:
            if (LWClipFlag* r = LWFreshPart(clip->flag)) {
                r->size = chunkSize;
                LWMemReadU4(&r->flags, 1, m);
            }
            return true;
        case kTIME:
            if (LWClipTime* r = LWFreshPart(clip->time)) {
                r->size = chunkSize;
                LWMemReadF4(&r->start, 1, m);
                LWMemReadF4(&r->duration, 1, m);
                LWMemReadF4(&r->rate, 1, m);
            }
            return true;
        default:
            // Tells the walker that the id is not handled here. The other cases return true even
            // when no record could be made.
            return false;
        }
    });
    return clip;
}

// Returns the length of the whole body and rewrites the size field of the records present, which
// is why clip is not const. Sizes left from parsing are replaced, so edited or newly built records
// get lengths that follow their present contents.
int32_t LWClipSize(LWObjectContext*, LWClip* clip) {
    int64_t total = 0;
    // The 6 bytes are the sub-chunk header, a four-byte id and a two-byte length. A crop record
    // has 16 bytes of payload, so it adds 22.
    auto add = [&](auto* record, int64_t size) {
        if (!record) return;
        record->size = uint16_t(size);
        total += 6 + int64_t(record->size);
    };
    // The outer null tests are needed where the size expression itself reads the record, since
    // arguments are evaluated before add sees the pointer. Records of fixed size, such as nega, go
    // straight in.
    if (clip->stil) add(clip->stil, NameSize(clip->stil->name));
    // The 10 is two single bytes plus four 16-bit words. With strings taking 6 and 4 bytes, the
    // payload is 20 and the sub-chunk 26.
    if (clip->iseq) add(clip->iseq, 10 + NameSize(clip->iseq->prefix) + NameSize(clip->iseq->suffix));
    if (clip->anim) add(clip->anim, NameSize(clip->anim->name) + NameSize(clip->anim->server));
    if (clip->xref) add(clip->xref, 4 + NameSize(clip->xref->name));
    if (clip->stcc) add(clip->stcc, 4 + NameSize(clip->stcc->name));
    ForEachValue(clip, [&](uint32_t, LWClipValue* v) {
        if (v) add(v, 4 + LWVXSize(v->envelope));
    });
    add(clip->nega, 2);
    add(clip->crop, 16);
    if (clip->alph) add(clip->alph, LWVXSize(clip->alph->index));
    if (clip->comp) add(clip->comp, 4 + LWVXSize(clip->comp->index) + LWVXSize(clip->comp->envelope));
    for (LWClipFilter* f : {clip->iflt, clip->pflt})
        if (f) add(f, NameSize(f->server) + 2 + f->dataLength);
    add(clip->flag, 4);
    add(clip->time, 12);
    add(clip->amod, 2);
    return int32_t(total);
}

int32_t LWClipSerialise(LWObjectContext* ctx, void* buffer, int32_t capacity, LWClip* clip) {
    // Must run before any header is written, as it sets the size fields that head writes. With a
    // null buffer the cursor gets capacity 0 and the full size is still returned.
    const int32_t size = LWClipSize(ctx, clip);
    LWMemCursor c;
    LWMemInit(&c, buffer, buffer ? capacity : 0);
    auto head = [&](uint32_t id, uint16_t s) {
        LWMemWriteU4Value(id, &c);
        LWMemWriteU2(&s, 1, &c);
    };
    if (LWClipStil* r = clip->stil) {
        head(kSTIL, r->size);
        LWMemWriteS0(r->name, &c);
    }
    if (LWClipIseq* r = clip->iseq) {
        head(kISEQ, r->size);
        LWMemWriteBytes(&r->digits, 1, &c);
        LWMemWriteBytes(&r->flags, 1, &c);
        const int16_t words[4] = {r->offset, r->reserved, r->start, r->end};
        LWMemWriteI2(words, 4, &c);
        LWMemWriteS0(r->prefix, &c);
        LWMemWriteS0(r->suffix, &c);
    }
    if (LWClipAnim* r = clip->anim) {
        head(kANIM, r->size);
        LWMemWriteS0(r->name, &c);
        LWMemWriteS0(r->server, &c);
    }
    if (LWClipXref* r = clip->xref) {
        head(kXREF, r->size);
        LWMemWriteU4Value(r->index, &c);
        LWMemWriteS0(r->name, &c);
    }
    if (LWClipStcc* r = clip->stcc) {
        head(kSTCC, r->size);
        const int16_t words[2] = {r->low, r->high};
        LWMemWriteI2(words, 2, &c);
        LWMemWriteS0(r->name, &c);
    }
    ForEachValue(clip, [&](uint32_t id, LWClipValue* v) {
        if (!v) return;
        head(id, v->size);
        LWMemWriteF4(&v->value, 1, &c);
        LWMemWriteVX(v->envelope, &c);
    });
    if (LWClipWord* r = clip->nega) {
        head(kNEGA, r->size);
        LWMemWriteU2(&r->value, 1, &c);
    }
    if (LWClipCrop* r = clip->crop) {
        head(kCROP, r->size);
        LWMemWriteF4(r->values, 4, &c);
    }
    if (LWClipAlpha* r = clip->alph) {
        head(kALPH, r->size);
        LWMemWriteVX(r->index, &c);
    }
    if (LWClipComp* r = clip->comp) {
        head(kCOMP, r->size);
        LWMemWriteVX(r->index, &c);
        LWMemWriteF4(&r->opacity, 1, &c);
        LWMemWriteVX(r->envelope, &c);
    }
    // The data bytes come last and carry no length of their own; a reader finds their end from the
    // sub-chunk size.
    for (auto [id, f] : {std::pair{kIFLT, clip->iflt}, std::pair{kPFLT, clip->pflt}}) {
        if (!f) continue;
        head(id, f->size);
        LWMemWriteS0(f->server, &c);
        LWMemWriteU2(&f->flags, 1, &c);
        if (f->data) LWMemWriteBytes(f->data, f->dataLength, &c);
    }
    if (LWClipFlag* r = clip->flag) {
        head(kFLAG, r->size);
        LWMemWriteU4(&r->flags, 1, &c);
    }
    if (LWClipTime* r = clip->time) {
        head(kTIME, r->size);
        const float v[3] = {r->start, r->duration, r->rate};
        LWMemWriteF4(v, 3, &c);
    }
    if (LWClipWord* r = clip->amod) {
        head(kAMOD, r->size);
        LWMemWriteU2(&r->value, 1, &c);
    }
    return size;
}

// Shows the size fields as stored, from parsing or from the last LWClipSize call, without
// recomputing them.
void LWClipDump(LWObjectContext*, const LWClip* clip, FILE* out) {
    if (const LWClipStil* r = clip->stil) LWPrintf(out, "[STIL] (%d) <%s>\n", r->size, r->name);
    if (const LWClipIseq* r = clip->iseq)
        LWPrintf(out, "[ISEQ] (%d) <%d> <%d> <%d> <%d> <%d> <%d> <%s> <%s>\n", r->size, r->digits, r->flags, r->offset,
                 r->reserved, r->start, r->end, r->prefix, r->suffix);
    if (const LWClipAnim* r = clip->anim) LWPrintf(out, "[ANIM] (%d) <%s> <%s>\n", r->size, r->name, r->server);
    if (const LWClipXref* r = clip->xref) LWPrintf(out, "[XREF] (%d) <%d> <%s>\n", r->size, int(r->index), r->name);
    if (const LWClipStcc* r = clip->stcc) LWPrintf(out, "[STCC] (%d) <%d> <%d> <%s>\n", r->size, r->low, r->high, r->name);
    ForEachValue(clip, [&](uint32_t id, const LWClipValue* v) {
        char text[5];
        if (v) LWPrintf(out, "[%s] (%d) <%f> <%d>\n", LWIdToText(id, text), v->size, double(v->value), v->envelope);
    });
    if (const LWClipWord* r = clip->nega) LWPrintf(out, "[NEGA] (%d) <%d>\n", r->size, r->value);
    if (const LWClipCrop* r = clip->crop)
        LWPrintf(out, "[CROP] (%d) <%f> <%f> <%f> <%f>\n", r->size, double(r->values[0]), double(r->values[1]),
                 double(r->values[2]), double(r->values[3]));
    if (const LWClipAlpha* r = clip->alph) LWPrintf(out, "[ALPH] (%d) <%d>\n", r->size, r->index);
    if (const LWClipComp* r = clip->comp)
        LWPrintf(out, "[COMP] (%d) <%d> <%f> <%d>\n", r->size, r->index, double(r->opacity), r->envelope);
    for (auto [name, f] : {std::pair{"IFLT", clip->iflt}, std::pair{"PFLT", clip->pflt}}) {
        if (!f) continue;
        LWPrintf(out, "[%s] (%d) <%s> <%d>\n", name, f->size, f->server, f->flags);
        LWPrintBytes(out, f->data, f->data ? f->dataLength : 0);
    }
    if (const LWClipFlag* r = clip->flag) LWPrintf(out, "[FLAG] (%d) <0x%08x>\n", r->size, r->flags);
    if (const LWClipTime* r = clip->time)
        LWPrintf(out, "[TIME] (%d) <%f> <%f> <%f>\n", r->size, double(r->start), double(r->duration), double(r->rate));
    if (const LWClipWord* r = clip->amod) LWPrintf(out, "[AMOD] (%d) <0x%04x>\n", r->size, r->value);
}

// Releases the records but not the LWClip itself, which is a local variable in the callers here.
// Filters go through FreeFilter because they own a data block besides the record.
void LWClipFree(LWObjectContext*, LWClip* clip) {
    FreeFilter(clip->iflt);
    FreeFilter(clip->pflt);
    free(clip->stil);
    free(clip->iseq);
    free(clip->anim);
    free(clip->xref);
    free(clip->stcc);
    free(clip->cont);
    free(clip->brit);
    free(clip->satr);
    free(clip->hue);
    free(clip->gamm);
    free(clip->nega);
    free(clip->crop);
    free(clip->alph);
    free(clip->comp);
    free(clip->flag);
    free(clip->time);
    free(clip->amod);
    // With the pointers null again, a second LWClipFree does nothing and the clip can be reused.
    memset(clip, 0, sizeof *clip);
}

// The tests run from still to animation and each one overwrites text, so an animation wins over a
// sequence and a sequence over a still. A clip with none of the three gives an empty text.
char* LWClipDisplayName(LWObjectContext*, const LWClip* clip, char* text, int32_t capacity) {
    if (!text || capacity <= 0) return text;
    text[0] = '\0';
    if (clip->stil) Native(clip->stil->name, text, capacity);
    if (clip->iseq) {
        char prefix[LW_PATH_SIZE];
        Native(clip->iseq->prefix, prefix, sizeof prefix);
        // The extra 16 characters hold the 11 of " (sequence)" and the terminator, so a prefix of
        // full length is not cut here.
        char joined[LW_PATH_SIZE + 16];
        LWFormat(joined, sizeof joined, "%s (sequence)", prefix);
        LWTextCopy(text, size_t(capacity), joined);
    }
    if (clip->anim) Native(clip->anim->name, text, capacity);
    return text;
}

char* LWClipGetDisplayName(LWObjectContext* ctx, int32_t index, char* text, int32_t capacity) {
    // Cleared before the lookup, so a missing clip leaves an empty text along with the null
    // result.
    if (text && capacity > 0) text[0] = '\0';
    LWClipEntry* entry = ctx->ops.ClipGet(ctx, ctx->ops.ClipPosition(ctx, index));
    if (!entry) return nullptr;
    // A stored name is used as it stands; the body is parsed just for an entry without one.
    if (entry->name[0]) {
        LWTextCopy(text, size_t(capacity), entry->name);
        return text;
    }
    LWClip clip;
    LWClipParse(ctx, entry->size, entry->data, &clip);
    LWClipDisplayName(ctx, &clip, text, capacity);
    LWClipFree(ctx, &clip);
    return text;
}

// Returns the index of the first clip in list order whose display name matches. 0 means no match
// or no name, as 0 means no clip in the functions that add clips.
int32_t LWClipFindByDisplayName(LWObjectContext* ctx, const char* name) {
    if (!name) return 0;
    for (LWClipEntry* entry = ctx->firstClip; entry; entry = entry->next) {
        char display[LW_NAME_SIZE];
        if (LWClipGetDisplayName(ctx, entry->index, display, sizeof display) && LWNameEqual(display, name) == 0)
            return entry->index;
    }
    return 0;
}

// Adds a clip with the next free index, the name and the serialised record; returns the index.
static int32_t AddClip(LWObjectContext* ctx, const char* name, LWClip* clip) {
    const int32_t index = ctx->ops.ClipNextIndex(ctx);
    const int32_t position = ctx->ops.ClipAdd(ctx, index);
    if (position < 0) return 0;
    ctx->ops.ClipSetName(ctx, position, name);
    const int32_t size = LWClipSize(ctx, clip);
    // malloc(0) may return null, which would look like a failed allocation. Asking for at least
    // one byte keeps an empty body on the path to ClipSetData.
    if (void* body = malloc(size_t(size > 0 ? size : 1))) {
        LWClipSerialise(ctx, body, size, clip);
        ctx->ops.ClipSetData(ctx, position, size, body);
        free(body);
    }
    return index;
}

// Returns the clip already named fileName if there is one, so adding a file twice gives one clip.
// A new clip is registered under fileName as given, while its STIL record holds the portable form.
int32_t LWClipAddStill(LWObjectContext* ctx, const char* fileName) {
    if (!fileName) return 0;
    if (const int32_t found = ctx->ops.ClipFindByName(ctx, fileName)) return found;
    LWClip clip{};
    if (!(clip.stil = static_cast<LWClipStil*>(calloc(1, sizeof(LWClipStil))))) return 0;
    Portable(fileName, clip.stil->name, sizeof clip.stil->name);
    const int32_t index = AddClip(ctx, fileName, &clip);
    LWClipFree(ctx, &clip);
    return index;
}

// Builds a still when the image has no sequence, otherwise a sequence whose digits, prefix and
// suffix are taken from the name. clip is overwritten without freeing, and the caller releases the
// result with LWClipFree. If memory runs out, it comes back without a record.
LWClip* LWClipFromImage(LWObjectContext*, LWClip* clip, const LWOBImageRef* image) {
    memset(clip, 0, sizeof *clip);
    char text[sizeof image->name];
    Portable(image->name, text, sizeof text);
    if (!image->sequence) {
        if ((clip->stil = static_cast<LWClipStil*>(calloc(1, sizeof(LWClipStil)))))
            LWTextCopy(clip->stil->name, sizeof clip->stil->name, text);
        return clip;
    }
    LWClipIseq* r = clip->iseq = static_cast<LWClipIseq*>(calloc(1, sizeof(LWClipIseq)));
    if (!r) return clip;
    if (char* word = strstr(text, "(sequence)")) {
        // Drops the space before the marker too, so "walk003.iff (sequence)" becomes
        // "walk003.iff". Testing word > text keeps word[-1] inside the buffer.
        if (word > text && word[-1] == ' ') --word;
        *word = '\0';
    }
    // The suffix, dot included, is copied before the digits are cut, because the terminators
    // written below would stop strrchr short of the dot.
    if (const char* dot = strrchr(text, '.')) LWTextCopy(r->suffix, sizeof r->suffix, dot);
    int digits = 0;
    // Taken once, up front, since the loop writes terminators into the text. For "walk003.iff" it
    // visits 11 characters, counts 3 digits and leaves "walk" as the prefix, ended by the first
    // digit's terminator.
    const size_t length = strlen(text);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
            text[i] = '\0';
        }
    }
    r->digits = uint8_t(digits);
    LWTextCopy(r->prefix, sizeof r->prefix, text);
    r->offset = int16_t(image->sequence->offset);
    r->flags = uint8_t(image->sequence->flags & 0xFF);
    // The record has no field named for the loop length, so it travels in the reserved word, cut
    // to 16 bits.
    r->reserved = int16_t(image->sequence->loopLength);
    r->start = 1;
    r->end = 1;
    return clip;
}

// Looks up the display name before adding, so images that give the same name share one clip.
int32_t LWClipAddFromImage(LWObjectContext* ctx, const LWOBImageRef* image) {
    if (!image) return 0;
    LWClip clip;
    LWClipFromImage(ctx, &clip, image);
    char display[LW_NAME_SIZE];
    LWClipDisplayName(ctx, &clip, display, sizeof display);
    int32_t index = ctx->ops.ClipFindByName(ctx, display);
    if (!index) index = AddClip(ctx, display, &clip);
    LWClipFree(ctx, &clip);
    return index;
}

// Takes a position, not an index, and returns it, or -1 when there is no such entry. An entry
// without a body keeps its name.
int32_t LWClipRefreshName(LWObjectContext* ctx, int32_t position) {
    LWClipEntry* entry = ctx->ops.ClipGet(ctx, position);
    if (!entry) return -1;
    if (entry->size > 0 && entry->data) {
        LWClip clip;
        LWClipParse(ctx, entry->size, entry->data, &clip);
        char display[LW_NAME_SIZE];
        // Built from the body directly, because LWClipGetDisplayName would return the stored name
        // that is about to be replaced.
        LWClipDisplayName(ctx, &clip, display, sizeof display);
        ctx->ops.ClipSetName(ctx, position, display);
        LWClipFree(ctx, &clip);
    }
    return position;
}
