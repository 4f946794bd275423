#!/usr/bin/python3
# A reference rendering of the 3D core's model thumbnail, drawn from the model file alone: pywavefront
# reads the OBJ file and its materials, numpy places the camera as the capture does, and the frame is
# drawn with fixed-function OpenGL on Mesa into a 4-sample buffer, then compared with the capture's image.
# One JSON request per input line; one answer line per request:
#   {"obj": path, "ours": plane name, "width", "height", "lighting", "wireframe", "edge", "turn",
#    "background": [r, g, b], "limit", "sizeLimit"}
#   -> fraction of pixels within 2 of the reference in every channel, the largest difference, and the
#      number of reference pixels the model covers.
#   {"coverage": model file, exported to OBJ triangles by "assimp export" (taken as it is with "export": false),
#    "bounds": OBJ file whose vertices give
#    the framing (the triangles file when missing), "axes": [sx, sy, sz] applied to the triangles, "cull" (1:
#    counter-clockwise triangles on screen face the viewer, -1: clockwise ones, 0: both),
#    "ours", "width", "height", "turn", "background", "limit", "sizeLimit"}
#   -> intersection over union of the capture's covered pixels (any colour but the background) and the
#      pixels with a sample inside a (front-facing, with cull) triangle, at the 4 standard sample positions,
#      then the two pixel counts.
# The capture's fixed start: its scene's two default lights and ambient, the 3D core's default material
# for a model without a material library, and the start camera of its scene manager (eye (0, 100, 460)
# looking down -z, 45 degrees across, the frustum sized for a 140 x 330 view and then for the image).
import ctypes
import json
import math
import os
import subprocess
import sys

os.environ["PYOPENGL_PLATFORM"] = "egl"
os.environ["EGL_PLATFORM"] = "surfaceless"
os.environ["GALLIUM_DRIVER"] = "llvmpipe"
os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"

import numpy as np  # noqa: E402
import pywavefront  # noqa: E402
from OpenGL import EGL  # noqa: E402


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
    surface = EGL.eglCreatePbufferSurface(dpy, cfg, (EGL.EGLint * 5)(EGL.EGL_WIDTH, 16, EGL.EGL_HEIGHT, 16,
                                                                       EGL.EGL_NONE))
    EGL.eglBindAPI(EGL.EGL_OPENGL_API)
    ctx = EGL.eglCreateContext(dpy, cfg, EGL.EGL_NO_CONTEXT, None)
    if not EGL.eglMakeCurrent(dpy, surface, surface, ctx):
        sys.exit("eglMakeCurrent failed")


make_context()
from OpenGL import GL, GLU  # noqa: E402

F = np.float32
SIDE = 512  # the offscreen context's size
LIGHTS = [((1.2, 1.0, 1.4), 0.8), ((-1.0, -0.2, -2.0), 0.6)]  # direction, grey level; diffuse intensity 2
AMBIENT = (0.4, 0.4, 0.4, 1.0)
DEFAULT_MATERIAL = {"diffuse": [0.8, 0.8, 0.8, 1.0], "ambient": [0.2, 0.2, 0.2, 1.0],
                    "specular": [1.0, 1.0, 1.0, 1.0], "emission": [0.0, 0.0, 0.0, 1.0], "shininess": 20.0}


def look_at(eye, target, up):
    z = eye - target
    x = np.cross(up, z)
    y = np.cross(z, x)
    x, y, z = (v / np.linalg.norm(v) for v in (x, y, z))
    # Row-vector form, which read as OpenGL's column-major array is the usual view matrix.
    return np.array([[x[0], y[0], z[0], 0], [x[1], y[1], z[1], 0], [x[2], y[2], z[2], 0],
                     [-x @ eye, -y @ eye, -z @ eye, 1]], dtype=F)


def frustum(r, t, n, f):
    return np.array([[n / r, 0, 0, 0], [0, n / t, 0, 0], [0, 0, -(f + n) / (f - n), -1],
                     [0, 0, -2 * f * n / (f - n), 0]], dtype=F)


def camera(vertices, width, height, turn, limit, size_limit):
    lo, hi = vertices.min(axis=0), vertices.max(axis=0)
    s = F(np.abs(hi - lo).sum() / F(3))
    if limit and F(size_limit) < s:
        s = s / F(10)
    h = s * F(0.5)
    c = ((hi + lo) * F(0.5)).astype(F)
    diagonal = F(np.linalg.norm(np.array([2 * h] * 3, dtype=F)))
    # The start frustum: 45 degrees across at near 2, cut to the output rectangle of a 140 x 330 view
    # (margins 30 and 60), whose half extent the image's square view keeps.
    start_right = F(2.0) * F(math.tan(math.pi / 8))
    half = F(80.0 / 140.0) * start_right
    aspect = F(width) / F(height)
    if aspect > 1:
        top, right = half, half * aspect
    else:
        right, top = half, half / aspect
    s_extent = (top * 2) if aspect > 1 else (right * 2)
    eye = c + np.array([0, 0, diagonal * (F(2.0) / s_extent + F(0.5))], dtype=F)
    near, far = diagonal * F(0.01), diagonal * F(100.0)
    right, top = right * near / F(2.0), top * near / F(2.0)
    yaw = {1: -0.7853982, 2: 0.7853982}.get(turn)
    if yaw is not None:
        a = F(yaw)
        d = eye - c
        eye = c + np.array([d[0] * math.cos(a) + d[2] * math.sin(a), d[1],
                            -d[0] * math.sin(a) + d[2] * math.cos(a)], dtype=F)
    return look_at(eye, c, np.array([0, 1, 0], dtype=F)), frustum(right, top, near, far)


def material_of(m, has_library):
    if not has_library:
        return DEFAULT_MATERIAL
    out = dict(DEFAULT_MATERIAL)
    out.update({"diffuse": list(m.diffuse[:3]) + [1.0], "ambient": list(m.ambient[:3]) + [1.0],
                "specular": list(m.specular[:3]) + [1.0], "shininess": min(max(m.shininess, 0.0), 128.0)})
    return out


def texture_of(m, folder):
    # The material's diffuse map, found by its last path component in the model's folder (the library may
    # write Windows separators), uploaded as the 3D core does: bottom row first, mipmapped by GLU.
    if not m.texture:
        return 0
    name = str(m.texture._path).replace("\\", "/").split("/")[-1]
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return 0
    from PIL import Image
    image = Image.open(path).convert("RGBA").transpose(Image.FLIP_TOP_BOTTOM)
    texture = GL.glGenTextures(1)
    GL.glBindTexture(GL.GL_TEXTURE_2D, texture)
    GL.glPixelStorei(GL.GL_UNPACK_ALIGNMENT, 1)
    GLU.gluBuild2DMipmaps(GL.GL_TEXTURE_2D, GL.GL_RGBA, image.width, image.height, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE,
                          np.asarray(image, dtype=np.uint8))
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MIN_FILTER, GL.GL_LINEAR_MIPMAP_LINEAR)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_MAG_FILTER, GL.GL_LINEAR)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_S, GL.GL_REPEAT)
    GL.glTexParameteri(GL.GL_TEXTURE_2D, GL.GL_TEXTURE_WRAP_T, GL.GL_REPEAT)
    GL.glBindTexture(GL.GL_TEXTURE_2D, 0)
    return texture


def corners(m):
    # The material's triangles as corner positions, normals (face normals when the file has none) and
    # texture coordinates (None without them).
    fmt = m.vertex_format.split("_")
    size = sum(int(part[1]) for part in fmt)
    data = np.array(m.vertices, dtype=F).reshape(-1, size)
    at, pos, nrm, tex = 0, None, None, None
    for part in fmt:
        n = int(part[1])
        if part[0] == "V":
            pos = data[:, at:at + n]
        elif part[0] == "N":
            nrm = data[:, at:at + n]
        elif part[0] == "T":
            tex = data[:, at:at + n]
        at += n
    if nrm is None:
        tri = pos.reshape(-1, 3, 3)
        face = np.cross(tri[:, 1] - tri[:, 0], tri[:, 2] - tri[:, 0])
        face /= np.maximum(np.linalg.norm(face, axis=1, keepdims=True), 1e-30)
        nrm = np.repeat(face, 3, axis=0)
    return pos, nrm, tex


def draw(req):
    scene = pywavefront.Wavefront(req["obj"], collect_faces=True, create_materials=True, parse=True)
    has_library = bool(scene.mtllibs)
    vertices = np.array(scene.vertices, dtype=F)[:, :3]
    w, h = req["width"], req["height"]
    view, projection = camera(vertices, w, h, req["turn"], req["limit"], req["sizeLimit"])

    fbo = GL.glGenFramebuffers(1)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, fbo)
    color, depth = GL.glGenRenderbuffers(2)
    GL.glBindRenderbuffer(GL.GL_RENDERBUFFER, color)
    GL.glRenderbufferStorageMultisample(GL.GL_RENDERBUFFER, 4, GL.GL_RGBA, SIDE, SIDE)
    GL.glFramebufferRenderbuffer(GL.GL_FRAMEBUFFER, GL.GL_COLOR_ATTACHMENT0, GL.GL_RENDERBUFFER, color)
    GL.glBindRenderbuffer(GL.GL_RENDERBUFFER, depth)
    GL.glRenderbufferStorageMultisample(GL.GL_RENDERBUFFER, 4, GL.GL_DEPTH_COMPONENT24, SIDE, SIDE)
    GL.glFramebufferRenderbuffer(GL.GL_FRAMEBUFFER, GL.GL_DEPTH_ATTACHMENT, GL.GL_RENDERBUFFER, depth)
    if GL.glCheckFramebufferStatus(GL.GL_FRAMEBUFFER) != GL.GL_FRAMEBUFFER_COMPLETE:
        sys.exit("incomplete multisample frame buffer")

    bg = [v * F(1.0 / 255.0) for v in req["background"]]
    GL.glClearColor(bg[0], bg[1], bg[2], 1.0)
    GL.glClear(GL.GL_COLOR_BUFFER_BIT | GL.GL_DEPTH_BUFFER_BIT)
    GL.glViewport(0, 0, w, h)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadMatrixf(projection)
    GL.glMatrixMode(GL.GL_MODELVIEW)
    GL.glLoadMatrixf(view)
    GL.glLightModeli(GL.GL_LIGHT_MODEL_LOCAL_VIEWER, 0)
    GL.glLightModeli(GL.GL_LIGHT_MODEL_TWO_SIDE, 1)
    GL.glLightModelfv(GL.GL_LIGHT_MODEL_AMBIENT, np.array(AMBIENT, dtype=F))
    for i, (direction, grey) in enumerate(LIGHTS):
        GL.glLightfv(GL.GL_LIGHT0 + i, GL.GL_POSITION, np.array(list(direction) + [0.0], dtype=F))
        GL.glLightfv(GL.GL_LIGHT0 + i, GL.GL_AMBIENT, np.zeros(4, dtype=F))
        GL.glLightfv(GL.GL_LIGHT0 + i, GL.GL_DIFFUSE, np.array([grey * 2] * 3 + [1.0], dtype=F))
        GL.glLightfv(GL.GL_LIGHT0 + i, GL.GL_SPECULAR, np.array([grey] * 3 + [1.0], dtype=F))
    GL.glDepthFunc(GL.GL_LEQUAL)
    GL.glEnable(GL.GL_DEPTH_TEST)
    GL.glEnable(GL.GL_ALPHA_TEST)
    GL.glAlphaFunc(GL.GL_GREATER, 0.0)
    GL.glEnable(GL.GL_BLEND)
    GL.glBlendFunc(GL.GL_SRC_ALPHA, GL.GL_ONE_MINUS_SRC_ALPHA)
    GL.glEnable(GL.GL_NORMALIZE)
    wire = req["wireframe"]
    if wire:
        GL.glDisable(GL.GL_CULL_FACE)
    else:
        GL.glEnable(GL.GL_CULL_FACE)
        GL.glCullFace(GL.GL_BACK)

    black = {"diffuse": [0, 0, 0, 1], "ambient": [0, 0, 0, 1], "specular": [0, 0, 0, 1],
             "emission": [0, 0, 0, 1], "shininess": 20.0}
    # Materials in name order, as the model reader keeps them; each draws its own triangles.
    materials = sorted(scene.materials.values(), key=lambda m: m.name)
    everything = [corners(m) for m in materials if m.vertices]

    def pass_(mat, pos, nrm, lines, tex=None, texture=0):
        for name, key in ((GL.GL_AMBIENT, "ambient"), (GL.GL_DIFFUSE, "diffuse"), (GL.GL_SPECULAR, "specular"),
                          (GL.GL_EMISSION, "emission")):
            GL.glMaterialfv(GL.GL_FRONT_AND_BACK, name, np.array(mat[key], dtype=F))
        GL.glMaterialf(GL.GL_FRONT_AND_BACK, GL.GL_SHININESS, mat["shininess"])
        GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_LINE if lines else GL.GL_FILL)
        lit = req["lighting"]
        if lit:
            GL.glEnable(GL.GL_LIGHTING)
            for i in range(len(LIGHTS)):
                GL.glEnable(GL.GL_LIGHT0 + i)
        else:
            GL.glDisable(GL.GL_LIGHTING)
        textured = bool(texture) and tex is not None
        if textured:
            GL.glEnable(GL.GL_TEXTURE_2D)
            GL.glBindTexture(GL.GL_TEXTURE_2D, texture)
        GL.glColor3f(1.0, 1.0, 1.0)
        GL.glBegin(GL.GL_TRIANGLES)
        for k, (p, n) in enumerate(zip(pos, nrm)):
            if lit:
                GL.glNormal3fv(n)
            if textured:
                GL.glTexCoord2fv(tex[k])
            GL.glVertex3fv(p)
        GL.glEnd()
        GL.glDisable(GL.GL_LIGHTING)
        GL.glDisable(GL.GL_TEXTURE_2D)
        GL.glBindTexture(GL.GL_TEXTURE_2D, 0)

    folder = os.path.dirname(req["obj"])
    textures = []
    for m, (pos, nrm, tex) in zip([m for m in materials if m.vertices], everything):
        texture = 0 if wire else texture_of(m, folder)
        textures += [texture] if texture else []
        pass_(black if wire else material_of(m, has_library), pos, nrm, wire, tex, texture)
    if req["edge"]:
        # The line pass draws the whole mesh in file order once per material entry.
        pos = np.concatenate([vertices[np.array(f)] for mesh in scene.mesh_list for f in mesh.faces])
        tri = pos.reshape(-1, 3, 3)
        face = np.cross(tri[:, 1] - tri[:, 0], tri[:, 2] - tri[:, 0])
        nrm = np.repeat(face, 3, axis=0)
        for _ in everything:
            pass_(black, pos, nrm, True)
    GL.glPolygonMode(GL.GL_FRONT_AND_BACK, GL.GL_FILL)
    if textures:
        GL.glDeleteTextures(textures)

    plain = GL.glGenFramebuffers(1)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, plain)
    resolved = GL.glGenRenderbuffers(1)
    GL.glBindRenderbuffer(GL.GL_RENDERBUFFER, resolved)
    GL.glRenderbufferStorage(GL.GL_RENDERBUFFER, GL.GL_RGBA8, SIDE, SIDE)
    GL.glFramebufferRenderbuffer(GL.GL_FRAMEBUFFER, GL.GL_COLOR_ATTACHMENT0, GL.GL_RENDERBUFFER, resolved)
    GL.glBindFramebuffer(GL.GL_READ_FRAMEBUFFER, fbo)
    GL.glBindFramebuffer(GL.GL_DRAW_FRAMEBUFFER, plain)
    GL.glBlitFramebuffer(0, 0, SIDE, SIDE, 0, 0, SIDE, SIDE, GL.GL_COLOR_BUFFER_BIT, GL.GL_NEAREST)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, plain)
    GL.glPixelStorei(GL.GL_PACK_ALIGNMENT, 1)
    raw = GL.glReadPixels(0, 0, w, h, GL.GL_RGBA, GL.GL_UNSIGNED_BYTE)
    ref = np.frombuffer(raw, dtype=np.uint8).reshape(h, w, 4)[::-1].astype(np.int32)
    GL.glBindFramebuffer(GL.GL_FRAMEBUFFER, 0)
    GL.glDeleteFramebuffers(2, [fbo, plain])
    GL.glDeleteRenderbuffers(3, [color, depth, resolved])
    for cap in (GL.GL_DEPTH_TEST, GL.GL_ALPHA_TEST, GL.GL_BLEND, GL.GL_NORMALIZE, GL.GL_CULL_FACE):
        GL.glDisable(cap)

    ours = load_plane(req["ours"]).astype(np.int32)[:, :, :3]  # noqa: F821 (from the plane prelude)
    d = np.abs(ours - ref[:, :, :3]).max(axis=2)
    covered = int((np.abs(ref[:, :, :3] - np.array(req["background"])).max(axis=2) > 0).sum())
    print(repr(float((d <= 2).mean())), int(d.max()), covered)


def obj_vertices(path):
    with open(path, encoding="latin-1") as f:
        return np.array([[float(t) for t in line.split()[1:4]] for line in f if line.startswith("v ")], dtype=F)


SAMPLES = ((0.375, 0.125), (0.875, 0.375), (0.125, 0.625), (0.625, 0.875))


def coverage(req):
    axes = np.array(req.get("axes", [1, 1, 1]), dtype=F)
    exported = req["coverage"]
    if req.get("export", True):
        exported = PREFIX + "/" + req["ours"] + ".obj"  # noqa: F821 (from the plane prelude)
        subprocess.run(["/usr/bin/assimp", "export", req["coverage"], exported], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    scene = pywavefront.Wavefront(exported, collect_faces=True, create_materials=True, parse=True)
    points = np.array(scene.vertices, dtype=F)[:, :3] * axes
    bounds = obj_vertices(req["bounds"]) if req.get("bounds") else points
    w, h = req["width"], req["height"]
    view, projection = camera(bounds, w, h, req["turn"], req["limit"], req["sizeLimit"])
    clip = np.hstack([points, np.ones((len(points), 1), dtype=F)]).astype(np.float64) @ view @ projection
    win = np.stack([(clip[:, 0] / clip[:, 3] + 1) * 0.5 * w, (clip[:, 1] / clip[:, 3] + 1) * 0.5 * h], axis=1)
    hit = np.zeros((h, w), bool)  # bottom row first
    for mesh in scene.mesh_list:
        for face in mesh.faces:
            if np.any(clip[list(face), 3] <= 0):
                continue
            a, b, c = win[face[0]], win[face[1]], win[face[2]]
            area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
            if area == 0 or float(req["cull"]) * area < 0:
                continue
            x0, x1 = int(max(0, np.floor(min(a[0], b[0], c[0])))), int(min(w - 1, np.ceil(max(a[0], b[0], c[0]))))
            y0, y1 = int(max(0, np.floor(min(a[1], b[1], c[1])))), int(min(h - 1, np.ceil(max(a[1], b[1], c[1]))))
            if x0 > x1 or y0 > y1:
                continue
            ys, xs = np.mgrid[y0:y1 + 1, x0:x1 + 1]
            for sx, sy in SAMPLES:
                px, py = xs + sx, ys + sy
                e = [((q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])) * np.sign(area)
                     for p, q in ((a, b), (b, c), (c, a))]
                hit[y0:y1 + 1, x0:x1 + 1] |= (e[0] >= 0) & (e[1] >= 0) & (e[2] >= 0)
    ours = load_plane(req["ours"]).astype(np.int32)[:, :, :3]  # noqa: F821 (from the plane prelude)
    mine = np.abs(ours - np.array(req["background"])).max(axis=2)[::-1] > 0
    union = int((mine | hit).sum())
    print(repr(float((mine & hit).sum() / union) if union else 0.0), int(mine.sum()), int(hit.sum()))


for line in sys.stdin:
    if line.strip():
        request = json.loads(line)
        coverage(request) if "coverage" in request else draw(request)
        sys.stdout.flush()
