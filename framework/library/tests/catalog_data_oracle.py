# An independent model of the catalog data object's walks and kind tests over groups and items.
# Commands on stdin, one a line, each answered by one line:
#   G seed path          -> writes a random catalog document; "ok"
#   Q path query args... -> the answer of the query over that document (see answer())
import random, sys
import xml.etree.ElementTree as ET

CHARACTER = ['character', 'character_v2', 'character_v3', 'character_v4']
ROOM = ['room', 'room_v2', 'room_v3', 'room_v4']
SMALL = ['smallobject', 'smallobject_v3', 'smallobject_v4']
OBJECT3D = CHARACTER + ROOM + SMALL
GROUP3D = ['character', 'character_v2', 'character_v3', 'room', 'room_v2', 'room_v3', 'smallobject',
           'smallobject_v3', 'other_3dmodel']
V4 = ['character_v4', 'smallobject_v4', 'room_v4']
PARTS = ['facepresetbase', 'facepresetupper', 'facepresetlower', 'body', 'hair', 'accessory', 'smallobjectparts',
         'transformpreset', 'movablepreset', 'roomparts', 'materialpreset', 'anglepreset', 'layoutpreset',
         'situationpreset']
COUNTED = OBJECT3D + ['other_3dmodel']
STOPS = ['material', 'smallobjectparts', 'facepreset', 'roomparts']
EARLY = ['0.9.%d' % i for i in range(10)] + ['1.0.0']
UUIDS = ['u%d' % i for i in range(10)]

GROUP_TYPES = OBJECT3D + ['group', 'group', 'material', 'material', 'other_3dmodel', 'facepreset', 'x',
                          'smallobjectparts', 'roomparts']
ITEM_TYPES = PARTS + ['motion', 'pose', 'brush', 'character', 'room', 'hair', 'pose']


class Node:
    def __init__(self, tag, name, uuid, typ, server, reserve, tool, parent):
        self.tag, self.name, self.uuid, self.type = tag, name, uuid, typ
        self.server, self.reserve, self.tool, self.parent = server, reserve, tool, parent
        self.children, self.serial = [], ''
        self.ov, self.om = 0, 0


# ---- random documents ----

def generate(seed, path):
    r = random.Random(seed)
    counter = [0]

    def entry(parent, tag, depth):
        counter[0] += 1
        e = ET.SubElement(parent, tag)
        e.set('uuid', r.choice(UUIDS))
        ET.SubElement(e, 'tool').set('version', r.choice(['', '1.0.0', '0.9.5', '2.0.0']))
        if r.random() < 0.4:
            ET.SubElement(e, 'group_id' if tag == 'group' else 'item_id').text = 's%d' % counter[0]
        ET.SubElement(e, 'type').text = r.choice(GROUP_TYPES if tag == 'group' else ITEM_TYPES)
        ET.SubElement(e, 'name').text = 'n%d' % counter[0]
        ET.SubElement(e, 'reserveId').text = str(r.choice([0, 0, 0, 3, 5, -2]))
        if tag == 'group':
            if depth < 3:
                for _ in range(r.randint(0, 2)):
                    entry(e, 'group', depth + 1)
            n = r.randint(0, 3)
            if n:
                items = ET.SubElement(e, 'items')
                for _ in range(n):
                    entry(items, 'item', depth + 1)

    root = ET.Element('archive')
    ET.SubElement(root, 'version').text = '2.1.1'
    c = ET.SubElement(root, 'catalog')
    c.set('uuid', r.choice(UUIDS))
    ET.SubElement(c, 'type').text = r.choice(['catalog', 'material', 'document', 'catalog'])
    ET.SubElement(c, 'name').text = 'cat'
    groups = ET.SubElement(c, 'groups')
    for _ in range(r.randint(1, 4)):
        entry(groups, 'group', 1)
    ET.ElementTree(root).write(path, encoding='utf-8', xml_declaration=True)


# ---- the model ----

def load(path):
    def text(e, name):
        x = e.find(name)
        return x.text or '' if x is not None else ''

    def build(e, parent):
        tool = e.find('tool')
        n = Node(e.tag, text(e, 'name'), e.get('uuid', ''), text(e, 'type'),
                 text(e, 'group_id' if e.tag == 'group' else 'item_id'), int(text(e, 'reserveId') or 0),
                 tool.get('version', '') if tool is not None else '', parent)
        subs = [build(g, n) for g in e.findall('group')]
        for items in e.findall('items'):
            subs += [build(i, n) for i in items.findall('item')]
        n.children = subs
        return n

    c = ET.parse(path).getroot().find('catalog')
    cat = Node('catalog', 'cat', c.get('uuid', ''), text(c, 'type'), '', 0, '', None)
    cat.children = [build(g, cat) for g in c.find('groups').findall('group')]
    return cat


def below(start):
    out = []
    for c in start.children:
        out.append(c)
        out += below(c)
    return out


def preorder(start):
    return [start] + below(start)


def find(cat, uuid):
    if uuid == '':
        return cat
    for e in preorder(cat):
        if e.uuid == uuid:
            return e
    return None


def groups(start):
    return [e for e in below(start) if e.tag == 'group']


def items(start):
    return [e for e in below(start) if e.tag == 'item']


def number(cat):
    for i, e in enumerate(groups(cat) + items(cat)):
        e.serial = str(i + 1)


def by_serial(cat, serial):
    if serial == '':
        return cat
    for e in preorder(cat):
        if e.serial == serial:
            return e
    return None


def group_of(cat, uuid):
    e = find(cat, uuid)
    return e if e is not None and e.tag == 'group' else None


def item_of(cat, uuid):
    e = find(cat, uuid)
    return e if e is not None and e.tag == 'item' else None


def is_part_item(cat, uuid):
    i = item_of(cat, uuid)
    if i is None:
        return False
    if i.type in PARTS:
        return True
    if i.type in ('motion', 'pose'):
        return i.parent is None or i.parent.type != 'material'
    return False


def is_model_element(cat, uuid):
    e = find(cat, uuid)
    if e is None:
        return False
    if e.tag == 'group':
        return e.type in OBJECT3D
    if e.tag == 'item':
        return not is_part_item(cat, uuid)
    return False


def kinds(cat, uuid):
    g, i = group_of(cat, uuid), item_of(cat, uuid)
    gt = g.type if g else None
    later = g is not None and g.tool not in EARLY
    bits = [g is not None and gt in GROUP3D, g is not None and gt in CHARACTER, g is not None and gt in ROOM,
            g is not None and gt in SMALL, g is not None and gt in OBJECT3D, g is not None and gt in V4,
            g is not None and gt in ('character_v2', 'character_v3'), g is not None and gt in ('room_v2', 'room_v3'),
            later,
            g is not None and ((gt in ('character', 'character_v2', 'character_v3') and later)
                               or gt in ('smallobject', 'smallobject_v3')),
            i is not None and i.type == 'character', i is not None and i.type == 'room',
            is_part_item(cat, uuid), is_model_element(cat, uuid)]
    return ''.join('1' if b else '0' for b in bits)


def enclosing(cat, uuid):
    e = find(cat, uuid)
    while e is not None and e is not cat:
        if e.tag == 'group' and e.type == 'group':
            return e.name
        e = e.parent
    return ''


def model_group(cat, uuid):
    if uuid == '':
        return ''
    e = find(cat, uuid)
    up = e.parent if e is not None else None
    while up is not None:
        if up.tag == 'group' and up.type in OBJECT3D:
            return up.uuid
        up = up.parent
    return ''


def model_path(cat, e):
    out = []
    while True:
        if e.tag == 'group' and e.type in STOPS:
            out.append(e)
            return out
        if e.tag not in ('group', 'item'):
            return out
        if e.parent is None:
            return out
        out.append(e)
        if is_model_element(cat, e.uuid):
            return out
        e = e.parent


def not_sent(e):
    return e.server == '' and e.reserve == 0


def unsent(cat, uuid):
    out, start = [], cat
    if uuid != '':
        e = find(cat, uuid)
        if e is None or e.tag not in ('group', 'item'):
            return out
        start = e
        if e.tag == 'group':
            if not_sent(e):
                out.append(e.uuid)
        elif not_sent(e):
            if e.parent is None:
                return out
            out.append(e.parent.uuid)
            start = e.parent
    return out + [e.uuid for e in groups(start) + items(start) if not_sent(e)]


def reservations(cat, uuid):
    out = []
    e = find(cat, uuid) if uuid != '' else None
    if e is not None and e.tag in ('group', 'item') and e.reserve != 0:
        out.append(str(e.reserve))
    start = e if e is not None else cat
    for x in items(start) + groups(start):
        if x.reserve != 0 and str(x.reserve) not in out:
            out.append(str(x.reserve))
    return out


def unwrap(s):
    return s[1:-1] if len(s) >= 2 else ''


def answer(cat, q):
    op, args = q[0], q[1:]
    arg = args[0] if args else ''
    if arg == '-':
        arg = ''
    names = lambda es: ','.join(e.name for e in es)
    if op == 'FIND':
        e = find(cat, arg)
        return e.name if e else 'null'
    if op == 'KINDS': return kinds(cat, arg)
    if op == 'ENCL': return enclosing(cat, arg)
    if op == 'MODELGROUP': return model_group(cat, arg)
    if op == 'UNSENT': return ','.join(unsent(cat, arg))
    if op == 'RESERV': return ','.join(reservations(cat, arg))
    if op == 'CONTAINS': return '1' if any(e.uuid == arg for e in groups(cat) + items(cat)) else '0'
    if op == 'GROUPS': return names(groups(cat))
    if op == 'ITEMS': return names(items(cat))
    if op == 'BOTH': return names([e for e in below(cat) if e.tag in ('group', 'item')])
    if op == 'BYTYPE': return names([e for e in below(cat) if e.tag in ('group', 'item') and e.type == arg])
    if op == 'NUMBER':
        number(cat)
        return ','.join('%s=%s' % (e.name, e.serial) for e in below(cat))
    if op == 'COUNT':
        if cat.type != 'catalog':
            return '0'
        # A model counts once; an outermost material group counts its items, those of models inside it
        # not. A material group inside another counts through the outer one.
        def above(e, top=None):
            up = e.parent
            while up is not None and up is not top:
                yield up
                up = up.parent
        n = 0
        for g in groups(cat):
            if g.type in COUNTED:
                n += 1
            elif g.type == 'material' and not any(u.tag == 'group' and u.type == 'material' for u in above(g)):
                n += sum(1 for i in items(g) if not any(u.tag == 'group' and u.type in COUNTED for u in above(i, g)))
        return str(n)
    if op == 'SINGLE':
        return '0' if cat.type == 'catalog' else str(int(sum(g.type in COUNTED for g in groups(cat)) == 1))
    if op == 'SINGLELEGACY':
        if cat.type == 'catalog':
            return '0'
        ch = sum(g.type in ('character_v2', 'character_v3') for g in groups(cat))
        sm = sum(g.type in ('smallobject', 'smallobject_v3') for g in groups(cat))
        return str(int((ch, sm) in ((1, 0), (0, 1))))
    if op == 'BYRES':
        v = int(arg)
        return ','.join(e.uuid for e in items(cat) + groups(cat) if e.reserve == v)
    if op == 'GROUPNAMES':
        gs = [e for e in below(cat) if e.tag == 'group' and e.type == 'group']
        return ','.join(e.name for e in gs) + '/' + ','.join(e.uuid for e in gs)
    if op == 'MODELPATH':
        e = next(x for x in preorder(cat) if x.name == arg)
        return names(model_path(cat, e))
    if op == 'SERIALS':
        number(cat)
        if arg == '':
            return ''
        out = []
        for part in arg.split(','):
            e = by_serial(cat, unwrap(part))
            out.append('"%s"' % (e.uuid if e is not None else ''))
        return ','.join(out)
    if op == 'SWITCH':
        number(cat)
        text, uuid = arg, (args[1] if len(args) > 1 and args[1] != '-' else '')
        mark = 0
        if text != '':
            if uuid == '':
                mark = 1
            else:
                e = find(cat, uuid)
                if e is not None:
                    e.om = 1
            for line in text.split('%0A'):
                fields = line.split(',')
                if len(fields) < 2:
                    continue
                e = by_serial(cat, unwrap(fields[0]))
                if e is None:
                    continue
                e.ov = int(unwrap(fields[1]) == '1')
                e.om = 1
        return str(mark) + ':' + ','.join('%s=%d%d' % (e.name, e.ov, e.om) for e in preorder(cat) if e.om)
    return '?'


for line in sys.stdin:
    parts = line.rstrip('\n').split(' ')
    if parts[0] == 'G':
        generate(int(parts[1]), parts[2])
        print('ok')
    elif parts[0] == 'Q':
        print(answer(load(parts[1]), parts[2:]))
    sys.stdout.flush()
