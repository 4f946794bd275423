/*
 * Draws helper shapes (axes, grid, output frame, boxes, arcs, arrows, bones, rotation sweeps) with
 * fixed-function OpenGL in the current context. Most shapes are built as points first and then
 * sent as vertices, either directly or through a bone perspective record that shifts them on
 * screen while keeping the camera's depth. Scope and keeper objects bracket the state changes, so
 * their place in a function decides what is undone and when. The sweep functions share one angle
 * convention and one vertex limit, which have to stay in step.
 */
#include "n3dcore/draw/N3DPrimitives.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <Imath/ImathVec.h>

#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/ik/N3DGizmoGeometry.h"
#include "n3dcore/scene/N3DAxes.h"
#include "n3dcore/scene/N3DBonePerspective.h"

namespace N3DCore {

using Imath::M33f;
using Imath::M44f;
using Imath::V3f;
using Imath::V4f;

namespace {

constexpr float kTwoPi = 6.2831853071795864769f;
constexpr float kSweepStep = 0.0872664675f;  // 5 degrees
// Two vertices for each of the 72 five-degree steps of a full turn, plus the closing one: 2 * 72 +
// 1.
constexpr int32_t kSweepVertices = 145;

void Vertex(const V3f& p, const N3DBonePerspectiveRecord* record) { EmitVertex(record, p.x, p.y, p.z); }

// The blend function belongs to GL_COLOR_BUFFER_BIT and not to GL_ENABLE_BIT, so a scope has to
// name the former to bring the function back as well as the switch.
void EnableBlending() {
    gl::glEnable(GL_BLEND);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Joins two clip positions of one point: x and y on screen from a, depth and w from b. For a = (2,
// 1, z, 4) and b = (x, y, 3, 6) the result is (3, 1.5, 3, 6), which divides to (0.5, 0.25), as a
// does, at b's depth of 0.5.
V4f Emit(const V4f& a, const V4f& b) {
    // The point is in front of b's eye but not of a's, where dividing by a.w would fail or mirror
    // it. It is pushed far out on the side a.x and a.y point to, or along x when they give no
    // direction.
    if (a.w <= 0.0f && b.w > 0.0f) {
        const float length = std::sqrt(a.x * a.x + a.y * a.y);
        if (length == 0.0f) return V4f(1e8f, 0.0f, b.z / b.w, 1.0f);
        return V4f(a.x * 1e8f / length, a.y * 1e8f / length, b.z / b.w, 1.0f);
    }
    return V4f(a.x * b.w / a.w, a.y * b.w / a.w, b.z, b.w);
}

// Where a direction lands on the circle {p : n.p = h, |p| = 1}.
V3f OntoCone(const V3f& d, const V3f& n, float h) {
    // Takes d and n as unit vectors. The part of d across n is rescaled to sqrt(1 - h * h) and h *
    // n is added: d = (1, 0, 0), n = (0, 1, 0), h = 0.6 gives (0.8, 0.6, 0). The lower bounds keep
    // rounding from making a root negative and the quotient finite when d lies along n.
    const float c = d.dot(n);
    const float k = std::sqrt(std::max(0.0f, 1.0f - h * h)) / std::sqrt(std::max(1e-12f, 1.0f - c * c));
    return (h - k * c) * n + k * d;
}

// The angle from s to e, seen across the unit axis n and measured clockwise about it, from 0 to a
// full turn. With n = +z and s = +x, e = -y gives 90 degrees and e = +y gives 270. A direction
// along the axis has no angle and gives 0.
float SweepAngle(const V3f& n, const V3f& s, const V3f& e) {
    const V3f u = s - s.dot(n) * n, v = e - e.dot(n) * n;
    const float lengths = u.length() * v.length();
    // Rounding can carry the cosine just past 1, for which acos would return NaN.
    float phi = lengths > 0.0f ? std::acos(std::clamp(u.dot(v) / lengths, -1.0f, 1.0f)) : 0.0f;
    if (n.dot(u.cross(v)) > 0.0f) phi = kTwoPi - phi;
    return phi;
}

// Counts the rim points before the closing one: 12 degrees gives 3 (at 0, 5 and 10), and an angle
// of 0 still gives 1.
int32_t SweepSteps(float phi) { return 1 + int32_t(std::floor(phi / kSweepStep)); }

} // namespace

// Pair each call with PopAllMatrices. The matrix mode is not on these stacks, so it is read first
// and set again at the end. OpenGL guarantees a projection stack only two deep, so nested calls
// may overflow it.
void PushAllMatrices() {
    GLint mode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    for (GLenum m : {GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW), GLenum(GL_TEXTURE)}) {
        gl::glMatrixMode(m);
        gl::glPushMatrix();
    }
    gl::glMatrixMode(GLenum(mode));
}

void PopAllMatrices() {
    GLint mode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    for (GLenum m : {GLenum(GL_TEXTURE), GLenum(GL_MODELVIEW), GLenum(GL_PROJECTION)}) {
        gl::glMatrixMode(m);
        gl::glPopMatrix();
    }
    gl::glMatrixMode(GLenum(mode));
}

void SetColor(const float color[4]) { gl::glColor4fv(color); }

void DrawAxisTripod(float x, float y, float z, float length, float lineWidth) {
    // GL_ENABLE_BIT covers neither the current colour nor the line width, hence the two keepers
    // beside the attribute scope.
    N3DColorKeeper color;
    N3DLineWidthKeeper width;
    N3DAttribScope attributes(GL_ENABLE_BIT);
    gl::glDisable(GL_LIGHTING);
    gl::glDisable(GL_LIGHT0);
    N3DModelViewScope matrix;
    gl::glTranslatef(x, y, z);
    gl::glLineWidth(lineWidth);
    gl::glBegin(GL_LINES);
    gl::glColor3f(1, 0, 0);
    gl::glVertex3f(0, 0, 0);
    gl::glVertex3f(length, 0, 0);
    gl::glColor3f(0, 1, 0);
    gl::glVertex3f(0, 0, 0);
    gl::glVertex3f(0, length, 0);
    gl::glColor3f(0, 0, 1);
    gl::glVertex3f(0, 0, 0);
    gl::glVertex3f(0, 0, length);
    ::glEnd();
}

void DrawGrid(int32_t countX, int32_t countZ, float spacingX, float spacingZ, const float color[4]) {
    N3DColorKeeper keep;
    N3DModelViewScope matrix;
    // Centres the grid on the origin of the y = 0 plane. Ten cells of size 1 start at -5, and the
    // inclusive loops draw eleven lines up to +5.
    gl::glTranslatef(-spacingX * float(countX) / 2.0f, 0.0f, -spacingZ * float(countZ) / 2.0f);
    gl::glColor4fv(color);
    gl::glLineWidth(1.0f);
    gl::glBegin(GL_LINES);
    for (int32_t i = 0; i <= countX; ++i) {
        gl::glVertex3f(float(i) * spacingX, 0.0f, 0.0f);
        gl::glVertex3f(float(i) * spacingX, 0.0f, spacingZ * float(countZ));
    }
    for (int32_t j = 0; j <= countZ; ++j) {
        gl::glVertex3f(0.0f, 0.0f, float(j) * spacingZ);
        gl::glVertex3f(spacingX * float(countX), 0.0f, float(j) * spacingZ);
    }
    ::glEnd();
}

void DrawOutputFrame(float aspect, int32_t marginX, int32_t marginY, const float color[4], float lineWidth,
                     uint32_t texture, float extentS, float extentT, float textureAlpha) {
    GLint viewport[4] = {0, 0, 0, 0};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    const int32_t W = viewport[2] - viewport[0], H = viewport[3] - viewport[1];
    const int32_t iw = W - 2 * marginX, ih = H - 2 * marginY;
    // Margins that use up the viewport draw nothing, and no state has been changed yet.
    if (iw <= 0 || ih <= 0) return;
    float left, right, top, bottom;
    // Fits the largest frame of this aspect between the margins. In an 800 by 600 viewport with
    // margins of 50, the inner area is 700 by 500 (1.4): aspect 2 takes the full width, with y
    // from 125 to 475, and aspect 1 the full height, with x from 150 to 650.
    if (aspect > float(iw) / float(ih)) {
        left = float(marginX);
        right = float(marginX + iw);
        top = float(H) / 2.0f - float(iw) / (2.0f * aspect);
        bottom = float(H) / 2.0f + float(iw) / (2.0f * aspect);
    } else {
        top = float(marginY);
        bottom = float(marginY + ih);
        left = float(W) / 2.0f - float(ih) * aspect / 2.0f;
        right = float(W) / 2.0f + float(ih) * aspect / 2.0f;
    }
    {
        N3DColorKeeper keepColor;
        N3DLineWidthKeeper keepWidth;
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_TEXTURE_BIT);
        gl::glDisable(GL_DEPTH_TEST);
        gl::glDisable(GL_LIGHTING);
        gl::glDisable(GL_LIGHT0);
        PushAllMatrices();
        GLint mode = GL_MODELVIEW;
        gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
        gl::glMatrixMode(GL_PROJECTION);
        gl::glLoadIdentity();
        gl::glMatrixMode(GL_MODELVIEW);
        gl::glLoadIdentity();
        // y grows downward and pixel centres lie on integers.
        gl::gluOrtho2D(-0.5, double(W) + 0.5, double(H) + 0.5, -0.5);
        EnableBlending();
        if (texture) {
            gl::glColor4f(1.0f, 1.0f, 1.0f, textureAlpha);
            gl::glEnable(GL_TEXTURE_2D);
            gl::glBindTexture(GL_TEXTURE_2D, texture);
            gl::glBegin(GL_QUADS);
            // Only the part of the texture up to extentS and extentT is shown. As y grows downward
            // here, the top edge takes extentT and t = 0 lies at the bottom.
            gl::glTexCoord2f(0.0f, extentT);
            gl::glVertex2f(left, top);
            gl::glTexCoord2f(extentS, extentT);
            gl::glVertex2f(right, top);
            gl::glTexCoord2f(extentS, 0.0f);
            gl::glVertex2f(right, bottom);
            gl::glTexCoord2f(0.0f, 0.0f);
            gl::glVertex2f(left, bottom);
            ::glEnd();
            gl::glBindTexture(GL_TEXTURE_2D, 0);
            // Texturing has to be off before the outline, or the texture would take part in its
            // colour.
            gl::glDisable(GL_TEXTURE_2D);
        }
        gl::glColor4fv(color);
        gl::glLineWidth(lineWidth);
        gl::glBegin(GL_LINE_LOOP);
        gl::glVertex2f(left, top);
        gl::glVertex2f(right, top);
        gl::glVertex2f(right, bottom);
        gl::glVertex2f(left, bottom);
        ::glEnd();
        // PopAllMatrices returns to the mode it finds, so the caller's mode is put back before the
        // call.
        gl::glMatrixMode(GLenum(mode));
        PopAllMatrices();
    }
    // Comes after the scope has restored the switches, so blending is off on return whatever it
    // was before.
    gl::glDisable(GL_BLEND);
}

void DrawBox(const V3f& min, const V3f& max, bool wireframe, float lineWidth, float r, float g, float b, float a) {
    // Corners 0 to 3 go round the face at min.x, and corner i + 4 is corner i moved to max.x. The
    // index lists below rely on this.
    const V3f c[8] = {V3f(min.x, min.y, min.z), V3f(min.x, min.y, max.z), V3f(min.x, max.y, max.z),
                      V3f(min.x, max.y, min.z), V3f(max.x, min.y, min.z), V3f(max.x, min.y, max.z),
                      V3f(max.x, max.y, max.z), V3f(max.x, max.y, min.z)};
    N3DColorKeeper keepColor;
    N3DLineWidthKeeper keepWidth;
    N3DAttribScope attributes(GL_ENABLE_BIT);
    gl::glDisable(GL_LIGHTING);
    EnableBlending();
    gl::glColor4f(r, g, b, a);
    gl::glLineWidth(lineWidth);
    if (wireframe) {
        gl::glBegin(GL_LINES);
        // Each pass draws one edge of either x face and the edge joining them, so four passes give
        // the box's twelve edges.
        for (int i = 0; i < 4; ++i) {
            const int n = (i + 1) % 4;
            gl::glVertex3fv(&c[i].x);
            gl::glVertex3fv(&c[n].x);
            gl::glVertex3fv(&c[i + 4].x);
            gl::glVertex3fv(&c[n + 4].x);
            gl::glVertex3fv(&c[i].x);
            gl::glVertex3fv(&c[i + 4].x);
        }
        ::glEnd();
        return;
    }
    gl::glBegin(GL_TRIANGLE_STRIP);
    // The strip wraps round the x axis: its eight triangles cover the y and z faces, and the first
    // two corners come again to close it. The quads then add the two x faces.
    for (int k : {0, 4, 1, 5, 2, 6, 3, 7, 0, 4}) gl::glVertex3fv(&c[k].x);
    ::glEnd();
    gl::glBegin(GL_QUADS);
    for (int k : {0, 1, 2, 3, 4, 5, 6, 7}) gl::glVertex3fv(&c[k].x);
    ::glEnd();
}

void DrawBoxWithMatrix(const Imath::Box3f& box, const M44f* matrix, const float* color, bool solid) {
    // A box inverted on any axis counts as empty.
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z) return;
    float current[4] = {1, 1, 1, 1};
    // DrawBox sets a colour of its own, so a null color is replaced by the caller's current one.
    gl::glGetFloatv(GL_CURRENT_COLOR, current);
    const float* c = color ? color : current;
    N3DModelViewScope scope;
    // Imath's row-vector matrices have the memory layout OpenGL expects, so no transpose is
    // needed.
    if (matrix) gl::glMultMatrixf(&(*matrix)[0][0]);
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    EnableBlending();
    DrawBox(box.min, box.max, !solid, 1.0f, c[0], c[1], c[2], c[3]);
}

void EmitVertex(const N3DBonePerspectiveRecord* record, float x, float y, float z) {
    if (!record) {
        gl::glVertex3f(x, y, z);
        return;
    }
    const V4f p(x, y, z, 1.0f);
    // OpenGL will apply its own matrices to the vertex, so the joined position is first taken back
    // through the camera's inverse view projection. It lands as intended only while the current
    // matrices are that camera's. The vertex goes out with four components because its w need not
    // be 1.
    const V4f out = Emit(p * record->viewProjection, p * record->GetCameraViewProjection()) *
                    record->GetCameraInverseViewProjection();
    gl::glVertex4fv(&out.x);
}

void EmitModelVertex(const N3DBonePerspectiveRecord* record, float x, float y, float z) {
    // The counterpart of EmitVertex for points in model space. The record's matrices depend on a
    // model view, which DrawRotationSweep hands over before it comes here.
    if (!record || !record->perspective) {
        gl::glVertex3f(x, y, z);
        return;
    }
    const V4f p(x, y, z, 1.0f);
    const V4f out = Emit(p * record->GetModelViewProjection(), p * record->GetCameraModelViewProjection()) *
                    record->perspective->GetDeviceToModel();
    gl::glVertex4fv(&out.x);
}

void DrawArc(const V3f& centre, const V3f& sinAxis, const V3f& cosAxis, float radius, float startAngle, float endAngle,
             float lineWidth, const float color[4], bool filled, const N3DBonePerspectiveRecord* record) {
    // 32 segments need 33 points.
    V3f points[33];
    BuildArcPoints(points, 32, centre, sinAxis, cosAxis, radius, startAngle, endAngle);
    N3DColorKeeper keepColor;
    N3DLineWidthKeeper keepWidth;
    N3DAttribScope attributes(GL_ENABLE_BIT);
    gl::glDisable(GL_LIGHTING);
    gl::glDisable(GL_LIGHT0);
    gl::glColor4fv(color);
    gl::glLineWidth(lineWidth);
    // The centre is not sent, so a filled arc short of a full turn is closed by a straight line
    // between its ends.
    gl::glBegin(filled ? GL_POLYGON : GL_LINE_STRIP);
    for (const V3f& p : points) Vertex(p, record);
    ::glEnd();
}

void DrawArcRGB(const V3f& centre, const V3f& sinAxis, const V3f& cosAxis, float radius, float startAngle,
                float endAngle, float lineWidth, float r, float g, float b, const N3DBonePerspectiveRecord* record) {
    // DrawArc does not turn blending on, so the alpha of 0.9 shows only if the caller has.
    const float color[4] = {r, g, b, 0.9f};
    DrawArc(centre, sinAxis, cosAxis, radius, startAngle, endAngle, lineWidth, color, false, record);
}

void DrawCircle(const V3f& centre, const V3f& sinAxis, const V3f& cosAxis, float radius, float r, float g, float b,
                const N3DBonePerspectiveRecord* record) {
    const float color[4] = {r, g, b, 0.9f};
    DrawArc(centre, sinAxis, cosAxis, radius, 0.0f, kTwoPi, 1.0f, color, false, record);
}

void DrawArrow(const V3f& tail, const V3f& tip, const M33f* axes, float headLength, float headWidth,
               const N3DBonePerspectiveRecord* record) {
    {
        N3DLineWidthKeeper keepWidth;
        gl::glLineWidth(2.0f);
        gl::glBegin(GL_LINES);
        Vertex(tail, record);
        Vertex(tip, record);
        ::glEnd();
    }
    // Starting all corners at the tip means that corners left unset collapse the head to a point.
    V3f head[4] = {tip, tip, tip, tip};
    BuildArrowHeadQuad(head, tail, tip, axes, headLength, headWidth);
    gl::glBegin(GL_TRIANGLE_STRIP);
    // A strip cannot fan out, so the tip is sent twice. The seven vertices cover the four sides
    // round the tip, the one between head[1] and head[2] twice, and leave the base open.
    for (const V3f* p : std::initializer_list<const V3f*>{&head[0], &tip, &head[1], &head[2], &tip, &head[3], &head[0]}) Vertex(*p, record);
    ::glEnd();
}

void DrawBone(const V3f& start, const V3f& end, const M33f& orientation, const float* color, bool solid,
              float sizeFactor, float maximumWidth, const N3DBonePerspectiveRecord* record) {
    V3f a[4], b[4];
    if (!BuildBoneQuads(a, b, start, end, &orientation, sizeFactor, maximumWidth)) return;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
    if (color) gl::glColor4fv(color);
    double plane[4];
    if (record && record->GetEyePlane(plane)) {
        // OpenGL takes the plane through the model view current at this call, so the matrix must
        // already be the one the bone is drawn with.
        gl::glClipPlane(GL_CLIP_PLANE0, plane);
        gl::glEnable(GL_CLIP_PLANE0);
    }
    EnableBlending();
    if (solid) {
        gl::glEnable(GL_CULL_FACE);
        gl::glCullFace(GL_BACK);
        gl::glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            const int n = (i + 1) % 4;
            Vertex(a[i], record);
            Vertex(a[n], record);
            Vertex(b[n], record);
            Vertex(b[i], record);
        }
        ::glEnd();
        gl::glBegin(GL_TRIANGLE_FAN);
        // Runs round the ring against the order used at the far end, so that both caps wind like
        // the sides and culling removes the same side of each.
        for (const V3f* p : std::initializer_list<const V3f*>{&start, &a[0], &a[3], &a[2], &a[1], &a[0]}) Vertex(*p, record);
        ::glEnd();
        gl::glBegin(GL_TRIANGLE_FAN);
        for (const V3f* p : std::initializer_list<const V3f*>{&end, &b[0], &b[1], &b[2], &b[3], &b[0]}) Vertex(*p, record);
        ::glEnd();
    }
    // The outline is drawn for solid bones too. A strip leaves out the edge from a[i] to b[i],
    // which the previous strip drew, so the four together draw each edge once.
    for (int i = 0; i < 4; ++i) {
        const int n = (i + 1) % 4;
        gl::glBegin(GL_LINE_STRIP);
        for (const V3f* p : std::initializer_list<const V3f*>{&start, &a[i], &a[n], &b[n], &b[i], &end}) Vertex(*p, record);
        ::glEnd();
    }
}

void DrawJointBox(const V3f& start, const V3f& end, const M33f* orientation, const float* color, float sizeFactor,
                  float maximumWidth) {
    // The bone's near square gives the corner offsets: the cross axes turned by 45 degrees, at the full width.
    V3f nearQuad[4], farQuad[4];
    if (!BuildBoneQuads(nearQuad, farQuad, start, end, orientation, sizeFactor, maximumWidth)) return;
    const V3f bone = end - start;
    // Has to match where BuildBoneQuads centres its near square, a tenth along the bone, or the
    // offsets would carry a shift. For a bone from x = 0 to x = 10 the centre is at 1, and the box
    // reaches from 9 to 11.
    const V3f nearCentre = start + 0.1f * bone;
    V3f a[4], b[4];
    for (int k = 0; k < 4; ++k) {
        const V3f offset = nearQuad[k] - nearCentre;
        a[k] = end + 0.1f * bone + offset;
        b[k] = end - 0.1f * bone + offset;
    }
    float saved[4] = {1, 1, 1, 1};
    if (color) {
        // The scope below does not cover the current colour, so it is saved here and set again at
        // the end.
        gl::glGetFloatv(GL_CURRENT_COLOR, saved);
        gl::glColor4fv(color);
    }
    {
        N3DAttribScope attributes(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        EnableBlending();
        gl::glBegin(GL_LINES);
        for (int k = 0; k < 4; ++k) {
            gl::glVertex3fv(&b[k].x);
            gl::glVertex3fv(&a[k].x);
            gl::glVertex3fv(&a[k].x);
            gl::glVertex3fv(&b[k].x);
        }
        // The far ring is one corner ahead of the near one, yet over the four passes each ring is
        // still drawn once round.
        for (int k = 0; k < 4; ++k) {
            gl::glVertex3fv(&a[k].x);
            gl::glVertex3fv(&a[(k + 1) % 4].x);
            gl::glVertex3fv(&b[(k + 1) % 4].x);
            gl::glVertex3fv(&b[(k + 2) % 4].x);
        }
        ::glEnd();
    }
    if (color) gl::glColor4fv(saved);
}

int32_t RotationSweepVertexCount(const V3f& axis, const V3f& start, const V3f& end) {
    // The same sum as in DrawRotationSweep and to be changed with it: 12 degrees gives 2 * 3 + 1 =
    // 7.
    return std::min(2 * SweepSteps(SweepAngle(axis, start, end)) + 1, kSweepVertices);
}

void DrawRotationSweep(N3DBonePerspectiveRecord* record, const V3f& n, float h, const V3f& s, const V3f& e,
                       bool reverse) {
    const V3f P = OntoCone(s, n, h), Q = OntoCone(e, n, h);
    const int32_t steps = SweepSteps(SweepAngle(n, s, e));
    M44f half;
    // Two half steps make a turn of -5 degrees about n, the direction in which SweepAngle
    // measures.
    half.setAxisAngle(n, -kSweepStep / 2.0f);
    const M44f R = half * half;
    V3f vertices[kSweepVertices + 2];
    const int32_t total = 2 * steps + 1;
    const int32_t count = std::min(total, kSweepVertices);
    V3f p = P;
    // Even slots hold rim points and odd ones the origin, the tip of the fan. For 12 degrees the
    // rim is at 0, 5 and 10 degrees, and Q closes it in slot 6.
    for (int32_t k = 0; k < steps && 2 * k < count; ++k) {
        vertices[2 * k] = p;
        if (2 * k + 1 < count) vertices[2 * k + 1] = V3f(0.0f);
        p = p * R;
    }
    // With 73 steps the count is cut from 147 to 145. Q is then left out, and slot 144 already
    // holds the point after a full turn.
    if (2 * steps < count) vertices[2 * steps] = Q;
    // Turns the winding round. The count is odd, so rim points stay in the even slots, which the
    // outline below relies on.
    if (reverse) std::reverse(vertices, vertices + count);
    N3DColorKeeper keepColor;
    N3DModelViewScope matrix;
    N3DAttribScope attributes(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    if (record && record->perspective) {
        M44f modelView;
        gl::glGetFloatv(GL_MODELVIEW_MATRIX, &modelView[0][0]);
        // The record needs the current model view before DeformPoints, and EmitModelVertex uses
        // the same record further down.
        record->perspective->SetModelView(modelView);
        record->DeformPoints(vertices, count);
    }
    // The vertex pointer refers to a local array, so the caller's pointer has to be back before
    // this function returns.
    gl::glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    gl::glEnableClientState(GL_VERTEX_ARRAY);
    EnableBlending();
    gl::glColor4f(0.0f, 0.5f, 0.5f, 0.1f);
    gl::glVertexPointer(3, GL_FLOAT, 0, vertices);
    gl::glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    gl::glDisable(GL_BLEND);
    gl::glColor4f(0.0f, 0.4f, 0.4f, 1.0f);
    // Twice the vertex size as stride skips the origins, so the same array gives the rim alone:
    // four points for 12 degrees, at most 73.
    gl::glVertexPointer(3, GL_FLOAT, GLsizei(2 * sizeof(V3f)), vertices);
    gl::glDrawArrays(GL_LINE_STRIP, 0, std::min(steps + 1, (count + 1) / 2));
    ::glPopClientAttrib();
    gl::glBegin(GL_LINE_STRIP);
    // The two spokes run to s and e as given, not to their places P and Q on the rim.
    EmitModelVertex(record, s.x, s.y, s.z);
    EmitModelVertex(record, 0.0f, 0.0f, 0.0f);
    EmitModelVertex(record, e.x, e.y, e.z);
    ::glEnd();
}

} // namespace N3DCore
