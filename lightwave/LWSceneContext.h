#pragma once
// A LightWave scene ("LWSC" text, versions 1 and 3) held in a scene context: the header values, one list
// of items (objects, lights, cameras, and the bones of an object right after it), five scene-wide records
// and the scene plug-ins, reached through a table of 64 operations so that a host can replace single
// entries. Plain records in zero-filled memory, fixed text buffers, singly linked lists; errors stay in
// the context (0 none, 1 memory, 2 a file not opened or an object not loaded, 7 not a scene, an
// unsupported version or a malformed block, 8 a missing item).
#include <cstdint>
#include <cstdio>

#include "lightwave/LWMatrix4.h"
#include "lightwave/LWObjectContext.h"
#include "lightwave/LWSceneAnimation.h"

struct LWSceneContext;

// Item kinds.
enum : int32_t {
    LW_SCENE_UNKNOWN = 0,
    LW_SCENE_OBJECT = 1,
    LW_SCENE_LIGHT = 2,
    LW_SCENE_CAMERA = 3,
    LW_SCENE_BONE = 4,
};

// Load flags: load each object file as its item is added; also turn version-1 motions into channels.
constexpr uint32_t LW_SCENE_LOAD_OBJECTS = 1;
constexpr uint32_t LW_SCENE_CONVERT_MOTIONS = 2;

// Plug-in kinds: 0 unknown, 1 ItemMotionHandler, 2 DisplacementHandler, 3 ChannelHandler,
// 4 VolumetricHandler, 5 EnvironmentHandler, 6 PixelFilterHandler, 7 ImageFilterHandler,
// 8 CustomObjHandler, 9 ObjReplacementHandler, 10 MasterHandler.
struct LWScenePlugin {
    int32_t kind;
    int32_t Version;
    char Name[LW_NAME_SIZE];
    int32_t Size;  // bytes of data, terminators included
    char* data;    // consecutive zero-terminated lines
    LWScenePlugin* next;
};

struct LWSceneExclusion {
    int32_t light;  // item ID
    LWSceneExclusion* next;
};

struct LWSceneObject {
    int32_t Type;  // 0 "ObjectFile", 1 "NullObject"
    char FileName[LW_PATH_SIZE];
    int32_t Layer;  // from 1
    int32_t ShadowOptions;
    double MorphAmount;
    int32_t MorphTarget;
    int32_t MorphSurfaces;
    int32_t MTSEMorphing;
    int32_t DistanceDissolve;
    double MaxDissolveDistance;
    double ObjectDissolve;
    double PolygonSize;
    LWObjectContext* object;  // the loaded object file, null when not loaded
    LWSceneEnvelope* MorphEnvelope;
    LWSceneEnvelope* DissolveEnvelope;
    LWSceneEnvelope* PolygonSizeEnvelope;
    LWScenePlugin* plugins;
    LWSceneExclusion* excludedLights;
};

struct LWSceneLight {
    float LightColor[3];
    double LightIntensity;
    int32_t AfterCaustics;
    int32_t LightType;
    double LightConeAngle;
    double LightEdgeAngle;
    int32_t LightQuality;
    int32_t LightFalloffType;
    double LightRange;
    int32_t ShadowType;
    double ShadowMapAngle;
    int32_t AffectDiffuse;
    int32_t AffectSpecular;
    int32_t AffectCaustics;
    int32_t AffectOpenGL;
    LWSceneEnvelope* LightColorEnvelope;  // red, then green and blue through next
    LWSceneEnvelope* LightIntensityEnvelope;
    LWSceneEnvelope* LightRangeEnvelope;
    LWSceneEnvelope* LightConeAngleEnvelope;
    LWSceneEnvelope* LightEdgeAngleEnvelope;
    LWSceneEnvelope* ShadowMapAngleEnvelope;
};

struct LWSceneCamera {
    int32_t MotionBlur;
    int32_t DepthOfField;
    double BlurLength;
    double ZoomFactor;
    double FovAngles[2];  // horizontal, vertical; radians
    double FocalDistance;
    double LensFStop;
    int32_t FrameSize[2];
    int32_t MaskPosition[4];
    int32_t SegmentMemory;
    int32_t Antialiasing;
    int32_t AdaptiveSampling;
    double ResolutionMultiplier;
    double PixelAspect;
    double ApertureHeight;
    double AdaptiveThreshold;
    LWSceneEnvelope* ZoomFactorEnvelope;
    LWSceneEnvelope* BlurLengthEnvelope;
    LWSceneEnvelope* FocalDistanceEnvelope;
    LWSceneEnvelope* LensFStopEnvelope;
};

struct LWSceneBone {
    int32_t BoneObject;  // index of the owning object item
    int32_t BoneFalloffType;
    int32_t BoneActive;
    double BoneRestPosition[3];
    double BoneRestDirection[3];  // heading, pitch, bank; radians
    double BoneRestLength;
    char BoneWeightMapName[LW_NAME_SIZE];
    int32_t BoneWeightMapOnly;
    int32_t BoneNormalization;
    double BoneStrength;
    double ScaleBoneStrength;
    int32_t BoneLimitedRange;
    double BoneMinRange;
    double BoneMaxRange;
    double BoneJointComp;
    double BoneJointCompParent;
    double BoneMuscleFlex;
    double BoneMuscleFlexParent;
    double BoneRestStart[3];
    double BoneRestEnd[3];
};

struct LWSceneItem {
    int32_t kind;
    int32_t index;  // creation number from 1
    char name[LW_NAME_SIZE];
    int32_t Refresh;
    int32_t Color;
    int32_t Channels;
    int32_t parent;  // item ID, 0 none
    int32_t target;
    int32_t goal;
    int32_t FullTimeIK;
    int32_t MatchGoalOrientation;
    int32_t KeepGoalWithinReach;
    int32_t IKAnchor;
    double PathAlignLookAhead;
    double GoalStrength;
    double PivotPosition[3];
    double PivotRotation[3];  // heading, pitch, bank; radians
    double HLimits[2], PLimits[2], BLimits[2];
    double HJointStiffness, PJointStiffness, BJointStiffness;
    int32_t HController, PController, BController;
    void* record;  // LWSceneObject, LWSceneLight, LWSceneCamera or LWSceneBone by kind
    LWSceneMotion* motion;
    LWSceneEnvelope* channels;
    LWScenePlugin* plugins;
    int32_t loadStatus;  // 2 when the object file did not load
    LWSceneItem* next;
};

struct LWSceneFog {
    int32_t FogType;  // 0 "Off", 1 "Linear", 2 "Nonlinear 1", 3 "Nonlinear 2"
    double FogMinDist;
    double FogMaxDist;
    double FogMinAmount;
    double FogMaxAmount;
    float FogColor[3];
    int32_t BackdropFog;
    LWSceneEnvelope* FogMinDistEnvelope;
    LWSceneEnvelope* FogMaxDistEnvelope;
    LWSceneEnvelope* FogMinAmountEnvelope;
    LWSceneEnvelope* FogMaxAmountEnvelope;
    LWScenePlugin* plugins;
};

struct LWSceneBackdrop {
    int32_t SolidBackdrop;
    float BackdropColor[3];
    float ZenithColor[3];
    float SkyColor[3];
    float GroundColor[3];
    float NadirColor[3];
    LWScenePlugin* plugins;
};

struct LWSceneImageSequence {
    uint8_t Digits;
    uint8_t Flags;
    int16_t Start_frame, Loop_length, First_frame, Last_frame;
    char Prefix[LW_PATH_SIZE];
    char Suffix[LW_NAME_SIZE];
};

struct LWSceneImageAnimation {
    char Name[LW_PATH_SIZE];
    char ServerName[LW_NAME_SIZE];
    int32_t Offset;
};

struct LWSceneImageReference {
    int32_t Index;
    char String[255], Type[255], Name[255], Filename[255];
};

struct LWSceneImageTimes {
    float InTime, OutTime, FrameRate;
    int32_t behaviours[2];
};

struct LWSceneImageFilter {
    float value;
    int32_t envelopeCount;
    LWSceneEnvelope* envelopes;
};

struct LWSceneImage {
    int32_t type;  // 0 "Still", 1 "Sequence", 2 "Animation", 3 "Reference"
    char* stillName;  // LW_PATH_SIZE bytes
    LWSceneImageSequence* sequence;
    LWSceneImageAnimation* animation;
    LWSceneImageReference* reference;
    LWSceneImageFilter *Brightness, *Contrast, *Hue, *Gamma, *Saturation;
    LWSceneImageTimes* times;
    int32_t Flags;
    int32_t Negative;
    int32_t AlphaMode;
};

struct LWSceneComposite {
    LWSceneImage *BGImage, *FGImage, *FGAlphaImage;
    double FGDissolve;
    int32_t FGFaderAlphaMode;
    int32_t ForegroundKey;
    float LowClipColor[3];
    float HighClipColor[3];
    LWSceneEnvelope* FGDissolveEnvelope;
};

struct LWSceneProcessing {
    int32_t LimitDynamicRange;
    int32_t DitherIntensity;
    int32_t AnimatedDither;
    double Saturation;
    int32_t GlowEffect;
    double GlowIntensity;
    double GlowRadius;
    LWSceneEnvelope* SaturationEnvelope;
    LWSceneEnvelope* GlowIntensityEnvelope;
    LWSceneEnvelope* GlowRadiusEnvelope;
    LWScenePlugin* pixelFilters;
    LWScenePlugin* imageFilters;
};

struct LWSceneIllumination {
    float AmbientColor[3];
    double AmbientIntensity;
    double GlobalLightIntensity;
    double GlobalFlareIntensity;
    double RadiosityTolerance;
    double RadiosityMinSpacing;
    double CausticIntensity;
    int32_t EnableRadiosity;
    int32_t CacheRadiosity;
    int32_t RadiosityRays;
    int32_t EnableCaustics;
    int32_t CacheCaustics;
    int32_t CausticAccuracy;
    int32_t CausticSoftness;
    LWSceneEnvelope* AmbientColorEnvelope;  // red, then green and blue through next
    LWSceneEnvelope* AmbientIntensityEnvelope;
    LWSceneEnvelope* GlobalLightIntensityEnvelope;
    LWSceneEnvelope* GlobalFlareIntensityEnvelope;
    LWSceneEnvelope* CausticIntensityEnvelope;
};

typedef LWSceneContext LWSc;

// The operation table, in slot order (slot 1 first).
struct LWSceneOperations {
    LWSceneItem* (*FirstItem)(LWSc*, int32_t kind, LWSceneItem* object);
    LWSceneItem* (*NextItem)(LWSc*, LWSceneItem* item);
    LWSceneItem* (*ParentOf)(LWSc*, LWSceneItem* item);
    LWSceneItem* (*TargetOf)(LWSc*, LWSceneItem* item);
    LWSceneItem* (*ItemByIndex)(LWSc*, int32_t index);
    LWSceneItem* (*FindItemByName)(LWSc*, int32_t kind, LWSceneItem* object, const char* name);
    const char* (*ItemName)(LWSc*, LWSceneItem* item);
    LWSceneMotion* (*MotionOf)(LWSc*, LWSceneItem* item);
    LWSceneEnvelope* (*ChannelOf)(LWSc*, LWSceneItem* item, int32_t channel);
    int32_t (*CountItems)(LWSc*, int32_t kind, LWSceneItem* start);
    void (*GetItemVector)(LWSc*, LWSceneItem* item, int32_t vector, double time, double out[3]);
    void (*SetItemVector)(LWSc*, LWSceneItem* item, int32_t vector, double time, double x, double y, double z);
    LWSceneObject* (*ObjectOf)(LWSc*, LWSceneItem* item);
    LWSceneBone* (*BoneOf)(LWSc*, LWSceneItem* item);
    LWSceneLight* (*LightOf)(LWSc*, LWSceneItem* item);
    LWSceneCamera* (*CameraOf)(LWSc*, LWSceneItem* item);
    LWScenePlugin* (*NextPlugin)(LWSc*, LWScenePlugin* head, LWScenePlugin* current);
    LWSceneFog* (*GetFog)(LWSc*);
    LWSceneBackdrop* (*GetBackdrop)(LWSc*);
    LWSceneComposite* (*GetComposite)(LWSc*);
    LWSceneProcessing* (*GetProcessing)(LWSc*);
    LWSceneIllumination* (*GetIllumination)(LWSc*);
    int32_t (*LoadObjectFile)(LWSc*, LWSceneItem* item);
    void (*DumpScene)(LWSc*, FILE* file);
    const char* (*LibraryVersion)(LWSc*);
    int32_t (*SetParentItem)(LWSc*, LWSceneItem* item, LWSceneItem* parent);
    void (*EvaluateMotion)(LWSc*, LWSceneMotion* motion, int32_t vector, double frame, double out[3]);
    void (*EvaluateEnvelope)(LWSc*, LWSceneEnvelope* envelope, double time, double* out);
    LWSceneEnvelope* (*ConvertMotion)(LWSc*, LWSceneMotion* motion);
    LWSceneKey* (*KeyAtTime)(LWSc*, LWSceneEnvelope* envelope, double time);
    int32_t (*IsLitBy)(LWSc*, LWSceneItem* object, LWSceneItem* light);
    int32_t (*IsLightExcluded)(LWSc*, LWSceneItem* object, int32_t light);
    int32_t (*ReadLine)(LWSc*, char* buffer, int32_t capacity);
    int32_t (*AppendText)(LWSc*, char** data, int32_t used, const char* text);
    int32_t (*SplitLine)(LWSc*, char* line, int32_t n, char** out);
    void (*LogMessage)(LWSc*, const char* format, ...);
    LWSceneItem* (*AddObject)(LWSc*, const char* keyword, int32_t layer, const char* text);
    LWSceneItem* (*AddItem)(LWSc*, int32_t kind);
    LWSceneItem* (*SetItemName)(LWSc*, LWSceneItem* item, const char* name);
    LWSceneItem* (*SetItemShow)(LWSc*, LWSceneItem* item, int32_t refresh, int32_t colour);
    LWSceneItem* (*SetPivotPosition)(LWSc*, LWSceneItem* item, double x, double y, double z);
    LWSceneItem* (*SetPivotRotation)(LWSc*, LWSceneItem* item, double heading, double pitch, double bank);
    LWSceneItem* (*SetParentId)(LWSc*, LWSceneItem* item, int32_t id);
    LWSceneItem* (*SetGoalId)(LWSc*, LWSceneItem* item, int32_t value);
    LWSceneItem* (*SetTargetId)(LWSc*, LWSceneItem* item, int32_t id);
    LWSceneItem* (*NthItem)(LWSc*, LWSceneItem* start, int32_t n, int32_t kind);
    LWSceneItem* (*ItemFromId)(LWSc*, int32_t kind, int32_t index, int32_t bone);
    LWSceneItem* (*OwnerObjectOf)(LWSc*, int32_t index, int32_t kind);
    LWSceneItem* (*BoneOwner)(LWSc*, LWSceneItem* item);
    int32_t (*SameNameIndex)(LWSc*, LWSceneItem* item);
    LWSceneObject* (*NewObjectRecord)(LWSc*, int32_t layer, const char* fileName);
    LWSceneCamera* (*NewCameraRecord)(LWSc*);
    LWSceneLight* (*NewLightRecord)(LWSc*);
    LWSceneBone* (*NewBoneRecord)(LWSc*);
    LWScenePlugin* (*AddPlugin)(LWSc*, void* owner, int32_t kind, int32_t version, const char* name);
    LWSceneFog* (*NewFogRecord)(LWSc*);
    void (*UpdateCameraFov)(LWSc*, LWSceneCamera* camera);
    LWSceneBackdrop* (*NewBackdropRecord)(LWSc*);
    LWSceneComposite* (*NewCompositeRecord)(LWSc*);
    LWSceneProcessing* (*NewProcessingRecord)(LWSc*);
    LWSceneIllumination* (*NewIlluminationRecord)(LWSc*);
    int32_t (*ItemId)(LWSc*, LWSceneItem* item);
    void (*AddExcludedLight)(LWSc*, LWSceneItem* object, int32_t light);
    void (*ComputeBoneRest)(LWSc*);
};
constexpr int LW_SCENE_OPERATION_SLOTS = 64;
static_assert(sizeof(LWSceneOperations) == LW_SCENE_OPERATION_SLOTS * sizeof(void*));

struct LWSceneContext {
    char fileName[LW_PATH_SIZE];
    FILE* sceneFile;  // open only while the scene is read
    FILE* log;        // where LogMessage prints; no operation opens it
    int32_t spare;
    uint32_t flags;
    char errorPath[LW_NAME_SIZE];
    int32_t error;
    LWMemCon* memcon;
    LWReadSettings* settings;  // owned; every object of the scene is read with it
    int32_t NumItems;
    int32_t Version;
    int32_t FirstFrame, LastFrame, FrameStep;
    int32_t PreviewFirstFrame, PreviewLastFrame, PreviewFrameStep;
    double FramesPerSecond;
    int32_t CurrentFrame, CurrentObject, CurrentLight, CurrentCamera;
    LWSceneFog* fog;
    LWSceneBackdrop* backdrop;
    LWSceneComposite* composite;
    LWSceneProcessing* processing;
    LWSceneIllumination* illumination;
    LWSceneItem* items;
    LWScenePlugin* plugins;  // MasterHandler plug-ins
    LWSceneOperations ops;
    // The display name ItemName returns, one per context so that two scenes do not overwrite each other's.
    char displayName[LW_NAME_SIZE + 16];
    // Bytes of the scene file, which bound the counts a block announces.
    int64_t fileSize;
    // The last item of the list, where the next one is appended.
    LWSceneItem* lastItem;
    // Ordinal lookups over the item list, rebuilt when items were added (owned; see LWSceneContext.cpp).
    struct LWSceneItemIndex* itemIndex;
};

// Entry points of the host. Create reads the scene and returns the context whatever its error (null only
// when memory runs out); the caller checks the error and destroys the context.
LWSceneContext* LWSceneContextCreate(const char* path, uint32_t flags, const LWReadSettings* settings);
void LWSceneContextDestroy(LWSceneContext** slot);

// The operations behind the table's slots.
LWSceneItem* LWSceneFirstItem(LWSc* ctx, int32_t kind, LWSceneItem* object);
LWSceneItem* LWSceneNextItem(LWSc* ctx, LWSceneItem* item);
LWSceneItem* LWSceneParentItem(LWSc* ctx, LWSceneItem* item);
LWSceneItem* LWSceneTargetItem(LWSc* ctx, LWSceneItem* item);
LWSceneItem* LWSceneFindItemByNumber(LWSc* ctx, int32_t index);
LWSceneItem* LWSceneFindItemByName(LWSc* ctx, int32_t kind, LWSceneItem* object, const char* name);
const char* LWSceneItemDisplayName(LWSc* ctx, LWSceneItem* item);
LWSceneMotion* LWSceneItemMotion(LWSc* ctx, LWSceneItem* item);
LWSceneEnvelope* LWSceneChannelOf(LWSc* ctx, LWSceneItem* item, int32_t channel);
int32_t LWSceneCountItems(LWSc* ctx, int32_t kind, LWSceneItem* start);
void LWSceneGetItemVector(LWSc* ctx, LWSceneItem* item, int32_t vector, double time, double out[3]);
void LWSceneSetItemVector(LWSc* ctx, LWSceneItem* item, int32_t vector, double time, double x, double y, double z);
LWSceneObject* LWSceneItemObjectRecord(LWSc* ctx, LWSceneItem* item);
LWSceneBone* LWSceneBoneOf(LWSc* ctx, LWSceneItem* item);
LWSceneLight* LWSceneLightOf(LWSc* ctx, LWSceneItem* item);
LWSceneCamera* LWSceneCameraOf(LWSc* ctx, LWSceneItem* item);
LWScenePlugin* LWSceneNextPlugin(LWSc* ctx, LWScenePlugin* head, LWScenePlugin* current);
LWSceneFog* LWSceneGetFog(LWSc* ctx);
LWSceneBackdrop* LWSceneGetBackdrop(LWSc* ctx);
LWSceneComposite* LWSceneGetComposite(LWSc* ctx);
LWSceneProcessing* LWSceneGetProcessing(LWSc* ctx);
LWSceneIllumination* LWSceneGetIllumination(LWSc* ctx);
int32_t LWSceneLoadObjectFile(LWSc* ctx, LWSceneItem* item);
void LWSceneDump(LWSc* ctx, FILE* file);
const char* LWSceneLibraryVersion(LWSc* ctx);
int32_t LWSceneSetParentItem(LWSc* ctx, LWSceneItem* item, LWSceneItem* parent);
int32_t LWSceneIsLitBy(LWSc* ctx, LWSceneItem* object, LWSceneItem* light);
int32_t LWSceneIsLightExcluded(LWSc* ctx, LWSceneItem* object, int32_t light);
int32_t LWSceneReadLine(LWSc* ctx, char* buffer, int32_t capacity);
int32_t LWSceneAppendText(LWSc* ctx, char** data, int32_t used, const char* text);
// out needs room for n entries, and for 512 when n is 1 (every token of a line of at most 1022 bytes).
int32_t LWSceneSplitLine(LWSc* ctx, char* line, int32_t n, char** out);
void LWSceneLogMessage(LWSc* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
LWSceneItem* LWSceneAddObject(LWSc* ctx, const char* keyword, int32_t layer, const char* text);
LWSceneItem* LWSceneAddItem(LWSc* ctx, int32_t kind);
LWSceneItem* LWSceneSetItemName(LWSc* ctx, LWSceneItem* item, const char* name);
LWSceneItem* LWSceneSetItemShow(LWSc* ctx, LWSceneItem* item, int32_t refresh, int32_t colour);
LWSceneItem* LWSceneSetPivotPosition(LWSc* ctx, LWSceneItem* item, double x, double y, double z);
LWSceneItem* LWSceneSetPivotRotation(LWSc* ctx, LWSceneItem* item, double heading, double pitch, double bank);
LWSceneItem* LWSceneSetParentId(LWSc* ctx, LWSceneItem* item, int32_t id);
LWSceneItem* LWSceneSetGoalId(LWSc* ctx, LWSceneItem* item, int32_t value);
LWSceneItem* LWSceneSetTargetId(LWSc* ctx, LWSceneItem* item, int32_t id);
LWSceneItem* LWSceneNthItem(LWSc* ctx, LWSceneItem* start, int32_t n, int32_t kind);
LWSceneItem* LWSceneItemByOrdinal(LWSc* ctx, int32_t kind, int32_t index, int32_t bone);
LWSceneItem* LWSceneOwnerObjectOf(LWSc* ctx, int32_t index, int32_t kind);
LWSceneItem* LWSceneBoneOwner(LWSc* ctx, LWSceneItem* item);
int32_t LWSceneItemNameOrdinal(LWSc* ctx, LWSceneItem* item);
LWSceneObject* LWSceneNewObjectRecord(LWSc* ctx, int32_t layer, const char* fileName);
LWSceneCamera* LWSceneNewCameraRecord(LWSc* ctx);
LWSceneLight* LWSceneNewLightRecord(LWSc* ctx);
LWSceneBone* LWSceneNewBoneRecord(LWSc* ctx);
LWScenePlugin* LWSceneAddPlugin(LWSc* ctx, void* owner, int32_t kind, int32_t version, const char* name);
LWSceneFog* LWSceneNewFogRecord(LWSc* ctx);
void LWSceneUpdateCameraFov(LWSc* ctx, LWSceneCamera* camera);
LWSceneBackdrop* LWSceneNewBackdropRecord(LWSc* ctx);
LWSceneComposite* LWSceneNewCompositeRecord(LWSc* ctx);
LWSceneProcessing* LWSceneNewProcessingRecord(LWSc* ctx);
LWSceneIllumination* LWSceneNewIlluminationRecord(LWSc* ctx);
int32_t LWSceneItemId(LWSc* ctx, LWSceneItem* item);
void LWSceneAddExcludedLight(LWSc* ctx, LWSceneItem* object, int32_t light);
void LWSceneComputeBoneRest(LWSc* ctx);

// Outside the table.
// Reads the context's scene file into the model (run once by Create); returns the context.
LWSceneContext* LWSceneRead(LWSceneContext* ctx);
// The loaded object of the first object item whose FileName equals path, or null.
LWObjectContext* LWSceneFindLoadedObject(LWSc* ctx, const char* path);
// The rest matrix of a bone item (identity for other items) and its start and end points.
namespace LWScene {
void BoneRestMatrix(LWSc* ctx, LWSceneItem* item, LWMatrix4* out);
void BoneRestPoints(LWSc* ctx, LWSceneItem* item);
} // namespace LWScene
// Freeing: an item with everything it owns (not its loaded object), the scene-wide records, a plug-in
// list with its data, an envelope chain with its channel handlers, an image record with its parts.
void LWSceneFreeItem(LWSc* ctx, LWSceneItem* item);
void LWSceneFreeFog(LWSc* ctx, LWSceneFog* fog);
void LWSceneFreeBackdrop(LWSc* ctx, LWSceneBackdrop* backdrop);
void LWSceneFreeComposite(LWSc* ctx, LWSceneComposite* composite);
void LWSceneFreeProcessing(LWSc* ctx, LWSceneProcessing* processing);
void LWSceneFreeIlluminate(LWSc* ctx, LWSceneIllumination* illumination);
void LWSceneFreePlugins(LWScenePlugin* head);
void LWSceneFreeEnvelopes(LWSceneEnvelope* chain);
void LWSceneFreeImage(LWSceneImage* image);

// The scene dump's pieces: DumpLine writes level tabs, then the formatted text (flushed); each block
// writer does nothing for a null record or file.
namespace LWScene {
void DumpLine(FILE* file, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void DumpItem(LWSc* ctx, LWSceneItem* item, FILE* file, int level);
void DumpMotion(LWSc* ctx, const LWSceneMotion* motion, FILE* file, int level);
void DumpEnvelope(LWSc* ctx, const LWSceneEnvelope* envelope, const char* name, FILE* file, int level);
void DumpObject(LWSc* ctx, const LWSceneObject* object, FILE* file, int level);
void DumpBone(LWSc* ctx, const LWSceneBone* bone, FILE* file, int level);
void DumpLight(LWSc* ctx, const LWSceneLight* light, FILE* file, int level);
void DumpCamera(LWSc* ctx, const LWSceneCamera* camera, FILE* file, int level);
void DumpPlugin(LWSc* ctx, const LWScenePlugin* plugin, FILE* file, int level);
void DumpFog(LWSc* ctx, const LWSceneFog* fog, FILE* file, int level);
void DumpBackdrop(LWSc* ctx, const LWSceneBackdrop* backdrop, FILE* file, int level);
void DumpComposite(LWSc* ctx, const LWSceneComposite* composite, FILE* file, int level);
void DumpProcessing(LWSc* ctx, const LWSceneProcessing* processing, FILE* file, int level);
void DumpIllumination(LWSc* ctx, const LWSceneIllumination* illumination, FILE* file, int level);
void DumpImage(LWSc* ctx, const LWSceneImage* image, const char* name, FILE* file, int level);
} // namespace LWScene
