/*
 * Turns the book's width, height and thickness into what the drawing needs: spine cross-sections,
 * orientation, placement, a camera that frames the book, and how the paper divides between the two
 * sides. Configure is the entry point: it reads the size first, because the profiles, the
 * translation and the eye distance are all computed from it. The turning direction and the stack
 * shares depend on the book's bind flag, which counts as set while there is no book. The stack
 * shares also read the current and target spread, so they follow a turn in progress.
 */
#include "bookview/ZTBookViewerBook3DModel.h"

#include <algorithm>
#include <cmath>

#include "bookview/ZTBookViewerBook.h"
#include "framework/gl/ZT3DCOpenGLTextureBuffer.h"

namespace Zantor {

namespace {

constexpr float kQuarterTurn = float(90 * kBookDegree);
constexpr float kFieldOfView = float(30 * kBookDegree);
constexpr float kResetNear = 30;
constexpr float kFarPerDistance = 5;
constexpr float kHalfPi = 1.5707964f;

// Rounds a positive odd page count up to whole sheets of two pages: 21 becomes 22. Zero and
// negative counts pass unchanged.
int32_t Even(int32_t a) { return a > 0 && a % 2 == 1 ? a + 1 : a; }

} // namespace

ZTBookViewerBook3DModel::ZTBookViewerBook3DModel()
    : m_state(std::make_shared<SBookViewerModelState>()), m_textureBank(m_state), m_fieldOfView(kFieldOfView) {
    m_eye = m_target + EyeOffset();
}

ZTBookViewerBook3DModel::~ZTBookViewerBook3DModel() {
    ReleaseFixedTextures();
    // The jobs share this state, so it is marked dead before they are cancelled; one that is still
    // running can then see that the model is gone.
    m_state->alive.store(false);
    m_textureBank.CancelAll();
}

void ZTBookViewerBook3DModel::SetBook(const std::shared_ptr<ZTBookViewerBook>& book) {
    m_book = book;
    m_textureBank.SetBook(book);
}

void ZTBookViewerBook3DModel::SetViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_viewportWidth = right - left;
    m_viewportHeight = bottom - top;
}

bool ZTBookViewerBook3DModel::BindFlagSet() const { return !m_book || m_book->GetBind() != 0; }

int32_t ZTBookViewerBook3DModel::PageCount() const { return m_book ? m_book->GetPageCount() : 0; }

float ZTBookViewerBook3DModel::ForwardStart() const { return BindFlagSet() ? -1.0f : 1.0f; }

float ZTBookViewerBook3DModel::ForwardEnd() const { return BindFlagSet() ? 1.0f : -1.0f; }

void ZTBookViewerBook3DModel::Configure(bool resetCamera) {
    if (m_book) {
        double w = 0, h = 0, t = 0;
        m_book->GetDimensions(w, h, t);
        m_width = float(w), m_height = float(h), m_thickness = float(t);
    } else {
        m_width = m_height = m_thickness = 1;
    }
    if (m_saddleStitched) BuildSaddleStitchedProfile();
    else BuildPerfectBindingProfile();
    m_bookRotation = OrientationFor(m_openState);
    m_bookTranslation = TranslationFor(m_openState);
    if (resetCamera) {
        m_target = {};
        m_eye = m_target + EyeOffset();
        m_farDistance = kFarPerDistance * Length(m_eye - m_target);
        m_nearDistance = kResetNear;
    }
}

SBookViewerVector3 ZTBookViewerBook3DModel::EyeOffset() const {
    const float d = std::sqrt(m_width * m_width + m_height * m_height + m_thickness * m_thickness);
    return {0, 0, d / std::tan(0.75f * m_fieldOfView) + 0.75f * d};
}

// Only an open state of exactly 0 counts as closed and adds the quarter turn about z; any other
// value gives the open orientation.
SBookViewerQuaternion ZTBookViewerBook3DModel::OrientationFor(float open) const {
    const SBookViewerQuaternion rx = QuaternionFromAxisAngle({1, 0, 0}, kQuarterTurn);
    if (open != 0) return rx;
    const float z = BindFlagSet() ? kQuarterTurn : -kQuarterTurn;
    return Multiply(rx, QuaternionFromAxisAngle({0, 0, 1}, z));
}

// WorldMatrix applies this before the rotations, so it is in model space: it centres the thickness
// (0 to T) and the page height (0 to -H), and for a closed book the page width too.
SBookViewerVector3 ZTBookViewerBook3DModel::TranslationFor(float open) const {
    if (open != 0) return {-m_thickness / 2, 0, m_height / 2};
    return {-m_thickness / 2, -m_width / 2, m_height / 2};
}

// Spreads u from u0 to u1 by distance along the line. Each normal is the mean direction of the two
// neighbouring segments turned a quarter: a line running along +x gets (0, -1, 0). At either end
// one difference is a zero vector, so the single real segment decides.
void ZTBookViewerBook3DModel::PolylineFrame(SBookViewerProfile& group, float u0, float u1) const {
    const auto& p = group.positions;
    const size_t n = p.size();
    std::vector<float> along(n, 0);
    for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Length(p[i] - p[i - 1]);
    const float total = n > 0 ? along[n - 1] : 0;
    group.texcoords.assign(n, SBookViewerVector3{});
    group.normals.assign(n, SBookViewerVector3{});
    for (size_t i = 0; i < n; ++i) {
        // A polyline of no length (a book of no thickness) has nothing to spread u over.
        group.texcoords[i].x = i == 0 || total == 0 ? u0 : u0 + along[i] * (u1 - u0) / total;
        const SBookViewerVector3 a = Unit(p[i] - p[i == 0 ? 0 : i - 1]);
        const SBookViewerVector3 b = Unit(p[std::min(i + 1, n - 1)] - p[i]);
        const SBookViewerVector3 s = Unit(a + b);
        group.normals[i] = {s.y, -s.x, s.z};
    }
}

SBookViewerProfile ZTBookViewerBook3DModel::Mirror(const SBookViewerProfile& group) const {
    SBookViewerProfile out = group;
    for (auto& p : out.positions) p.x = m_thickness - p.x;
    for (auto& n : out.normals) n.x = -n.x;
    return out;
}

void ZTBookViewerBook3DModel::BuildPerfectBindingProfile() {
    const float T = m_thickness;
    m_foldLength = 0;
    const float r = std::min(T * 0.125f, 1.0f);
    SBookViewerProfile& g1 = m_profiles[0];
    g1.positions = {{T / 2, -1, 0}, {T - 1.5f * r, -1, 0}, {T - r, -1, 0}, {T - 0.5f * r, -0.5f, 0}, {T, 0, 0}};
    PolylineFrame(g1, 0.5f, 1);
    // The averaged normal would slant with the last segment; this one points straight out of the
    // +x side, where the cover begins.
    g1.normals.back() = {1, 0, 0};
    m_profiles[1] = Mirror(g1);
    // Clears the paper groups that an earlier saddle-stitched profile may have left.
    for (size_t g = 2; g < m_profiles.size(); ++g) m_profiles[g] = {};
}

// Eight points run along an arc from 27 to 90 degrees, rescaled so that x goes from T/2 to T. For
// T = 4 the line starts near (2, -3.26) and ends at about (4, 0).
void ZTBookViewerBook3DModel::BuildSaddleStitchedProfile() {
    static const float A = kHalfPi;
    static const float B = 0.3f * A;
    static const float sB = std::sin(B);
    static const float k = 1 / (1 - sB);
    const float T = m_thickness;
    const float a = T * 0.5f;
    SBookViewerProfile& g1 = m_profiles[0];
    g1.positions.clear();
    for (int32_t i = 0; i <= 7; ++i) {
        const float angle = B + (A - B) * float(i) / 7;
        const float s = (std::sin(angle) - sB) * k;
        g1.positions.push_back({s * T * 0.5f + a, -std::cos(angle) * k * a, 0});
    }
    // The fold uses up this much of the cover's width. It must be known before the next call,
    // which gives the fold its share of the cover texture, and the drawing shortens the flat cover
    // by the same length.
    m_foldLength = 0;
    for (size_t i = 1; i < g1.positions.size(); ++i) m_foldLength += Length(g1.positions[i] - g1.positions[i - 1]);
    PolylineFrame(g1, 0, m_foldLength / m_width);
    g1.normals.back() = {1, 0, 0};
    m_profiles[1] = Mirror(g1);
    // Collapses the outline to the middle of the spine but keeps the point count, so that
    // BuildSheetSolid can pair it with the arc point by point.
    auto centred = [&](SBookViewerProfile g) {
        for (auto& p : g.positions) p = {T / 2, 0, 0};
        for (auto& u : g.texcoords) u.x = 1 - u.x;
        return g;
    };
    SBookViewerProfile g3 = g1;
    const auto normals3 = g3.normals;
    PolylineFrame(g3, 0, 1);
    g3.normals = normals3;
    m_profiles[2] = g3;
    m_profiles[3] = centred(g3);
    SBookViewerProfile g5 = m_profiles[1];
    const auto normals5 = g5.normals;
    PolylineFrame(g5, 1, 0);
    // PolylineFrame on a mirrored line yields normals opposite to those from Mirror, so the saved
    // ones are put back.
    g5.normals = normals5;
    m_profiles[4] = g5;
    m_profiles[5] = centred(g5);
}

// With the flag set, 100 pages, spread 21 and target 23, this gives 22/100 and
// NegativeStackComplement 24/100; the gap of 0.02 is the turning sheet. At rest both give 0.22 and
// the stacks meet. A negative target during a turn is treated as one sheet further on.
float ZTBookViewerBook3DModel::PositiveStackFraction(bool turning) const {
    const int32_t n = PageCount();
    if (n == 0) return 0;
    const int32_t c = m_currentSpread, t = m_targetSpread;
    int32_t a = 0;
    if (!BindFlagSet()) {
        const int32_t b = !turning ? c + 1 : (t < 0 ? c + 3 : std::max(c, t));
        a = n - b - 1;
    } else {
        a = !turning || t < 0 ? c : std::min(c, t);
    }
    return float(Even(a)) / float(n);
}

float ZTBookViewerBook3DModel::NegativeStackComplement(bool turning) const {
    const int32_t n = PageCount();
    if (n == 0) return 0;
    const int32_t c = m_currentSpread, t = m_targetSpread;
    int32_t a = 0;
    if (!BindFlagSet()) {
        const int32_t b = !turning || t < 0 ? c : std::min(c, t);
        a = n - b - 1;
    } else {
        a = !turning ? c + 1 : (t < 0 ? c + 3 : std::max(c, t));
    }
    return float(Even(a)) / float(n);
}

} // namespace Zantor
