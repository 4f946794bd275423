/*
 * Turns the parsed chunks of a surface, LWOB for context kind 1 and LWO2 for kind 2, into one
 * common material with a list of texture layers. LWSurfaceMaterial drives this on the first
 * request: it makes the material, parses the surface, fills the fields, evaluates the envelopes at
 * the context's time and keeps the result on the surface. Later requests evaluate again when the
 * time has changed. The material owns the parsed chunks, the envelopes and the textures, and
 * LWMaterialFree releases them. Texture counts come from the parsed chunks, while selection works
 * on the texture list and on the polygons of the layers.
 */
#include "lightwave/LWMaterial.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "lightwave/LWClip.h"
#include "lightwave/LWEvalEnvelope.h"
#include "lightwave/LWInternal.h"
#include "lightwave/LWO2SurfaceChunks.h"
#include "lightwave/LWOBSurfaceChunks.h"
#include "lightwave/LWText.h"

namespace {

// The array reference of five takes four characters and the terminator, so a literal of any other
// length does not compile.
constexpr uint32_t Id(const char (&t)[5]) { return LWId(t[0], t[1], t[2], t[3]); }

// The channel bits in the order their texture layers are made, with their LWOB texture and LWO2 channel ids.
struct Channel {
    uint16_t bit;
    uint32_t lwobTexture;  // 0: none
    uint32_t lwo2Channel;
};
// The order also serves LWTextureCount, which takes channel 1 to 8 as a row counted from 1:
// channel 3 reads the luminosity row. Rows must not be moved or inserted without regard to that.
constexpr Channel kChannels[] = {
    {LW_CHANNEL_COLOUR, Id("CTEX"), Id("COLR")},       {LW_CHANNEL_DIFFUSE, Id("DTEX"), Id("DIFF")},
    {LW_CHANNEL_LUMINOSITY, Id("LTEX"), Id("LUMI")},   {LW_CHANNEL_SPECULAR, Id("STEX"), Id("SPEC")},
    {LW_CHANNEL_REFLECTION, Id("RTEX"), Id("REFL")},   {LW_CHANNEL_TRANSPARENCY, Id("TTEX"), Id("TRAN")},
    {LW_CHANNEL_BUMP, Id("BTEX"), Id("BUMP")},         {LW_CHANNEL_TRANSLUCENCY, 0, Id("TRNL")},
};

// Frees every link, not just the head. The caller's pointer is passed by reference and ends up
// null.
void FreeChain(LWObjectContext* ctx, LWEvalEnvelope*& first) {
    while (first) {
        // Fetched first, as the link can't be read once its envelope is freed.
        LWEvalEnvelope* next = first->nextChannel;
        LWEvalEnvelopeFree(ctx, &first);
        first = next;
    }
}

// The envelope of a 1-based reference (0 none).
LWEvalEnvelope* Envelope(LWObjectContext* ctx, int32_t reference) {
    // Reference 5 asks for the envelope at index 4.
    return reference > 0 ? LWEvalEnvelopeCreate(ctx, reference - 1) : nullptr;
}

// Three envelopes from a 1-based reference on, linked; none unless all three exist.
LWEvalEnvelope* Chain(LWObjectContext* ctx, int32_t reference) {
    if (reference <= 0) return nullptr;
    LWEvalEnvelope* links[3];
    // Reference 4 asks for the envelopes at indexes 3, 4 and 5, one for each component.
    for (int i = 0; i < 3; ++i) links[i] = LWEvalEnvelopeCreate(ctx, reference - 1 + i);
    if (!links[0] || !links[1] || !links[2]) {
        // Some of the three may exist; they are given back here, since the caller gets null and
        // could not free them.
        for (LWEvalEnvelope*& e : links) LWEvalEnvelopeFree(ctx, &e);
        return nullptr;
    }
    // From here on the head stands for all three, and FreeChain releases them through it.
    links[0]->nextChannel = links[1];
    links[1]->nextChannel = links[2];
    return links[0];
}

// Values from a chain of three; nothing without one.
void FromChain(const LWEvalEnvelope* chain, float time, float values[3]) {
    // Leaving the values alone matters: a field without envelopes keeps the constant that was read
    // from the file.
    if (!chain) return;
    for (int i = 0; i < 3 && chain; ++i, chain = chain->nextChannel)
        values[i] = LWEvalEnvelopeValue(const_cast<LWEvalEnvelope*>(chain), time);
}

void FromEnvelope(LWEvalEnvelope* envelope, float time, float& value) {
    if (envelope) value = LWEvalEnvelopeValue(envelope, time);
}

// Alpha is stored as given and not scaled: colour 0.8 with factor 0.5 gives 0.4, whatever the
// alpha.
void Scaled(const float colour[4], float factor, float alpha, float out[4]) {
    for (int i = 0; i < 3; ++i) out[i] = colour[i] * factor;
    out[3] = alpha;
}

// Mixes the surface colour with a grey of the specular level, by the share of colourHighlights.
// Colour 0.8, specular 0.4 and a share of 0.25 give 0.2 + 0.3 = 0.5. A share of 0 gives the plain
// grey and a share of 1 the surface colour itself.
void Specular(LWMaterial* m, float alpha) {
    for (int i = 0; i < 3; ++i)
        m->specularColour[i] = m->colour[i] * m->colourHighlights + (1 - m->colourHighlights) * m->specular;
    m->specularColour[3] = alpha;
}

void ClipName(LWObjectContext* ctx, int32_t index, char* text, int32_t capacity) {
    LWClipGetDisplayName(ctx, index, text, capacity);
}

// The parsed body of a surface, by the context's kind; null for other kinds.
void* ParseSurface(LWObjectContext* ctx, const LWSurface* surface) {
    // The result becomes the material's parsed pointer, which carries no type of its own; the
    // context's kind decides how it is cast and freed later.
    if (ctx->kind == 1) return LWOBSurfParse(ctx, surface->dataSize, surface->data, nullptr);
    if (ctx->kind == 2) return LWO2SurfParse(ctx, surface->dataSize, surface->data, nullptr);
    return nullptr;
}

// LWOB wrap codes to layer wrap modes: 0 reset, 1 clamp to the edge, 2 repeat, 3 mirror.
void LWOBWrap(uint16_t code, int16_t& mode) {
    // Clamp, code 1, becomes mode 3; repeat, code 2, becomes mode 1; mirror, code 3, becomes mode
    // 2. A code of 4 or more leaves the mode that the texture already has.
    static constexpr int16_t kModes[] = {0, 3, 1, 2};
    if (code < 4) mode = kModes[code];
}

} // namespace

// Sets the values that hold when the file says nothing. Envelope pointers and the texture count
// are reset without freeing anything, so this belongs on a material that does not own envelopes or
// textures yet. Fields not set here, such as transparency and reflection, rely on the zeroed
// memory from LWMaterialNew.
void LWMaterialDefaults(LWObjectContext*, LWMaterial* m) {
    m->kind = 0;
    m->flags = 0;
    const float grey[4] = {0.78f, 0.78f, 0.78f, 1.0f};
    memcpy(m->colour, grey, sizeof grey);
    memcpy(m->diffuseColour, grey, sizeof grey);
    m->diffuse = 1.0f;
    m->specular = 0;
    m->luminosity = 0;
    m->refractionIndex = 1.0f;
    m->smoothingAngle = 1.56207f;
    m->colourHighlights = 0;
    m->reflectionOptions = m->refractionOptions = 0;
    m->reflectionSeamAngle = m->refractionSeamAngle = 0;
    m->reflectionImage[0] = m->refractionImage[0] = m->colourMapName[0] = m->comment[0] = '\0';
    m->colourMapType = 0;
    m->colourEnvelope = m->diffuseEnvelope = m->specularEnvelope = m->luminosityEnvelope = nullptr;
    m->reflectionEnvelope = m->refractionIndexEnvelope = m->transparencyEnvelope = m->colourHighlightsEnvelope = nullptr;
    m->textureCount = 0;
}

LWMaterial* LWMaterialNew(LWObjectContext* ctx, const char* name) {
    auto* m = static_cast<LWMaterial*>(calloc(1, sizeof(LWMaterial)));
    if (!m) return nullptr;
    LWMaterialDefaults(ctx, m);
    LWTextCopy(m->name, sizeof m->name, name);
    return m;
}

// Releases the material with everything it owns. The context must still have the kind under which
// the surface was parsed, because the kind picks the matching free function.
int32_t LWMaterialFree(LWObjectContext* ctx, LWMaterial* m) {
    if (!m) return LW_OK;
    if (m->parsed) {
        if (ctx->kind == 1) LWOBSurfFree(ctx, static_cast<LWOBSurfaceChunks*>(m->parsed));
        if (ctx->kind == 2) LWO2SurfFree(ctx, static_cast<LWO2SurfaceChunks*>(m->parsed));
        // The calls above get the chunks to release what they hold; the block itself is freed
        // here.
        free(m->parsed);
    }
    // Opacity has a single envelope, while size, centre and rotation have chains of three, hence
    // the two ways of freeing.
    LWListFree(m->textures, [ctx](LWTextureLayer* t) {
        LWEvalEnvelopeFree(ctx, &t->opacityEnvelope);
        FreeChain(ctx, t->sizeEnvelope);
        FreeChain(ctx, t->centreEnvelope);
        FreeChain(ctx, t->rotationEnvelope);
    });
    // Colour is the one material value with a chain; the envelopes in the list below stand alone.
    FreeChain(ctx, m->colourEnvelope);
    for (LWEvalEnvelope** e : {&m->diffuseEnvelope, &m->specularEnvelope, &m->luminosityEnvelope, &m->reflectionEnvelope,
                               &m->refractionIndexEnvelope, &m->transparencyEnvelope, &m->colourHighlightsEnvelope})
        LWEvalEnvelopeFree(ctx, e);
    free(m);
    return LW_OK;
}

LWTextureLayer* LWTextureAdd(LWObjectContext*, LWMaterial* m) {
    auto* t = static_cast<LWTextureLayer*>(calloc(1, sizeof(LWTextureLayer)));
    if (!t) return nullptr;
    // A zeroed layer would be invisible and without size, so the values a file may leave out start
    // at their neutral setting.
    t->opacity = 1.0f;
    t->size[0] = t->size[1] = t->size[2] = 1.0f;
    t->bumpAmplitude = 1.0f;
    t->widthWrapAmount = t->heightWrapAmount = 1.0f;
    t->widthWrap = t->heightWrap = 1;
    LWMatrixIdentity(&t->matrix);
    // The texture added last is the selected one while no other was selected: appended after it without
    // walking the list.
    if (LWTextureLayer* last = m->selectedTexture; last && !last->next && m->textures)
        last->next = t;
    else
        LWListAppend(m->textures, t);
    ++m->textureCount;
    // Keeps the fast append above working while a material is being filled, and leaves the last
    // texture added as the selected one.
    m->selectedTexture = t;
    return t;
}

// Counts within one channel, from 0: with the channels colour, diffuse, colour, asking for colour
// and n = 1 gives the third texture. The countdown moves on matching textures alone, because the
// channel test comes first.
LWTextureLayer* LWTextureFind(LWObjectContext*, LWMaterial* m, uint16_t channel, int32_t n) {
    int16_t left = int16_t(n);
    for (LWTextureLayer* t = m->textures; t; t = t->next)
        if (t->channel == channel && left-- == 0) return t;
    return nullptr;
}

// The place in the table is the projection number. LWO2 surfaces store that number directly, so
// the order has to agree with theirs. A null or unknown name gives 0, the planar map.
int16_t LWProjectionFromName(LWObjectContext*, const char* text) {
    static const char* const kNames[] = {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map",
                                         "Cubic Image Map", "Front Projection Image Map"};
    for (int16_t i = 0; i < 5; ++i)
        if (text && strcmp(text, kNames[i]) == 0) return i;
    return 0;
}

// Fills the material from its parsed LWOB chunks, which must be in place already; without them
// just the defaults and the kind are set. Textures are appended, so a second run on the same
// material would double them.
void LWMaterialFromLWOB(LWObjectContext* ctx, LWMaterial* m) {
    LWMaterialDefaults(ctx, m);
    m->kind = 1;
    auto* s = static_cast<LWOBSurfaceChunks*>(m->parsed);
    if (!s) return;
    // A level counts in 256ths; the float form wins when both are there.
    auto level = [](const LWOBFloat* value, const LWOBLevel* integer, float& out) {
        // An integer level of 128 gives 0.5. When neither form is present the field keeps its
        // default, and the result tells the caller so.
        if (value) out = value->value;
        else if (integer) out = float(integer->value) / 256.0f;
        return value || integer;
    };
    // Read first, since its alpha goes into every colour computed below.
    level(s->transparencyValue, s->transparencyLevel, m->transparency);
    const float alpha = 1 - m->transparency;
    if (s->baseColour) {
        for (int i = 0; i < 3; ++i) m->colour[i] = float(s->baseColour->bytes[i]) / 255.0f;
        m->colour[3] = alpha;
    }
    if (s->surfaceFlags) {
        const uint16_t f = s->surfaceFlags->value;
        if (f & 4) m->flags |= LW_MATERIAL_SMOOTHING;
        if (f & 8) m->flags |= LW_MATERIAL_COLOUR_HIGHLIGHTS;
        if (f & 256) m->flags |= LW_MATERIAL_DOUBLE_SIDED;
        // Full highlights make Specular below return the surface colour, so this has to be set
        // before the specular level is handled.
        if (m->flags & LW_MATERIAL_COLOUR_HIGHLIGHTS) m->colourHighlights = 1.0f;
    }
    // Needs the base colour, which is read above. Without a diffuse chunk the colour is taken over
    // unscaled.
    if (level(s->diffuseValue, s->diffuseLevel, m->diffuse))
        Scaled(m->colour, m->diffuse, alpha, m->diffuseColour);
    else
        Scaled(m->colour, 1.0f, alpha, m->diffuseColour);
    if (level(s->specularValue, s->specularLevel, m->specular)) Specular(m, alpha);
    if (s->glossinessLevel) {
        const int32_t g = s->glossinessLevel->value;
        // The whole part of the base-2 logarithm, from the position of the highest set bit. A
        // value of 1024 gives 10 and so a glossiness of 8 * 12.8 = 102.4; 16 gives 4 and so 25.6.
        // The test keeps 0 away from __builtin_clz, whose result is undefined for it.
        const int32_t log2 = g > 1 ? 31 - __builtin_clz(uint32_t(g)) : 0;
        m->glossiness = float(log2 - 2) * 12.8f;
    }
    if (level(s->luminosityValue, s->luminosityLevel, m->luminosity))
        Scaled(m->colour, m->luminosity, alpha, m->luminousColour);
    level(s->reflectionValue, s->reflectionLevel, m->reflection);
    if (s->refractionIndexValue) m->refractionIndex = s->refractionIndexValue->value;
    if (s->smoothingAngle) m->smoothingAngle = s->smoothingAngle->value;
    if (s->reflectionSeamAngle) m->reflectionSeamAngle = s->reflectionSeamAngle->value;
    if (s->reflectionMode) m->reflectionOptions = int16_t(s->reflectionMode->value);
    if (s->reflectionImageRef) {
        m->flags |= LW_MATERIAL_REFLECTION_IMAGE;
        LWTextCopy(m->reflectionImage, sizeof m->reflectionImage, s->reflectionImageRef->name);
    }
    for (const Channel& ch : kChannels) {
        // Translucency has no texture chunk in LWOB.
        if (!ch.lwobTexture) continue;
        // One pass over the textures per channel: finding the i-th afresh rescanned them for each.
        uint32_t from = 0;
        for (int32_t i = 0;; ++i) {
            const LWOBTexture* x = LWOBNextImageTexture(s, int32_t(ch.lwobTexture), from);
            if (!x) break;
            LWTextureLayer* t = ctx->ops.TextureAdd(ctx, m);
            // Out of memory: the textures added so far stay on the material and are freed with it.
            if (!t) return;
            t->channel = ch.bit;
            // The index counts within the channel and starts at 0 again for the next one.
            t->index = int16_t(i);
            t->projection = LWProjectionFromName(ctx, x->typeName);
            if (x->textureFlags) {
                const uint16_t f = x->textureFlags->value;
                // Bits 0, 1 and 2 stand for axes 0, 1 and 2. If several are set the highest wins:
                // 6 gives axis 2.
                for (int16_t axis = 0; axis < 3; ++axis)
                    if (f & (1 << axis)) t->axis = axis;
                if (f & 16) t->negative = 1;
            }
            if (x->textureSize) memcpy(t->size, x->textureSize->vector, sizeof t->size);
            if (x->textureCentre) memcpy(t->centre, x->textureCentre->vector, sizeof t->centre);
            if (x->textureOpacity) t->opacity = x->textureOpacity->value;
            if (x->textureAmplitude) t->bumpAmplitude = x->textureAmplitude->value;
            if (x->floatParam[0]) t->widthWrapAmount = x->floatParam[0]->value;
            if (x->floatParam[1]) t->heightWrapAmount = x->floatParam[1]->value;
            if (x->textureWrap) {
                LWOBWrap(x->textureWrap->values[0], t->widthWrap);
                LWOBWrap(x->textureWrap->values[1], t->heightWrap);
            }
            t->flags |= LW_TEXTURE_IMAGE;
            LWTextCopy(t->imageName, sizeof t->imageName, x->textureImageRef->name);
            if (x->alphaImageRef) {
                t->flags |= LW_TEXTURE_ALPHA_IMAGE;
                LWTextCopy(t->alphaImageName, sizeof t->alphaImageName, x->alphaImageRef->name);
            }
            if (x->referenceObject) {
                t->flags |= LW_TEXTURE_REFERENCE_OBJECT;
                LWTextCopy(t->referenceObject, sizeof t->referenceObject, x->referenceObject->text);
            }
        }
    }
}

// The LWO2 counterpart of LWMaterialFromLWOB, with the same needs: parsed chunks in place, and one
// run per material. Most values here can also carry an envelope, which is created now and read by
// LWMaterialEvaluate.
void LWMaterialFromLWO2(LWObjectContext* ctx, LWMaterial* m) {
    LWMaterialDefaults(ctx, m);
    m->kind = 2;
    auto* s = static_cast<LWO2SurfaceChunks*>(m->parsed);
    if (!s) return;
    if (s->comment) LWTextCopy(m->comment, sizeof m->comment, s->comment->text);
    // A value with its envelope into a field and an envelope slot; false when the part is absent.
    auto take = [&](const LWO2ValueEnvelope* part, float& value, LWEvalEnvelope*& envelope) {
        if (!part) return false;
        value = part->value;
        // The reference counts from 1, so a part with reference 0 gets its value and a null
        // envelope.
        envelope = Envelope(ctx, part->envelope);
        return true;
    };
    // As in the LWOB case, alpha must be known before the colours are built.
    take(s->transparency, m->transparency, m->transparencyEnvelope);
    const float alpha = 1 - m->transparency;
    if (s->colour) {
        // The file's colour has three components; the fourth of the material's is the alpha set
        // below.
        memcpy(m->colour, s->colour->colour, 3 * sizeof(float));
        m->colour[3] = alpha;
        m->colourEnvelope = Chain(ctx, s->colour->envelope);
    }
    // The chunk's presence sets the flag, even if its value is 0.
    if (take(s->colourHighlights, m->colourHighlights, m->colourHighlightsEnvelope))
        m->flags |= LW_MATERIAL_COLOUR_HIGHLIGHTS;
    if (take(s->diffuse, m->diffuse, m->diffuseEnvelope))
        Scaled(m->colour, m->diffuse, alpha, m->diffuseColour);
    else
        Scaled(m->colour, 1.0f, alpha, m->diffuseColour);
    if (take(s->specular, m->specular, m->specularEnvelope)) Specular(m, alpha);
    // Scales to a range of 128, so a value of 0.5 becomes 64.
    if (s->glossiness) m->glossiness = s->glossiness->value * 128.0f;
    if (take(s->luminosity, m->luminosity, m->luminosityEnvelope))
        Scaled(m->colour, m->luminosity, alpha, m->luminousColour);
    take(s->reflection, m->reflection, m->reflectionEnvelope);
    take(s->refractionIndex, m->refractionIndex, m->refractionIndexEnvelope);
    if (s->reflectionOptions) m->reflectionOptions = int16_t(s->reflectionOptions->value);
    if (s->reflectionImage) {
        m->flags |= LW_MATERIAL_REFLECTION_IMAGE;
        // LWO2 refers to images by clip index, so the name is looked up through the clips; LWOB
        // stores the name itself.
        ClipName(ctx, s->reflectionImage->index, m->reflectionImage, sizeof m->reflectionImage);
    }
    if (s->reflectionSeam) m->reflectionSeamAngle = s->reflectionSeam->value;
    // The transparency options go into the refraction field, beside the refraction image and seam
    // read below.
    if (s->transparencyOptions) m->refractionOptions = int16_t(s->transparencyOptions->value);
    if (s->refractionImage) {
        m->flags |= LW_MATERIAL_REFRACTION_IMAGE;
        ClipName(ctx, s->refractionImage->index, m->refractionImage, sizeof m->refractionImage);
    }
    if (s->refractionSeam) m->refractionSeamAngle = s->refractionSeam->value;
    if (s->smoothing) {
        m->flags |= LW_MATERIAL_SMOOTHING;
        m->smoothingAngle = s->smoothing->value;
    }
    // The value 3 stands for both sides; any other value leaves the surface single-sided.
    if (s->sidedness && s->sidedness->value == 3) m->flags |= LW_MATERIAL_DOUBLE_SIDED;
    if (s->vertexColour) {
        m->colourMapType = uint32_t(s->vertexColour->mapType);
        LWTextCopy(m->colourMapName, sizeof m->colourMapName, s->vertexColour->mapName);
    }
    for (const Channel& ch : kChannels) {
        // One pass over the blocks per channel: finding the j-th afresh rescanned them for each.
        uint32_t from = 0;
        for (int32_t j = 0;; ++j) {
            const LWO2TextureBlock* b = LWO2NextImageBlock(s, int32_t(ch.lwo2Channel), from);
            if (!b) break;
            LWTextureLayer* t = ctx->ops.TextureAdd(ctx, m);
            if (!t) return;
            t->channel = ch.bit;
            t->index = int16_t(j);
            if (b->projection) t->projection = int16_t(b->projection->value);
            // A number outside the three axes is ignored, and the axis stays 0.
            if (b->axis && b->axis->value < 3) t->axis = int16_t(b->axis->value);
            if (const LWO2BlockHeader* h = b->header) {
                if (h->opacity) {
                    t->opacity = h->opacity->opacity;
                    t->opacityType = int16_t(h->opacity->opacityType);
                    // Opacity is a single number, so it takes one envelope, unlike the vectors
                    // below, which take a chain.
                    t->opacityEnvelope = Envelope(ctx, h->opacity->envelope);
                }
                if (h->negative) t->negative = int16_t(h->negative->value);
            }
            if (const LWO2TextureMap* map = b->textureMap) {
                // Copies a vector and attaches its chain. An absent part leaves the default, which
                // is 1 for the size and 0 for centre and rotation.
                auto vector = [&](const LWO2Colour* part, float out[3], LWEvalEnvelope*& chain) {
                    if (!part) return;
                    memcpy(out, part->colour, 3 * sizeof(float));
                    chain = Chain(ctx, part->envelope);
                };
                vector(map->scale, t->size, t->sizeEnvelope);
                vector(map->centre, t->centre, t->centreEnvelope);
                vector(map->rotation, t->rotation, t->rotationEnvelope);
                if (map->objectReference) {
                    t->flags |= LW_TEXTURE_REFERENCE_OBJECT;
                    LWTextCopy(t->referenceObject, sizeof t->referenceObject, map->objectReference->text);
                }
            }
            if (b->wrap) {
                // The LWO2 codes are the layer's own wrap modes, so they are taken over without
                // the table that LWOB needs.
                t->widthWrap = int16_t(b->wrap->widthWrap);
                t->heightWrap = int16_t(b->wrap->heightWrap);
            }
            if (b->wrapWidth) t->widthWrapAmount = b->wrapWidth->value;
            if (b->wrapHeight) t->heightWrapAmount = b->wrapHeight->value;
            if (b->textureAmplitude) t->bumpAmplitude = b->textureAmplitude->value;
            t->flags |= LW_TEXTURE_IMAGE;
            ClipName(ctx, b->image->index, t->imageName, sizeof t->imageName);
            if (b->uvMap) LWTextCopy(t->vertexMapName, sizeof t->vertexMapName, b->uvMap->text);
        }
    }
}

// Brings the material to its own time field, which the caller sets first. Envelopes overwrite the
// input values, then the derived colours are computed from those inputs. As no derived colour
// feeds back into an input, running this again for another time does not add up.
void LWMaterialEvaluate(LWObjectContext*, LWMaterial* m) {
    const float time = float(m->time);
    FromChain(m->colourEnvelope, time, m->colour);
    FromEnvelope(m->diffuseEnvelope, time, m->diffuse);
    FromEnvelope(m->colourHighlightsEnvelope, time, m->colourHighlights);
    FromEnvelope(m->specularEnvelope, time, m->specular);
    FromEnvelope(m->luminosityEnvelope, time, m->luminosity);
    FromEnvelope(m->reflectionEnvelope, time, m->reflection);
    FromEnvelope(m->refractionIndexEnvelope, time, m->refractionIndex);
    FromEnvelope(m->transparencyEnvelope, time, m->transparency);
    const float alpha = 1 - m->transparency;
    // Sets the alpha of the base colour, which none of the calls below writes, along with that of
    // the derived ones.
    m->colour[3] = m->diffuseColour[3] = m->specularColour[3] = m->luminousColour[3] = alpha;
    Scaled(m->colour, m->diffuse, alpha, m->diffuseColour);
    Specular(m, alpha);
    Scaled(m->colour, m->luminosity, alpha, m->luminousColour);
    // Texture values have nothing derived from them here, so reading their envelopes is enough.
    for (LWTextureLayer* t = m->textures; t; t = t->next) {
        FromEnvelope(t->opacityEnvelope, time, t->opacity);
        FromChain(t->sizeEnvelope, time, t->size);
        FromChain(t->centreEnvelope, time, t->centre);
        FromChain(t->rotationEnvelope, time, t->rotation);
    }
}

LWMaterial* LWSurfaceMaterial(LWObjectContext* ctx, int32_t id) {
    LWSurface* surface = ctx->ops.SurfaceGet(ctx, id);
    if (!surface) return nullptr;
    if (LWMaterial* m = surface->material) {
        // Envelope values depend on the time alone, so an unchanged time means that the stored
        // values still hold.
        if (m->time != ctx->time) {
            m->time = ctx->time;
            LWMaterialEvaluate(ctx, m);
        }
        return m;
    }
    LWMaterial* m = ctx->ops.MaterialNew(ctx, surface->name);
    if (!m) return nullptr;
    // Attached before it is filled, so the surface already holds the material when the steps below
    // run.
    surface->material = m;
    m->time = ctx->time;
    if (!m->parsed) m->parsed = ParseSurface(ctx, surface);
    if (ctx->kind == 1)
        LWMaterialFromLWOB(ctx, m);
    else if (ctx->kind == 2)
        LWMaterialFromLWO2(ctx, m);
    else
        return nullptr;
    // The fill functions store the constants from the file; this replaces those that have an
    // envelope with their value at the current time.
    LWMaterialEvaluate(ctx, m);
    return m;
}

// Counts the image textures of one channel on a surface. A surface that does not exist, a channel
// outside 1 to 8 or a surface without parsed chunks counts as 0.
int32_t LWTextureCount(LWObjectContext* ctx, int32_t id, uint16_t channel) {
    LWSurface* surface = ctx->ops.SurfaceGet(ctx, id);
    if (!surface || channel < 1 || channel > 8) return 0;
    // A material made here is filled as on a first request, so that a later request does not find it empty.
    if (!surface->material) ctx->ops.SurfaceMaterial(ctx, id);
    LWMaterial* m = surface->material;
    if (!m) return 0;
    if (!m->parsed) m->parsed = ParseSurface(ctx, surface);
    if (!m->parsed) return 0;
    const Channel& ch = kChannels[channel - 1];
    int32_t count = 0;
    // The search calls below move this position forward, which is how the loops come to an end.
    uint32_t from = 0;
    if (ctx->kind == 1) {
        // Channel 8, translucency, leaves here for LWOB.
        if (!ch.lwobTexture) return 0;
        while (LWOBNextImageTexture(static_cast<LWOBSurfaceChunks*>(m->parsed), int32_t(ch.lwobTexture), from)) ++count;
    } else if (ctx->kind == 2) {
        while (LWO2NextImageBlock(static_cast<LWO2SurfaceChunks*>(m->parsed), int32_t(ch.lwo2Channel), from)) ++count;
    }
    return count;
}

// Selects the n-th texture of a channel on every surface's material and on the polygons of every
// layer; channel 0 clears the selection. Where a material or polygon has no such texture, its
// earlier selection stays.
int32_t LWTextureSelect(LWObjectContext* ctx, uint16_t channel, int32_t n) {
    for (int32_t id = 0; id < ctx->surfaceCount; ++id) {
        LWMaterial* m = ctx->ops.SurfaceMaterial(ctx, id);
        if (!m) continue;
        if (channel == 0)
            m->selectedTexture = nullptr;
        else if (LWTextureLayer* t = ctx->ops.TextureFind(ctx, m, channel, n))
            m->selectedTexture = t;
    }
    // The loop selects each layer in turn, so the caller's current layer is kept here and put back
    // at the end.
    LWLayer* remembered = ctx->currentLayer;
    int32_t position = 0;
    // The position runs along with the pointer because LayerSelect takes a position.
    for (LWLayer* layer = ctx->firstLayer; layer; layer = layer->next, ++position) {
        ctx->ops.LayerSelect(ctx, position);
        const int32_t count = ctx->ops.PolygonCount(ctx);
        for (int32_t i = 0; i < count; ++i) {
            LWPolygon* polygon = ctx->ops.PolygonGet(ctx, i);
            if (!polygon) continue;
            if (channel == 0) {
                polygon->selectedTexCoords = nullptr;
            } else if (LWTextureChannelValues* node =
                           ctx->ops.PolygonFindTextureNode(ctx, i, channel, uint16_t(n))) {
                // Points into the node and copies nothing, so it holds just as long as the node's
                // values do.
                polygon->selectedTexCoords = node->values;
            }
        }
    }
    ctx->currentLayer = remembered;
    return LW_OK;
}
