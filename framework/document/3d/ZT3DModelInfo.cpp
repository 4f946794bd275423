/*
 * Saves a 3D model's settings as one table row with two linked chains of node rows, and rebuilds
 * the model from them. Plain values go straight into columns, while lists, boxes and vectors pass
 * through the blob functions, which parse into locals first so that a failed read leaves the
 * caller's data as it was. ReadRecord requests the columns, reads them together, checks the chains
 * and then takes the node transforms from one of three stored forms. WriteRecord saves nodes from
 * the node info maps and not from the transform maps, so changed transforms reach the file only
 * after SyncNodeInfos has copied them over. The kind selects the table names for the model and its
 * nodes.
 */
#include "framework/document/3d/ZT3DModelInfo.h"

#include <cmath>
#include <cstdint>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/3d/ZT3DBlob.h"
#include "framework/document/brush/ZTBrushElementFile.h"

namespace Zantor {

namespace {
// One column declaration; DeclareTable passes the fields to AddParameter in this order.
struct SColumn {
    const char* label;
    int32_t type, flag, lock;
};
// The declared columns up to "NextIndex", in declaration order.
const SColumn kColumns[] = {
    {"ModelNo", 1, 0, 1}, {"ModelType", 1, 0, 1}, {"ModelRootNodeTranslation", 4, 0, 1},
    {"ModelSkeletonRootNodeTranslation", 4, 0, 1}, {"ModelNodeRotation", 4, 0, 1}, {"ModelNodeInfo", 4, 0, 1},
    {"BBox", 4, 0, 1}, {"Scale", 1, 0, 1}, {"OffsetScale", 2, 0, 1}, {"OutlineWidth", 2, 0, 1},
    {"OutlineColorR", 1, 0, 1}, {"OutlineColorG", 1, 0, 1}, {"OutlineColorB", 1, 0, 1}, {"OutlineColorA", 1, 0, 1},
    {"PartsHair", 1, 0, 1}, {"PartsFace", 1, 0, 1}, {"PartsBody", 1, 0, 1}, {"PartsAc", 4, 0, 1},
    {"PartsAngle", 1, 0, 1}, {"PartsMaterial", 1, 0, 1}, {"PartsLayout", 1, 0, 1}, {"PartsMovable", 4, 0, 1},
    {"LastVisibleType", 1, 0, 1}, {"ModelSkirtClothNodeInfo", 4, 0, 0}, {"DessindollShapeInfo", 4, 0, 0},
    {"DessindollBoneInfo", 4, 0, 0}, {"ScaleFloat", 2, 0, 0}, {"SkirtGravity", 2, 0, 0}, {"SkirtSpryness", 2, 0, 0},
    {"SkirtBendSpring", 2, 0, 0}, {"FacialCategory", 1, 0, 0}, {"FacialDetailEyes", 1, 0, 0},
    {"FacialDetailMouth", 1, 0, 0}, {"ModelDocVer", 1, 0, 0}, {"GroundToeAutoPosition", 1, 0, 0},
    {"GroundHeight", 2, 0, 0}, {"PartsTransform", 1, 0, 0}, {"ForcedTextureOff", 1, 0, 0},
    {"ModelNameForGUI", 3, 0, 0}, {"IsModelVisible", 1, 0, 0}, {"IsModelEditLocked", 1, 0, 0},
    {"NextIndex", 1, 6, 1},
};

// Built once as ZTString and used for both writing and reading. The four node count and first
// index names are not in kColumns, because DeclareNodeInfoLink declares them.
const ZTString kModelNo("ModelNo"), kModelType("ModelType"), kRootTr("ModelRootNodeTranslation"),
    kSkelTr("ModelSkeletonRootNodeTranslation"), kNodeRotation("ModelNodeRotation"), kNodeInfo("ModelNodeInfo"),
    kBBox("BBox"), kScale("Scale"), kOffsetScale("OffsetScale"), kOutlineWidth("OutlineWidth"),
    kColorR("OutlineColorR"), kColorG("OutlineColorG"), kColorB("OutlineColorB"), kColorA("OutlineColorA"),
    kHair("PartsHair"), kFace("PartsFace"), kBody("PartsBody"), kAc("PartsAc"), kAngle("PartsAngle"),
    kMaterial("PartsMaterial"), kLayout("PartsLayout"), kMovable("PartsMovable"), kLastVisible("LastVisibleType"),
    kSkirt("ModelSkirtClothNodeInfo"), kShape("DessindollShapeInfo"), kBone("DessindollBoneInfo"),
    kScaleFloat("ScaleFloat"), kGravity("SkirtGravity"), kSpryness("SkirtSpryness"), kBend("SkirtBendSpring"),
    kFacial("FacialCategory"), kEyes("FacialDetailEyes"), kMouth("FacialDetailMouth"), kDocVer("ModelDocVer"),
    kToe("GroundToeAutoPosition"), kGround("GroundHeight"), kTransform("PartsTransform"),
    kTextureOff("ForcedTextureOff"), kGuiName("ModelNameForGUI"), kVisible("IsModelVisible"),
    kLocked("IsModelEditLocked"), kNext("NextIndex"), kHcamera("Hcamera"), kHcameraValue("HcameraValue"),
    kHcameraAdjust("HcameraCollisionAdjust"), kNodeCount("ModelNodeInfoCount"),
    kNodeFirst("ModelNodeInfoFirstIndex"), kNnbCount("ModelNnbNodeInfoCount"), kNnbFirst("ModelNnbNodeInfoFirstIndex");

void DeclareNodeInfoLink(ZTElementSchemeArray& schemes, ZTElementScheme& scheme, const ZTString& table,
                         const ZTString& countName, const ZTString& firstName, uint32_t ownerKeys, int32_t kind) {
    // The node table's scheme has to exist before a column can link to it, so it is declared here
    // unless an earlier call already did so.
    auto linked = schemes.Find(table);
    if (!linked) linked = ZT3DModelNodeInfo::DeclareTable(schemes, ownerKeys, kind);
    scheme.AddParameter(countName, 1, 0, 1, 0);
    scheme.AddLinkedParameter(firstName, linked, 4, 1, 0);
}

// The list follows the map's key order and leaves out null entries. WriteRecord takes the count,
// the first id and the chain from the same list, so the three agree.
std::vector<std::shared_ptr<ZT3DModelNodeInfo>> InMapOrder(const ZT3DNodeInfoMap& map) {
    std::vector<std::shared_ptr<ZT3DModelNodeInfo>> list;
    for (const auto& [name, info] : map)
        if (info) list.push_back(info);
    return list;
}

// Parts stored under their own columns: category and column.
const std::pair<int, const ZTString*> kPartColumns[] = {{2, &kHair}, {1, &kFace}, {0, &kBody}, {6, &kAngle},
                                                         {5, &kMaterial}, {7, &kLayout}, {14, &kTransform}};

// Turns "root:hip" into "root\hip", the separator under which ReadLegacyNodeInfoBlob files its
// names.
ZTString ColonsToBackslashPath(const ZTString& name) {
    ZTString out(name);
    ZTString::ReplaceAll(out, ZTString(":"), ZTString("\\"));
    return out;
}

// The length in front of a name counts UTF-8 bytes, not characters. Both reads advance the reader,
// so the caller goes on right behind the name.
ZTString NameFrom(ZT3DBlobReader& in) {
    const uint32_t length = in.U32();
    const uint8_t* bytes = in.Take(length);
    ZTString name;
    UTF8ToString(name, bytes, int32_t(length));
    return name;
}
} // namespace

// Any kind other than 1 gets the plain name. The strings are function statics, so the returned
// reference stays valid after the call.
const ZTString& ModelInfoTableName(int32_t kind) {
    static const ZTString plain("ModelInfo3D"), sibling("ModelInfo3DForBrisel");
    return kind == 1 ? sibling : plain;
}

// ---- blobs -----------------------------------------------------------------------------------------------

std::shared_ptr<ZTData> Write3DBoundingBox(const float box[6]) {
    // Six floats with no count in front, 24 bytes in all.
    ZT3DBlobWriter out;
    for (int i = 0; i < 6; ++i) out.F32(box[i]);
    return out.Take();
}

void Read3DBoundingBox(const ZTData& data, float box[6]) {
    ZT3DBlobReader in(data);
    // Read in full before box is touched, so a blob that is too short leaves the caller's box
    // unchanged.
    float v[6];
    for (float& f : v) f = in.F32();
    std::copy(v, v + 6, box);
}

std::shared_ptr<ZTData> WriteInt32ListBlob(const std::vector<int32_t>& list) {
    ZT3DBlobWriter out;
    // The count comes first, then the values: {3, 7} is stored as 2, 3, 7 in 12 bytes. An empty
    // list still gives the four bytes of its count, not an empty blob.
    out.I32(int32_t(list.size()));
    for (int32_t v : list) out.I32(v);
    return out.Take();
}

void ReadInt32ListBlob(const ZTData& data, std::vector<int32_t>& list) {
    ZT3DBlobReader in(data);
    // Count gets the size of one element, here 4 bytes. The vector is sized from the count and
    // swapped in last, so list keeps its old content if reading throws.
    std::vector<int32_t> read(in.Count(4));
    for (int32_t& v : read) v = in.I32();
    list.swap(read);
}

std::shared_ptr<ZTData> WriteDoubleListBlob(const std::vector<double>& list) {
    ZT3DBlobWriter out;
    // The count stays a 32-bit value although the elements take 8 bytes, so two doubles make 4 +
    // 16 = 20 bytes.
    out.I32(int32_t(list.size()));
    for (double v : list) out.F64(v);
    return out.Take();
}

void ReadDoubleListBlob(const ZTData& data, std::vector<double>& list) {
    ZT3DBlobReader in(data);
    std::vector<double> read(in.Count(8));
    for (double& v : read) v = in.F64();
    list.swap(read);
}

std::shared_ptr<ZTData> WriteSkirtClothNodeBlob(const std::vector<SSkirtClothNode>& list) {
    ZT3DBlobWriter out;
    out.I32(int32_t(list.size()));
    for (const auto& node : list) {
        for (float v : node.values) out.F32(v);
        out.U32(node.flag);
    }
    return out.Take();
}

void ReadSkirtClothNodeBlob(const ZTData& data, std::vector<SSkirtClothNode>& list) {
    ZT3DBlobReader in(data);
    // 28 bytes are one node: 24 for the floats in values and 4 for the flag. If a field is added
    // to the node, this number and the two loops that write and read it must change together.
    std::vector<SSkirtClothNode> read(in.Count(28));
    for (auto& node : read) {
        for (float& v : node.values) v = in.F32();
        node.flag = in.U32();
    }
    list.swap(read);
}

void ReadVector3Blob(const ZTData& data, float v[3]) {
    ZT3DBlobReader in(data);
    // Declarators in one declaration are evaluated from left to right, so x, y and z are read in
    // stored order. Calls placed as arguments of one function would not have that guarantee.
    const float x = in.F32(), y = in.F32(), z = in.F32();
    v[0] = x, v[1] = y, v[2] = z;
}

void ReadLegacyNodeRotationBlob(const ZTData& data, ZT3DNodeTransformMap& map) {
    ZT3DBlobReader in(data);
    // 20 bytes is the smallest entry: 4 for the name length, none for an empty name, and 16 for
    // four rotation floats. An entry named "hip" takes 23.
    const size_t n = in.Count(20);
    ZT3DNodeTransformMap read;
    for (size_t i = 0; i < n; ++i) {
        const ZTString name = NameFrom(in);
        auto& t = read[name];
        for (float& r : t.rotation) r = in.F32();
    }
    // Merged only once the whole blob has been parsed. Just the rotation is replaced, so
    // translation, scale and tree flags already in map stay, and names absent from the blob are
    // left alone.
    for (const auto& [name, t] : read)
        std::copy(t.rotation, t.rotation + 4, map[name].rotation);
}

void ReadLegacyNodeInfoBlob(const ZTData& data, ZT3DNodeTransformMap& map) {
    ZT3DBlobReader in(data);
    // 44 bytes is the smallest entry: 4 for the name length, 16 for the rotation and 12 each for
    // translation and scale.
    const size_t n = in.Count(44);
    ZT3DNodeTransformMap read;
    for (size_t i = 0; i < n; ++i) {
        // Two names that differ only in ":" against "\" fall on the same entry here, and the later
        // one wins.
        const ZTString name = ColonsToBackslashPath(NameFrom(in));
        auto& t = read[name];
        for (float& r : t.rotation) r = in.F32();
        for (float& r : t.translation) r = in.F32();
        for (float& r : t.scale) r = in.F32();
    }
    // Copies the three arrays one by one instead of assigning the whole transform, which would
    // also overwrite the treeOpened and treeVisible flags of an entry already in map.
    for (const auto& [name, t] : read) {
        auto& target = map[name];
        std::copy(t.rotation, t.rotation + 4, target.rotation);
        std::copy(t.translation, t.translation + 3, target.translation);
        std::copy(t.scale, t.scale + 3, target.scale);
    }
}

// ---- element ---------------------------------------------------------------------------------------------

std::shared_ptr<ZT3DModelInfo> ZT3DModelInfo::Create(const std::shared_ptr<ZTElement>& owner, int32_t kind) {
    // Without an owner there is no file to look in, so the model gets a null scheme. MainId 0
    // means it has no row yet.
    auto scheme = owner ? SchemeInFile(owner, ModelInfoTableName(kind)) : nullptr;
    std::shared_ptr<ZT3DModelInfo> info(new ZT3DModelInfo(ZTElementConstruction{scheme, owner, 0}));
    info->m_self = info;
    // Kept because the node elements this model creates, and the node tables WriteRecord writes
    // to, are chosen by it.
    info->m_kind = kind;
    return info;
}

std::shared_ptr<ZTElementScheme> ZT3DModelInfo::DeclareTable(ZTElementSchemeArray& schemes, int32_t kind,
                                                             uint32_t ownerKeys) {
    auto scheme = schemes.FindOrAdd(ModelInfoTableName(kind), 0);
    // Parameters already present mean that the table was declared before, so a repeated call adds
    // no column twice. A null scheme is passed back for the caller to handle.
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(ownerKeys);
    for (const auto& c : kColumns) scheme->AddParameter(ZTString(c.label), c.type, c.flag, c.lock, 0);
    // Adds a count and a first index column for each of the two chains, placed after the columns
    // of kColumns.
    DeclareNodeInfoLink(schemes, *scheme, NodeInfoTableName(kind), kNodeCount, kNodeFirst, ownerKeys, kind);
    DeclareNodeInfoLink(schemes, *scheme, NnbNodeInfoTableName(kind), kNnbCount, kNnbFirst, ownerKeys, kind);
    return scheme;
}

// Updates the row of this MainId or adds one, then writes both node chains. The next argument is
// the link stored for the model that follows. ReadRecord must request the same columns, so a new
// field needs a line in both methods.
void ZT3DModelInfo::WriteRecord(ZTDB& db, ZTDBTable& table, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    FindOrAddRow(table, row, added);
    row.SetValue(kNext, ZTDBVariant(next));
    row.SetValue(kModelNo, ZTDBVariant(ModelNo));
    row.SetValue(kModelType, ZTDBVariant(ModelType));
    row.SetValue(kScale, ZTDBVariant(Scale));
    row.SetValue(kScaleFloat, ZTDBVariant(ScaleFloat));
    row.SetValue(kOffsetScale, ZTDBVariant(OffsetScale));
    row.SetValue(kOutlineWidth, ZTDBVariant(OutlineWidth));
    row.SetValue(kColorR, ZTDBVariant(outlineColor.GetRed()));
    row.SetValue(kColorG, ZTDBVariant(outlineColor.GetGreen()));
    row.SetValue(kColorB, ZTDBVariant(outlineColor.GetBlue()));
    // Alpha is kept as a full 32-bit value in its own column, apart from the three color parts;
    // ReadRecord puts it back with Set32.
    row.SetValue(kColorA, ZTDBVariant(outlineAlpha.Get32()));
    row.SetValue(kToe, ZTDBVariant(GroundToeAutoPosition));
    row.SetValue(kGround, ZTDBVariant(GroundHeight));
    row.SetValue(kHcamera, ZTDBVariant(Hcamera));
    row.SetValue(kHcameraValue, ZTDBVariant(HcameraValue));
    row.SetValue(kHcameraAdjust, ZTDBVariant(HcameraCollisionAdjust));
    row.SetValue(kGravity, ZTDBVariant(SkirtGravity));
    row.SetValue(kSpryness, ZTDBVariant(SkirtSpryness));
    row.SetValue(kBend, ZTDBVariant(SkirtBendSpring));
    row.SetValue(kBBox, ZTDBVariant(Write3DBoundingBox(BBox)));
    // The category is the index into parts, so the hair column takes parts[2] and the body column
    // parts[0]. ReadRecord walks the same table, which keeps both directions in step.
    for (const auto& [category, column] : kPartColumns) {
        row.SetValue(*column, ZTDBVariant(parts[size_t(category)]));
        // PartsAc is a list without a category of its own; it is written once, in the pass for
        // category 0.
        if (category == 0) row.SetValue(kAc, ZTDBVariant(WriteInt32ListBlob(PartsAc)));
    }
    row.SetValue(kTextureOff, ZTDBVariant(ForcedTextureOff));
    row.SetValue(kGuiName, ZTDBVariant(ModelNameForGUI));
    row.SetValue(kVisible, ZTDBVariant(visibleFlag));
    row.SetValue(kLocked, ZTDBVariant(editLockFlag));
    row.SetValue(kMovable, ZTDBVariant(WriteInt32ListBlob(PartsMovable)));
    row.SetValue(kLastVisible, ZTDBVariant(LastVisibleType));
    row.SetValue(kSkirt, ZTDBVariant(WriteSkirtClothNodeBlob(skirtClothNodes)));
    row.SetValue(kShape, ZTDBVariant(WriteDoubleListBlob(DessindollShapeInfo)));
    row.SetValue(kBone, ZTDBVariant(WriteDoubleListBlob(DessindollBoneInfo)));
    row.SetValue(kFacial, ZTDBVariant(FacialCategory));
    row.SetValue(kEyes, ZTDBVariant(FacialDetailEyes));
    row.SetValue(kMouth, ZTDBVariant(FacialDetailMouth));
    row.SetValue(kDocVer, ZTDBVariant(ModelDocVer));
    // Nodes are saved only through the chains. The translation, rotation and node info blobs that
    // ReadRecord still accepts are not written here.
    const auto nodes = InMapOrder(nodeInfos), nnb = InMapOrder(nnbNodeInfos);
    row.SetValue(kNodeCount, ZTDBVariant(int32_t(nodes.size())));
    // The id is taken before the chain itself is written, so the node elements must have their
    // MainIds by the time this method runs. An empty chain is stored as count 0 and first index 0.
    row.SetValue(kNodeFirst, ZTDBVariant(nodes.empty() ? 0u : nodes.front()->GetMainId()));
    row.SetValue(kNnbCount, ZTDBVariant(int32_t(nnb.size())));
    row.SetValue(kNnbFirst, ZTDBVariant(nnb.empty() ? 0u : nnb.front()->GetMainId()));
    WriteUnknownParameters(db, table, row, added);
    if (m_kind != 0 && m_kind != 1) return;
    // Gets the very list whose size and first id went into the row, since ReadRecord rejects a
    // record whose count differs from the length of its chain.
    WriteNodeInfoChain(db, nodes, int32_t(nodes.size()), NodeInfoTableName(m_kind));
    WriteNodeInfoChain(db, nnb, int32_t(nnb.size()), NnbNodeInfoTableName(m_kind));
}

// Returns null when the row is not found or when its content is damaged. In the damaged case next
// has already been requested and read, so it can hold the following link although no model comes
// back.
std::shared_ptr<ZT3DModelInfo> ZT3DModelInfo::ReadRecord(ZTDB& db, ZTDBTable& table,
                                                         const std::shared_ptr<ZTElement>& owner,
                                                         const std::shared_ptr<ZTElementScheme>& scheme,
                                                         uint32_t mainId, uint32_t& next, int32_t kind) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    std::shared_ptr<ZT3DModelInfo> info(new ZT3DModelInfo(ZTElementConstruction{scheme, owner, mainId}));
    info->m_self = info;
    ZT3DModelInfo& m = *info;
    // Alpha starts with all bits set, so a row that delivers no alpha gives a full outline rather
    // than an invisible one.
    uint32_t r = 0, g = 0, b = 0, a = 0xFFFFFFFFu;
    // The blobs are received here and not in the model, since which of them are parsed depends on
    // the read results below. The variables must outlive the read, because the row is given their
    // addresses.
    ZTData rootTr, skelTr, rotation, legacyNodes, box, ac, movable, skirt, shape, bone;
    int32_t nodeCount = 0, nnbCount = 0;
    uint32_t nodeFirst = 0, nnbFirst = 0;
    row.GetValue(kNext, ZTDBRecvVariant::Link(&next));
    row.GetValue(kModelNo, &m.ModelNo);
    row.GetValue(kModelType, &m.ModelType);
    row.GetValue(kScale, &m.Scale);
    row.GetValue(kScaleFloat, &m.ScaleFloat);
    row.GetValue(kOffsetScale, &m.OffsetScale);
    row.GetValue(kOutlineWidth, &m.OutlineWidth);
    row.GetValue(kColorR, &r);
    row.GetValue(kColorG, &g);
    row.GetValue(kColorB, &b);
    row.GetValue(kColorA, &a);
    row.GetValue(kToe, &m.GroundToeAutoPosition);
    row.GetValue(kGround, &m.GroundHeight);
    row.GetValue(kHcamera, &m.Hcamera);
    row.GetValue(kHcameraValue, &m.HcameraValue);
    row.GetValue(kHcameraAdjust, &m.HcameraCollisionAdjust);
    row.GetValue(kGravity, &m.SkirtGravity);
    row.GetValue(kSpryness, &m.SkirtSpryness);
    row.GetValue(kBend, &m.SkirtBendSpring);
    row.GetValue(kRootTr, &rootTr);
    row.GetValue(kSkelTr, &skelTr);
    row.GetValue(kNodeRotation, &rotation);
    row.GetValue(kNodeInfo, &legacyNodes);
    row.GetValue(kBBox, &box);
    row.GetValue(kAc, &ac);
    for (const auto& [category, column] : kPartColumns) row.GetValue(*column, &m.parts[size_t(category)]);
    row.GetValue(kTextureOff, &m.ForcedTextureOff);
    row.GetValue(kGuiName, &m.ModelNameForGUI);
    row.GetValue(kVisible, &m.visibleFlag);
    row.GetValue(kLocked, &m.editLockFlag);
    row.GetValue(kMovable, &movable);
    row.GetValue(kLastVisible, &m.LastVisibleType);
    row.GetValue(kSkirt, &skirt);
    row.GetValue(kShape, &shape);
    row.GetValue(kBone, &bone);
    row.GetValue(kFacial, &m.FacialCategory);
    row.GetValue(kEyes, &m.FacialDetailEyes);
    row.GetValue(kMouth, &m.FacialDetailMouth);
    row.GetValue(kDocVer, &m.ModelDocVer);
    row.GetValue(kNodeCount, &nodeCount);
    // Older files hold NULL, or no such column, for no node chain.
    row.GetValue(kNodeFirst, ZTDBRecvVariant::Link(&nodeFirst, true));
    row.GetValue(kNnbCount, &nnbCount);
    row.GetValue(kNnbFirst, ZTDBRecvVariant::Link(&nnbFirst, true));
    m.m_kind = kind;
    // The values requested above are used only from here on, as this method makes no other read of
    // the row. It has to come before every call of GetReadResult and before the scale check.
    m.ReadUnknownParameters(db, table, row, false);
    // A result of 1 is taken as a value having arrived. Otherwise the local may still hold its
    // starting value and must not be parsed.
    auto delivered = [&row](const ZTString& column) { return row.GetReadResult(column) == 1; };

    // Rounds half away from zero once truncated: 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = m.ScaleFloat >= 0 ? m.ScaleFloat + 0.50000001 : m.ScaleFloat - 0.50000001;
    // A value that is no number or lies past the integers is taken as absent, as the other stored values are.
    const bool inRange =
        std::isfinite(rounded) && rounded > double(INT32_MIN) - 1.0 && rounded < double(INT32_MAX) + 1.0;
    // Scale decides when the two disagree. With Scale 100, a ScaleFloat of 99.6 rounds to 100 and
    // is kept, while 99.4 rounds to 99 and is replaced by 100. The range test must stand first,
    // because converting a double outside the integer range is undefined.
    if (!inRange || int32_t(std::trunc(rounded)) != m.Scale) m.ScaleFloat = float(m.Scale);

    // Blobs are parsed only when their column delivered a value; one too short for its content marks the
    // whole record as damaged.
    try {
        auto schemes = FileOfElement(owner);
        std::vector<std::shared_ptr<ZT3DModelNodeInfo>> nodes, nnb;
        // A chain is walked by its links; a stored count that is not its length is a damaged record.
        const auto chain = [&](const ZTString& name, const ZTString& countColumn, int32_t stored, uint32_t first,
                               std::vector<std::shared_ptr<ZT3DModelNodeInfo>>& out) {
            // The limit is INT32_MAX and not the stored count, so the walk runs to the chain's own
            // end; stopping at the count would hide a chain that is longer.
            ReadNodeInfoChain(name, INT32_MAX, db, owner, schemes, first, out);
            const int32_t result = row.GetReadResult(countColumn);
            // Results -10 and -11 skip the comparison. With any other result the count must have
            // been delivered and must match: a stored 3 over a chain of two nodes throws code 1,
            // and the catch below turns that into a null result.
            if (result != -10 && result != -11 && (result != 1 || stored != int32_t(out.size())))
                throw ZTException(1, __FILE__, __LINE__, "a node count is not its chain's length");
        };
        chain(NodeInfoTableName(kind), kNodeCount, nodeCount, nodeFirst, nodes);
        chain(NnbNodeInfoTableName(kind), kNnbCount, nnbCount, nnbFirst, nnb);
        // Keyed by name, so of two nodes with the same name the later one stays and the map can be
        // smaller than the chain. The length check therefore uses the list and not the map.
        for (const auto& n : nodes) m.nodeInfos[n->NodeName] = n;
        for (const auto& n : nnb) m.nnbNodeInfos[n->NodeName] = n;
        if (delivered(kNnbFirst))
            for (const auto& n : nnb) m.nnbNodeTransforms[n->NodeName] = n->transform;
        // The first form that was delivered wins: the node chain, then the rotation blob, then the
        // node info blob. They are never mixed, so old columns left in a row cannot override the
        // chain.
        if (delivered(kNodeFirst)) {
            for (const auto& n : nodes) m.nodeTransforms[n->NodeName] = n->transform;
        } else if (delivered(kNodeRotation)) {
            // The rotation blob holds no translations, so the two root translations are read
            // beside it, and the flag records that the transforms came in this form.
            m.legacyRotation = 1;
            if (delivered(kRootTr)) ReadVector3Blob(rootTr, m.legacyRootTranslation);
            if (delivered(kSkelTr)) ReadVector3Blob(skelTr, m.legacySkeletonRootTranslation);
            ReadLegacyNodeRotationBlob(rotation, m.nodeTransforms);
        } else if (delivered(kNodeInfo)) {
            ReadLegacyNodeInfoBlob(legacyNodes, m.nodeTransforms);
        }
        if (delivered(kMovable)) ReadInt32ListBlob(movable, m.PartsMovable);
        if (delivered(kSkirt)) ReadSkirtClothNodeBlob(skirt, m.skirtClothNodes);
        // Shape and bone are taken only as a pair; if one is missing, neither list is read.
        if (delivered(kShape) && delivered(kBone)) {
            ReadDoubleListBlob(shape, m.DessindollShapeInfo);
            ReadDoubleListBlob(bone, m.DessindollBoneInfo);
        }
        if (delivered(kBBox)) Read3DBoundingBox(box, m.BBox);
        if (delivered(kAc)) ReadInt32ListBlob(ac, m.PartsAc);
    } catch (const ZTException& e) {
        // Code 1 stands for damaged content and costs only this model. Any other exception is
        // passed on to the caller.
        if (e.GetCode() != 1) throw;
        return nullptr;
    }
    // State that has no column in this row is put to its starting values, with -1 for the two
    // engine numbers, so a model just read refers to nothing in the engine.
    m.modelFilePath = ZTString();
    m.spare[0] = ZTString();
    m.engineHandle = -1;
    m.instance = -1;
    m.angleState[0] = m.angleState[1] = 0;
    m.outlineColor.SetRGB32(r, g, b);
    m.outlineAlpha.Set32(a);
    return info;
}

void ZT3DModelInfo::CopyNodeInfoMap(ZT3DNodeInfoMap& target, const ZT3DNodeInfoMap& source) {
    // The target is emptied first, so source must not be the same map; CopyFrom makes sure of that
    // by returning early for a copy onto itself.
    target.clear();
    for (const auto& [name, other] : source) {
        if (!other) continue;
        // Each node becomes a new element under this model's parent and kind, so the two models
        // share no node elements. Only name and transform are taken over, not the MainId of the
        // source node.
        auto copy = ZT3DModelNodeInfo::Create(GetParent(), m_kind);
        copy->NodeName = other->NodeName;
        copy->transform = other->transform;
        target[name] = copy;
    }
}

// Copies member by member, so a new member that belongs to a copy needs its own line here. The
// kind is left as it is, which means that copying between kinds creates nodes fit for this model's
// own tables.
void ZT3DModelInfo::CopyFrom(const ZT3DModelInfo& o) {
    if (&o == this) return;
    index = o.index;
    // Both models carry the same engine numbers after this.
    engineHandle = o.engineHandle;
    instance = o.instance;
    CopyNodeInfoMap(nodeInfos, o.nodeInfos);
    CopyNodeInfoMap(nnbNodeInfos, o.nnbNodeInfos);
    ModelNo = o.ModelNo;
    std::copy(o.legacyRootTranslation, o.legacyRootTranslation + 3, legacyRootTranslation);
    std::copy(o.legacySkeletonRootTranslation, o.legacySkeletonRootTranslation + 3, legacySkeletonRootTranslation);
    // The transform maps are copied by value, tree flags included, so later changes in one model
    // do not show in the other.
    nodeTransforms = o.nodeTransforms;
    nnbNodeTransforms = o.nnbNodeTransforms;
    std::copy(o.BBox, o.BBox + 6, BBox);
    // Both scales have to travel together: a ScaleFloat that does not round to Scale is thrown
    // away at the next ReadRecord.
    Scale = o.Scale;
    ScaleFloat = o.ScaleFloat;
    OffsetScale = o.OffsetScale;
    OutlineWidth = o.OutlineWidth;
    outlineColor = o.outlineColor;
    outlineAlpha = o.outlineAlpha;
    GroundToeAutoPosition = o.GroundToeAutoPosition;
    GroundHeight = o.GroundHeight;
    Hcamera = o.Hcamera;
    HcameraValue = o.HcameraValue;
    HcameraCollisionAdjust = o.HcameraCollisionAdjust;
    SkirtGravity = o.SkirtGravity;
    SkirtSpryness = o.SkirtSpryness;
    SkirtBendSpring = o.SkirtBendSpring;
    ModelType = o.ModelType;
    std::copy(o.rootNodeVector, o.rootNodeVector + 3, rootNodeVector);
    std::copy(o.secondNodeVector, o.secondNodeVector + 3, secondNodeVector);
    parts = o.parts;
    partNames = o.partNames;
    partNamesSecond = o.partNamesSecond;
    PartsMovable = o.PartsMovable;
    LastVisibleType = o.LastVisibleType;
    PartsAc = o.PartsAc;
    modelFilePath = o.modelFilePath;
    angleState[0] = o.angleState[0];
    angleState[1] = o.angleState[1];
    spare[0] = o.spare[0];
    rebuild = o.rebuild;
    partsChanged = o.partsChanged;
    engineModelName = o.engineModelName;
    DessindollShapeInfo = o.DessindollShapeInfo;
    DessindollBoneInfo = o.DessindollBoneInfo;
    skirtClothNodes = o.skirtClothNodes;
    FacialCategory = o.FacialCategory;
    FacialDetailEyes = o.FacialDetailEyes;
    FacialDetailMouth = o.FacialDetailMouth;
    ModelDocVer = o.ModelDocVer;
    ForcedTextureOff = o.ForcedTextureOff;
    ModelNameForGUI = o.ModelNameForGUI;
    visibleFlag = o.visibleFlag;
    editLockFlag = o.editLockFlag;
}

// Brings the node elements up to date with the transforms, by name. Elements without a matching
// transform stay: with infos a and b and transforms b and c, a is untouched, b is updated and c is
// created.
void ZT3DModelInfo::SyncNodeInfos(ZT3DNodeInfoMap& infos, const ZT3DNodeTransformMap& transforms) {
    for (const auto& [name, transform] : transforms) {
        // The lookup inserts a null entry for an unknown name, and the reference lets the next
        // line fill it in place. An element already there is reused and so keeps its MainId.
        auto& info = infos[name];
        if (!info) info = ZT3DModelNodeInfo::Create(GetParent(), m_kind);
        info->NodeName = name;
        info->transform = transform;
    }
}

// Carries only the two tree flags over, leaving rotation, translation and scale of the target
// alone. The source comes first here, the other way round from CopyNodeInfoMap.
void ZT3DModelInfo::CopyNodeTreeGUIState(const ZT3DNodeTransformMap& source, ZT3DNodeTransformMap& target) {
    for (auto& [name, t] : target) {
        auto it = source.find(name);
        // A node the source does not know keeps its own flags, and nodes found only in the source
        // are not added.
        if (it == source.end()) continue;
        t.treeOpened = it->second.treeOpened;
        t.treeVisible = it->second.treeVisible;
    }
}

} // namespace Zantor
