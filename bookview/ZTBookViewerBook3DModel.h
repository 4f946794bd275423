#pragma once
// The state of the bound book the 3D book view shows: its size from the book, the spine's cross-section
// profiles for both binding styles, its orientation and place closed and open, the open spread and the
// one being turned to, the camera, the eight textures that dress it with the page texture bank, and the
// screen outlines of the page areas for hit testing. Model space: x across the thickness (0 to T), y the
// height above the spine line, z along the page height from 0 down to -H; millimetres; single precision.
// UI thread only; the texture bank's jobs share only the model's state.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "bookview/BVTextureBank.h"
#include "bookview/BookViewerGeometry.h"
#include "bookview/ZTBookViewerBookPageCurve.h"

namespace Zantor {

class ZTBookViewerBook;
class ZT3DITextureBuffer;
class ZT3DIRenderer;

struct SBookViewerProfile {
    std::vector<SBookViewerVector3> positions;
    std::vector<SBookViewerVector3> normals;
    std::vector<SBookViewerVector3> texcoords;
};

// How a sweep maps a profile point's u: u' = u x scale + offset, then 1 - u' when flipped; the face
// selector picks the faces the renderer keeps (1 or 2).
struct SBookViewerTextureMapping {
    int32_t faceSelector = 1;
    int32_t flip = 0;
    int32_t reserved = 0;
    float scale = 1;
    float offset = 0;
};

// One cross-section as the drawing reads it.
struct SBookViewerSection {
    const std::vector<SBookViewerVector3>* positions = nullptr;
    const std::vector<SBookViewerVector3>* normals = nullptr;
    const std::vector<SBookViewerVector3>* texcoords = nullptr;
    size_t Count() const { return positions ? positions->size() : 0; }
};

class ZTBookViewerBook3DModel {
public:
    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kRightCoverSlot = 0;
    static constexpr int32_t kLeftCoverSlot = 1;
    static constexpr int32_t kSpineSlot = 2;
    static constexpr int32_t kPaperEdgeSlot = 3;
    static constexpr int32_t kProfileGroups = 6;
    static constexpr int32_t kOutlineCount = 4;

    // Animation kinds.
    static constexpr int32_t kNoAnimation = 0;
    static constexpr int32_t kOpenClose = 1;
    static constexpr int32_t kTurnForward = 2;
    static constexpr int32_t kTurnBack = 3;
    static constexpr int32_t kJump = 4;

    ZTBookViewerBook3DModel();
    // Releases the cover, spine and edge textures, marks the state dead, cancels the page jobs and
    // releases their textures.
    ~ZTBookViewerBook3DModel();
    ZTBookViewerBook3DModel(const ZTBookViewerBook3DModel&) = delete;
    ZTBookViewerBook3DModel& operator=(const ZTBookViewerBook3DModel&) = delete;

    void SetBook(const std::shared_ptr<ZTBookViewerBook>& book);
    void SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The size from the book, the profiles, orientation and place; with resetCamera the camera framing
    // the book on the z axis.
    void Configure(bool resetCamera);
    void SetSaddleStitched(int32_t flag) { m_saddleStitched = flag; }
    int32_t IsSaddleStitched() const noexcept { return m_saddleStitched; }
    int32_t PageCount() const;
    float ForwardStart() const;
    float ForwardEnd() const;
    // Fractions of the paper on the positive-x side, and the complement of the negative side's; 0 for a
    // book without pages.
    float PositiveStackFraction(bool turning) const;
    float NegativeStackComplement(bool turning) const;
    SBookViewerVector3 EyeOffset() const;
    SBookViewerQuaternion OrientationFor(float open) const;
    SBookViewerVector3 TranslationFor(float open) const;

    // Animation, camera and hit areas.
    void StartAnimation(int32_t kind);
    void Animate(float progress);
    void FinishAnimation();
    void ShowCurrentSpread();
    void Orbit(float dx, float dy, bool first);
    void Zoom(float factor);
    // 3 on a page area of the first kind, 2 of the second, 0 elsewhere.
    int32_t HitTest(float x, float y) const;
    // The drawing leaves the projected corners of each page area here.
    void SetPageOutline(int32_t index, const std::vector<std::array<float, 2>>& corners);

    // Textures.
    void InitTextures();
    void AssignSpreadTextures(int32_t a, int32_t b);
    // A page slot of the spreads in view still without a texture takes the one the bank has made since.
    void FillEmptySlots();
    std::shared_ptr<ZT3DITextureBuffer> SlotTexture(int32_t index) const;
    BVTextureBank& GetTextureBank() noexcept { return m_textureBank; }

    // Drawing, with an OpenGL context current: one frame, and the milliseconds it took (never negative).
    double DrawFrame(double scale);
    // The frame itself; the corners each page area's sweeps collect are left in the outlines.
    void RenderScene(std::array<std::vector<SBookViewerVector3>, kOutlineCount>& outlines, double scale);
    // The world matrix of the book for row vectors: translation, book rotation, view rotation.
    std::array<float, 16> WorldMatrix() const;
    // Four corners projected through the world, view and projection matrices and the viewport into the
    // outline; any other count leaves it empty.
    void ProjectOutline(int32_t index, const std::array<float, 16>& projection, const std::array<float, 16>& view,
                        const std::vector<SBookViewerVector3>& corners);
    const std::vector<std::array<float, 2>>& GetPageOutline(int32_t index) const {
        return m_pageOutlines.at(size_t(index));
    }
    int32_t GetViewportWidth() const noexcept { return m_viewportWidth; }
    int32_t GetViewportHeight() const noexcept { return m_viewportHeight; }

    // Read access for the drawing and the tests.
    float GetWidth() const noexcept { return m_width; }
    float GetHeight() const noexcept { return m_height; }
    float GetThickness() const noexcept { return m_thickness; }
    float GetFoldLength() const noexcept { return m_foldLength; }
    float GetOpenState() const noexcept { return m_openState; }
    float GetTurnPosition() const noexcept { return m_turnPosition; }
    float GetNearDistance() const noexcept { return m_nearDistance; }
    float GetFarDistance() const noexcept { return m_farDistance; }
    float GetFieldOfView() const noexcept { return m_fieldOfView; }
    int32_t GetCurrentSpread() const noexcept { return m_currentSpread; }
    int32_t GetTargetSpread() const noexcept { return m_targetSpread; }
    void SetTargetSpread(int32_t spread) noexcept { m_targetSpread = spread; }
    void SetCurrentSpread(int32_t spread) noexcept { m_currentSpread = spread; }
    int32_t GetAnimationKind() const noexcept { return m_animationKind; }
    int32_t IsTurning() const noexcept { return m_turning; }
    const SBookViewerVector3& GetEye() const noexcept { return m_eye; }
    const SBookViewerVector3& GetTarget() const noexcept { return m_target; }
    void SetEye(const SBookViewerVector3& eye) noexcept { m_eye = eye; }
    const SBookViewerQuaternion& GetViewRotation() const noexcept { return m_viewRotation; }
    void SetViewRotation(const SBookViewerQuaternion& q) noexcept { m_viewRotation = q; }
    const SBookViewerQuaternion& GetBookRotation() const noexcept { return m_bookRotation; }
    const SBookViewerVector3& GetBookTranslation() const noexcept { return m_bookTranslation; }
    // Group 1 to 6.
    const SBookViewerProfile& GetProfile(int32_t group) const { return m_profiles.at(size_t(group - 1)); }
    ZTBookViewerBookPageCurve& GetCurve(int32_t index) { return m_curves.at(size_t(index)); }

private:
    // The covers, spine and paper edge the model made itself.
    void ReleaseFixedTextures();
    struct SSnapshot {
        SBookViewerQuaternion viewRotation;
        SBookViewerVector3 eye;
        SBookViewerVector3 target;
        SBookViewerQuaternion bookRotation;
        SBookViewerVector3 bookTranslation;
        float openState = 0;
    };

    bool BindFlagSet() const;
    void BuildPerfectBindingProfile();
    void BuildSaddleStitchedProfile();
    void PolylineFrame(SBookViewerProfile& group, float u0, float u1) const;
    SBookViewerProfile Mirror(const SBookViewerProfile& group) const;
    int32_t NextSpreadOrSame(int32_t spread) const;
    int32_t PreviousSpreadOrSame(int32_t spread) const;
    void FillSlot(int32_t slot, int32_t page);

    // Drawing (ZTBookViewerBook3DModelDrawing.cpp).
    void SetupLights();
    void DrawOpenBook();
    void DrawClosedBook();
    void DrawTurningSheet(int32_t ease);
    void DrawPerfectBindingSpine();
    void DrawSaddleStitchedSpine();
    void SweepProfile(const std::shared_ptr<ZT3DITextureBuffer>& texture, const SBookViewerSection& section,
                      const SBookViewerVector3& sweep, const SBookViewerVector3& texSweep, int32_t segments,
                      bool negateNormals, const SBookViewerTextureMapping& mapping, int32_t collector,
                      size_t first, size_t end);
    void SweepModelProfile(int32_t group, int32_t slot, bool negateNormals, const SBookViewerTextureMapping& mapping);
    void SweepCurve(const ZTBookViewerBookPageCurve& curve, int32_t slot, bool negateNormals,
                    const SBookViewerTextureMapping& mapping, int32_t collector);
    void SweepCurveRange(const ZTBookViewerBookPageCurve& curve, int32_t slot, bool negateNormals, int32_t start,
                         int32_t count, const SBookViewerTextureMapping& mapping, int32_t collector);
    // A top sheet in two ranges, the outer one collected.
    void SweepTopSheet(const ZTBookViewerBookPageCurve& curve, int32_t slot, bool negateNormals,
                       const SBookViewerTextureMapping& mapping, int32_t collector, float ratio);
    void BuildSheetSolid(const SBookViewerSection& a, const SBookViewerSection& b, float uA, float uB, int32_t slot,
                         const SBookViewerTextureMapping& edge);
    void Submit(const std::shared_ptr<ZT3DITextureBuffer>& texture, std::vector<float> positions,
                std::vector<float> normals, std::vector<float> texcoords, int32_t faceSelector);
    void Prefetch(int32_t spread);

    std::shared_ptr<ZTBookViewerBook> m_book;
    std::shared_ptr<SBookViewerModelState> m_state;
    std::array<std::shared_ptr<ZT3DITextureBuffer>, kSlotCount> m_textureSlots;
    // The page each page slot shows, -1 for none.
    std::array<int32_t, kSlotCount> m_slotPages{-1, -1, -1, -1, -1, -1, -1, -1};
    BVTextureBank m_textureBank;
    int32_t m_viewportWidth = 0;
    int32_t m_viewportHeight = 0;
    SBookViewerQuaternion m_viewRotation;
    float m_width = 1;
    float m_height = 1;
    float m_thickness = 0.1f;
    SBookViewerQuaternion m_bookRotation;
    SBookViewerVector3 m_bookTranslation;
    int32_t m_saddleStitched = 0;
    float m_openState = 0;
    int32_t m_currentSpread = 1;
    int32_t m_targetSpread = -1;
    float m_turnPosition = 0;
    float m_foldLength = 0;
    SBookViewerVector3 m_eye;
    SBookViewerVector3 m_target;
    float m_fieldOfView;
    float m_nearDistance = 0.3f;
    float m_farDistance = 3000;
    std::array<ZTBookViewerBookPageCurve, 4> m_curves;
    std::array<SBookViewerProfile, kProfileGroups> m_profiles;
    int32_t m_animationKind = kNoAnimation;
    int32_t m_turning = 0;
    SSnapshot m_start;
    SSnapshot m_end;
    std::array<std::vector<std::array<float, 2>>, kOutlineCount> m_pageOutlines;
    // For the length of one drag: whether vertical dragging is inverted.
    bool m_dragInverted = false;
    // While a frame is drawn: its renderer, world matrix and the outlines being collected.
    ZT3DIRenderer* m_renderer = nullptr;
    std::array<float, 16> m_world{};
    std::array<std::vector<SBookViewerVector3>, kOutlineCount>* m_outlines = nullptr;
};

} // namespace Zantor
