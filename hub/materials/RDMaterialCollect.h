#pragma once
// The sources the material window shows: all materials of one kind, or one of the user's collections.
// A source is the search conditions that select its materials (inside the two material folders), its
// title and two pictures; the kinds, their names, labels and pictures are one table.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTMaterialSetAttribute;
class ZTPiece;
}

namespace Zantor::Rhodane {

// The material kinds of the window's sources; a user's collection has no kind name.
extern ZTIdentifier kMaterialKindCollection;
extern ZTIdentifier kMaterialKindPageTemplate;
extern ZTIdentifier kMaterialKindPanel;
extern ZTIdentifier kMaterialKind3DCharactor;
extern ZTIdentifier kMaterialKind3DItem;
extern ZTIdentifier kMaterialKind3DModel;
extern ZTIdentifier kMaterialKind3DBG;
extern ZTIdentifier kMaterialKind3DPose;
extern ZTIdentifier kMaterialKind3DBodyProportion;
extern ZTIdentifier kMaterialKindBalloon;
extern ZTIdentifier kMaterialKindVectorLayer;
extern ZTIdentifier kMaterialKindToneEffect;
extern ZTIdentifier kMaterialKindGradation;
extern ZTIdentifier kMaterialKindMonochrome;
extern ZTIdentifier kMaterialKindResizable;
extern ZTIdentifier kMaterialKindRuler;
extern ZTIdentifier kMaterialKindSpecialRuler;
extern ZTIdentifier kMaterialKindPersRuler;
extern ZTIdentifier kMaterialKindSelectAreaStock;
extern ZTIdentifier kMaterialKind3DLayer;
extern ZTIdentifier kMaterialKindPaperTexture;
extern ZTIdentifier kMaterialKindBrushPattern;

// A user's collection as the information area knows it: the Japanese and the other name, a picture, and
// a flag that turns the uuid condition off.
struct SMaterialCollectRecord {
    std::shared_ptr<ZTString> japaneseName;
    std::shared_ptr<ZTString> otherName;
    std::shared_ptr<ZTPiece> picture;
    int32_t noUuidFilter = 0;
};

struct SMaterialCollectSource {
    std::shared_ptr<ZTMaterialSetAttribute> attribute;
    std::shared_ptr<ZTString> title;
    std::shared_ptr<ZTPiece> firstPicture;
    std::shared_ptr<ZTPiece> secondPicture;
};

class RDMaterialCollect {
public:
    RDMaterialCollect(const ZTString& firstFolder, const ZTString& secondFolder);
    virtual ~RDMaterialCollect();

    void BuildSource(SMaterialCollectSource& source, uint32_t kind, const SMaterialCollectRecord* record,
                     const std::vector<std::shared_ptr<ZTString>>& uuids) const;
    // fromName: the kind named by the text (exact case), 0 and false when none; else the kind's name into
    // the text (emptied first), false for a kind without one.
    static bool KindName(ZTString& text, uint32_t& kind, bool fromName);
    // The kind's label from the framework's package; false, text unchanged, for an unknown kind.
    static bool KindLabel(ZTString& text, uint32_t kind);
    // The kind's two pictures from the hub's package; false, source unchanged, for a kind without them.
    static bool KindPictures(SMaterialCollectSource& source, uint32_t kind);

private:
    ZTString m_firstFolder;
    ZTString m_secondFolder;
};

} // namespace Zantor::Rhodane
