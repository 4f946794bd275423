#!/usr/bin/python3
# OpenGL answers for the 3D core's tests: matrices of the fixed-function pipeline, GLU projections and
# GL_SELECT hits, from Mesa's software rasteriser in a surfaceless pbuffer context (no display, no GPU).
# One request per input line, one answer line per request; numbers are written with repr (exact floats).
#   lookat ex ey ez tx ty tz ux uy uz   -> 16 (the model-view array)
#   frustum l r b t n f | ortho l r b t n f -> 16
#   lookat64, frustum64, ortho64 with the same arguments -> 16, the same matrices in numpy float64
#   project mv[16] p[16] vp[4] x y z    -> window x y z (gluProject)
#   unproject mv[16] p[16] vp[4] x y z  -> object x y z (gluUnProject)
#   select vp[4] px py pw ph cull p[16] mv[16] count {name kind n coords[3n]}...
#       kind 0 polygon, 1 line strip of two points, 2 box (min, max as two points)
#     -> pick projection[16], hit count, then per hit: name near (0..1), then per box name: corner-inside flag
#   fill name w h r g b a {x0 y0 x1 y1 r g b a}... -> w h; a numpy raster (top row first, RGBA bytes) of the
#       cleared frame with the pixel rectangles [x0, x1) x [y0, y1) (y from the bottom) painted over, saved
#   draw name {scene as JSON}           -> width height; the frame (top row first, RGBA) saved as plane name
#       The scene is drawn with fixed-function calls alone into a frame buffer object without multisampling
#       (colour RGBA8, depth 24, stencil 8); see draw_scene for its fields. An item with "passes" is a 3D
#       core drawer reference (draw_passes): its lights, material and passes are issued call by call.
# Arrays are OpenGL's column-major arrays, which read row by row are the row-vector matrices of the caller.
import os
import sys

os.environ["PYOPENGL_PLATFORM"] = "egl"
os.environ["EGL_PLATFORM"] = "surfaceless"
# The software rasteriser everywhere, so that a GPU never moves the tolerances.
os.environ["GALLIUM_DRIVER"] = "llvmpipe"
os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"

import ctypes
import json

import numpy as np
from OpenGL import EGL


def make_context():
    dpy = EGL.eglGetDisplay(EGL.EGL_DEFAULT_DISPLAY)
    major, minor = EGL.EGLint(), EGL.EGLint()
    if not EGL.eglInitialize(dpy, ctypes.pointer(major), ctypes.pointer(minor)):
        sys.exit("eglInitialize failed")
    attrs = (EGL.EGLint * 7)(EGL.EGL_SURFACE_TYPE, EGL.EGL_PBUFFER_BIT, EGL.EGL_RENDERABLE_TYPE,
                             EGL.EGL_OPENGL_BIT, EGL.EGL_DEPTH_SIZE, 24, EGL.EGL_NONE)
    cfg, n = EGL.EGLConfig(), EGL.EGLint()
    if not EGL.eglChooseConfig(dpy, attrs, ctypes.pointer(cfg), 1, ctypes.pointer(n)) or n.value < 1:
        sys.exit("no pbuffer configuration")
    surface = EGL.eglCreatePbufferSurface(dpy, cfg, (EGL.EGLint * 5)(EGL.EGL_WIDTH, 64, EGL.EGL_HEIGHT, 64,
                                                                       EGL.EGL_NONE))
    EGL.eglBindAPI(EGL.EGL_OPENGL_API)
    ctx = EGL.eglCreateContext(dpy, cfg, EGL.EGL_NO_CONTEXT, None)
    if not EGL.eglMakeCurrent(dpy, surface, surface, ctx):
        sys.exit("eglMakeCurrent failed")


make_context()
from OpenGL import GL, GLU  # noqa: E402  (after the context exists)


def out(values):
    print(" ".join(repr(float(v)) for v in values))


def matrix(mode):
    return [float(v) for v in np.array(GL.glGetFloatv(mode), dtype=np.float64).reshape(16)]


def load(mode, array):
    GL.glMatrixMode(mode)
    GL.glLoadMatrixf(np.array(array, dtype=np.float32))


def select(t):
    vp = [int(v) for v in t[0:4]]
    px, py, pw, ph = t[4:8]
    cull = int(t[8])
    proj = t[9:25]
    mv = t[25:41]
    count = int(t[41])
    at = 42
    prims = []
    for _ in range(count):
        name, kind, n = int(t[at]), int(t[at + 1]), int(t[at + 2])
        pts = np.array(t[at + 3:at + 3 + 3 * n], dtype=np.float64).reshape(n, 3)
        prims.append((name, kind, pts))
        at += 3 + 3 * n
    GL.glViewport(*vp)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    # The caller's pointer has y growing downward.
    GLU.gluPickMatrix(px, vp[3] - py, pw, ph, vp)
    GL.glMultMatrixf(np.array(proj, dtype=np.float32))
    pick = matrix(GL.GL_PROJECTION_MATRIX)
    load(GL.GL_MODELVIEW, mv)
    GL.glDisable(GL.GL_CULL_FACE)
    GL.glFrontFace(GL.GL_CCW)
    GL.glSelectBuffer(4 * len(prims) + 16)
    GL.glRenderMode(GL.GL_SELECT)
    GL.glInitNames()
    GL.glPushName(0)
    for name, kind, pts in prims:
        GL.glLoadName(name)
        if kind == 0:
            if cull:
                GL.glEnable(GL.GL_CULL_FACE)
                GL.glCullFace(GL.GL_BACK if cull == 1 else GL.GL_FRONT)
            GL.glBegin(GL.GL_POLYGON)
            for p in pts:
                GL.glVertex3d(*p)
            GL.glEnd()
            GL.glDisable(GL.GL_CULL_FACE)
        elif kind == 1:
            GL.glBegin(GL.GL_LINES)
            for p in pts:
                GL.glVertex3d(*p)
            GL.glEnd()
        else:
            a, b = pts
            GL.glBegin(GL.GL_QUADS)
            for face in box_faces(a, b):
                for p in face:
                    GL.glVertex3d(*p)
            GL.glEnd()
    records = GL.glRenderMode(GL.GL_RENDER)
    values = pick + [len(records)]
    for r in records:
        values += [r.names[-1], r.near]
    # Corners of the pick frustum inside each box, in the box's space.
    m = np.array(pick, dtype=np.float64).reshape(4, 4).T @ np.array(mv, dtype=np.float64).reshape(4, 4).T
    back = np.linalg.inv(m)
    for name, kind, pts in prims:
        if kind != 2:
            continue
        inside = 0
        for c in [(x, y, z, 1.0) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]:
            q = back @ np.array(c)
            q = q[:3] / q[3]
            if np.all(q >= pts[0]) and np.all(q <= pts[1]):
                inside = 1
        values += [name, inside]
    out(values)


def lookat64(t):
    eye, center, up = (np.array(t[i:i + 3], dtype=np.float64) for i in (0, 3, 6))
    f = center - eye
    f /= np.linalg.norm(f)
    side = np.cross(f, up)
    side /= np.linalg.norm(side)
    u = np.cross(side, f)
    m = np.identity(4)
    m[0, :3], m[1, :3], m[2, :3] = side, u, -f
    m[:3, 3] = -m[:3, :3] @ eye
    return m.T.reshape(16)


def frustum64(l, r, b, t, n, f):
    m = np.zeros((4, 4))
    m[0, 0], m[0, 2] = 2 * n / (r - l), (r + l) / (r - l)
    m[1, 1], m[1, 2] = 2 * n / (t - b), (t + b) / (t - b)
    m[2, 2], m[2, 3] = -(f + n) / (f - n), -2 * f * n / (f - n)
    m[3, 2] = -1.0
    return m.T.reshape(16)


def ortho64(l, r, b, t, n, f):
    m = np.identity(4)
    m[0, 0], m[0, 3] = 2 / (r - l), -(r + l) / (r - l)
    m[1, 1], m[1, 3] = 2 / (t - b), -(t + b) / (t - b)
    m[2, 2], m[2, 3] = -2 / (f - n), -(f + n) / (f - n)
    return m.T.reshape(16)


def box_faces(a, b):
    x0, y0, z0 = a
    x1, y1, z1 = b
    return [
        [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)],
        [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)],
        [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
        [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)],
        [(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)],
        [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
    ]


PRIMITIVES = {101: GL.GL_POINTS, 201: GL.GL_LINES, 202: GL.GL_LINE_STRIP, 203: GL.GL_LINE_LOOP,
              302: GL.GL_TRIANGLE_STRIP, 303: GL.GL_TRIANGLE_FAN, 304: GL.GL_QUADS, 305: GL.GL_QUAD_STRIP}


def f32(values):
    return np.array(values, dtype=np.float32)


def effective(color, intensity):
    return [color[0] * intensity, color[1] * intensity, color[2] * intensity, 1.0]


def set_filter(kind):
    lo, hi = GL.GL_LINEAR, GL.GL_LINEAR
    if kind == 0:
        lo = hi = GL.GL_NEAREST
    elif kind == 2:
        lo = GL.GL_LINEAR_MIPMAP_LINEAR
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MIN_FILTER, lo)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MAG_FILTER, hi)


def set_lights(lighting, view):
    # The fixed-function light set-up: directional lights first, then point lights, GL_MAX_LIGHTS at most.
    if not lighting["on"]:
        GL.glLightModeli(GL.GL_LIGHT_MODEL_TWO_SIDE, 1)
        GL.glDisable(GL.GL_LIGHTING)
        return
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadMatrixf(f32(view))
    GL.glEnable(GL.GL_LIGHTING)
    GL.glLightModeli(GL.GL_LIGHT_MODEL_LOCAL_VIEWER, 0)
    GL.glLightModeli(GL.GL_LIGHT_MODEL_TWO_SIDE, 1)
    amb = lighting["ambient"]
    GL.glLightModelfv(GL.GL_LIGHT_MODEL_AMBIENT,
                      f32(effective(amb["color"], amb["intensity"]) if amb["on"] else [0, 0, 0, 1]))
    limit = GL.glGetIntegerv(GL.GL_MAX_LIGHTS)
    n = 0
    for kind in ("directional", "point"):
        for light in lighting[kind]:
            if n >= limit:
                break
            if not light["on"]:
                continue
            lid = GL.GL_LIGHT0 + n
            n += 1
            GL.glEnable(lid)
            if light["fixed"]:
                GL.glMatrixMode(GL.GL_MODELVIEW)
                GL.glPushMatrix()
                GL.glLoadIdentity()
            w = 0.0 if kind == "directional" else 1.0
            GL.glLightfv(lid, GL.GL_POSITION, f32(list(light["vector"]) + [w]))
            GL.glLightfv(lid, GL.GL_AMBIENT, f32([0, 0, 0, 0]))
            GL.glLightfv(lid, GL.GL_DIFFUSE, f32(effective(light["diffuse"], light["diffuseIntensity"])))
            GL.glLightfv(lid, GL.GL_SPECULAR, f32(effective(light["specular"], light["specularIntensity"])))
            if kind == "directional":
                att = (1.0, 1.0, 0.0)
            elif light["attenuation"] == 1:
                att = (0.0, 1.0 / light["range"], 0.0)
            elif light["attenuation"] == 2:
                att = (0.0, 0.0, 1.0 / (light["range"] * light["range"]))
            else:
                att = (1.0, 0.0, 0.0)
            GL.glLightf(lid, GL.GL_CONSTANT_ATTENUATION, att[0])
            GL.glLightf(lid, GL.GL_LINEAR_ATTENUATION, att[1])
            GL.glLightf(lid, GL.GL_QUADRATIC_ATTENUATION, att[2])
            if light["fixed"]:
                GL.glPopMatrix()
    for i in range(n, limit):
        GL.glDisable(GL.GL_LIGHT0 + i)


def set_clip_planes(planes, view):
    for i in range(6):
        GL.glDisable(GL.GL_CLIP_PLANE0 + i)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadMatrixf(f32(view))
    for i, (a, b, c, d) in enumerate(planes[:6]):
        GL.glClipPlane(GL.GL_CLIP_PLANE0 + i, np.array([a, b, c, -d], dtype=np.float64))
        GL.glEnable(GL.GL_CLIP_PLANE0 + i)


OFFSETS = (GL.GL_POLYGON_OFFSET_LINE, GL.GL_POLYGON_OFFSET_FILL, GL.GL_POLYGON_OFFSET_POINT)


def draw_mesh(mesh, scene, textures, proj2d):
    flags = mesh["flags"]  # screen-space, textured, lighting, depth, alpha test, offset, stencil
    if mesh["poly"] == 0:
        GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_FILL)
    elif mesh["poly"] == 1:
        GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_LINE)
    if mesh["cull"] == 0:
        GL.glDisable(GL.GL_CULL_FACE)
    elif mesh["cull"] in (1, 2):
        GL.glEnable(GL.GL_CULL_FACE)
        GL.glCullFace(GL.GL_BACK if mesh["cull"] == 1 else GL.GL_FRONT)
    (GL.glEnable if flags[3] else GL.glDisable)(GL.GL_DEPTH_TEST)
    if flags[6]:
        GL.glEnable(GL.GL_STENCIL_TEST)
        GL.glStencilFunc(GL.GL_EQUAL, 0, 0xFFFFFFFF)
        GL.glStencilOp(GL.GL_KEEP, GL.GL_KEEP, GL.GL_INCR)
        GL.glBlendFuncSeparate(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA, GL.GL_ONE, GL.GL_ONE_MINUS_SRC_ALPHA)
    else:
        GL.glDisable(GL.GL_STENCIL_TEST)
    if flags[5]:
        GL.glPolygonOffset(mesh["params"][1], mesh["params"][2])
        for o in OFFSETS:
            GL.glEnable(o)
    else:
        for o in OFFSETS:
            GL.glDisable(o)
    pos, nrm, tex = f32(mesh["pos"]), f32(mesh["nrm"]), f32(mesh["tex"])
    GL.glEnableClientState(GL.GL_VERTEX_ARRAY)
    GL.glVertexPointer(3, GL.GL_FLOAT, 0, pos)
    for data, state, setter in ((nrm, GL.GL_NORMAL_ARRAY, lambda d: GL.glNormalPointer(GL.GL_FLOAT, 0, d)),
                                (tex, GL.GL_TEXTURE_COORD_ARRAY, lambda d: GL.glTexCoordPointer(2, GL.GL_FLOAT, 0, d))):
        if len(data):
            GL.glEnableClientState(state)
            setter(data)
        else:
            GL.glDisableClientState(state)
    mat = mesh["mat"]
    color = list(mat["diffuse"])
    if mesh["texture"] >= 0:
        color[0] = color[1] = color[2] = 1.0
        GL.glEnable(GL.GL_TEXTURE_2D)
        GL.glBindTexture(GL.GL_TEXTURE_2D, textures[mesh["texture"]])
        set_filter(mesh["filter"])
    else:
        GL.glDisable(GL.GL_TEXTURE_2D)
    lit = flags[2] and not mat["colorOnly"]
    if not lit:
        GL.glDisable(GL.GL_LIGHTING)
        GL.glColor4fv(f32(color))
    else:
        GL.glEnable(GL.GL_LIGHTING)
        for name, key in ((GL.GL_DIFFUSE, "diffuse"), (GL.GL_AMBIENT, "ambient"), (GL.GL_SPECULAR, "specular"),
                          (GL.GL_EMISSION, "emission")):
            GL.glMaterialfv(GL.GL_FRONT_AND_BACK, name, f32(mat[key]))
        GL.glMaterialf(GL.GL_FRONT_AND_BACK, GL.GL_SHININESS, mat["shininess"])
    if flags[4]:
        GL.glEnable(GL.GL_ALPHA_TEST)
        GL.glAlphaFunc(GL.GL_GREATER, mesh["params"][0])
    else:
        GL.glDisable(GL.GL_ALPHA_TEST)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadMatrixf(f32(proj2d if flags[0] else scene["projection"]))
    view = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] if flags[0] else scene["view"]
    lighting = dict(scene["lighting"])
    if not lit:
        lighting["on"] = 0
    set_lights(lighting, view)
    set_clip_planes(scene["clip"], view)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadMatrixf(f32(view))
    GL.glMultMatrixf(f32(mesh["model"]))
    if mesh["size"] > 0.01:
        GL.glPointSize(mesh["size"])
        GL.glLineWidth(mesh["size"])
    if len(mesh["idx"]):
        GL.glDrawElements(PRIMITIVES.get(mesh["prim"], GL.GL_TRIANGLES), len(mesh["idx"]), GL.GL_UNSIGNED_INT,
                          np.array(mesh["idx"], dtype=np.uint32))
    for state in (GL.GL_VERTEX_ARRAY, GL.GL_NORMAL_ARRAY, GL.GL_TEXTURE_COORD_ARRAY, GL.GL_COLOR_ARRAY):
        GL.glDisableClientState(state)
    GL.glDisable(GL.GL_DEPTH_TEST)
    GL.glDisable(GL.GL_STENCIL_TEST)
    GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_FILL)
    GL.glDisable(GL.GL_LIGHTING)
    GL.glDisable(GL.GL_ALPHA_TEST)


def draw_rect(rect, textures, proj2d):
    x, y, w, h = rect["x"], rect["y"], rect["width"], rect["height"]
    pos = f32([x, y, 0, x + w, y, 0, x, y + h, 0, x + w, y + h, 0])
    tex = f32([-1, 0, 0, 0, -1, 1, 0, 1])
    GL.glEnableClientState(GL.GL_VERTEX_ARRAY)
    GL.glVertexPointer(3, GL.GL_FLOAT, 0, pos)
    GL.glEnableClientState(GL.GL_TEXTURE_COORD_ARRAY)
    GL.glTexCoordPointer(2, GL.GL_FLOAT, 0, tex)
    if rect["texture"] >= 0:
        GL.glEnable(GL.GL_TEXTURE_2D)
        GL.glBindTexture(GL.GL_TEXTURE_2D, textures[rect["texture"]])
        set_filter(1)
    else:
        GL.glDisable(GL.GL_TEXTURE_2D)
    GL.glDisable(GL.GL_LIGHTING)
    GL.glColor4fv(f32([1, 1, 1, rect["opacity"]]))
    GL.glDisable(GL.GL_ALPHA_TEST)
    GL.glDisable(GL.GL_DEPTH_TEST)
    GL.glDisable(GL.GL_STENCIL_TEST)
    GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_FILL)
    GL.glEnable(GL.GL_CULL_FACE)
    GL.glCullFace(GL.GL_BACK)
    for o in OFFSETS:
        GL.glDisable(o)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadMatrixf(f32(proj2d))
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadIdentity()
    GL.glDrawElements(GL.GL_TRIANGLE_FAN, 4, GL.GL_UNSIGNED_INT, np.array([0, 1, 3, 2], dtype=np.uint32))
    GL.glDisableClientState(GL.GL_VERTEX_ARRAY)
    GL.glDisableClientState(GL.GL_TEXTURE_COORD_ARRAY)


def fill(name, t):
    w, h = int(t[0]), int(t[1])
    frame = np.zeros((h, w, 4), dtype=np.uint8)
    frame[:, :] = t[2:6]
    for at in range(6, len(t), 8):
        x0, y0, x1, y1 = (int(v) for v in t[at:at + 4])
        frame[y0:y1, x0:x1] = t[at + 4:at + 8]
    save_plane(name, frame[::-1])
    out([w, h])


HALFTONE = np.array([0x33 if (row // 2) % 2 == 0 else 0xCC for row in range(32) for _ in range(4)], dtype=np.uint8)


def draw_passes(item):
    # The 3D core's scene drawer in its own terms: lights set under the view (two-sided, no local viewer),
    # a material, then passes over one triangle list ("pos", "nrm" and "snrm" per corner, in model space).
    # A pass: lit (else "color"), cull 0 none / 1 back / 2 front, poly 0 fill / 1 line, width, stipple,
    # offset [factor, units, line, fill], stencil (each pixel once), blend, shell ("nrm" or "snrm": corners
    # pushed along them by width / |modelview scale| / 10, the modelview's row lengths making the scale),
    # subset (triangle numbers; all when missing or empty).
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadMatrixf(f32(item["projection"]))
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadMatrixf(f32(item["view"]))
    GL.glLightModeli(GL.GL_LIGHT_MODEL_LOCAL_VIEWER, 0)
    GL.glLightModeli(GL.GL_LIGHT_MODEL_TWO_SIDE, 1)
    GL.glLightModelfv(GL.GL_LIGHT_MODEL_AMBIENT, f32(item["ambient"]))
    for i, light in enumerate(item["lights"]):
        lid = GL.GL_LIGHT0 + i
        GL.glLightfv(lid, GL.GL_POSITION, f32(light["position"]))
        GL.glLightfv(lid, GL.GL_AMBIENT, f32([0, 0, 0, 0]))
        GL.glLightfv(lid, GL.GL_DIFFUSE, f32(light["diffuse"]))
        GL.glLightfv(lid, GL.GL_SPECULAR, f32(light["specular"]))
        if light["position"][3] != 0:
            GL.glLightfv(lid, GL.GL_SPOT_DIRECTION, f32([0, 0, -1]))
            GL.glLightf(lid, GL.GL_SPOT_CUTOFF, 180.0)
            for pname, v in zip((GL.GL_CONSTANT_ATTENUATION, GL.GL_LINEAR_ATTENUATION,
                                 GL.GL_QUADRATIC_ATTENUATION), light["attenuation"]):
                GL.glLightf(lid, pname, v)
    GL.glMultMatrixf(f32(item["model"]))
    mv = np.array(GL.glGetFloatv(GL.GL_MODELVIEW_MATRIX), dtype=np.float64).reshape(4, 4)
    scale = float(np.linalg.norm([np.linalg.norm(mv[r, :3]) for r in range(3)]))
    mat = item["material"]
    for name, key in ((GL.GL_AMBIENT, "ambient"), (GL.GL_DIFFUSE, "diffuse"), (GL.GL_SPECULAR, "specular"),
                      (GL.GL_EMISSION, "emission")):
        GL.glMaterialfv(GL.GL_FRONT_AND_BACK, name, f32(mat[key]))
    GL.glMaterialf(GL.GL_FRONT_AND_BACK, GL.GL_SHININESS, mat["shininess"])
    pos = np.array(item["pos"], dtype=np.float64).reshape(-1, 3)
    GL.glEnable(GL.GL_DEPTH_TEST)
    GL.glDepthFunc(GL.GL_LEQUAL)
    GL.glEnable(GL.GL_NORMALIZE)
    for p in item["passes"]:
        GL.glPushAttrib(GL.GL_ALL_ATTRIB_BITS)
        if p["cull"]:
            GL.glEnable(GL.GL_CULL_FACE)
            GL.glCullFace(GL.GL_BACK if p["cull"] == 1 else GL.GL_FRONT)
        else:
            GL.glDisable(GL.GL_CULL_FACE)
        GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_LINE if p["poly"] else GL.GL_FILL)
        GL.glLineWidth(p["width"])
        if p["blend"]:
            GL.glEnable(GL.GL_BLEND)
            GL.glBlendFunc(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA)
        else:
            GL.glDisable(GL.GL_BLEND)
        if p["stipple"]:
            GL.glEnable(GL.GL_POLYGON_STIPPLE)
            GL.glPolygonStipple(HALFTONE)
        if p["offset"]:
            GL.glPolygonOffset(p["offset"][0], p["offset"][1])
            if p["offset"][2]:
                GL.glEnable(GL.GL_POLYGON_OFFSET_LINE)
            if p["offset"][3]:
                GL.glEnable(GL.GL_POLYGON_OFFSET_FILL)
        if p["stencil"]:
            GL.glClearStencil(0)
            GL.glClear(GL.GL_STENCIL_BUFFER_BIT)
            GL.glEnable(GL.GL_STENCIL_TEST)
            GL.glStencilFunc(GL.GL_EQUAL, 0, 0xFFFFFFFF)
            GL.glStencilOp(GL.GL_KEEP, GL.GL_KEEP, GL.GL_INCR)
        corners = pos
        if p.get("shell"):
            normals = np.array(item[p["shell"]], dtype=np.float64).reshape(-1, 3)
            corners = pos + (p["shellWidth"] / scale / 10.0) * normals
        if p["lit"]:
            GL.glEnable(GL.GL_LIGHTING)
            for i in range(len(item["lights"])):
                GL.glEnable(GL.GL_LIGHT0 + i)
        else:
            GL.glDisable(GL.GL_LIGHTING)
            GL.glColor4fv(f32(p["color"]))
        nrm = np.array(item["nrm"], dtype=np.float32).reshape(-1, 3)
        drawn = range(len(corners))
        if p.get("subset"):
            drawn = [3 * t + c for t in p["subset"] for c in range(3)]
        GL.glBegin(GL.GL_TRIANGLES)
        for k in drawn:
            if p["lit"]:
                GL.glNormal3fv(nrm[k])
            GL.glVertex3fv(np.array(corners[k], dtype=np.float32))
        GL.glEnd()
        GL.glPopAttrib()
    GL.glDisable(GL.GL_DEPTH_TEST)
    GL.glDisable(GL.GL_NORMALIZE)
    GL.glDisable(GL.GL_BLEND)


def draw_scene(name, scene):
    # Fields: width, height, clear (RGBA), projection, view (16 each), lighting {on, ambient {on, color,
    # intensity}, directional [...], point [...]} with lights {on, fixed, diffuse, diffuseIntensity,
    # specular, specularIntensity, vector (direction or position), attenuation, range}, clip [[a b c d]],
    # textures [{width, height, wrap [s t], rgba (bytes, bottom row first)}], then items drawn in order:
    # meshes {model, pos, nrm, tex, idx, prim, size, poly, cull, filter, flags [7], params [3], mat {colorOnly,
    # ambient, diffuse, specular, emission, shininess}, texture (index or -1)} and rects {x, y, width,
    # height, opacity, texture}.
    w, h = scene["width"], scene["height"]
    fbo = GL.glGenFramebuffers(1)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, fbo)
    color, depth = GL.glGenRenderbuffers(2)
    GL.glBindRenderbuffer(GL.GL_RENDERBUFFER, color)
    GL.glRenderbufferStorage(GL.GL_RENDERBUFFER, GL.GL_RGBA8, w, h)
    GL.glFramebufferRenderbuffer(GL.GL_FRAMEBUFFER, GL.GL_COLOR_ATTACHMENT0, GL.GL_RENDERBUFFER, color)
    GL.glBindRenderbuffer(GL.GL_RENDERBUFFER, depth)
    GL.glRenderbufferStorage(GL.GL_RENDERBUFFER, GL.GL_DEPTH24_STENCIL8, w, h)
    GL.glFramebufferRenderbuffer(GL.GL_FRAMEBUFFER, GL.GL_DEPTH_STENCIL_ATTACHMENT, GL.GL_RENDERBUFFER, depth)
    if GL.glCheckFramebufferStatus(GL.GL_FRAMEBUFFER) != GL.GL_FRAMEBUFFER_COMPLETE:
        sys.exit("incomplete frame buffer")
    GL.glPixelStorei(GL.GL_UNPACK_ALIGNMENT, 1)
    textures = []
    for t in scene["textures"]:
        name_ = GL.glGenTextures(1)
        GL.glBindTexture(GL.GL_TEXTURE_2D, name_)
        wrap = [GL.GL_CLAMP_TO_EDGE if m == 1 else GL.GL_REPEAT for m in t["wrap"]]
        GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_S, wrap[0])
        GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_T, wrap[1])
        GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MAG_FILTER, GL.GL_LINEAR)
        GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MIN_FILTER, GL.GL_LINEAR_MIPMAP_LINEAR)
        GLU.gluBuild2DMipmaps(GL.GL_TEXTURE_2D, GL.GL_RGBA, t["width"], t["height"], GL.GL_RGBA,
                              GL.GL_UNSIGNED_BYTE, np.array(t["rgba"], dtype=np.uint8))
        GL.glBindTexture(GL.GL_TEXTURE_2D, 0)
        textures.append(name_)
    GL.glViewport(0, 0, w, h)
    proj2d = [2.0 / w, 0, 0, 0, 0, 2.0 / h, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1]
    GL.glEnable(GL.GL_BLEND)
    GL.glBlendFuncSeparate(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA, GL.GL_ONE, GL.GL_ONE_MINUS_SRC_ALPHA)
    GL.glBlendEquationSeparate(GL.GL_FUNC_ADD, GL.GL_FUNC_ADD)
    if scene.get("plainBlend"):
        GL.glBlendFunc(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA)
    GL.glClearColor(*scene["clear"])
    GL.glClearDepth(1.0)
    GL.glClearStencil(0)
    GL.glClear(GL.GL_COLOR_BUFFER_BIT | GL.GL_DEPTH_BUFFER_BIT | GL.GL_STENCIL_BUFFER_BIT)
    for item in scene["items"]:
        if "passes" in item:
            draw_passes(item)
        elif "pos" in item:
            draw_mesh(item, scene, textures, proj2d)
        else:
            draw_rect(item, textures, proj2d)
    GL.glFinish()
    GL.glPixelStorei(GL.GL_PACK_ALIGNMENT, 1)
    raw = GL.glReadPixels(0, 0, w, h, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE)
    frame = np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4)[::-1]
    save_plane(name, frame)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, 0)
    GL.glDeleteFramebuffers(1, [fbo])
    GL.glDeleteRenderbuffers(2, [color, depth])
    if textures:
        GL.glDeleteTextures(textures)
    GL.glDisable(GL.GL_BLEND)
    GL.glDisable(GL.GL_CULL_FACE)
    GL.glDisable(GL.GL_TEXTURE_2D)
    for i in range(6):
        GL.glDisable(GL.GL_CLIP_PLANE0 + i)
    out([w, h])


def main():
    for line in sys.stdin:
        words = line.split(None, 2)
        if words and words[0] == "draw":
            draw_scene(words[1], json.loads(words[2]))
            sys.stdout.flush()
            continue
        words = line.split()
        if not words:
            print()
            continue
        cmd = words[0]
        t = [float(w) for w in words[1:]] if cmd != "fill" else []
        if cmd == "lookat":
            GL.glMatrixMode(GL.GL_MODELVIEW)
            GL.glLoadIdentity()
            GLU.gluLookAt(*t)
            out(matrix(GL.GL_MODELVIEW_MATRIX))
        elif cmd in ("frustum", "ortho"):
            GL.glMatrixMode(GL.GL_PROJECTION)
            GL.glLoadIdentity()
            (GL.glFrustum if cmd == "frustum" else GL.glOrtho)(*t)
            out(matrix(GL.GL_PROJECTION_MATRIX))
        elif cmd == "lookat64":
            out(lookat64(t))
        elif cmd in ("frustum64", "ortho64"):
            out((frustum64 if cmd == "frustum64" else ortho64)(*t))
        elif cmd in ("project", "unproject"):
            mv = np.array(t[0:16], dtype=np.float64)
            p = np.array(t[16:32], dtype=np.float64)
            vp = np.array([int(v) for v in t[32:36]], dtype=np.int32)
            f = GLU.gluProject if cmd == "project" else GLU.gluUnProject
            out(f(t[36], t[37], t[38], mv, p, vp))
        elif cmd == "select":
            select(t)
        elif cmd == "fill":
            fill(words[1], [float(v) for v in words[2:]])
        else:
            sys.exit("unknown request " + cmd)
        sys.stdout.flush()


main()
