// One frame of the scene manager: clear, background, the overlay items behind, the scene in its render
// mode with grid, axes and highlights, the manipulators, the output frame and the overlay items in front.
#include <algorithm>

#include "framework/gl/ZTOpenGLTexture.h"
#include "n3dcore/draw/N3DGLState.h"
#include "n3dcore/draw/N3DPrimitives.h"
#include "n3dcore/mesh/N3DObjectLayer.h"
#include "n3dcore/scene/N3D2DItems.h"
#include "n3dcore/scene/N3DScene.h"
#include "n3dcore/tools/N3DOpenGLManipulator.h"
#include "n3dcore/tools/N3DSceneManager.h"

namespace N3DCore {

namespace {

const N3DRGBA kRouteFillA{1.0f, 1.0f, 0.0f, 0.4f};
const N3DRGBA kRouteEdgeA{1.0f, 1.0f, 0.0f, 0.4f};
const N3DRGBA kRouteFillB{0.0f, 1.0f, 0.0f, 0.4f};
const N3DRGBA kRouteEdgeB{0.0f, 1.0f, 0.0f, 0.2f};

// With both matrices at identity, corners at -1 and 1 fill the viewport, fading from white at the
// bottom to light grey at the top. With the depth test off the quad can't be rejected and writes
// no depth; the test stays off on return, while the matrix mode and both matrices are put back.
void DrawBackground() {
    GLint mode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &mode);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    gl::glDisable(GL_DEPTH_TEST);
    gl::glBegin(GL_QUADS);
    gl::glColor3f(1.0f, 1.0f, 1.0f);
    gl::glVertex2f(-1.0f, -1.0f);
    gl::glVertex2f(1.0f, -1.0f);
    gl::glColor3f(0.8f, 0.8f, 0.8f);
    gl::glVertex2f(1.0f, 1.0f);
    gl::glVertex2f(-1.0f, 1.0f);
    ::glEnd();
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPopMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPopMatrix();
    gl::glMatrixMode(GLenum(mode));
}

// An unknown wrap value takes over that of the quad before: after an item with wrap 1, a wrap of 7
// again gives GL_CLAMP_TO_BORDER.
GLint WrapMode(int32_t wrap, GLint previous) {
    switch (wrap) {
    case 0:
        return GL_REPEAT;
    case 1:
        return GL_CLAMP_TO_BORDER;
    case 2:
        return GL_CLAMP_TO_EDGE;
    default:
        return previous;
    }
}

// One textured quad of an item; `wrapMode` carries the wrap of the quad drawn before.
void DrawItemQuad(const N3D2DTexture& item, Zantor::ZTOpenGLTexture* texture, float px, float py, int32_t w, int32_t h,
                  GLint& wrapMode) {
    gl::glPushMatrix();
    gl::glLoadIdentity();
    // The steps below scale about the corner (px, py) and turn about the quad's scaled centre,
    // moved by the pivot. With px 100, w 40, scaleX 2 and pivotX 0, tx is -40: the quad spans 100
    // to 180 and turns about 140.
    const float sx = item.scaleX, sy = item.scaleY;
    const float tx = sx * (float(-item.pivotX) - float(w) * 0.5f);
    const float ty = sy * (float(-item.pivotY) - float(h) * 0.5f);
    gl::glTranslatef(px - tx, py - ty, 0.0f);
    gl::glRotated(double(item.angle), 0.0, 0.0, 1.0);
    gl::glTranslatef(tx - px * sx, ty - py * sy, 0.0f);
    gl::glScalef(sx, sy, 0.0f);

    gl::glEnable(GL_TEXTURE_2D);
    gl::glEnable(GL_ALPHA_TEST);
    gl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl::glEnable(GL_BLEND);
    // The alpha function and reference are read so that they can be put back; GL_ALWAYS lets faint
    // pixels reach the blending instead of being cut off.
    GLint alphaFunction = GL_ALWAYS;
    GLfloat alphaReference = 0.0f;
    gl::glGetIntegerv(GL_ALPHA_TEST_FUNC, &alphaFunction);
    gl::glGetFloatv(GL_ALPHA_TEST_REF, &alphaReference);
    gl::glAlphaFunc(GL_ALWAYS, 0.0f);
    gl::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);

    gl::glBindTexture(GL_TEXTURE_2D, texture->GetName());
    // These settings belong to the texture object, not to the draw, so they are set anew for each
    // quad: two items may share a texture and differ in wrap.
    gl::glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, item.borderColour.data());
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    wrapMode = WrapMode(item.wrap, wrapMode);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    gl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    // Pixel-store settings are global to the context, so the old ones are saved here and restored
    // after the quad; a leftover row length would skew later uploads.
    GLint alignment = 4, rowLength = 0;
    gl::glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl::glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const Zantor::SRect& source = texture->GetImageRect();
    gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, source.right - source.left);
    texture->ApplyTextureMatrix(true);

    // Corners are cut to whole pixels. y grows downwards in the projection that DrawOverlayItems
    // sets up, so r[1] belongs to the upper edge and r[3] to the lower.
    const int32_t x0 = int32_t(px), y0 = int32_t(py), x1 = x0 + w, y1 = y0 + h;
    const auto& r = item.texRect;
    gl::glBegin(GL_QUADS);
    gl::glColor4fv(item.colour.data());
    gl::glTexCoord2f(r[0], r[1]);
    gl::glVertex2i(x0, y0);
    gl::glTexCoord2f(r[0], r[3]);
    gl::glVertex2i(x0, y1);
    gl::glTexCoord2f(r[2], r[3]);
    gl::glVertex2i(x1, y1);
    gl::glTexCoord2f(r[2], r[1]);
    gl::glVertex2i(x1, y0);
    ::glEnd();

    gl::glDisable(GL_TEXTURE_2D);
    gl::glDisable(GL_ALPHA_TEST);
    gl::glDisable(GL_BLEND);
    gl::glAlphaFunc(GLenum(alphaFunction), alphaReference);
    gl::glBindTexture(GL_TEXTURE_2D, 0);
    gl::glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl::glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl::glPopMatrix();
}

} // namespace

// Without a request or camera nothing is drawn, not even the clear. A null scene still gets the
// clear, and grid, axes, manipulators and output frame if asked for. The order matters, since
// later drawing covers earlier: overlay items marked `behind` come before the scene, the others
// last.
void N3DSceneManager::Render(const N3DRenderRequest* request) {
    if (!request || !request->camera) return;
    N3DCamera* view = request->camera;
    N3DScene* shown = request->scene;
    N3DSceneDrawer* d = GetDrawer();
    // The mode affects the scene when armed, while the background test below reads renderMode
    // itself: an unarmed mode 2 draws the scene as mode 0, but without the gradient.
    const int32_t mode = renderModeArmed ? renderMode : 0;
    d->Clear(true, true);
    if (renderMode == 0 && !d->solidBackground) DrawBackground();

    std::vector<N3D2DTexture*> front, behind;
    if (shown) {
        for (N3D2DBase* base : shown->GetOverlayItems()) {
            if (auto* item = dynamic_cast<N3D2DTexture*>(base)) (item->behind ? behind : front).push_back(item);
        }
    }
    // std::sort promises no sequence for equal orders, so items that overlap need different values
    // for a predictable result.
    const auto byOrder = [](const N3D2DTexture* a, const N3D2DTexture* b) { return a->order < b->order; };
    std::sort(front.begin(), front.end(), byOrder);
    std::sort(behind.begin(), behind.end(), byOrder);

    // Set before the overlay items, which read the viewport back from GL for their projection.
    if (!request->keepViewport) gl::glViewport(0, 0, view->GetViewportWidth(), view->GetViewportHeight());
    DrawOverlayItems(behind);
    GLint matrixMode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    gl::glMatrixMode(GL_PROJECTION);
    gl::glLoadIdentity();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadIdentity();
    gl::glMatrixMode(GLenum(matrixMode));
    try {
        LoadCameraMatrices(view);
    } catch (...) {
        // A degenerate camera leaves the identity matrices; the frame still gets its overlays.
    }
    // The drawer borrows this object's own list for the length of the frame and loses it again
    // after the manipulators. Nothing is lent if the highlighted layer isn't in the shown scene.
    if (!highlightNodes.empty() && shown && shown->FindLayerById(highlightLayerId)) d->highlightNodes = &highlightNodes;
    if (request->drawGrid) d->DrawGrid();
    if (request->drawAxes) DrawAxisTripod(0.0f, 0.0f, 0.0f, 100.0f, 3.0f);

    gl::glMatrixMode(GL_MODELVIEW);
    // The push stays outside the try block, so that the pop below matches it whether or not a draw
    // call throws.
    gl::glPushMatrix();
    try {
        if (shown) {
            if (mode == 0)
                d->Draw(shown, request->setA, request->selection, request->setB, request->setC, request->selector,
                        view, false);
            else if (mode == 1)
                d->DrawWithBoundingBoxes(shown, request->setA, request->selection, request->setB, request->setC,
                                         request->selector, view, false);
            else
                d->DrawUnlit(shown, request->setA, request->selection, request->setB, request->setC,
                             request->selector, view, false);
            if (request->drawLayerBox && request->drawManipulators && manipulatorsEnabled)
                d->DrawLayerBox(shown, view, true);
            if (request->drawShadows) d->DrawShadows(shown, view, true, mode != 0);
            if (mode != 0 && request->drawRouteHighlights) {
                UpdateRouteHighlights();
                d->DrawSelectionOverlay(shown, &routeSetA, true, false, kRouteFillA, kRouteEdgeA);
                d->DrawSelectionOverlay(shown, &routeSetB, true, false, kRouteFillB, kRouteEdgeB);
            }
            // A count of 0 still draws; a negative one turns the vertex nodes off.
            if (request->drawVertexNodes && request->nodeColourCount >= 0) {
                d->DrawVertexNodeColors(shown, view, false, request->nodeColours, request->nodeColourCount);
                d->DrawVertexNodePoints(shown, view, false, request->nodeColours, request->nodeColourCount);
            }
        }
    } catch (...) {
        // A failing scene still leaves the stacks balanced and the overlays drawn.
    }
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPopMatrix();
    gl::glMatrixMode(GLenum(matrixMode));

    // activeManipulator tells which one is drawn as active: 1000 the main one, 1001 the root one,
    // and otherwise an index into extraManipulators. With rootManipulatorOnly the main and extra
    // ones are skipped; hideRootManipulator counts in that state alone.
    if (request->drawManipulators && manipulatorsEnabled) {
        if (mainManipulator && !rootManipulatorOnly)
            mainManipulator->Draw(activeManipulator == 1000, true, true);
        if (rootManipulator && (!rootManipulatorOnly || !hideRootManipulator))
            static_cast<N3DOpenGLManipulator*>(rootManipulator)->Draw(activeManipulator == 1001, true, true);
        if (!rootManipulatorOnly) {
            for (size_t i = 0; i < extraManipulators.size(); ++i) {
                if (extraManipulators[i])
                    extraManipulators[i]->Draw(activeManipulator == int32_t(i), true, true);
            }
        }
    }
    d->highlightNodes = nullptr;
    DrawOutputFrame(request);
    DrawOverlayItems(front);
}

void N3DSceneManager::DrawOutputFrame(const N3DRenderRequest* request) {
    // A zero height is turned away before the division below, which gives the aspect, such as 1920
    // / 1080 = 1.78.
    if (!request || !request->drawOutputFrame || outputHeight == 0 || !request->camera) return;
    const float color[4] = {0.0f, 0.7f, 0.0f, 1.0f};
    uint32_t name = 0;
    float extentS = 1.0f, extentT = 1.0f;
    if (outputFrameTexture) {
        name = outputFrameTexture->GetName();
        const Zantor::SRectD rect = outputFrameTexture->GetTexCoordRect();
        extentS = float(rect.right);
        extentT = float(rect.bottom);
    }
    // The qualified name is needed: a plain DrawOutputFrame would find this member instead of the
    // free function.
    N3DCore::DrawOutputFrame(float(outputWidth) / float(outputHeight), request->camera->GetMarginX(),
                             request->camera->GetMarginY(), color, 1.0f, name, extentS, extentT, 0.5f);
}

void N3DSceneManager::DrawOverlayItems(const std::vector<N3D2DTexture*>& list) {
    if (list.empty()) return;
    GLint viewport[4] = {0, 0, 0, 0};
    gl::glGetIntegerv(GL_VIEWPORT, viewport);
    GLint matrixMode = GL_MODELVIEW;
    gl::glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    // The texture matrix is saved along with the other two, because DrawItemQuad calls
    // ApplyTextureMatrix for each quad and restores nothing there.
    gl::glMatrixMode(GL_TEXTURE);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    // One unit is one pixel, with y pointing down: a viewport of 800 by 600 at the origin gives 0
    // to 800 across and 0 to 600 from top to bottom.
    gl::gluOrtho2D(0.0, double(viewport[2] - viewport[0]), double(viewport[3] - viewport[1]), 0.0);
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPushMatrix();
    gl::glLoadIdentity();
    GLint wrapMode = GL_REPEAT;
    for (N3D2DTexture* item : list) {
        // A hidden item keeps its dirty mark, so its update waits until it is shown.
        if (!item->visible) continue;
        if (item->dirty) {
            item->Update();
            item->dirty = false;
        }
        auto* text = dynamic_cast<N3D2DText*>(item);
        if (text && text->hasGlyphs) {
            // The shorter list sets the limit, and missing glyphs are skipped. Glyph rectangles
            // are relative to the item: one of 10, 0, 18, 12 in an item at x 100 gives a quad at
            // 110, 8 wide and 12 high.
            const size_t count = std::min(text->glyphTextures.size(), text->glyphRects.size());
            for (size_t i = 0; i < count; ++i) {
                Zantor::ZTOpenGLTexture* glyph = text->glyphTextures[i];
                if (!glyph) continue;
                const auto& r = text->glyphRects[i];
                DrawItemQuad(*item, glyph, item->x + float(r[0]), item->y + float(r[1]), r[2] - r[0], r[3] - r[1],
                             wrapMode);
            }
        } else if (item->texture) {
            DrawItemQuad(*item, item->texture, item->x, item->y, item->width, item->height, wrapMode);
        }
    }
    gl::glMatrixMode(GL_TEXTURE);
    gl::glPopMatrix();
    gl::glMatrixMode(GL_PROJECTION);
    gl::glPopMatrix();
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glPopMatrix();
    gl::glMatrixMode(GLenum(matrixMode));
}

// The scene manager owns this texture. The null lets a repeated call pass and makes
// DrawOutputFrame go on with texture name 0.
void N3DSceneManager::ReleaseTextures() {
    delete outputFrameTexture;
    outputFrameTexture = nullptr;
}

} // namespace N3DCore
