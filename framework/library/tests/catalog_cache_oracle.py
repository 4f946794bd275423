# An independent model of the catalog cache layout, written from its tables: a decoder, an encoder, and
# the projection of an archive read from XML (by the catalog XML model beside this file) onto what a
# cache holds. Commands on stdin, one a line, each answered by one line:
#   L dir          -> loads the XML model from dir; answers "ok"
#   D path         -> the dump of the tree the cache at path holds, or "fail"
#   X path         -> the dump of the cached part of the archive in the XML file at path
#   E seed path    -> writes a cache of a random archive made from seed; answers "ok"
#   T count path   -> writes an archive of count member groups and a cache of it; answers "ok"
import struct, sys

M = {}

LISTS = ('description', 'thumbnail', 'metadata', 'zeldata', 'data')
ORDER = {'archive': ['catalog', 'files'],
         'catalog': ['description', 'thumbnail', 'metadata', 'zeldata', 'group'],
         'group': ['description', 'thumbnail', 'metadata', 'zeldata', 'data', 'group', 'item'],
         'item': ['thumbnail', 'data', 'metadata', 'zeldata', 'description']}


def load(folder):
    src = open(folder + '/catalog_xml_oracle.py', encoding='utf-8').read()
    src = src[:src.rindex('\nmain()')]
    exec(compile(src, 'catalog_xml_oracle.py', 'exec'), M)


def h(s):
    return s.encode('utf-16-be', 'surrogatepass').hex()


def hl(items):
    return '%d[' % len(items) + ','.join(h(x) for x in items) + ']'


# ---- projection: what a cache keeps of an archive ----

def project(n):
    tag = n['tag']
    fields = list(n['f'])
    if tag in ('group', 'item'):
        d = dict(fields)
        fields = [(k, d['exportable'] if k == 'exportPresent' else v) for k, v in fields]
    children = []
    for c in n['c']:
        if c['tag'] not in ORDER.get(tag, []):
            continue
        if c['tag'] in LISTS and dict(c['f'])['refs'].startswith('0['):
            continue
        if c['tag'] == 'files' and dict(c['f'])['entries'] == '[]':
            continue
        children.append(project(c))
    children.sort(key=lambda c: ORDER[tag].index(c['tag']))
    return {'tag': tag, 'f': fields, 'c': children}


# ---- decoding ----

class Short(Exception):
    pass


class Decoder:
    def __init__(self, data):
        self.d, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.d):
            raise Short()
        b = self.d[self.at:self.at + n]
        self.at += n
        return b

    def num(self):
        return struct.unpack('<i', self.take(4))[0]

    def text(self, previous=''):
        n = struct.unpack('<H', self.take(2))[0]
        return self.take(n).decode('utf-8') if n else previous

    def flag(self):
        return '1' if self.text() == '1' else '0'

    def mods(self):
        return ''.join(self.flag() for _ in range(4))

    def tool(self):
        return [self.text(), self.text(), self.text()]

    def lst(self, tag):
        n = self.num()
        if n <= 0:
            return None
        reg = self.text()
        return {'tag': tag, 'f': [('reg', h(reg)), ('refs', hl([self.text() for _ in range(n)]))], 'c': []}

    def entry(self, tag):
        reg, ver, uuid, parent, m = self.text(), self.text(), self.text(), self.text(), self.mods()
        tool, typ, typever, user, server = self.tool(), self.text(), self.text() or '1.0.0', self.text(), self.text()
        kids = []
        if tag == 'group':
            kids.append(self.lst('description'))
        name, created, modified = self.text(), self.text(), self.text()
        required, eep, exportable, reserve_id, wait = self.flag(), self.flag(), self.flag(), self.num(), self.flag()
        order = ['thumbnail', 'metadata', 'zeldata', 'data'] if tag == 'group' else \
            ['thumbnail', 'data', 'metadata', 'zeldata', 'description']
        kids += [self.lst(t) for t in order]
        if tag == 'group':
            kids += [self.entry('group') for _ in range(self.num())]
            kids += [self.entry('item') for _ in range(self.num())]
        fields = [('reg', h(reg)), ('m', m), ('ver', h(ver)), ('uuid', h(uuid)), ('parentUuid', h(parent)),
                  ('tool', hl(tool)), ('userId', h(user)), ('serverId', h(server)), ('type', h(typ)),
                  ('typeVer', h(typever)), ('name', h(name)), ('created', h(created)), ('modified', h(modified)),
                  ('required', required), ('eep', eep), ('exportable', exportable), ('exportPresent', exportable),
                  ('reserveId', str(reserve_id)), ('reserveWait', wait)]
        node = {'tag': tag, 'f': fields, 'c': [k for k in kids if k]}
        node['c'].sort(key=lambda c: ORDER[tag].index(c['tag']))
        return node

    def catalog(self):
        reg, ver, uuid, m = self.text(), self.text(), self.text(), self.mods()
        content, origin, url, user = self.text(), self.text(), self.text(), self.text()
        tool, typ = self.tool(), self.text()
        readonly, share, uploadable, licensed, eep = (self.flag() for _ in range(5))
        name, created, modified = self.text(), self.text(), self.text()
        kids = [self.lst(t) for t in ('description', 'thumbnail', 'metadata', 'zeldata')]
        kids += [self.entry('group') for _ in range(self.num())]
        fields = [('reg', h(reg)), ('m', m), ('ver', h(ver)), ('uuid', h(uuid)), ('contentId', h(content)),
                  ('originContentId', h(origin)), ('url', h(url)), ('userId', h(user)), ('type', h(typ)),
                  ('readonly', readonly), ('shareEdit', share), ('uploadable', uploadable), ('licensed', licensed),
                  ('eep', eep), ('tool', hl(tool)), ('name', h(name)), ('created', h(created)),
                  ('modified', h(modified))]
        return {'tag': 'catalog', 'f': fields, 'c': [k for k in kids if k]}

    def files(self):
        n = self.num()
        if n <= 0:
            return None
        reg = self.text()
        entries = {}
        for _ in range(n):
            fid, mime, enc, doc = self.text(), self.text(), self.text('false'), self.text('false')
            paths = [self.text() for _ in range(self.num())]
            if doc != 'true':
                paths = [p if './' in p else './' + p for p in paths]
                paths = [p.replace('/', '\\') for p in paths]
            entries[fid] = [mime, enc, doc] + paths
        items = [h(k) + '.' + '.'.join(h(x) for x in v)
                 for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
        return {'tag': 'files', 'f': [('reg', h(reg)), ('entries', '[' + ','.join(items) + ']')], 'c': []}

    def archive(self):
        if self.text() != '1.0.1.3':
            raise Short()
        reg, version = self.text(), self.text()
        kids = [self.catalog(), self.files()]
        return {'tag': 'archive', 'f': [('reg', h(reg)), ('version', h(version))], 'c': [k for k in kids if k]}


# ---- encoding ----

def unh(x):
    return bytes.fromhex(x).decode('utf-16-be', 'surrogatepass')


def unhl(x):
    count, inner = x.split('[', 1)
    return [unh(p) for p in inner[:-1].split(',')] if int(count) else []


class Encoder:
    def __init__(self):
        self.out = bytearray()

    def num(self, v):
        self.out += struct.pack('<i', v)

    def text(self, s):
        b = s.encode('utf-8')
        self.out += struct.pack('<H', len(b)) + b

    def flag(self, v):
        self.text('1' if v == '1' else '0')

    def lst(self, owner, tag):
        found = [c for c in owner['c'] if c['tag'] == tag]
        refs = unhl(dict(found[0]['f'])['refs']) if found else []
        self.num(len(refs))
        if refs:
            self.text(unh(dict(found[0]['f'])['reg']))
            for r in refs:
                self.text(r)

    def entry(self, n):
        f = dict(n['f'])
        for k in ('reg', 'ver', 'uuid', 'parentUuid'):
            self.text(unh(f[k]))
        for c in f['m']:
            self.flag(c)
        for t in unhl(f['tool']):
            self.text(t)
        for k in ('type', 'typeVer', 'userId', 'serverId'):
            self.text(unh(f[k]))
        if n['tag'] == 'group':
            self.lst(n, 'description')
        for k in ('name', 'created', 'modified'):
            self.text(unh(f[k]))
        for k in ('required', 'eep', 'exportable'):
            self.flag(f[k])
        self.num(int(f['reserveId']))
        self.flag(f['reserveWait'])
        order = ['thumbnail', 'metadata', 'zeldata', 'data'] if n['tag'] == 'group' else \
            ['thumbnail', 'data', 'metadata', 'zeldata', 'description']
        for t in order:
            self.lst(n, t)
        if n['tag'] == 'group':
            for t in ('group', 'item'):
                subs = [c for c in n['c'] if c['tag'] == t]
                self.num(len(subs))
                for s in subs:
                    self.entry(s)

    def catalog(self, n):
        f = dict(n['f'])
        for k in ('reg', 'ver', 'uuid'):
            self.text(unh(f[k]))
        for c in f['m']:
            self.flag(c)
        for k in ('contentId', 'originContentId', 'url', 'userId'):
            self.text(unh(f[k]))
        for t in unhl(f['tool']):
            self.text(t)
        self.text(unh(f['type']))
        for k in ('readonly', 'shareEdit', 'uploadable', 'licensed', 'eep'):
            self.flag(f[k])
        for k in ('name', 'created', 'modified'):
            self.text(unh(f[k]))
        for t in ('description', 'thumbnail', 'metadata', 'zeldata'):
            self.lst(n, t)
        groups = [c for c in n['c'] if c['tag'] == 'group']
        self.num(len(groups))
        for g in groups:
            self.entry(g)

    def files(self, n):
        if n is None:
            self.num(0)
            return
        f = dict(n['f'])
        inner = f['entries'][1:-1]
        entries = [e.split('.') for e in inner.split(',')] if inner else []
        self.num(len(entries))
        if not entries:
            return
        self.text(unh(f['reg']))
        for e in entries:
            fid, mime, enc, doc = (unh(x) for x in e[:4])
            paths = [unh(x) for x in e[4:]]
            for t in (fid, mime, enc, doc):
                self.text(t)
            self.num(len(paths))
            for p in paths:
                if doc == 'false':
                    p = p[2:] if p.startswith('.\\') else p
                    p = p.replace('\\', '/')
                self.text(p)

    def archive(self, n):
        f = dict(n['f'])
        self.text('1.0.1.3')
        self.text(unh(f['reg']))
        self.text(unh(f['version']))
        self.catalog([c for c in n['c'] if c['tag'] == 'catalog'][0])
        files = [c for c in n['c'] if c['tag'] == 'files']
        self.files(files[0] if files else None)
        return bytes(self.out)


def member_archive(count):
    # A catalog of catalogs: one top group holding count character members with a thumbnail each.
    import random
    r = random.Random(count)
    groups, entries = [], {}

    def uid():
        return '%08x-%04x-%04x-%04x-%012x' % (r.getrandbits(32), r.getrandbits(16), r.getrandbits(16),
                                               r.getrandbits(16), r.getrandbits(48))

    def entry(tag, uuid, name, typ, kids):
        return {'tag': tag, 'f': [('reg', h('')), ('m', '0000'), ('ver', h('1.0.0')), ('uuid', h(uuid)),
                                  ('parentUuid', h('')), ('tool', hl(['Hub', 'Maker', '1.0.0'])), ('userId', h('')),
                                  ('serverId', h('')), ('type', h(typ)), ('typeVer', h('1.0.0')), ('name', h(name)),
                                  ('created', h('2015/06/30 18:05:09')), ('modified', h('2015/06/30 18:05:09')),
                                  ('required', '0'), ('eep', '0'), ('exportable', '1'), ('exportPresent', '1'),
                                  ('reserveId', '0'), ('reserveWait', '0')], 'c': kids}
    members = []
    for i in range(count):
        u, fid = uid(), uid()
        entries[fid] = ['image/png', 'false', 'false', '.\\' + u + '\\thumbnail\\thumbnail.png']
        members.append(entry('group', u, 'Model %d' % i, 'character_v4',
                             [{'tag': 'thumbnail', 'f': [('reg', h('')), ('refs', hl([fid]))], 'c': []}]))
    groups.append(entry('group', uid(), 'Top', 'group', members))
    catalog = {'tag': 'catalog', 'f': [('reg', h('')), ('m', '0000'), ('ver', h('1.0.0')), ('uuid', h(uid())),
                                       ('contentId', h('')), ('originContentId', h('')), ('url', h('')),
                                       ('userId', h('')), ('type', h('catalog')), ('readonly', '0'),
                                       ('shareEdit', '0'), ('uploadable', '1'), ('licensed', '0'), ('eep', '0'),
                                       ('tool', hl(['Hub', 'Maker', '1.0.0'])), ('name', h('Collection')),
                                       ('created', h('')), ('modified', h(''))], 'c': groups}
    items = [h(k) + '.' + '.'.join(h(x) for x in v)
             for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
    files = {'tag': 'files', 'f': [('reg', h('')), ('entries', '[' + ','.join(items) + ']')], 'c': []}
    return {'tag': 'archive', 'f': [('reg', h('')), ('version', h('2.0.5'))], 'c': [catalog, files]}


def main():
    for line in sys.stdin:
        parts = line.rstrip('\n').split(' ')
        cmd = parts[0]
        if cmd == 'L':
            load(parts[1])
            print('ok')
        elif cmd == 'D':
            try:
                print('|'.join(M['dump'](Decoder(open(parts[1], 'rb').read()).archive())))
            except (Short, UnicodeDecodeError, struct.error):
                print('fail')
        elif cmd == 'X':
            n = M['Reader'](True).root(M['ET'].parse(parts[1]).getroot(), None)
            print('|'.join(M['dump'](project(n))))
        elif cmd == 'E':
            n = project(M['rdoc'](int(parts[1]) * 5))
            open(parts[2], 'wb').write(Encoder().archive(n))
            print('ok')
        elif cmd == 'T':
            n = member_archive(int(parts[1]))
            M['ET'].ElementTree(M['write_root'](n)).write(parts[2] + '/catalog.xml', encoding='utf-8',
                                                         xml_declaration=True)
            open(parts[2] + '/catalog.cac', 'wb').write(Encoder().archive(n))
            print('ok')
        sys.stdout.flush()


main()
