// The scene text reader: the line reader and tokeniser, the block readers (envelopes, motions, plug-in
// and image blocks) and the keyword tables of versions 1 and 3, which fill the model through the table.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

#include "lightwave/LWFile.h"
#include "lightwave/LWPath.h"
#include "lightwave/LWSceneContext.h"
#include "lightwave/LWText.h"

namespace {

// Multiplying by this turns degrees into radians: a plain value of 90 becomes about 1.5708. The
// file's angles are in degrees wherever the readers below apply it.
constexpr double kDegrees = 0.01745329251994;
// The size of each line buffer here, the terminator included. LWSceneReadLine stores a byte only
// while n + 2 < capacity, so with 1024 the longest line kept has 1022 bytes.
constexpr int32_t kLine = 1024;
constexpr int32_t kTokens = 512;  // a line of 1022 bytes holds at most 511 tokens

// ---- numbers and texts

int32_t Int(const char* text) { return text ? LWParseInt(text) : 0; }
// A null text counts as 0, as in Int, so a missing field needs no test at the call.
double Real(const char* text) { return text ? LWParseReal(text) : 0.0; }

// Hexadecimal as the item IDs are written: white space, an optional sign and "0x", then digits.
int32_t Hex(const char* text) {
    // Null gives 0, and so does a text with no hexadecimal digit after the optional sign and
    // prefix.
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    // The sign is noted before the prefix is skipped, so "-0x10" is read as minus 16.
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint64_t value = 0;
    // Digits are taken until the first character that is not hexadecimal. What follows the number
    // is ignored rather than refused.
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else break;
        value = value * 16 + uint64_t(digit);
        // Clamping at each step keeps the 64-bit sum from overflowing however many digits follow:
        // the largest value times 16 plus 15 still fits. A number of nine or more significant
        // digits therefore ends as 0xFFFFFFFF.
        if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    }
    const uint32_t u = uint32_t(value);
    // The bits are kept and only the type changes, so "FFFFFFFF" and "-1" both give -1. IDs with
    // the top bit set come out negative and still compare equal to each other.
    return int32_t(negative ? 0u - u : u);
}

// Takes one quote off each end, and each end on its own, so a text with a quote on one side only
// is accepted too. A text of a single quote gives an empty one: the opening quote is passed first,
// and the length is measured after that.
void Unquote(char* out, size_t capacity, const char* text) {
    if (*text == '"') ++text;
    size_t n = strlen(text);
    if (n > 0 && text[n - 1] == '"') --n;
    LWTextCopyN(out, capacity, text, n);
}

// Quotes come off before the path is converted, so the conversion works on the bare path. The
// middle buffer has the size of a line, and the text comes from one.
void UnquotePath(char* out, size_t capacity, const char* text) {
    char unquoted[kLine];
    Unquote(unquoted, sizeof unquoted, text);
    LWPathConvert(LW_PATH_TO_NATIVE, unquoted, out, capacity);
}

// ---- the reader's state

struct Reader {
    // What the reader carries from line to line. The scene text has no nesting for items: a line
    // such as ShowBone means the bone added last, so the current item of each kind is remembered
    // here. Handlers change these pointers when an item is added, and the rows that follow write
    // through them. The items belong to the context and are not freed here.
    LWSc* ctx;
    // The item added last, of whatever kind. Rows for limits, pivots, parents, targets and goals
    // go to this one, while the pointers below stay on the last item of their own kind. After a
    // bone is added, ParentItem means the bone and ObjectMotion still means the object.
    LWSceneItem* item = nullptr;
    LWSceneItem* objectItem = nullptr;
    LWSceneObject* object = nullptr;
    LWSceneItem* boneItem = nullptr;
    LWSceneBone* bone = nullptr;
    LWSceneItem* lightItem = nullptr;
    LWSceneLight* light = nullptr;
    LWSceneItem* cameraItem = nullptr;
    LWSceneCamera* camera = nullptr;
    // The falloff type given to bones when they are added. BoneFalloffType changes it for the
    // bones that follow, not for those already made, and it is 3 until such a line is met.
    int32_t falloff = 3;
    // First frame, last frame and step, in that order. FinishVersion1 fills in from the scene's
    // own range those whose flag is still false.
    bool previewSeen[3] = {false, false, false};
    // The five scene-wide records are fetched once by the constructor and kept for the whole read,
    // so a record must not be replaced in the context while a Reader is in use.
    LWSceneFog* fog;
    LWSceneBackdrop* backdrop;
    LWSceneComposite* composite;
    LWSceneProcessing* processing;
    LWSceneIllumination* illumination;

    // The records must already be in the context when this runs. LWSceneRead makes them before it
    // calls ReadScene for that reason.
    explicit Reader(LWSc* c)
        : ctx(c), fog(c->ops.GetFog(c)), backdrop(c->ops.GetBackdrop(c)), composite(c->ops.GetComposite(c)),
          processing(c->ops.GetProcessing(c)), illumination(c->ops.GetIllumination(c)) {}

    bool v1() const { return ctx->Version == 1; }

    // A line of the file into line; false at the end of the file.
    bool Line(char* line) { return ctx->ops.ReadLine(ctx, line, kLine) > 0; }

    // Some callers pass a number read from the file as n, such as the values per key in version 1.
    // Clamping it to 1..kTokens keeps the splitter inside the callers' arrays, which hold kTokens
    // pointers. A count of 0 or less becomes 1, which asks for all the tokens.
    int32_t Split(char* line, int32_t n, char** out) {
        return ctx->ops.SplitLine(ctx, line, n < 1 ? 1 : n > kTokens ? kTokens : n, out);
    }

    // Bytes of the file not read yet: a count a block announces cannot exceed what is left to hold it.
    int64_t BytesLeft() const {
        // With no open file, or when the position cannot be told, nothing counts as left, and
        // Count then refuses a count above 0.
        const long at = ctx->sceneFile ? ftell(ctx->sceneFile) : -1;
        return at < 0 ? 0 : ctx->fileSize - at;
    }

    // The null pointer type lets a reader of any pointer type write "return r.Fail(code)". The
    // code replaces an earlier one, so the context holds the last failure.
    std::nullptr_t Fail(int32_t code) {
        ctx->error = code;
        return nullptr;
    }

    // A line holding a count of entries that each take at least perEntry of the bytes left.
    bool Count(int32_t& count, int64_t perEntry) {
        char line[kLine];
        if (!Line(line)) return Fail(LW_ERROR_BAD_FORMAT), false;
        count = Int(line);
        // Checked before anything is allocated, so a huge count in a short file does not ask for
        // huge memory. With 100 bytes left and 16 per entry, 100 / 16 is 6: a count of 6 passes
        // and 7 is refused.
        if (count < 0 || int64_t(count) > BytesLeft() / perEntry) return Fail(LW_ERROR_BAD_FORMAT), false;
        return true;
    }

    // The caller owns the envelope and frees it with LWSceneFreeEnvelopes on a later failure,
    // until it is linked into an item or a record.
    LWSceneEnvelope* NewEnvelope(int32_t count) {
        LWSceneEnvelope* e = LWSceneEnvelopeNew(count);
        if (!e) Fail(LW_ERROR_MEMORY);
        return e;
    }
};

// The first token of a line ("" when it has none).
const char* FirstToken(Reader& r, char* line) {
    // The array has full size although two entries are used, in keeping with the bound that Split
    // clamps to.
    char* parts[kTokens];
    // The token points into line, which is cut in place, so it lasts until the buffer is filled
    // again.
    return r.Split(line, 2, parts) >= 1 ? parts[0] : "";
}

// The n numbers of a value split with n (missing ones 0).
template <typename T, typename Parse>
void Numbers(Reader& r, const char* value, int32_t n, T* out, Parse parse) {
    // Splitting writes terminators into the text, so it works on a copy and value stays whole for
    // the caller.
    char copy[kLine];
    LWTextCopy(copy, sizeof copy, value);
    char* parts[kTokens];
    const int32_t got = r.Split(copy, n, parts);
    // Each number is parsed and then cast to the field's type, so reals can fill a float colour as
    // well as a double vector. Fields beyond those found are set to 0 and do not keep their old
    // value.
    for (int32_t i = 0; i < n; ++i) out[i] = T(i < got ? parse(parts[i]) : 0);
}

// ---- envelopes

// Version 3: "{ Envelope", the key count, the keys, "Behaviors", then lines up to the closing brace
// (channel handlers among them). Null with error 7 when malformed or cut short, 1 when memory runs out.
LWSceneEnvelope* ReadEnvelope(Reader& r) {
    LWSc* ctx = r.ctx;
    char line[kLine], copy[kLine];
    char* parts[kTokens];
    // The second part is the whole rest of the line, so "Envelope" has to stand alone after the
    // brace, without trailing blanks.
    if (!r.Line(line) || r.Split(line, 2, parts) != 2 || strcmp(parts[0], "{") != 0 || strcmp(parts[1], "Envelope") != 0)
        return r.Fail(LW_ERROR_BAD_FORMAT);
    int32_t count;
    LWSceneEnvelope* e;
    // Every key takes a line of more than sixteen bytes.
    if (!r.Count(count, 16) || !(e = r.NewEnvelope(count))) return nullptr;
    // Used for failures after the envelope exists: it frees the envelope before reporting.
    // Returning through Fail alone would leak it.
    auto drop = [&] {
        LWSceneFreeEnvelopes(e);
        return r.Fail(LW_ERROR_BAD_FORMAT);
    };
    for (int32_t i = 0; i < count; ++i) {
        // Asking for 10 parts needs at least nine tokens. The first is a word that is not checked,
        // and the nine numbers follow, value before time. The last part is the rest of the line,
        // which may be empty.
        if (!r.Line(line) || r.Split(line, 10, parts) != 10) return drop();
        LWSceneKey& k = e->keys[i];
        k.value = Real(parts[1]);
        k.time = Real(parts[2]);
        k.shape = Int(parts[3]);
        k.Tension = Real(parts[4]);
        k.Continuity = Real(parts[5]);
        k.Bias = Real(parts[6]);
        k.Param0 = Real(parts[7]);
        k.Param1 = Real(parts[8]);
        k.Param2 = Real(parts[9]);
        // A time or value that is no finite number has no place on the curve.
        if (!std::isfinite(k.time) || !std::isfinite(k.value)) return drop();
    }
    // Keys written out of time order are taken in time order.
    LWSceneOrderKeys(e);
    if (!r.Line(line)) return drop();
    // This line is used up whether or not it says "Behaviors". If it does not, the behaviours stay
    // as LWSceneEnvelopeNew left them.
    if (r.Split(line, 3, parts) == 3 && strcmp(parts[0], "Behaviors") == 0) {
        e->preBehaviour = Int(parts[1]);
        e->postBehaviour = Int(parts[2]);
    }
    // The opening brace was on the first line, so the depth starts at 1 and the envelope ends when
    // it returns to 0. handlerDepth remembers the depth inside a channel handler's block, so that
    // braces nested in its data do not end it early.
    int32_t depth = 1, handlerDepth = 0;
    LWScenePlugin* handler = nullptr;
    while (depth > 0) {
        if (!r.Line(line)) return drop();
        // A brace anywhere in the line counts, and the opening one is looked for first. Lines
        // holding a brace only move the depth and are not added to the handler's data.
        if (strchr(line, '{')) {
            ++depth;
            // The copy is the one cut into tokens, as the splitter writes into its input.
            LWTextCopy(copy, sizeof copy, line);
            if (r.Split(copy, 2, parts) == 2 && strcmp(parts[1], "ChannelHandler") == 0) {
                char name[kLine], unquoted[LW_NAME_SIZE];
                // A handler's block begins with two lines of its own, the quoted name and then a
                // number. Both are read here so that they do not end up in its data.
                if (!r.Line(name)) return drop();
                Unquote(unquoted, sizeof unquoted, FirstToken(r, name));
                if (!r.Line(line)) return drop();
                // The handler is attached to the envelope being read, under kind 3, the number
                // PluginClassKind gives to "ChannelHandler". If no record comes back, the lines of
                // the block are passed over by the brace count alone.
                handler = ctx->ops.AddPlugin(ctx, e, 3, Int(line), unquoted);
                handlerDepth = depth;
            }
        } else if (strchr(line, '}')) {
            // Compared before the depth is lowered: the handler ends with the brace that matches
            // its own opening one. If it opened at depth 2, a nested block closing at depth 3
            // leaves it open.
            if (handler && depth == handlerDepth) handler = nullptr;
            --depth;
        } else if (handler) {
            const char* token = FirstToken(r, line);
            // Size is replaced by the new total that AppendText returns, so each token lands
            // behind the one before it. Lines without a token add nothing.
            if (*token) handler->Size = ctx->ops.AppendText(ctx, &handler->data, handler->Size, token);
        }
    }
    // Done last, after LWSceneOrderKeys has settled the order of the keys.
    LWScene::PrepareTangents(e);
    return e;
}

// Version 1: values per key, the key count, two lines per key, then "EndBehavior".
LWSceneEnvelope* ReadEnvelope1(Reader& r) {
    char line[kLine];
    char* parts[kTokens];
    if (!r.Line(line)) return r.Fail(LW_ERROR_BAD_FORMAT);
    // How many values the file gives for each key. Only the first is stored, but the number is
    // still needed to split the value line.
    const int32_t values = Int(line);
    int32_t count;
    LWSceneEnvelope* e;
    // Every key takes two lines.
    if (!r.Count(count, 4) || !(e = r.NewEnvelope(count))) return nullptr;
    // From here on the envelope is owned by this function, so each failure has to go through drop.
    auto drop = [&] {
        LWSceneFreeEnvelopes(e);
        return r.Fail(LW_ERROR_BAD_FORMAT);
    };
    for (int32_t i = 0; i < count; ++i) {
        LWSceneKey& k = e->keys[i];
        if (!r.Line(line)) return drop();
        // The value passes through float and back, so it is rounded to single precision before it
        // is stored as a double.
        if (r.Split(line, values, parts) >= 1) k.value = double(float(Real(parts[0])));
        if (!r.Line(line)) return drop();
        if (r.Split(line, 5, parts) == 5) {
            // Version 1 gives a frame number and the curve is in seconds: frame 45 at 30 frames
            // per second becomes 1.5. The rate is the one read so far. A rate of 0 makes the time
            // infinite or not a number, which the check below turns into a bad format error.
            k.time = Int(parts[0]) / r.ctx->FramesPerSecond;
            // A non-zero flag on the key line becomes shape 3, and 0 stays shape 0.
            k.shape = Int(parts[1]) ? 3 : 0;
            k.Tension = Real(parts[2]);
            k.Continuity = Real(parts[3]);
            k.Bias = Real(parts[4]);
        }
        if (!std::isfinite(k.time) || !std::isfinite(k.value)) return drop();
    }
    LWSceneOrderKeys(e);
    if (!r.Line(line)) return drop();
    // Only the behaviour after the last key is set from this line. The one before the first key
    // stays as the envelope was made.
    if (r.Split(line, 2, parts) == 2 && strcmp(parts[0], "EndBehavior") == 0) e->postBehaviour = Int(parts[1]);
    return e;
}

// Changes the key values in place and hands the same envelope back. Null is passed through, so the
// result of a failed read can be given to it directly. Times and the curve controls of the keys
// are not touched.
LWSceneEnvelope* DegreesToRadians(LWSceneEnvelope* e) {
    if (e)
        for (int32_t i = 0; i < e->NumKey; ++i) e->keys[i].value *= kDegrees;
    return e;
}

// Version 3 motion: "NumChannels", then per channel a "Channel" line and an envelope.
LWSceneEnvelope* ReadChannels(Reader& r, LWSceneItem* item) {
    char line[kLine];
    char* parts[kTokens];
    if (!r.Line(line)) return r.Fail(LW_ERROR_BAD_FORMAT);
    // A first line without a number gives 0 channels and a null result with no error set. The
    // caller cannot tell that from a failure by the pointer alone, only by the context's error.
    const int32_t count = r.Split(line, 2, parts) == 2 ? Int(parts[1]) : 0;
    // Set before the channels are read, so the item keeps the announced number even when a channel
    // fails.
    item->Channels = count;
    LWSceneEnvelope* head = nullptr;
    // tail points at the link to fill next, at first the head itself. This keeps the channels in
    // file order without a special case for the first.
    LWSceneEnvelope** tail = &head;
    for (int32_t i = 0; i < count; ++i) {
        // A count larger than the channels present ends here at the end of the file, and the chain
        // built so far is freed as a whole.
        if (!r.Line(line)) {
            LWSceneFreeEnvelopes(head);
            return r.Fail(LW_ERROR_BAD_FORMAT);
        }
        // The channel number stands on the line before its envelope, so it is kept aside until the
        // envelope exists.
        const int32_t channel = r.Split(line, 2, parts) == 2 ? Int(parts[1]) : 0;
        LWSceneEnvelope* e = ReadEnvelope(r);
        // ReadEnvelope has already set the error, so here only the earlier channels are released.
        if (!e) {
            LWSceneFreeEnvelopes(head);
            return nullptr;
        }
        // The number comes from the file and need not match the position in the chain.
        e->channel = channel;
        *tail = e;
        tail = &e->next;
    }
    return head;
}

// Version 1 motion: the channel count, the key count, two lines per key, then "EndBehavior".
LWSceneMotion* ReadMotion1(Reader& r, LWSceneItem* item) {
    char line[kLine];
    char* parts[kTokens];
    if (!r.Line(line)) return r.Fail(LW_ERROR_BAD_FORMAT);
    const int32_t channels = Int(line);
    // Stored as the file gives it. The splitting below clamps its own use of the number, and the
    // values taken are limited to nine.
    item->Channels = channels;
    int32_t count;
    if (!r.Count(count, 4)) return nullptr;
    LWSceneMotion* m = LWSceneMotionNew(count);
    if (!m) return r.Fail(LW_ERROR_MEMORY);
    // The motion is a single block of keys with its own free function, so it has its own drop
    // rather than sharing that of the envelopes.
    auto drop = [&] {
        LWSceneMotionFree(m);
        return r.Fail(LW_ERROR_BAD_FORMAT);
    };
    for (int32_t i = 0; i < count; ++i) {
        LWSceneMotionKey& k = m->keys[i];
        if (!r.Line(line)) return drop();
        // Fields the line does not give stay 0.
        const int32_t got = r.Split(line, channels, parts);
        double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The limit of 9 guards v when the file announces more channels, and got guards parts when
        // the line is shorter. A value that is infinite or not a number ends the whole motion.
        for (int32_t j = 0; j < 9 && j < got; ++j)
            if (!std::isfinite(v[j] = Real(parts[j]))) return drop();
        // The nine values are three triples: position, rotation, scale. With "1 2 3 90 0 0 1 1 1"
        // the position is 1 2 3, the first rotation is 90 degrees stored as about 1.5708, and the
        // scale is 1 1 1. Only the middle triple is converted.
        for (int j = 0; j < 3; ++j) {
            k.position[j] = v[j];
            k.rotation[j] = v[3 + j] * kDegrees;
            k.scale[j] = v[6 + j];
        }
        if (!r.Line(line)) return drop();
        // Five parts need at least four tokens. A shorter line is used up and leaves the controls
        // as the motion was made.
        if (r.Split(line, 5, parts) == 5) {
            k.Step = Int(parts[0]);
            k.Linear = Int(parts[1]);
            k.Tension = Real(parts[2]);
            k.Continuity = Real(parts[3]);
            k.Bias = Real(parts[4]);
        }
    }
    LWSceneOrderMotionKeys(m);
    if (!r.Line(line)) return drop();
    // Splitting with 1 returns the real number of tokens, so this test fails for a lone
    // "EndBehavior". With 2 the splitter would return 2 and an empty rest in that case.
    if (r.Split(line, 1, parts) >= 2 && strcmp(parts[0], "EndBehavior") == 0) m->Behaviors = Int(parts[1]);
    return m;
}

// ---- plug-in blocks

int32_t PluginClassKind(const char* name, bool v1) {
    // The kind is the place in this list counted from 1. The order is therefore part of the
    // meaning: ReadPluginBlock switches on these numbers, and ReadEnvelope passes 3 on its own. A
    // new class goes at the end, together with the loop bound.
    static const char* const names[] = {"ItemMotionHandler", "DisplacementHandler", "ChannelHandler", "VolumetricHandler",
                                        "EnvironmentHandler", "PixelFilterHandler", "ImageFilterHandler", "CustomObjHandler",
                                        "ObjReplacementHandler", "MasterHandler"};
    for (int32_t kind = 1; kind <= 10; ++kind) {
        // Version 1 knows only four of the classes. There "ChannelHandler" gives 0 like an unknown
        // word, while version 3 gives 3.
        if (v1 && kind != 1 && kind != 2 && kind != 6 && kind != 7) continue;
        if (strcmp(name, names[kind - 1]) == 0) return kind;
    }
    // Zero stands for an unknown class. ReadPluginBlock still reads such a block to its end.
    return 0;
}

// Handles a "Plugin" line and the lines after it up to "EndPlugin". It finds the owner from the
// class, adds a record to that owner and gathers the lines as its data. The block is read to its
// end even when no record is kept, since its lines would otherwise be looked up as scene keywords.
void ReadPluginBlock(Reader& r, const char* value) {
    LWSc* ctx = r.ctx;
    char copy[kLine];
    LWTextCopy(copy, sizeof copy, value);
    char* parts[kTokens];
    // Class, number and name. The name is the rest of the line, so it may hold blanks.
    const int32_t got = r.Split(copy, 3, parts);
    const int32_t kind = PluginClassKind(got >= 1 ? parts[0] : "", r.v1());
    const int32_t number = got >= 2 ? Int(parts[1]) : 0;
    const char* name = got >= 3 ? parts[2] : "";
    // The owner is the record the plug-in works on: the current item or object, or one of the
    // scene-wide records. Kind 10 and unknown classes fall to the context.
    void* owner = nullptr;
    switch (kind) {
    case 1: owner = r.item; break;
    case 2:
    case 8:
    case 9: owner = r.object; break;
    case 4: owner = r.fog; break;
    case 5: owner = r.backdrop; break;
    case 6:
    case 7: owner = r.processing; break;
    case 3: break;  // channel handlers belong to envelopes: the block is read and dropped
    default: owner = ctx; break;
    }
    if (!owner && kind != 3) return;  // no owner yet: the block's lines are read as ordinary lines
    LWScenePlugin* p = kind == 3 ? nullptr : ctx->ops.AddPlugin(ctx, owner, kind, number, name);
    // The failure is recorded but reading goes on, so that the rest of the block is still used up.
    if (kind != 3 && !p) r.Fail(LW_ERROR_MEMORY);
    char line[kLine];
    for (;;) {
        if (!r.Line(line)) {
            r.Fail(LW_ERROR_BAD_FORMAT);
            break;
        }
        // The line must be exactly this word. Version 1 data may hold other text around it without
        // ending the block.
        if (strcmp(line, "EndPlugin") == 0) break;
        if (!p) continue;
        // Version 1 keeps each line whole, and version 3 keeps its first token.
        const char* text = r.v1() ? line : FirstToken(r, line);
        if (*text || r.v1()) p->Size = ctx->ops.AppendText(ctx, &p->data, p->Size, text);
    }
    // Kinds that name no list link the record nowhere: nothing would free it.
    if (p && (kind <= 0 || kind > 10)) LWSceneFreePlugins(p);
}

// ---- images

LWSceneImageFilter** FilterSlot(LWSceneImage* image, const char* word) {
    // Gives the address of the slot rather than the filter, so that the caller can replace the
    // record. Null tells ReadImageSubBlock that the word names no filter.
    if (strcmp(word, "Brightness") == 0) return &image->Brightness;
    if (strcmp(word, "Contrast") == 0) return &image->Contrast;
    if (strcmp(word, "Hue") == 0) return &image->Hue;
    if (strcmp(word, "Gamma") == 0) return &image->Gamma;
    if (strcmp(word, "Saturation") == 0) return &image->Saturation;
    return nullptr;
}

// Replaces the record in a slot with a zeroed one, so a repeated sub-block starts clean and does
// not leak the first. It frees the record alone: whatever the record points to has to be freed
// before. The slot must be null or hold allocated memory, which a zeroed image ensures. On failure
// the slot is null.
template <typename T>
T* Fresh(T*& slot) {
    free(slot);
    slot = static_cast<T*>(calloc(1, sizeof(T)));
    return slot;
}

// Reads the lines of one sub-block of an image block (each taken as its first token); false at the end
// of the file.
bool ReadImageSubBlock(Reader& r, LWSceneImage* image, const char* word) {
    char line[kLine];
    // Reads one line and gives its first token, which lasts until the next call because both use
    // the same buffer. Each token is therefore converted or copied before next is called again.
    auto next = [&](const char*& token) {
        if (!r.Line(line)) return false;
        token = FirstToken(r, line);
        return true;
    };
    const char* t = "";
    if (strcmp(word, "Still") == 0) {
        image->type = 0;
        if (!next(t)) return false;
        // Frees the name of an earlier "Still" in the same image. If the new allocation fails the
        // name is null, and the line has been read all the same.
        free(image->stillName);
        if ((image->stillName = static_cast<char*>(calloc(1, LW_PATH_SIZE)))) UnquotePath(image->stillName, LW_PATH_SIZE, t);
    } else if (strcmp(word, "Sequence") == 0) {
        image->type = 1;
        // A failed allocation does not stop the reading. The lines are still taken one by one, so
        // that the block reader stays in step with the file, and only the storing is skipped.
        LWSceneImageSequence* s = Fresh(image->sequence);
        int32_t v[6];
        // Six numbers come before the prefix and the suffix: digits, flags, start frame, loop
        // length, first frame and last frame.
        for (int32_t& x : v) {
            if (!next(t)) return false;
            x = Int(t);
        }
        if (!next(t)) return false;
        if (s) UnquotePath(s->Prefix, sizeof s->Prefix, t);
        if (!next(t)) return false;
        if (s) {
            Unquote(s->Suffix, sizeof s->Suffix, t);
            // The casts keep the low bits only: 257 becomes 1 in an 8-bit field, and 40000 becomes
            // -25536 in a 16-bit one.
            s->Digits = uint8_t(v[0]), s->Flags = uint8_t(v[1]);
            s->Start_frame = int16_t(v[2]), s->Loop_length = int16_t(v[3]), s->First_frame = int16_t(v[4]), s->Last_frame = int16_t(v[5]);
        }
    } else if (strcmp(word, "Animation") == 0) {
        image->type = 2;
        LWSceneImageAnimation* a = Fresh(image->animation);
        if (!next(t)) return false;
        if (a) UnquotePath(a->Name, sizeof a->Name, t);
        if (!next(t)) return false;
        if (a) Unquote(a->ServerName, sizeof a->ServerName, t);
        if (!next(t)) return false;
        if (a) a->Offset = Int(t);
    } else if (strcmp(word, "Reference") == 0) {
        image->type = 3;
        LWSceneImageReference* ref = Fresh(image->reference);
        if (!next(t)) return false;
        if (ref) ref->Index = Int(t);
        // The order of this list is the order of the lines in the file. When the record could not
        // be made the entries are null, and the four lines are still read.
        for (char* text : {ref ? ref->String : nullptr, ref ? ref->Type : nullptr, ref ? ref->Name : nullptr, ref ? ref->Filename : nullptr}) {
            if (!next(t)) return false;
            if (text) UnquotePath(text, 255, t);
        }
    } else if (LWSceneImageFilter** slot = FilterSlot(image, word)) {
        // Fresh frees just the filter record, so its envelopes have to go first or they would be
        // lost.
        if (*slot) LWSceneFreeEnvelopes((*slot)->envelopes);
        LWSceneImageFilter* f = Fresh(*slot);
        if (!next(t)) return false;
        if (f) f->value = float(Real(t));
        if (!next(t)) return false;
        const int32_t count = Int(t);
        if (f) f->envelopeCount = count;
        // With no filter record there is no link to fill, and the null tail tells the loop to free
        // each envelope after reading it.
        LWSceneEnvelope** tail = f ? &f->envelopes : nullptr;
        for (int32_t i = 0; i < count; ++i) {
            LWSceneEnvelope* e = ReadEnvelope(r);
            // ReadEnvelope has set the error. The envelopes already linked stay with the filter,
            // and the image block goes on from the current line.
            if (!e) break;
            if (!tail) {
                LWSceneFreeEnvelopes(e);
                continue;
            }
            *tail = e;
            tail = &e->next;
        }
    }
    // The closing brace is left for ReadImageBlock, whose depth was raised by the opening one. A
    // word that matches nothing also ends here with no line read, and the caller's loop passes
    // over the lines of that block.
    return true;
}

// Reads a block that begins with "{ Clip" and gives an image the caller owns. Null comes in two
// forms: with an error set when the file ends or memory runs out, and without one when the first
// line is something else. In the second case that line is used up and the caller leaves its slot
// as it was.
LWSceneImage* ReadImageBlock(Reader& r) {
    char line[kLine], copy[kLine];
    char* parts[kTokens];
    if (!r.Line(line)) return r.Fail(LW_ERROR_BAD_FORMAT);
    if (r.Split(line, 2, parts) != 2 || strcmp(parts[0], "{") != 0 || strcmp(parts[1], "Clip") != 0) return nullptr;
    // Zeroed memory matters here: Fresh and free work on the image's pointers, which must be null
    // before their first use.
    auto* image = static_cast<LWSceneImage*>(calloc(1, sizeof(LWSceneImage)));
    if (!image) return r.Fail(LW_ERROR_MEMORY);
    for (int32_t depth = 1; depth > 0;) {
        if (!r.Line(line)) {
            LWSceneFreeImage(image);
            return r.Fail(LW_ERROR_BAD_FORMAT);
        }
        // Tests are made on line and splitting on copy, so finding a word does not depend on what
        // has been cut.
        LWTextCopy(copy, sizeof copy, line);
        if (strchr(line, '{')) {
            ++depth;
            // The word after the brace picks the sub-block. A brace alone gives an empty word,
            // which matches none and only raises the depth.
            const char* word = r.Split(copy, 2, parts) == 2 ? parts[1] : "";
            if (!ReadImageSubBlock(r, image, word)) {
                LWSceneFreeImage(image);
                return r.Fail(LW_ERROR_BAD_FORMAT);
            }
        } else if (strchr(line, '}')) {
            --depth;
        } else if (strstr(line, "Flags")) {
            // The words are looked for anywhere in the line and in this order, so a line holding
            // two of them is taken by the first test. Flags are hexadecimal, while the two numbers
            // after them are decimal.
            if (r.Split(copy, 2, parts) == 2) image->Flags = Hex(parts[1]);
        } else if (strstr(line, "Negative")) {
            if (r.Split(copy, 2, parts) == 2) image->Negative = Int(parts[1]);
        } else if (strstr(line, "AlphaMode")) {
            if (r.Split(copy, 2, parts) == 2) image->AlphaMode = Int(parts[1]);
        } else if (strstr(line, "Times")) {
            // The word itself is part 0, so the numbers start at part 1: in time, out time, frame
            // rate and two behaviours. Those missing are 0.
            const int32_t got = r.Split(copy, 6, parts);
            if (LWSceneImageTimes* times = Fresh(image->times)) {
                times->InTime = got > 1 ? float(Real(parts[1])) : 0;
                times->OutTime = got > 2 ? float(Real(parts[2])) : 0;
                times->FrameRate = got > 3 ? float(Real(parts[3])) : 0;
                times->behaviours[0] = got > 4 ? Int(parts[4]) : 0;
                times->behaviours[1] = got > 5 ? Int(parts[5]) : 0;
            }
        }
    }
    return image;
}

// Version 1 gives a picture as a bare name. The zeroed record already has type 0, the same as a
// "Still" block, so only the name has to be filled in. It is copied as it stands in the line.
LWSceneImage* NewStillImage(const char* name) {
    auto* image = static_cast<LWSceneImage*>(calloc(1, sizeof(LWSceneImage)));
    if (!image) return nullptr;
    if ((image->stillName = static_cast<char*>(calloc(1, LW_PATH_SIZE)))) LWTextCopy(image->stillName, LW_PATH_SIZE, name);
    return image;
}

// ---- keyword tables

enum class Group : uint8_t { Context, Item, Object, Bone, Light, Camera, Fog, Backdrop, Composite, Processing, Illumination };
// How Apply parses a value and which C++ type it writes. The type of a row has to match the field
// behind its offset, since nothing checks it: Colour writes floats, Real3 writes doubles, and the
// envelope types need a double and an envelope pointer.
enum class Type : uint8_t {
    Int,
    Real,
    Real3,
    Angle2,
    Angle3,
    Colour,      // three reals as floats
    ColourBytes, // three integers 0-255
    RealOrEnvelope,
    AngleOrEnvelope,
    Text,
    Special,
};

// Declared ahead because a handler takes the row it was called for, and the row holds the pointer
// to its handler.
struct Row;
typedef void (*Special)(Reader&, const Row&, char* value);

// One keyword and what to do with its value. For plain rows field is a byte offset into the record
// that group names. For rows made with Do it is an argument for the handler, such as an item kind,
// an index or an offset.
struct Row {
    const char* keyword;
    Group group;
    Type type;
    size_t field;
    size_t envelope;  // for the "(envelope)" forms
    Special special;
};

// Finds the record a row writes to. Item, object, bone, light and camera are null until one has
// been added, and Apply then skips the line.
void* Base(Reader& r, Group g) {
    switch (g) {
    case Group::Context: return r.ctx;
    case Group::Item: return r.item;
    case Group::Object: return r.object;
    case Group::Bone: return r.bone;
    case Group::Light: return r.light;
    case Group::Camera: return r.camera;
    case Group::Fog: return r.fog;
    case Group::Backdrop: return r.backdrop;
    case Group::Composite: return r.composite;
    case Group::Processing: return r.processing;
    case Group::Illumination: return r.illumination;
    }
    return nullptr;
}

// Reaches a field through its byte offset. It is correct only when the offset was taken in the
// same struct as base and T is the type of the field.
template <typename T>
T& At(void* base, size_t offset) {
    return *reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

// The value is the rest of the line, so the word must be all of it.
bool IsEnvelopeWord(const char* value) { return strcmp(value, "(envelope)") == 0; }

// The two versions write envelopes in different forms, so the choice is made by the file's version
// and not by looking at the lines.
LWSceneEnvelope* ReadEither(Reader& r) { return r.v1() ? ReadEnvelope1(r) : ReadEnvelope(r); }

// Takes ownership of the envelope. Null leaves the slot alone, so a failed read does not remove an
// earlier envelope. Otherwise the old chain is freed before it is replaced.
void StoreEnvelope(LWSceneEnvelope*& slot, LWSceneEnvelope* e) {
    if (!e) return;
    LWSceneFreeEnvelopes(slot);
    slot = e;
}

// Carries out one keyword line. Special rows go straight to their handler, which checks its own
// current item. The others need the record of their group and are skipped without one. An envelope
// form reads further lines from the file, so the next line the main loop sees is the one after the
// envelope.
void Apply(Reader& r, const Row& row, char* value) {
    if (row.type == Type::Special) {
        row.special(r, row, value);
        return;
    }
    void* base = Base(r, row.group);
    // Returning here leaves the lines of an "(envelope)" value unread. They then pass through the
    // main loop as ordinary lines.
    if (!base) return;
    switch (row.type) {
    case Type::Int: At<int32_t>(base, row.field) = Int(value); break;
    case Type::Real: At<double>(base, row.field) = Real(value); break;
    case Type::Real3: Numbers(r, value, 3, &At<double>(base, row.field), Real); break;
    case Type::Angle2:
    case Type::Angle3: {
        double* v = &At<double>(base, row.field);
        const int32_t n = row.type == Type::Angle2 ? 2 : 3;
        // The numbers are stored first and converted in place, so "HLimits -90 90" becomes about
        // -1.5708 and 1.5708.
        Numbers(r, value, n, v, Real);
        for (int32_t i = 0; i < n; ++i) v[i] *= kDegrees;
        break;
    }
    case Type::Colour: Numbers(r, value, 3, &At<float>(base, row.field), Real); break;
    case Type::ColourBytes: {
        int32_t c[3];
        Numbers(r, value, 3, c, Int);
        float* out = &At<float>(base, row.field);
        // Bytes become the 0..1 scale that version 3 colours are stored in as read: 255 gives 1.0
        // and 51 gives 0.2.
        for (int i = 0; i < 3; ++i) out[i] = float(c[i]) / 255.0f;
        break;
    }
    case Type::RealOrEnvelope:
    case Type::AngleOrEnvelope:
        if (IsEnvelopeWord(value)) {
            LWSceneEnvelope* e = ReadEither(r);
            // Only version 1 envelopes are converted here, and version 3 keys are stored as read.
            // A plain angle, in the branch below, is converted for both.
            if (row.type == Type::AngleOrEnvelope && r.v1()) DegreesToRadians(e);
            StoreEnvelope(At<LWSceneEnvelope*>(base, row.envelope), e);
        } else {
            // An angle of 30 is stored as about 0.5236, and a plain real is multiplied by 1. An
            // envelope stored earlier is kept.
            At<double>(base, row.field) = Real(value) * (row.type == Type::AngleOrEnvelope ? kDegrees : 1.0);
        }
        break;
    // Copies with a fixed room, so a field used with Text must be an array of at least
    // LW_NAME_SIZE characters.
    case Type::Text: LWTextCopy(&At<char>(base, row.field), LW_NAME_SIZE, value); break;
    case Type::Special: break;
    }
}

// ---- rows that do more than set a field

void SetCurrentObject(Reader& r, LWSceneItem* item) {
    // When the object could not be added the current one stays, and the lines that follow go on
    // applying to it.
    if (!item) {
        r.Fail(LW_ERROR_MEMORY);
        return;
    }
    // An object becomes both the last item and the current object. The current bone, light and
    // camera are left as they were.
    r.item = r.objectItem = item;
    r.object = r.ctx->ops.ObjectOf(r.ctx, item);
}

// A null object goes through the same call as a loaded one, told apart by the keyword, with 1 in
// the place of the layer number.
void AddNullObject(Reader& r, const Row&, char* value) { SetCurrentObject(r, r.ctx->ops.AddObject(r.ctx, "AddNullObject", 1, value)); }

// The value is a layer number and then the name, which is the rest of the line and may hold
// blanks: "2 a b.lwo" gives layer 2 and "a b.lwo".
void LoadObjectLayer(Reader& r, const Row&, char* value) {
    char* parts[kTokens];
    const int32_t got = r.Split(value, 2, parts);
    SetCurrentObject(r, r.ctx->ops.AddObject(r.ctx, "LoadObjectLayer", got >= 1 ? Int(parts[0]) : 0, got >= 2 ? parts[1] : ""));
}

// This keyword gives no layer, so 1 is passed.
void LoadObject(Reader& r, const Row&, char* value) { SetCurrentObject(r, r.ctx->ops.AddObject(r.ctx, "LoadObject", 1, value)); }

// Version 1 names no camera: the first camera line makes one.
void EnsureCamera(Reader& r) {
    // Makes a camera once, and in version 1 only. CurrentOfKind calls this for ShowCamera and
    // CameraMotion. Rows that use r.camera directly, such as ZoomFactor, do not, and have no
    // effect while it is null.
    if (r.cameraItem || !r.v1()) return;
    LWSceneItem* item = r.ctx->ops.AddItem(r.ctx, LW_SCENE_CAMERA);
    if (!item) {
        r.Fail(LW_ERROR_MEMORY);
        return;
    }
    r.ctx->ops.SetItemName(r.ctx, item, "Camera");
    r.item = r.cameraItem = item;
    r.camera = r.ctx->ops.CameraOf(r.ctx, item);
}

// Picks the item by the kind in the row rather than the last one added, so an object line still
// finds its object after bones have been added to it. The camera case may create the item first.
// Null means there is none yet.
LWSceneItem* CurrentOfKind(Reader& r, int32_t kind) {
    switch (kind) {
    case LW_SCENE_OBJECT: return r.objectItem;
    case LW_SCENE_BONE: return r.boneItem;
    case LW_SCENE_LIGHT: return r.lightItem;
    case LW_SCENE_CAMERA: EnsureCamera(r); return r.cameraItem;
    default: return nullptr;
    }
}

// For rows made with an item kind the field holds that kind and not an offset. Use it only with
// handlers whose rows are built that way.
int32_t RowKind(const Row& row) { return int32_t(row.field); }

// Two integers are read, and one that is missing counts as 0.
void Show(Reader& r, const Row& row, char* value) {
    LWSceneItem* item = CurrentOfKind(r, RowKind(row));
    if (!item) return;
    int32_t v[2];
    Numbers(r, value, 2, v, Int);
    r.ctx->ops.SetItemShow(r.ctx, item, v[0], v[1]);
}

// Reads the block after a motion line for the object, bone, light or camera the row names. Without
// such an item it returns before reading, and the block's lines go through the main loop.
void Motion(Reader& r, const Row& row, char*) {
    LWSceneItem* item = CurrentOfKind(r, RowKind(row));
    if (!item) return;
    if (r.v1()) {
        LWSceneMotion* m = ReadMotion1(r, item);
        // A failed version 1 block keeps the item's earlier motion, unlike the version 3 branch
        // below.
        if (!m) return;
        LWSceneMotionFree(item->motion);
        item->motion = m;
        // When the flag is set the item gets channels as well, made from the motion, and it keeps
        // the motion itself.
        if (r.ctx->flags & LW_SCENE_CONVERT_MOTIONS) {
            LWSceneEnvelope* channels = r.ctx->ops.ConvertMotion(r.ctx, m);
            if (!channels)
                r.Fail(LWSceneMotionTimed(m, r.ctx->FramesPerSecond) ? LW_ERROR_MEMORY : LW_ERROR_BAD_FORMAT);
            StoreEnvelope(item->channels, channels);
        }
    } else {
        // A failed block leaves the item without channels.
        LWSceneEnvelope* channels = ReadChannels(r, item);
        // The old channels are freed only after the new block has been read, and the item never
        // points at freed memory once this returns.
        LWSceneFreeEnvelopes(item->channels);
        item->channels = channels;
    }
}

// Adds a bone, light or camera and makes it current. Objects come through SetCurrentObject
// instead, which is why the last branch can take what is left as a camera.
void Add(Reader& r, const Row& row, char*) {
    const int32_t kind = RowKind(row);
    LWSceneItem* item = r.ctx->ops.AddItem(r.ctx, kind);
    if (!item) {
        r.Fail(LW_ERROR_MEMORY);
        return;
    }
    r.item = item;
    if (kind == LW_SCENE_BONE) {
        r.boneItem = item;
        // The falloff comes from the last BoneFalloffType line before the bone, so the order of
        // these lines in the file decides.
        if ((r.bone = r.ctx->ops.BoneOf(r.ctx, item))) r.bone->BoneFalloffType = r.falloff;
    } else if (kind == LW_SCENE_LIGHT) {
        r.lightItem = item;
        r.light = r.ctx->ops.LightOf(r.ctx, item);
    } else {
        r.cameraItem = item;
        r.camera = r.ctx->ops.CameraOf(r.ctx, item);
    }
}

// The whole rest of the line is the name, blanks included.
void Name(Reader& r, const Row& row, char* value) {
    if (LWSceneItem* item = CurrentOfKind(r, RowKind(row))) r.ctx->ops.SetItemName(r.ctx, item, value);
}

// Goes to the current object and not to the last item, so a bone or light added in between does
// not change where the exclusion lands. The light is named by its hexadecimal ID.
void ExcludeLight(Reader& r, const Row&, char* value) {
    if (r.objectItem) r.ctx->ops.AddExcludedLight(r.ctx, r.objectItem, Hex(value));
}

// The setter takes three separate numbers, so they are gathered in a local array. Missing ones are
// 0.
void PivotPosition(Reader& r, const Row&, char* value) {
    if (!r.item) return;
    double v[3];
    Numbers(r, value, 3, v, Real);
    r.ctx->ops.SetPivotPosition(r.ctx, r.item, v[0], v[1], v[2]);
}

// The file gives degrees, and the setter is handed radians.
void PivotRotation(Reader& r, const Row&, char* value) {
    if (!r.item) return;
    double v[3];
    Numbers(r, value, 3, v, Real);
    r.ctx->ops.SetPivotRotation(r.ctx, r.item, v[0] * kDegrees, v[1] * kDegrees, v[2] * kDegrees);
}

// Sets the heading, pitch and bank controllers together, for version 1 lines that give one setting
// for the whole item.
void SetControllers(LWSceneItem* item, int32_t value) { item->HController = item->PController = item->BController = value; }

// Version 3 writes a hexadecimal item ID, which is final. Version 1 writes a decimal number, which
// is kept for now and turned into an ID by FinishVersion1 once all items are known.
void ParentItem(Reader& r, const Row&, char* value) {
    if (r.item) r.ctx->ops.SetParentId(r.ctx, r.item, r.v1() ? Int(value) : Hex(value));
}

// Version 3 only, so the value is an ID from the start.
void TargetItem(Reader& r, const Row&, char* value) {
    if (r.item) r.ctx->ops.SetTargetId(r.ctx, r.item, Hex(value));
}

void TargetObject(Reader& r, const Row&, char* value) {
    if (!r.item) return;
    if (r.v1()) {
        // Still a number here. FinishVersion1 looks it up among the objects, which lets a target
        // stand later in the file than the item that names it.
        r.ctx->ops.SetTargetId(r.ctx, r.item, Int(value));
        SetControllers(r.item, 1);
    } else {
        // Builds an object ID from a number: the low 16 bits are put on 0x10000000, so 3 gives
        // 0x10000003. The mask keeps a large or negative number out of the upper part, and -1
        // gives 0x1000FFFF.
        r.ctx->ops.SetTargetId(r.ctx, r.item, int32_t(0x10000000u + (uint32_t(Int(value)) & 0xFFFF)));
    }
}

void GoalObject(Reader& r, const Row&, char* value) {
    if (!r.item) return;
    r.ctx->ops.SetGoalId(r.ctx, r.item, Int(value));
    // The same controllers may also be set by TargetObject (1) and PathAlignment (2). For one item
    // the last of these lines wins.
    if (r.v1()) SetControllers(r.item, 3);
}

// The value on the line is not looked at: the presence of the keyword is what counts.
void PathAlignment(Reader& r, const Row&, char*) {
    if (r.item) SetControllers(r.item, 2);
}

void LookAheadFrames(Reader& r, const Row&, char* value) {
    // Frames become seconds at the rate read so far: 15 frames at 30 per second give 0.5. A
    // FramesPerSecond line further down does not change it.
    if (r.item) r.item->PathAlignLookAhead = Int(value) / r.ctx->FramesPerSecond;
}

// Kept in the reader and not in a bone, since the line applies to bones added after it.
void FalloffType(Reader& r, const Row&, char* value) { r.falloff = Int(value); }

// The row's field is an index 0..2 here, used both for the list of fields and for previewSeen. The
// flag is what keeps FinishVersion1 from replacing a value the file gave, even when that value is
// 0.
void PreviewFrame(Reader& r, const Row& row, char* value) {
    int32_t* fields[3] = {&r.ctx->PreviewFirstFrame, &r.ctx->PreviewLastFrame, &r.ctx->PreviewFrameStep};
    *fields[row.field] = Int(value);
    r.previewSeen[row.field] = true;
}

// Three reals, or three envelopes (red, green, blue) chained through next.
void ColourOrEnvelopes(Reader& r, const Row& row, char* value) {
    void* base = Base(r, row.group);
    if (!base) return;
    if (!IsEnvelopeWord(value)) {
        Numbers(r, value, 3, &At<float>(base, row.field), Real);
        return;
    }
    LWSceneEnvelope* head = nullptr;
    LWSceneEnvelope** tail = &head;
    for (int i = 0; i < 3; ++i) {
        // Uses the version 3 reader directly, as only rows of the version 3 table point to this
        // handler.
        LWSceneEnvelope* e = ReadEnvelope(r);
        // The channels read before a failure are still stored, so the chain may hold fewer than
        // three.
        if (!e) break;
        *tail = e;
        tail = &e->next;
    }
    StoreEnvelope(At<LWSceneEnvelope*>(base, row.envelope), head);
}

void ZoomFactor(Reader& r, const Row&, char* value) {
    if (!r.camera) return;
    if (IsEnvelopeWord(value)) {
        // A version 1 line with this word is left here without reading, so its envelope lines pass
        // through the main loop.
        if (!r.v1()) StoreEnvelope(r.camera->ZoomFactorEnvelope, ReadEnvelope(r));
        return;
    }
    r.camera->ZoomFactor = Real(value);
    // The field of view is derived from other camera fields, so the handlers that change the zoom,
    // the frame size or the pixel aspect ask for it again.
    r.ctx->ops.UpdateCameraFov(r.ctx, r.camera);
}

void FrameSize(Reader& r, const Row&, char* value) {
    if (!r.camera) return;
    Numbers(r, value, 2, r.camera->FrameSize, Int);
    r.ctx->ops.UpdateCameraFov(r.ctx, r.camera);
}

void PixelAspect(Reader& r, const Row&, char* value) {
    if (!r.camera) return;
    r.camera->PixelAspect = Real(value);
    r.ctx->ops.UpdateCameraFov(r.ctx, r.camera);
}

// Four integers fill the array in file order, so the array must have room for four.
void MaskPosition(Reader& r, const Row&, char* value) {
    if (r.camera) Numbers(r, value, 4, r.camera->MaskPosition, Int);
}

void Resolution(Reader& r, const Row&, char* value) {
    if (!r.camera) return;
    // From -1 to 3 the multiplier doubles at each step, from 0.25 to 4. Other numbers give 0,
    // which PixelAspectRatio takes as "do not work out a size". The frame size is not changed
    // here, so a Resolution line counts for the PixelAspectRatio lines after it.
    switch (Int(value)) {
    case -1: r.camera->ResolutionMultiplier = 0.25; break;
    case 0: r.camera->ResolutionMultiplier = 0.5; break;
    case 1: r.camera->ResolutionMultiplier = 1.0; break;
    case 2: r.camera->ResolutionMultiplier = 2.0; break;
    case 3: r.camera->ResolutionMultiplier = 4.0; break;
    default: r.camera->ResolutionMultiplier = 0; break;
    }
}

void CustomSize(Reader& r, const Row&, char* value) {
    if (!r.camera) return;
    Numbers(r, value, 2, r.camera->FrameSize, Int);
    // Zero marks the size as given by hand. A PixelAspectRatio line further down then changes the
    // aspect but leaves the width and height.
    r.camera->ResolutionMultiplier = 0;
    r.ctx->ops.UpdateCameraFov(r.ctx, r.camera);
}

void PixelAspectRatio(Reader& r, const Row&, char* value) {
    LWSceneCamera* c = r.camera;
    if (!c) return;
    static const struct {
        double aspect;
        int32_t width, height;
    } kinds[] = {{0.859, 752, 480}, {0.9, 720, 486}, {1.0, 640, 480}, {1.019, 752, 576}, {1.067, 720, 576}};
    const int32_t k = Int(value);
    int32_t width = 640, height = 480;
    // Outside 0..4 the pixel aspect is kept, and 640 by 480 is the base for the size.
    if (k >= 0 && k < 5) {
        c->PixelAspect = kinds[k].aspect;
        width = kinds[k].width, height = kinds[k].height;
    }
    if (c->ResolutionMultiplier > 0) {
        // With kind 1 and a multiplier of 0.5, the base 720 by 486 gives a frame of 360 by 243. A
        // fraction is cut off.
        c->FrameSize[0] = int32_t(width * c->ResolutionMultiplier);
        c->FrameSize[1] = int32_t(height * c->ResolutionMultiplier);
    }
    r.ctx->ops.UpdateCameraFov(r.ctx, c);
}

void FilmSize(Reader& r, const Row&, char* value) {
    static const double heights[] = {0.0041, 0.007, 0.015, 0.013, 0.0135, 0.0361, 0.052, 0.013, 0.0267, 0.045, 0.06, 0.0032, 0.0048, 0.0064};
    const int32_t k = Int(value);
    // The bound equals the length of the table above and has to change with it. A number outside
    // it leaves the aperture as it was. Kind 2 gives 0.015.
    if (r.camera && k >= 0 && k < 14) r.camera->ApertureHeight = heights[k];
}

// The keyword says what the light does not do and the field says what it does, so the flag is
// turned round: "NoDiffuse 1" stores 0 in AffectDiffuse, and "NoDiffuse 0" stores 1.
void Unaffected(Reader& r, const Row& row, char* value) {
    if (r.light) At<int32_t>(r.light, row.field) = Int(value) == 0 ? 1 : 0;
}

// A keyword other than the first two means the alpha image, so a new image row needs a test of its
// own here.
LWSceneImage** ImageSlot(Reader& r, const char* keyword) {
    if (!r.composite) return nullptr;
    if (strcmp(keyword, "BGImage") == 0) return &r.composite->BGImage;
    if (strcmp(keyword, "FGImage") == 0) return &r.composite->FGImage;
    return &r.composite->FGAlphaImage;
}

void Image(Reader& r, const Row& row, char* value) {
    LWSceneImage** slot = ImageSlot(r, row.keyword);
    // The image is read before the slot is tested, so that a version 3 block is used up even when
    // there is nowhere to put it.
    LWSceneImage* image = r.v1() ? NewStillImage(value) : ReadImageBlock(r);
    if (!slot || !image) {
        LWSceneFreeImage(image);
        return;
    }
    // The new image is complete at this point, so the old one is given up only when there is
    // something to take its place.
    LWSceneFreeImage(*slot);
    *slot = image;
}

void Plugin(Reader& r, const Row&, char* value) { ReadPluginBlock(r, value); }

// Table builders.
constexpr Row Field(const char* k, Group g, Type t, size_t f, size_t e = 0) { return Row{k, g, t, f, e, nullptr}; }
// The argument goes into the row's field, where the handler reads it in its own way. The group is
// a filler: Apply calls the handler before it looks at the group.
constexpr Row Do(const char* k, Special s, size_t argument = 0) { return Row{k, Group::Context, Type::Special, argument, 0, s}; }

// Short names for the byte offsets in the tables. The macro has to match the group of its row,
// because Apply adds the offset to that group's record.
#define CTX(f) offsetof(LWSceneContext, f)
#define ITEM(f) offsetof(LWSceneItem, f)
#define OBJ(f) offsetof(LWSceneObject, f)
#define BONE(f) offsetof(LWSceneBone, f)
#define LIGHT(f) offsetof(LWSceneLight, f)
#define CAM(f) offsetof(LWSceneCamera, f)
#define FOG(f) offsetof(LWSceneFog, f)
#define BACK(f) offsetof(LWSceneBackdrop, f)
#define COMP(f) offsetof(LWSceneComposite, f)
#define PROC(f) offsetof(LWSceneProcessing, f)
#define ILLU(f) offsetof(LWSceneIllumination, f)

// Rows both versions share, as version 3 has them.
const Row kShared[] = {
    Field("FirstFrame", Group::Context, Type::Int, CTX(FirstFrame)),
    Field("LastFrame", Group::Context, Type::Int, CTX(LastFrame)),
    Field("FrameStep", Group::Context, Type::Int, CTX(FrameStep)),
    Field("FramesPerSecond", Group::Context, Type::Real, CTX(FramesPerSecond)),
    Do("AddNullObject", AddNullObject),
    Do("ShowObject", Show, LW_SCENE_OBJECT),
    Do("ObjectMotion", Motion, LW_SCENE_OBJECT),
    Do("AddBone", Add, LW_SCENE_BONE),
    Do("BoneName", Name, LW_SCENE_BONE),
    Do("ShowBone", Show, LW_SCENE_BONE),
    Do("BoneMotion", Motion, LW_SCENE_BONE),
    Do("AddLight", Add, LW_SCENE_LIGHT),
    Do("LightName", Name, LW_SCENE_LIGHT),
    Do("ShowLight", Show, LW_SCENE_LIGHT),
    Do("LightMotion", Motion, LW_SCENE_LIGHT),
    Do("ShowCamera", Show, LW_SCENE_CAMERA),
    Do("CameraMotion", Motion, LW_SCENE_CAMERA),
    Do("TargetObject", TargetObject),
    Do("GoalObject", GoalObject),
    Field("HLimits", Group::Item, Type::Angle2, ITEM(HLimits)),
    Field("PLimits", Group::Item, Type::Angle2, ITEM(PLimits)),
    Field("BLimits", Group::Item, Type::Angle2, ITEM(BLimits)),
    Field("HJointStiffness", Group::Item, Type::Real, ITEM(HJointStiffness)),
    Field("PJointStiffness", Group::Item, Type::Real, ITEM(PJointStiffness)),
    Field("BJointStiffness", Group::Item, Type::Real, ITEM(BJointStiffness)),
    Field("FullTimeIK", Group::Item, Type::Int, ITEM(FullTimeIK)),
    Field("GoalStrength", Group::Item, Type::Real, ITEM(GoalStrength)),
    Field("MatchGoalOrientation", Group::Item, Type::Int, ITEM(MatchGoalOrientation)),
    Field("KeepGoalWithinReach", Group::Item, Type::Int, ITEM(KeepGoalWithinReach)),
    Field("IKAnchor", Group::Item, Type::Int, ITEM(IKAnchor)),
    Field("ShadowOptions", Group::Object, Type::Int, OBJ(ShadowOptions)),
    Field("MorphTarget", Group::Object, Type::Int, OBJ(MorphTarget)),
    Field("MorphSurfaces", Group::Object, Type::Int, OBJ(MorphSurfaces)),
    Field("MTSEMorphing", Group::Object, Type::Int, OBJ(MTSEMorphing)),
    Field("DistanceDissolve", Group::Object, Type::Int, OBJ(DistanceDissolve)),
    Field("MaxDissolveDistance", Group::Object, Type::Real, OBJ(MaxDissolveDistance)),
    Do("BoneFalloffType", FalloffType),
    Field("BoneActive", Group::Bone, Type::Int, BONE(BoneActive)),
    Field("BoneRestPosition", Group::Bone, Type::Real3, BONE(BoneRestPosition)),
    Field("BoneRestDirection", Group::Bone, Type::Angle3, BONE(BoneRestDirection)),
    Field("BoneRestLength", Group::Bone, Type::Real, BONE(BoneRestLength)),
    Field("ScaleBoneStrength", Group::Bone, Type::Real, BONE(ScaleBoneStrength)),
    Field("BoneStrength", Group::Bone, Type::Real, BONE(BoneStrength)),
    Field("BoneLimitedRange", Group::Bone, Type::Int, BONE(BoneLimitedRange)),
    Field("BoneMinRange", Group::Bone, Type::Real, BONE(BoneMinRange)),
    Field("BoneMaxRange", Group::Bone, Type::Real, BONE(BoneMaxRange)),
    Field("BoneJointComp", Group::Bone, Type::Real, BONE(BoneJointComp)),
    Field("BoneJointCompParent", Group::Bone, Type::Real, BONE(BoneJointCompParent)),
    Field("BoneMuscleFlex", Group::Bone, Type::Real, BONE(BoneMuscleFlex)),
    Field("BoneMuscleFlexParent", Group::Bone, Type::Real, BONE(BoneMuscleFlexParent)),
    Field("LightType", Group::Light, Type::Int, LIGHT(LightType)),
    Field("LightRange", Group::Light, Type::RealOrEnvelope, LIGHT(LightRange), LIGHT(LightRangeEnvelope)),
    Field("ShadowType", Group::Light, Type::Int, LIGHT(ShadowType)),
    Do("ZoomFactor", ZoomFactor),
    Field("SegmentMemory", Group::Camera, Type::Int, CAM(SegmentMemory)),
    Field("Antialiasing", Group::Camera, Type::Int, CAM(Antialiasing)),
    Field("AdaptiveSampling", Group::Camera, Type::Int, CAM(AdaptiveSampling)),
    Field("MotionBlur", Group::Camera, Type::Int, CAM(MotionBlur)),
    Field("BlurLength", Group::Camera, Type::RealOrEnvelope, CAM(BlurLength), CAM(BlurLengthEnvelope)),
    Field("DepthOfField", Group::Camera, Type::Int, CAM(DepthOfField)),
    Field("FocalDistance", Group::Camera, Type::RealOrEnvelope, CAM(FocalDistance), CAM(FocalDistanceEnvelope)),
    Field("LensFStop", Group::Camera, Type::RealOrEnvelope, CAM(LensFStop), CAM(LensFStopEnvelope)),
    Do("Plugin", Plugin),
    Field("FogType", Group::Fog, Type::Int, FOG(FogType)),
    Field("FogMinDist", Group::Fog, Type::RealOrEnvelope, FOG(FogMinDist), FOG(FogMinDistEnvelope)),
    Field("FogMaxDist", Group::Fog, Type::RealOrEnvelope, FOG(FogMaxDist), FOG(FogMaxDistEnvelope)),
    Field("FogMinAmount", Group::Fog, Type::RealOrEnvelope, FOG(FogMinAmount), FOG(FogMinAmountEnvelope)),
    Field("FogMaxAmount", Group::Fog, Type::RealOrEnvelope, FOG(FogMaxAmount), FOG(FogMaxAmountEnvelope)),
    Field("BackdropFog", Group::Fog, Type::Int, FOG(BackdropFog)),
    Field("SolidBackdrop", Group::Backdrop, Type::Int, BACK(SolidBackdrop)),
    Field("FGDissolve", Group::Composite, Type::RealOrEnvelope, COMP(FGDissolve), COMP(FGDissolveEnvelope)),
    Field("FGFaderAlphaMode", Group::Composite, Type::Int, COMP(FGFaderAlphaMode)),
    Field("ForegroundKey", Group::Composite, Type::Int, COMP(ForegroundKey)),
    Do("BGImage", Image),
    Do("FGImage", Image),
    Do("FGAlphaImage", Image),
    Field("DitherIntensity", Group::Processing, Type::Int, PROC(DitherIntensity)),
    Field("AnimatedDither", Group::Processing, Type::Int, PROC(AnimatedDither)),
    Field("Saturation", Group::Processing, Type::RealOrEnvelope, PROC(Saturation), PROC(SaturationEnvelope)),
    Field("GlowEffect", Group::Processing, Type::Int, PROC(GlowEffect)),
    Field("GlowIntensity", Group::Processing, Type::RealOrEnvelope, PROC(GlowIntensity), PROC(GlowIntensityEnvelope)),
    Field("GlowRadius", Group::Processing, Type::RealOrEnvelope, PROC(GlowRadius), PROC(GlowRadiusEnvelope)),
    Field("GlobalFlareIntensity", Group::Illumination, Type::RealOrEnvelope, ILLU(GlobalFlareIntensity),
          ILLU(GlobalFlareIntensityEnvelope)),
};

// Rows for version 3 only. Here angles may be envelopes, colours are reals, and items are named by
// ID. Some fields are reached by two keywords: FogMinDistance fills the same field as the shared
// FogMinDist.
const Row kVersion3[] = {
    Field("PreviewFirstFrame", Group::Context, Type::Int, CTX(PreviewFirstFrame)),
    Field("PreviewLastFrame", Group::Context, Type::Int, CTX(PreviewLastFrame)),
    Field("PreviewFrameStep", Group::Context, Type::Int, CTX(PreviewFrameStep)),
    Field("CurrentFrame", Group::Context, Type::Int, CTX(CurrentFrame)),
    Field("CurrentObject", Group::Context, Type::Int, CTX(CurrentObject)),
    Field("CurrentLight", Group::Context, Type::Int, CTX(CurrentLight)),
    Field("CurrentCamera", Group::Context, Type::Int, CTX(CurrentCamera)),
    Do("LoadObjectLayer", LoadObjectLayer),
    Do("ExcludeLight", ExcludeLight),
    Do("AddCamera", Add, LW_SCENE_CAMERA),
    Do("CameraName", Name, LW_SCENE_CAMERA),
    Do("PivotPosition", PivotPosition),
    Do("PivotRotation", PivotRotation),
    Do("ParentItem", ParentItem),
    Do("TargetItem", TargetItem),
    Field("HController", Group::Item, Type::Int, ITEM(HController)),
    Field("PController", Group::Item, Type::Int, ITEM(PController)),
    Field("BController", Group::Item, Type::Int, ITEM(BController)),
    Field("PathAlignLookAhead", Group::Item, Type::Real, ITEM(PathAlignLookAhead)),
    Field("MorphAmount", Group::Object, Type::RealOrEnvelope, OBJ(MorphAmount), OBJ(MorphEnvelope)),
    Field("ObjectDissolve", Group::Object, Type::RealOrEnvelope, OBJ(ObjectDissolve), OBJ(DissolveEnvelope)),
    Field("PolygonSize", Group::Object, Type::RealOrEnvelope, OBJ(PolygonSize), OBJ(PolygonSizeEnvelope)),
    Field("BoneWeightMapName", Group::Bone, Type::Text, BONE(BoneWeightMapName)),
    Field("BoneWeightMapOnly", Group::Bone, Type::Int, BONE(BoneWeightMapOnly)),
    Field("BoneNormalization", Group::Bone, Type::Int, BONE(BoneNormalization)),
    Row{"LightColor", Group::Light, Type::Special, LIGHT(LightColor), LIGHT(LightColorEnvelope), ColourOrEnvelopes},
    Field("LightIntensity", Group::Light, Type::RealOrEnvelope, LIGHT(LightIntensity), LIGHT(LightIntensityEnvelope)),
    Field("LightConeAngle", Group::Light, Type::AngleOrEnvelope, LIGHT(LightConeAngle), LIGHT(LightConeAngleEnvelope)),
    Field("LightEdgeAngle", Group::Light, Type::AngleOrEnvelope, LIGHT(LightEdgeAngle), LIGHT(LightEdgeAngleEnvelope)),
    Field("LightFalloffType", Group::Light, Type::Int, LIGHT(LightFalloffType)),
    Field("ShadowMapAngle", Group::Light, Type::AngleOrEnvelope, LIGHT(ShadowMapAngle), LIGHT(ShadowMapAngleEnvelope)),
    Field("AffectDiffuse", Group::Light, Type::Int, LIGHT(AffectDiffuse)),
    Field("AffectSpecular", Group::Light, Type::Int, LIGHT(AffectSpecular)),
    Field("AffectCaustics", Group::Light, Type::Int, LIGHT(AffectCaustics)),
    Field("AffectOpenGL", Group::Light, Type::Int, LIGHT(AffectOpenGL)),
    Field("ResolutionMultiplier", Group::Camera, Type::Real, CAM(ResolutionMultiplier)),
    Do("FrameSize", FrameSize),
    Do("PixelAspect", PixelAspect),
    Do("MaskPosition", MaskPosition),
    Field("ApertureHeight", Group::Camera, Type::Real, CAM(ApertureHeight)),
    Field("FogMinDistance", Group::Fog, Type::RealOrEnvelope, FOG(FogMinDist), FOG(FogMinDistEnvelope)),
    Field("FogMaxDistance", Group::Fog, Type::RealOrEnvelope, FOG(FogMaxDist), FOG(FogMaxDistEnvelope)),
    Field("FogColor", Group::Fog, Type::Colour, FOG(FogColor)),
    Field("BackdropColor", Group::Backdrop, Type::Colour, BACK(BackdropColor)),
    Field("ZenithColor", Group::Backdrop, Type::Colour, BACK(ZenithColor)),
    Field("SkyColor", Group::Backdrop, Type::Colour, BACK(SkyColor)),
    Field("GroundColor", Group::Backdrop, Type::Colour, BACK(GroundColor)),
    Field("NadirColor", Group::Backdrop, Type::Colour, BACK(NadirColor)),
    Field("LowClipColor", Group::Composite, Type::Colour, COMP(LowClipColor)),
    Field("HighClipColor", Group::Composite, Type::Colour, COMP(HighClipColor)),
    Field("LimitDynamicRange", Group::Processing, Type::Int, PROC(LimitDynamicRange)),
    Row{"AmbientColor", Group::Illumination, Type::Special, ILLU(AmbientColor), ILLU(AmbientColorEnvelope), ColourOrEnvelopes},
    Field("AmbientIntensity", Group::Illumination, Type::RealOrEnvelope, ILLU(AmbientIntensity), ILLU(AmbientIntensityEnvelope)),
    Field("GlobalLightIntensity", Group::Illumination, Type::RealOrEnvelope, ILLU(GlobalLightIntensity),
          ILLU(GlobalLightIntensityEnvelope)),
    Field("CausticIntensity", Group::Illumination, Type::RealOrEnvelope, ILLU(CausticIntensity), ILLU(CausticIntensityEnvelope)),
};

// Rows for version 1 only. Most of them fill the same fields as version 3 under another keyword or
// in another form, such as Metamorph for MorphAmount, or colours in bytes. The preview rows use a
// handler because FinishVersion1 has to know whether they were given.
const Row kVersion1[] = {
    Do("PreviewFirstFrame", PreviewFrame, 0),
    Do("PreviewLastFrame", PreviewFrame, 1),
    Do("PreviewFrameStep", PreviewFrame, 2),
    Do("LoadObject", LoadObject),
    Do("PivotPoint", PivotPosition),
    Do("ParentObject", ParentItem),
    Do("PathAlignment", PathAlignment),
    Do("LookAheadFrames", LookAheadFrames),
    Field("Metamorph", Group::Object, Type::RealOrEnvelope, OBJ(MorphAmount), OBJ(MorphEnvelope)),
    Field("ObjDissolve", Group::Object, Type::RealOrEnvelope, OBJ(ObjectDissolve), OBJ(DissolveEnvelope)),
    Field("LightColor", Group::Light, Type::ColourBytes, LIGHT(LightColor)),
    Field("LgtIntensity", Group::Light, Type::RealOrEnvelope, LIGHT(LightIntensity), LIGHT(LightIntensityEnvelope)),
    Field("ConeAngle", Group::Light, Type::AngleOrEnvelope, LIGHT(LightConeAngle), LIGHT(LightConeAngleEnvelope)),
    Field("EdgeAngle", Group::Light, Type::AngleOrEnvelope, LIGHT(LightEdgeAngle), LIGHT(LightEdgeAngleEnvelope)),
    Field("LightFalloff", Group::Light, Type::Int, LIGHT(LightFalloffType)),
    Do("NoDiffuse", Unaffected, LIGHT(AffectDiffuse)),
    Do("NoSpecular", Unaffected, LIGHT(AffectSpecular)),
    Do("Resolution", Resolution),
    Do("CustomSize", CustomSize),
    Do("PixelAspectRatio", PixelAspectRatio),
    Field("CustomPixelRatio", Group::Camera, Type::Real, CAM(PixelAspect)),
    Do("FilmSize", FilmSize),
    Field("FogColor", Group::Fog, Type::ColourBytes, FOG(FogColor)),
    Field("BackdropColor", Group::Backdrop, Type::ColourBytes, BACK(BackdropColor)),
    Field("ZenithColor", Group::Backdrop, Type::ColourBytes, BACK(ZenithColor)),
    Field("SkyColor", Group::Backdrop, Type::ColourBytes, BACK(SkyColor)),
    Field("GroundColor", Group::Backdrop, Type::ColourBytes, BACK(GroundColor)),
    Field("NadirColor", Group::Backdrop, Type::ColourBytes, BACK(NadirColor)),
    Field("LowClipColor", Group::Composite, Type::ColourBytes, COMP(LowClipColor)),
    Field("HighClipColor", Group::Composite, Type::ColourBytes, COMP(HighClipColor)),
    Field("AmbientColor", Group::Illumination, Type::ColourBytes, ILLU(AmbientColor)),
    Field("AmbIntensity", Group::Illumination, Type::RealOrEnvelope, ILLU(AmbientIntensity), ILLU(AmbientIntensityEnvelope)),
};

// The keys and the pointers refer to the rows themselves, so the rows must live as long as the
// table. They do, being constants at namespace scope.
typedef std::unordered_map<std::string_view, const Row*> Table;

Table Build(const Row* own, size_t n) {
    Table t;
    for (const Row& row : kShared) t[row.keyword] = &row;
    // The version's own rows go in after the shared ones, so a keyword present in both would take
    // the version's meaning.
    for (size_t i = 0; i < n; ++i) t[own[i].keyword] = &own[i];
    return t;
}

const Table& Keywords(bool v1) {
    // Both tables are built at the first call, whatever the version, and then kept. The language
    // makes this initialisation happen once, even with several threads.
    static const Table three = Build(kVersion3, sizeof kVersion3 / sizeof kVersion3[0]);
    static const Table one = Build(kVersion1, sizeof kVersion1 / sizeof kVersion1[0]);
    return v1 ? one : three;
}

// ---- ends of the file

void FinishVersion3(LWSc* ctx) {
    // Runs after the whole file is read, when the items are all in the list. Items for which
    // BoneOf gives nothing are passed over.
    for (LWSceneItem* item = ctx->items; item; item = item->next)
        if (LWSceneBone* b = ctx->ops.BoneOf(ctx, item)) {
            LWSceneItem* owner = ctx->ops.BoneOwner(ctx, item);
            // A bone without an owner gets 0.
            b->BoneObject = owner ? owner->index : 0;
        }
}

void FinishVersion1(Reader& r) {
    LWSc* ctx = r.ctx;
    // A preview value the file left out follows the scene's own range. It waits until now because
    // FirstFrame, LastFrame and FrameStep may come anywhere in the file.
    if (!r.previewSeen[0]) ctx->PreviewFirstFrame = ctx->FirstFrame;
    if (!r.previewSeen[1]) ctx->PreviewLastFrame = ctx->LastFrame;
    if (!r.previewSeen[2]) ctx->PreviewFrameStep = ctx->FrameStep;
    for (LWSceneItem* item = ctx->items; item; item = item->next) {
        if (LWSceneBone* b = ctx->ops.BoneOf(ctx, item)) {
            LWSceneItem* owner = ctx->ops.BoneOwner(ctx, item);
            b->BoneObject = owner ? owner->index : 0;
            // The parent of a bone is a number among the bones of its own object: 2 means that
            // object's bone number 2, and it is replaced by that bone's ID. Zero means the bone
            // hangs on the object itself, so it gets the object's ID.
            if (item->parent != 0)
                item->parent = owner ? ctx->ops.ItemId(ctx, ctx->ops.NthItem(ctx, owner, item->parent, LW_SCENE_BONE)) : 0;
            else
                item->parent = ctx->ops.ItemId(ctx, owner);
            // Bones are finished here. The lookups below search the scene's objects and would take
            // a bone's new parent ID for a number.
            continue;
        }
        // For other items a number above 0 counts objects of the whole scene, and 0 means none and
        // stays 0.
        if (item->parent != 0) item->parent = ctx->ops.ItemId(ctx, ctx->ops.NthItem(ctx, nullptr, item->parent, LW_SCENE_OBJECT));
        if (item->target != 0) item->target = ctx->ops.ItemId(ctx, ctx->ops.NthItem(ctx, nullptr, item->target, LW_SCENE_OBJECT));
    }
}

// The main loop: each line is cut into a keyword and a value, looked up, and applied. Handlers may
// read further lines themselves. A failure in one line does not stop the loop, so the rest of the
// file still fills the model, and the result is the last error set.
int32_t ReadScene(LWSc* ctx) {
    ctx->error = LW_OK;
    Reader r(ctx);
    const Table& table = Keywords(r.v1());
    char line[kLine];
    char* parts[kTokens];
    while (r.Line(line)) {
        const int32_t got = r.Split(line, 2, parts);
        if (got == 0) continue;  // blanks only
        const char* keyword = parts[0];
        // With no second part, value points at the end of the keyword's text, so handlers get an
        // empty string and not a null pointer.
        char* value = got >= 2 ? parts[1] : line + strlen(line);
        ctx->ops.LogMessage(ctx, "{%s} {%s}\n", keyword, value);
        const auto found = table.find(keyword);
        // Keywords must match exactly, case included. Unknown ones are passed over without an
        // error, and so are the lines left behind by blocks that a handler did not read.
        if (found != table.end()) Apply(r, *found->second, value);
    }
    if (r.v1())
        FinishVersion1(r);
    else
        FinishVersion3(ctx);
    return ctx->error;
}

} // namespace

// Reads the next line that is not empty and fits, without its line end, and returns its length.
// Either '\r' or '\n' ends a line. With "\r\n" the second one only makes an empty line, which is
// skipped, so the three kinds of line ends need no further care.
int32_t LWSceneReadLine(LWSc* ctx, char* buffer, int32_t capacity) {
    FILE* f = ctx->sceneFile;
    // Capacity 2 is the least that could hold one character and the terminator.
    if (!f || !buffer || capacity < 2) return 0;
    for (;;) {
        int32_t n = 0;
        bool tooLong = false;
        int c;
        // This form of getc takes no lock on the stream, so no other thread may use the stream
        // during the read. The result is an int so that the end of the file differs from every
        // byte.
        while ((c = getc_unlocked(f)) != EOF && c != '\r' && c != '\n') {
            if (!tooLong && n + 2 < capacity)
                buffer[n++] = char(c);
            else
                tooLong = true;
        }
        if (c == EOF) {
            buffer[n] = '\0';
            return 0;
        }
        // A line too long for the buffer is skipped whole; the next one is read.
        if (tooLong || n == 0) continue;
        buffer[n] = '\0';
        return n;
    }
}

// Cuts line in place and puts pointers into it in out. With n above 1 the first n - 1 tokens are
// cut and part n is the rest: "Key 1 2" with 2 gives "Key" and "1 2". The rest may be empty, so a
// lone word with 2 still returns 2. With fewer than n - 1 tokens it returns how many there were.
// With n of 1 it cuts all tokens, up to kTokens, and out must have room for them.
int32_t LWSceneSplitLine(LWSc*, char* line, int32_t n, char** out) {
    if (!line || !out || n < 1) return 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    char* p = line;
    int32_t count = 0;
    const int32_t tokens = n == 1 ? kTokens : n - 1;
    while (count < tokens) {
        while (blank(*p)) ++p;
        if (!*p) return count;
        out[count++] = p;
        while (*p && !blank(*p)) ++p;
        // Steps past the new terminator, but only when there was a blank to overwrite. At the end
        // of the line p stays on the existing terminator.
        if (*p) *p++ = '\0';
    }
    if (n == 1) return count;
    while (blank(*p)) ++p;
    // Blanks before the rest are skipped, and those after it are kept.
    out[n - 1] = p;
    return n;
}

// Adds a text with its terminator behind those already stored and returns the new size. The texts
// stay separate: "ab" and then "c" give sizes 3 and 5, with the bytes a, b, 0, c, 0. On failure
// the old size comes back and the old data stays valid, so a caller can assign the result without
// a test.
int32_t LWSceneAppendText(LWSc* ctx, char** data, int32_t used, const char* text) {
    if (!data || !text || used < 0) return used;
    const size_t length = strlen(text);
    // Summed in 64 bits so that the test on the next line sees the true size. A total beyond the
    // 32-bit range adds nothing.
    const int64_t total = int64_t(used) + int64_t(length) + 1;
    if (total > INT32_MAX) return used;
    // With nothing used yet a new block is asked for, and the old pointer is not handed to
    // realloc. It is freed below, once the new block exists.
    char* grown = static_cast<char*>(realloc(used == 0 ? nullptr : *data, size_t(total)));
    if (!grown) {
        ctx->error = LW_ERROR_MEMORY;
        return used;
    }
    if (used == 0) free(*data);
    // The length plus 1 copies the terminator too, which is what keeps one text apart from the
    // next.
    memcpy(grown + used, text, length + 1);
    *data = grown;
    return int32_t(total);
}

// Reads the file named in the context into the context. The same pointer is returned whatever
// happens, and success or failure is told by its error field. The file is opened and closed here,
// and the line reader finds it through the context in between.
LWSceneContext* LWSceneRead(LWSceneContext* ctx) {
    if (!ctx) return ctx;
    FILE* f = LWFileOpen(ctx->fileName, "r");
    if (!f) {
        ctx->error = LW_ERROR_FILE_OPEN;
        LWTextCopy(ctx->errorPath, sizeof ctx->errorPath, ctx->fileName);
        return ctx;
    }
    struct stat info {};
    // The size is what Count measures announced counts against. If it cannot be told it is 0, and
    // a count above 0 is then refused.
    ctx->fileSize = fstat(fileno(f), &info) == 0 ? int64_t(info.st_size) : 0;
    // Has to be set before the first ReadLine, which takes the file from the context.
    ctx->sceneFile = f;
    char line[kLine];
    // The single way out once the file is open. The pointer in the context is cleared as well, so
    // nothing reads from the closed stream.
    auto close = [&] {
        fclose(f);
        ctx->sceneFile = nullptr;
        return ctx;
    };
    if (ctx->ops.ReadLine(ctx, line, kLine) == 0) return close();
    // The first line that is not empty must be exactly this mark. The path is stored next to the
    // error so that a message can name the file.
    if (strcmp(line, "LWSC") != 0) {
        ctx->error = LW_ERROR_BAD_FORMAT;
        LWTextCopy(ctx->errorPath, sizeof ctx->errorPath, ctx->fileName);
        return close();
    }
    if (ctx->ops.ReadLine(ctx, line, kLine) == 0) return close();
    ctx->Version = Int(line);
    // The scene-wide records are made before ReadScene because the Reader fetches them when it is
    // constructed. They belong to the context, including when one of them fails and the read ends
    // here.
    ctx->fog = ctx->ops.NewFogRecord(ctx);
    ctx->backdrop = ctx->ops.NewBackdropRecord(ctx);
    ctx->composite = ctx->ops.NewCompositeRecord(ctx);
    ctx->processing = ctx->ops.NewProcessingRecord(ctx);
    ctx->illumination = ctx->ops.NewIlluminationRecord(ctx);
    if (!ctx->fog || !ctx->backdrop || !ctx->composite || !ctx->processing || !ctx->illumination) {
        ctx->error = LW_ERROR_MEMORY;
        return close();
    }
    // Other versions have no keyword table. Without this test Keywords would treat them as version
    // 3.
    if (ctx->Version != 1 && ctx->Version != 3) {
        ctx->error = LW_ERROR_BAD_FORMAT;
        LWTextCopy(ctx->errorPath, sizeof ctx->errorPath, ctx->fileName);
        return close();
    }
    // The rest data is worked out only from a scene read without an error, after the finishing
    // step has settled the owners of the bones.
    if (ReadScene(ctx) == LW_OK) ctx->ops.ComputeBoneRest(ctx);
    return close();
}
