/*
 * Lets C++ tests check files against a second implementation of the format, a Python module kept
 * as one raw string. To check a writer, a test passes its bytes to WriteBytes and the returned
 * path to Describe, then compares the KIND, TABLE and ROW lines that come back. To check a reader,
 * it gives Run a main part that builds intact or damaged files with the module's frame and table
 * helpers, and loads them with ReadBytes. Run sends the whole module each time, so only the files
 * on disk carry anything from one call to the next.
 */
#pragma once
// A decoder and fixture writer of the 3D data file in Python (struct, zlib), written from the frame and
// table layouts, independent of the C++ reader and writer.
#include <fstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace velkorfile {

// decode() reads 36 header bytes: magic, version, 16 kind bytes, flags, body length and the CRC-32
// of the body. The body holds the packed table count, the inflated size, the zlib size with its
// bytes, then the plain table count and the plain tables. The file, the inflated data and the body
// must each end exactly where reading stops, so surplus bytes fail just as missing ones do. A cell
// kind other than 201, 202 and those in SIZES raises an error, because without its size the next
// cell cannot be found.
constexpr const char* kPythonModule = R"PY(
import struct, sys, zlib

SIZES = {103: 4, 113: 4, 121: 4, 122: 8, 301: 8, 302: 12, 305: 24, 314: 128, 322: 32, 401: 16}

class Reader:
    def __init__(self, data):
        self.b, self.p = data, 0
    def take(self, n):
        if n > len(self.b) - self.p:
            raise ValueError('short')
        r = self.b[self.p:self.p + n]
        self.p += n
        return r
    def u32(self):
        return struct.unpack('<I', self.take(4))[0]
    def i32(self):
        return struct.unpack('<i', self.take(4))[0]
    def string(self):
        return self.take(self.u32()).decode('utf-8')

def value(r, kind):
    if kind in (201, 202):
        return r.take(r.u32()).hex() or '-'
    if kind == 103:
        return str(r.i32())
    if kind == 113:
        return str(r.u32())
    if kind in SIZES:
        return r.take(SIZES[kind]).hex()
    raise ValueError('kind %d' % kind)

def cell(r, shape, key, kind):
    if shape == 1:
        return [value(r, kind)]
    n = r.u32()
    out = [str(n)]
    for _ in range(n):
        if shape == 4:
            out.append(value(r, key))
        out.append(value(r, kind))
    return out

def table(r):
    label, version, n = r.string(), r.i32(), r.u32()
    cols = []
    for _ in range(n):
        name, shape = r.string(), r.i32()
        key = r.i32() if shape == 4 else None
        kind = r.i32()
        cols.append((name, shape, kind if key is None else key, kind))
    assert r.string() == 'table_begin'
    rows = [sum((cell(r, c[1], c[2], c[3]) for c in cols), []) for _ in range(r.u32())]
    assert r.string() == 'table_end'
    return label, version, cols, rows

def decode(data):
    r = Reader(data)
    assert r.take(4) == b'VKDF'
    assert r.u32() == 1
    kind = r.take(16).hex()
    assert r.u32() == 0
    length, crc = r.u32(), r.u32()
    body = r.take(length)
    assert zlib.crc32(body) == crc
    assert r.p == len(data)
    b = Reader(body)
    packed, inflated = b.u32(), b.u32()
    raw = zlib.decompress(b.take(b.u32()))
    assert len(raw) == inflated
    t = Reader(raw)
    tables = [table(t) for _ in range(packed)]
    assert t.p == len(raw)
    tables += [table(b) for _ in range(b.u32())]
    assert b.p == len(body)
    return kind, tables

# The tables of the scene presets as their writers must store them at version 1: (label, shape, key
# kind, value kind), the key kind only stored for maps (else the value kind stands there), and the checks
# of rows whose counts are fixed.
def single(name, kind):
    return (name, 1, kind, kind)

def array(name, kind):
    return (name, 2, kind, kind)

REF, U32, F32, F64, V2F, V3F, V3D, M44D, UUID, DATA, STR = 103, 113, 121, 122, 301, 302, 305, 314, 401, 202, 201
SCHEMAS = {
    'offscreen': [single('offscreen_data', DATA)],
    'texture_image': [single('offscreen', DATA)],
    'flyweight_data_uint32_array': [array('data', U32)],
    'flyweight_data_vector3_array': [array('data', V3F)],
    'flyweight_data_vector2_array': [array('data', V2F)],
    'flyweight_data_face_array': [array('data', REF)],
    'flyweight_data_weightinfo_map': [('data', 4, U32, F64)],
    'face_data': [array('vertex_index', U32)],
    'texture': [single('name', REF), single('texture_operation', U32), array('wrap_mode', U32), single('image', REF)],
    'material': [single('name', REF)] + [single(c, V3F) for c in ('ambient', 'diffuse', 'specular', 'emission')] +
                [single('opacity', F32), single('shininess', F32), array('texture', REF)],
    'vertex_array': [single(c, REF) for c in ('coordinate', 'normal', 'uv', 'next_link_index')],
    'face_array': [single('face_data', REF), single('material_index', REF)],
    'mesh': [single(c, REF) for c in ('name', 'nodename', 'location', 'vertex_array', 'face_array')] +
            [array('material_data', REF)],
    'shape': [single('name', REF), single('mesh_name', REF), array('deform_index', U32),
              array('deform_coordinate', V3F), array('deform_normal', V3F)],
    'skin': [single('bone_name', REF), single('mesh_name', REF), single('weight_info', REF),
             single('bind_matrix', M44D)],
    'node': [single('name', REF), single('parent_name', REF), single('location', REF), single('scale', V3D)],
    'preset_3d_item': [single('name', REF), single('uuid', UUID)] +
                      [array(c, REF) for c in ('rigid_node', 'mesh', 'bone_node', 'skin', 'shape')] +
                      [single('derived_model_kind', U32)],
    'preset_character_alignment': [single('location', REF), ('pose', 4, REF, REF)],
    'catalog_movable_node': [('displacement', 4, F64, REF)],
    'preset_displacement': [single('location', REF), single('rotation_pivot', V3D)],
    'bone_mapping_info': [single('preset', REF)],
    'preset_bonemappinginfo': [array('bone_group_pair', REF), ('src_name_matrix', 4, REF, M44D),
                               ('dst_name_matrix', 4, REF, M44D)],
    'catalog_info_base': [single('name', REF), single('comment', STR)],
    'catalog_catalog_info': [single('name', REF), single('uuid', UUID), single('comment', STR),
                             single('thumbnail', REF)],
    'catalog_info_angle': [single('common_info', REF), single('camera', REF), array('invisible_node_name', REF)],
    'catalog_info_alignment': [single('common_info', REF), single('location', REF), ('node_layout', 4, REF, REF)],
    'catalog_info_movable': [single('common_info', REF), ('movable_data', 4, REF, REF)],
    'catalog_angle': [single('catalog_data', REF), single('camera', REF), array('invisible_node', REF)],
    'catalog_alignment': [single('catalog_data', REF), single('object_location', REF), ('node_layout', 4, REF, REF)],
    'catalog_movable': [single('catalog_data', REF), ('preset', 4, REF, REF)],
    'catalog_info_form': [single('common_info', REF), array('mesh_data', REF)],
    'catalog_form': [single('catalog_data', REF), array('mesh_data', REF)],
    'catalog_info_pose': [single('common_info', REF), single('is_hand_pose', U32), ('bone_layout', 4, REF, REF)],
    'catalog_pose': [single('catalog_data', REF), single('is_hand_pose', U32), ('bone_layout', 4, REF, REF)],
    'catalog_info_situation': [single('common_info', REF)] + [single(c, UUID) for c in ('angle_id', 'form_id', 'layout_id')] +
                              [array('character_alignment', REF)],
    'catalog_situation': [single('catalog_cata', REF)] + [single(c, UUID) for c in ('angle_id', 'form_id', 'layout_id')] +
                         [array('character_alignment', REF)],
    'catalog_info_layout': [single('common_info', REF), ('location', 4, REF, REF), ('scale', 4, REF, V3D),
                            array('disabled_node_name', REF)],
    'catalog_layout': [single('catalog_cata', REF), ('location_data', 4, REF, REF), ('scale_data', 4, REF, V3D),
                       array('disable_data', REF)],
    'catalog_info_stage': [single('common_info', REF), array('node_data', REF)],
    'catalog_stage': [single('catalog_data', REF)] +
                     [array(c, REF) for c in ('node_data', 'angle', 'form', 'movable', 'layout', 'situation')],
    'preset_bullet_rigidbody': [single('name', REF), single('node_name', REF), single('shape', U32),
                                single('move_mode', U32), single('size', V3D), single('location', REF)] +
                               [single(c, F64) for c in ('mass', 'translate_damping', 'rotate_damping', 'restitution',
                                                         'friction')] +
                               [single('group_index', U32), single('target_index', U32),
                                single('node_description', STR)],
    'preset_bullet_constraint': [single(c, REF) for c in ('name', 'master_name', 'slave_name', 'location')] +
                                [single(c, V3D) for c in ('translate_limit_min', 'translate_limit_max',
                                                          'rotate_limit_min', 'rotate_limit_max',
                                                          'translate_stiffness', 'rotate_stiffness')],
    'preset_bullet_item': [array('rigid_body', REF), array('constraint', REF)],
    'preset_skirtcollision': [single('bone_name', REF), single('location', REF), single('radius', F64),
                              single('length', F64)],
    'preset_facearray': [single('belong_mesh_name', REF), array('indices', U32)],
    'preset_skirtnet': [array('coordinate', V3D), single('initworldlocation', REF)],
    'preset_skirt': [single('net', REF), array('face_array_set', REF), array('collision_array', REF)],
    'catalog_info_expression': [single('common_info', REF), single('base_texture', REF)],
    'catalog_info_expression_part': [single('common_info', REF), single('texture', REF)],
    'catalog_info_feature_point': [single('common_info', REF), single('refer_bone_name', REF), single('translate', V3D)],
    'catalog_info_body': [single('common_info', REF), single('is_integrated', U32)] +
                         [single(c, REF) for c in ('item_data', 'nnb_info', 'skirt', 'bullet')],
    'catalog_info_face': [single(c, REF) for c in ('common_info', 'item_data', 'expression_material_name', 'bullet')],
    'catalog_info_hair': [single(c, REF) for c in ('common_info', 'item_data', 'bullet')],
    'catalog_info_accessory': [single(c, REF) for c in ('common_info', 'item_data', 'refer_bone_name', 'bullet')],
    'catalog_expression_part': [single(c, REF) for c in ('catalog_data', 'texture', 'kind')],
    'catalog_expression': [single('catalog_data', REF), single('base_texture', REF), array('parts', REF)],
    'catalog_feature_point': [single('catalog_data', REF), single('refer_bone_name', REF), single('translation', V3D)],
    'catalog_face': [single('catalog_data', REF), single('item', REF), array('feature_point_list', REF),
                     array('expression_list', REF), single('bullet', REF), single('expression_material_name', REF)],
    'catalog_body': [single('catalog_data', REF), single('is_integrated', U32), single('item', REF),
                     array('feature_point_list', REF)] +
                    [single(c, REF) for c in ('bone_mapping_info', 'skirt_setting', 'bullet')],
    'catalog_hair': [single(c, REF) for c in ('catalog_data', 'item', 'bullet')],
    'catalog_accessory': [single(c, REF) for c in ('catalog_data', 'item', 'refer_bone_name', 'bullet')],
    'preset_character': [single(c, UUID) for c in ('body_id', 'face_id', 'hair_id')] + [('accessory_id', 3, UUID, UUID)],
    'catalog_info_motion': [single('common_info', REF), single('motion_data', DATA)],
    'catalog_motion': [single('catalog_data', REF), single('motion_data', DATA)],
    'catalog_info_character': [single('common_info', REF), single('default_light_enable', U32),
                               single('init_preset', REF)],
    'catalog_character': [single('catalog_data', REF)] +
                         [array(c, REF) for c in ('body_part', 'face_part', 'hair_part', 'accessory', 'pose', 'motion')] +
                         [single('init_preset', REF), single('default_light_enable', U32)],
    'catalog_info_3d_object': [single('common_info', REF), single('item_data', REF)],
    'catalog_object': [single('catalog_data', REF), single('item', REF)] +
                      [array(c, REF) for c in ('form', 'layout', 'movable', 'motion')],
    'catalog_bank': [array(c, REF) for c in ('character', 'object', 'stage')],
}
# The version each table is written at, where it is not 1.
VERSIONS = {'preset_skirtnet': 2}
# Where the row references of the catalog tables point: column index -> table (a map column: its keys'
# table, then its values' table). Every reference a writer stores lies inside its table or is -1.
REFERS = {
    'catalog_info_base': {0: 'name'},
    'catalog_catalog_info': {0: 'name', 3: 'offscreen'},
    'catalog_info_angle': {0: 'catalog_info_base', 1: 'camera_preset', 2: 'name'},
    'catalog_info_alignment': {0: 'catalog_info_base', 1: 'location', 2: ('name', 'location')},
    'catalog_info_movable': {0: 'catalog_info_base', 1: ('name', 'catalog_movable_node')},
    'catalog_angle': {0: 'catalog_catalog_info', 1: 'camera_preset', 2: 'name'},
    'catalog_alignment': {0: 'catalog_catalog_info', 1: 'location', 2: ('name', 'location')},
    'catalog_movable': {0: 'catalog_catalog_info', 1: ('name', 'catalog_movable_node')},
    'catalog_info_form': {0: 'catalog_info_base', 1: 'mesh'},
    'catalog_form': {0: 'catalog_catalog_info', 1: 'mesh'},
    'catalog_info_pose': {0: 'catalog_info_base', 2: ('name', 'location')},
    'catalog_pose': {0: 'catalog_catalog_info', 2: ('name', 'location')},
    'catalog_info_situation': {0: 'catalog_info_base', 4: 'preset_character_alignment'},
    'catalog_situation': {0: 'catalog_catalog_info', 4: 'preset_character_alignment'},
    'catalog_info_layout': {0: 'catalog_info_base', 1: ('name', 'location'), 2: ('name', None), 3: 'name'},
    'catalog_layout': {0: 'catalog_catalog_info', 1: ('name', 'location'), 2: ('name', None), 3: 'name'},
    'catalog_info_stage': {0: 'catalog_info_base', 1: 'node'},
    'catalog_stage': {0: 'catalog_catalog_info', 1: 'node', 2: 'catalog_angle', 3: 'catalog_form',
                      4: 'catalog_movable', 5: 'catalog_layout', 6: 'catalog_situation'},
    'preset_bullet_rigidbody': {0: 'name', 1: 'name', 5: 'location'},
    'preset_bullet_constraint': {0: 'name', 1: 'name', 2: 'name', 3: 'location'},
    'preset_bullet_item': {0: 'preset_bullet_rigidbody', 1: 'preset_bullet_constraint'},
    'preset_skirtcollision': {0: 'name', 1: 'location'},
    'preset_facearray': {0: 'name'},
    'preset_skirtnet': {1: 'location'},
    'preset_skirt': {0: 'preset_skirtnet', 1: 'preset_facearray', 2: 'preset_skirtcollision'},
    'catalog_info_expression': {0: 'catalog_info_base', 1: 'texture'},
    'catalog_info_expression_part': {0: 'catalog_info_base', 1: 'texture'},
    'catalog_info_feature_point': {0: 'catalog_info_base', 1: 'name'},
    'catalog_info_body': {0: 'catalog_info_base', 2: 'preset_3d_item', 3: 'bone_mapping_info', 4: 'preset_skirt',
                          5: 'preset_bullet_item'},
    'catalog_info_face': {0: 'catalog_info_base', 1: 'preset_3d_item', 2: 'name', 3: 'preset_bullet_item'},
    'catalog_info_hair': {0: 'catalog_info_base', 1: 'preset_3d_item', 2: 'preset_bullet_item'},
    'catalog_info_accessory': {0: 'catalog_info_base', 1: 'preset_3d_item', 2: 'name', 3: 'preset_bullet_item'},
    'catalog_expression_part': {0: 'catalog_catalog_info', 1: 'texture', 2: 'name'},
    'catalog_expression': {0: 'catalog_catalog_info', 1: 'texture', 2: 'catalog_expression_part'},
    'catalog_feature_point': {0: 'catalog_catalog_info', 1: 'name'},
    'catalog_face': {0: 'catalog_catalog_info', 1: 'preset_3d_item', 2: 'catalog_feature_point',
                     3: 'catalog_expression', 4: 'preset_bullet_item', 5: 'name'},
    'catalog_body': {0: 'catalog_catalog_info', 2: 'preset_3d_item', 3: 'catalog_feature_point',
                     4: 'bone_mapping_info', 5: 'preset_skirt', 6: 'preset_bullet_item'},
    'catalog_hair': {0: 'catalog_catalog_info', 1: 'preset_3d_item', 2: 'preset_bullet_item'},
    'catalog_accessory': {0: 'catalog_catalog_info', 1: 'preset_3d_item', 2: 'name', 3: 'preset_bullet_item'},
    'catalog_info_motion': {0: 'catalog_info_base'},
    'catalog_motion': {0: 'catalog_catalog_info'},
    'catalog_info_character': {0: 'catalog_info_base', 2: 'preset_character'},
    'catalog_character': {0: 'catalog_catalog_info', 1: 'catalog_body', 2: 'catalog_face', 3: 'catalog_hair',
                          4: 'catalog_accessory', 5: 'catalog_pose', 6: 'catalog_motion', 7: 'preset_character'},
    'catalog_info_3d_object': {0: 'catalog_info_base', 1: 'preset_3d_item'},
    'catalog_object': {0: 'catalog_catalog_info', 1: 'preset_3d_item', 2: 'catalog_form', 3: 'catalog_alignment',
                       4: 'catalog_movable', 5: 'catalog_motion'},
    'catalog_bank': {0: 'catalog_character', 1: 'catalog_object', 2: 'catalog_stage'},
}

def check_references(tables):
    counts = dict((t[0], len(t[3])) for t in tables)
    def inside(table, ref):
        assert ref == -1 or 0 <= ref < counts.get(table, 0), (table, ref)
    for label, version, cols, rows in tables:
        if label not in REFERS or version != VERSIONS.get(label, 1):
            continue
        for row in rows:
            at = 0
            for i, (name, shape, key, kind) in enumerate(cols):
                target = REFERS[label].get(i)
                if shape == 1:
                    if target:
                        inside(target, int(row[at]))
                    at += 1
                    continue
                n = int(row[at])
                cells = row[at + 1:at + 1 + (2 * n if shape == 4 else n)]
                at += 1 + len(cells)
                if shape == 4:
                    keys = [int(k) for k in cells[0::2]]
                    assert keys == sorted(set(keys)), (label, keys)
                    for k, v in zip(keys, cells[1::2]):
                        inside(target[0], k)
                        if target[1]:
                            inside(target[1], int(v))
                elif target:
                    for v in cells:
                        inside(target, int(v))
# Cells whose element count a writer always stores the same: column index -> count (the cells before
# them are single values, one word each in a described row).
FIXED_COUNTS = {'face_data': {0: 4}, 'texture': {2: 2}, 'material': {7: 4}, 'preset_skirtnet': {0: 112}}

# A motion cell is empty or a whole binary motion document: signature, tag, CRC-32 of the tree body.
MOTION_CELLS = {'catalog_motion': 1, 'catalog_info_motion': 1}

def check_motion_cell(label, hexed):
    if hexed == '-':
        return
    b = bytes.fromhex(hexed)
    assert len(b) >= 16 and b[:8] == b'cmt 0100' and b[8:12] == b'binc', (label, b[:16])
    assert struct.unpack('<I', b[12:16])[0] == zlib.crc32(b[16:]) & 0xFFFFFFFF, label

def check(label, version, cols, rows):
    if label not in SCHEMAS or version != VERSIONS.get(label, 1):
        return
    assert cols == SCHEMAS[label], (label, cols)
    if label in MOTION_CELLS:
        for row in rows:
            check_motion_cell(label, row[MOTION_CELLS[label]])
    for column, count in FIXED_COUNTS.get(label, {}).items():
        for row in rows:
            assert row[column] == str(count), (label, row)

def describe(path):
    kind, tables = decode(open(path, 'rb').read())
    check_references(tables)
    print('KIND', kind)
    for label, version, cols, rows in tables:
        check(label, version, cols, rows)
        print('TABLE', label, version, ' '.join('%s/%d/%d/%d' % c for c in cols), len(rows))
        for row in rows:
            print('ROW', ' '.join(row))

def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)

def s(text):
    b = text.encode('utf-8')
    return u32(len(b)) + b

def schema(label, version, cols):
    out = s(label) + u32(version) + u32(len(cols))
    for name, shape, key, kind in cols:
        out += s(name) + u32(shape) + (u32(key) if shape == 4 else b'') + u32(kind)
    return out

def tab(label, version, cols, rows, count=None):
    return (schema(label, version, cols) + s('table_begin') + u32(len(rows) if count is None else count) +
            b''.join(rows) + s('table_end'))

def frame(kind_hex, packed, plain=(), magic=b'VKDF', version=1, flags=0, crc_delta=0, length_delta=0,
          cut_zlib=0, plain_count=None, inflated_delta=0):
    raw = b''.join(packed)
    z = zlib.compress(raw)
    if cut_zlib:
        z = z[:-cut_zlib]
    body = (u32(len(packed)) + u32(len(raw) + inflated_delta) + u32(len(z)) + z +
            u32(len(plain) if plain_count is None else plain_count) + b''.join(plain))
    return (magic + u32(version) + bytes.fromhex(kind_hex) + u32(flags) + u32(len(body) + length_delta) +
            u32(zlib.crc32(body) + crc_delta) + body)

def d(*values):
    return b''.join(struct.pack('<d', v) for v in values)

def f(*values):
    return b''.join(struct.pack('<f', v) for v in values)

NAME_COLS = [('string', 4, 113, 201), ('uuid', 1, 401, 401)]
LOCATION_COLS = [('position', 1, 305, 305), ('rotation', 1, 322, 322)]
CAMERA_COLS = (LOCATION_COLS + [single('target_distance', F64), single('up_guide', V3F), single('twist', F64)] +
               [single('frustum_' + c, F64) for c in ('near', 'far', 'left', 'right', 'bottom', 'top')] +
               [single('is_orthographic', U32)])

def camera_row(distance, near, far, left, right, bottom, top, ortho):
    return (d(0, 0, 0, 1, 0, 0, 0, distance) + f(0, 0, 1) + d(0, near, far, left, right, bottom, top) +
            u32(1 if ortho else 0))

def location_row(x, y, z):
    return d(x, y, z, 1, 0, 0, 0)

def i32s(*values):
    return b''.join(struct.pack('<i', v) for v in values)

def name_row(uuid_hex, *texts):
    out = u32(len(texts))
    for i, t in enumerate(texts):
        out += u32(i) + s(t)
    return out + bytes.fromhex(uuid_hex)
)PY";

// Runs the module with a main part; each line of input is handed to it as sys.stdin.
inline std::vector<std::string> Run(const std::string& main, const std::vector<std::string>& lines = {"-"}) {
    // The module only defines names, so the main part placed after it can use all of them, and the
    // line break keeps the two apart. What main prints comes back line by line. Its helpers allow
    // wrong values on purpose: u32 masks to 32 bits, so a length_delta of -1 or a checksum that
    // overflows by crc_delta still packs. In frame(), cut_zlib is tested first because z[:-0]
    // would be empty, and plain_count is compared with None so that a count of 0 can be forced. A
    // main part that reads no input can leave lines at its default.
    return testkit::RunPython(std::string(kPythonModule) + "\n" + main, lines);
}

// A text as UTF-8 bytes, to compare against the decoder's output.
inline std::string Text(const Zantor::ZTString& s) {
    // value() prints a string cell as the hex of its UTF-8 bytes, or as a dash when it is empty,
    // so this result has to be turned into hex before it can match a cell. For example, a row with
    // an array of the one string x and a map from key 3 to a vector starts with ROW 1 78 1 3: the
    // element count, the hex of x, the entry count and the key. Labels and column names in TABLE
    // lines are plain text and compare directly.
    Zantor::ZTData utf8;
    Zantor::StringToUTF8(utf8, s);
    // The length is passed along so that a zero byte within the text does not end it early. The
    // characters are copied into the result before utf8 is destroyed.
    return std::string(reinterpret_cast<const char*>(utf8.GetBytes()), size_t(utf8.GetSize()));
}

// Stores the bytes under the running test's prefix and returns the full path, ready for Describe.
// A second call with the same name under the same prefix replaces the first file, so files needed
// together must have different names.
inline std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The prefix serves as a directory and has to exist already, since opening an ofstream creates
    // the file but no folders.
    const std::string path = testkit::CurrentPrefix() + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path reaches a Python process that opens the file. Binary mode keeps a 0x0a byte from
    // being turned into a line break pair on Windows, which would shift all later offsets and
    // spoil the checksum. An empty vector leaves an empty file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Loads a whole file, such as a fixture written by a main part, for a C++ import stream to read
// from memory. A file that is empty or cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    // Binary mode, as for writing: on Windows, text mode would alter line breaks and could stop at
    // a 0x1a byte.
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators hand over each raw byte, where istream_iterator would drop those
    // that look like white space. Each char becomes an unsigned byte, so 0xff arrives as 255 even
    // where char is signed.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoder's description of a file: a KIND line, then per table a TABLE line and its ROW lines.
inline std::vector<std::string> Describe(const std::string& path) {
    // describe() prints only after decode() and check_references() have passed. check() then
    // compares a table's columns with SCHEMAS if it knows the label and the version is the listed
    // one, 2 for preset_skirtnet and 1 otherwise; other tables are printed without that
    // comparison. A change to a writer's columns therefore needs the same change in SCHEMAS, and
    // in REFERS, FIXED_COUNTS and MOTION_CELLS, which address columns by index. In material, seven
    // single cells precede texture, so its element count is word 7 of the row. The path is read as
    // one line and stripped, so it must not contain a line break or begin or end with a space.
    return Run("for line in sys.stdin:\n    describe(line.strip())\n", {path});
}

} // namespace velkorfile
