/*
 * Puts the facial kinds on top of VKCCatalogItemBaseT, which keeps the record m_info, the
 * thumbnail, identifier and lock and does the saving and loading. Getters read the record; setters
 * write it only while m_locked is false and otherwise return without a sign. An expression also
 * holds two groups outside the record, so a whole-item load hands them over through TakeGroupsOf,
 * while LoadFromData replaces the record alone.
 */
#pragma once
// The facial items: expressions (two groups, of eye and of mouth parts), expression parts of either kind
// and feature points.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeCharacterParts.h"

namespace Velkor {

class VKCCatalogExpressionPart final
    : public VKCCatalogItemBaseT<VKICatalogExpressionPart, VKDCatalogInfoExpressionPart, kCatalogKindExpressionEye> {
public:
    // Unlocked, no texture; the kind is the eye's or the mouth's.
    static boost::intrusive_ptr<VKCCatalogExpressionPart> Create(VKDCatalogKind kind) {
        return boost::intrusive_ptr<VKCCatalogExpressionPart>(new VKCCatalogExpressionPart(kind));
    }

    // The template argument is the eye kind for both sorts of part, so the base's own answer would
    // not fit a mouth part. The base's saves and loads pass this virtual name on as the file's
    // kind: a part made with kCatalogKindExpressionMouth is written and read under the mouth kind.
    const VKDName& GetKindName() const override { return GetCatalogKindName(m_kind); }
    std::shared_ptr<VKITexture> GetTexture() const override { return m_info.texture; }
    void SetTexture(const std::shared_ptr<VKITexture>& texture) override {
        if (!m_locked) m_info.texture = texture;
    }

private:
    explicit VKCCatalogExpressionPart(VKDCatalogKind kind) : m_kind(kind) {}

    // Fixed at construction: no setter changes it, and a load copies the identifier, record and
    // thumbnail but not the kind.
    VKDCatalogKind m_kind;
};

class VKCCatalogExpression final
    : public VKCCatalogItemBaseT<VKICatalogExpression, VKDCatalogInfoExpression, kCatalogKindExpression> {
public:
    // Unlocked, no base texture, empty unlocked eye and mouth groups.
    static boost::intrusive_ptr<VKCCatalogExpression> Create() {
        return boost::intrusive_ptr<VKCCatalogExpression>(new VKCCatalogExpression);
    }

    std::shared_ptr<VKITexture> GetBaseTexture() const override { return m_info.baseTexture; }
    void SetBaseTexture(const std::shared_ptr<VKITexture>& texture) override {
        if (!m_locked) m_info.baseTexture = texture;
    }
    // A locked expression still hands out its groups, since Lock sets the item's own flag and
    // leaves theirs alone.
    VKDCatalogGroupPtr<VKICatalogExpressionPart> GetEyeGroup() const override { return m_eyes; }
    VKDCatalogGroupPtr<VKICatalogExpressionPart> GetMouthGroup() const override { return m_mouths; }

private:
    VKCCatalogExpression() = default;

    // Runs as the last step of LoadFromStream. The pointers are shared with the temporary loaded
    // item until that is released, and a group pointer fetched before the load still refers to the
    // former group.
    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        const auto& expression = dynamic_cast<const VKCCatalogExpression&>(loaded);
        m_eyes = expression.m_eyes;
        m_mouths = expression.m_mouths;
    }

    VKDCatalogGroupPtr<VKICatalogExpressionPart> m_eyes =
        VKCCatalogGroupT<VKICatalogExpressionPart>::Create(kCatalogKindExpressionEye);
    VKDCatalogGroupPtr<VKICatalogExpressionPart> m_mouths =
        VKCCatalogGroupT<VKICatalogExpressionPart>::Create(kCatalogKindExpressionMouth);
};

class VKCCatalogFeaturePoint final
    : public VKCCatalogItemBaseT<VKICatalogFeaturePoint, VKDCatalogInfoFeaturePoint, kCatalogKindFeaturePoint> {
public:
    // Unlocked, no bone, translation (0, 0, 0).
    static boost::intrusive_ptr<VKCCatalogFeaturePoint> Create() {
        return boost::intrusive_ptr<VKCCatalogFeaturePoint>(new VKCCatalogFeaturePoint);
    }

    VKDName GetReferBoneName() const override { return m_info.referBoneName; }
    void SetReferBoneName(const VKDName& name) override {
        if (!m_locked) m_info.SetReferBoneName(name);
    }
    V3d GetTranslation() const override { return m_info.translate; }
    void SetTranslation(const V3d& translation) override {
        if (!m_locked) m_info.SetTranslate(translation);
    }

private:
    VKCCatalogFeaturePoint() = default;
};

inline boost::intrusive_ptr<VKCCatalogExpression> CreateCatalogExpression() { return VKCCatalogExpression::Create(); }
inline boost::intrusive_ptr<VKCCatalogExpressionPart> CreateEyeExpressionPart() {
    return VKCCatalogExpressionPart::Create(kCatalogKindExpressionEye);
}
inline boost::intrusive_ptr<VKCCatalogExpressionPart> CreateMouthExpressionPart() {
    return VKCCatalogExpressionPart::Create(kCatalogKindExpressionMouth);
}
inline boost::intrusive_ptr<VKCCatalogFeaturePoint> CreateCatalogFeaturePoint() { return VKCCatalogFeaturePoint::Create(); }

} // namespace Velkor
