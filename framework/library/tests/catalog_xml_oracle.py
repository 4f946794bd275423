# An independent model of the catalog XML documents, written from the format's tables with ElementTree.
# Commands on stdin, one a line, each answered by one line:
#   R path        -> the dump of what a reader takes from the file (the form CatalogTestKit.h writes)
#   N path        -> the element structure of the file (names, attributes, texts)
#   RW path       -> the element structure that the writer gives for what a full read of the file holds
#   W seed path   -> writes a random document made from seed; answers "ok"
import random, re, sys
import xml.etree.ElementTree as ET


def h(s):
    return s.encode('utf-16-be', 'surrogatepass').hex()


def hl(items):
    return '%d[' % len(items) + ','.join(h(x) for x in items) + ']'


def text(e):
    return e.text if e is not None and e.text is not None else ''


def parse_int(s):
    m = re.match(r'\s*([+-]?\d+)', s)
    if not m:
        return None
    v = int(m.group(1))
    return v if -2**31 <= v < 2**31 else None


def flag(e, default):
    v = parse_int(text(e))
    return default if v is None else int(v != 0)


def kids(e, name=None):
    return [c for c in e if isinstance(c.tag, str) and (name is None or c.tag == name)]


def slash_to_local(p):
    if not p.startswith('./'):
        p = './' + p
    return p.replace('/', '\\')


def local_to_slash(p):
    if p == '.':
        p = ''
    elif p.startswith('.\\'):
        p = p[2:]
    return p.replace('\\', '/')


def node(tag, fields, children=None):
    return {'tag': tag, 'f': fields, 'c': children or []}


def reg_of(e):
    r = ''
    for c in kids(e, 'qcf_registed_at'):
        r = text(c)
    return r


def mods(e):
    return ''.join('1' if e.get(a) == '1' else '0'
                   for a in ('modify_name', 'modify_description', 'modify_thumbnail', 'modify_info'))


def tool_of(e):
    return [e.get('name', ''), e.get('company', ''), e.get('version', '')]


# ---- reader ----

class Reader:
    def __init__(self, full):
        self.full = full

    def filerefs(self, e):
        return node(e.tag, [('reg', h(reg_of(e))), ('refs', hl([c.get('idref', '') for c in kids(e, 'fileref')]))])

    def dependents(self, e):
        first, second = [], []
        for c in kids(e, 'dependent'):
            if c.get('type') != 'item':
                continue
            (second if c.get('list') == 'second' else first).append(text(c))
        return node('dependents', [('reg', h(reg_of(e))), ('first', hl(first)), ('second', hl(second))])

    def tags(self, e):
        return node('tags', [('reg', h(reg_of(e)) if self.full else ''), ('tags', hl([text(c) for c in kids(e, 'tag')]))])

    def part(self, c):
        if c.tag in ('description', 'thumbnail', 'data', 'metadata', 'zeldata'):
            return self.filerefs(c)
        if c.tag == 'dependents':
            return self.dependents(c)
        return None

    def files(self, e):
        entries = {}
        for f in kids(e, 'file'):
            enc = f.get('encrypt', 'false')
            doc = f.get('document', '') or 'false'
            paths = [text(p) if doc == 'true' else slash_to_local(text(p)) for p in kids(f, 'path')]
            entries[f.get('id', '')] = [f.get('mime', ''), enc, doc] + paths
        items = [h(k) + '.' + '.'.join(h(x) for x in v)
                 for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
        return node('files', [('reg', h(reg_of(e))), ('entries', '[' + ','.join(items) + ']')])

    def region(self, e):
        services = []
        for s in kids(e, 'service'):
            sid = parse_int(s.get('id', '')) or 0
            one = '%d:%s' % (sid, h(s.get('name', '')))
            for t in kids(s, 'tool'):
                one += '+%d:%s' % (parse_int(t.get('id', '')) or 0, h(t.get('name', '')))
            services.append(one)
        return node('region', [('reg', h(reg_of(e))), ('services', '[' + ','.join(services) + ']')])

    def entry(self, e, state, stop):
        is_group = e.tag == 'group'
        state[0] = 0
        v = {'userId': '', 'serverId': '', 'type': '', 'typeVer': '1.0.0', 'name': '', 'created': '',
             'modified': '', 'required': 0, 'eep': 0, 'exportable': 0, 'exportPresent': 0, 'reserveId': 0,
             'reserveWait': 0, 'tool': ['', '', '']}
        children, items = [], []
        for c in kids(e):
            t = c.tag
            if t == 'tool': v['tool'] = tool_of(c)
            elif t == 'user_id': v['userId'] = text(c)
            elif t == ('group_id' if is_group else 'item_id'): v['serverId'] = text(c)
            elif t == 'name': v['name'] = text(c)
            elif t == 'created_date': v['created'] = text(c)
            elif t == 'modified_date': v['modified'] = text(c)
            elif t == 'type':
                v['type'] = text(c)
                v['typeVer'] = c.get('ver', '') or '1.0.0'
            elif t == 'required': v['required'] = flag(c, 0)
            elif t == 'reserveWait': v['reserveWait'] = flag(c, 0)
            elif t == 'reserveId':
                n = parse_int(text(c))
                v['reserveId'] = 0 if n is None else n
            elif t == 'permittool':
                if kids(c, 'vlmfledge'): v['eep'] = 1
            elif t == 'export':
                for x in kids(c, 'exportable'):
                    v['exportable'] = flag(x, 0)
                    v['exportPresent'] = 1
            elif is_group and t == 'group':
                children.append(self.entry(c, state, stop))
            elif is_group and t == 'items':
                for i in kids(c, 'item'):
                    items.append(self.entry(i, state, stop))
                    if state[0]:
                        break
            else:
                p = self.part(c)
                if p: children.append(p)
        uuid = e.get('uuid', '')
        if not state[0] and uuid == stop:
            state[0] = 1
        fields = [('reg', h(reg_of(e))), ('m', mods(e)), ('ver', h(e.get('ver', ''))), ('uuid', h(uuid)),
                  ('parentUuid', h(e.get('parentuuid', ''))), ('tool', hl(v['tool']))]
        for k in ('userId', 'serverId', 'type', 'typeVer', 'name', 'created', 'modified'):
            fields.append((k, h(v[k])))
        for k in ('required', 'eep', 'exportable', 'exportPresent', 'reserveId', 'reserveWait'):
            fields.append((k, str(v[k])))
        return node(e.tag, fields, children + items)

    def catalog(self, e, stop):
        v = {'contentId': '', 'originContentId': '', 'url': '', 'userId': '', 'type': '', 'name': '',
             'created': '', 'modified': '', 'readonly': 0, 'shareEdit': 0, 'uploadable': 1, 'licensed': 0,
             'eep': 0, 'tool': ['', '', '']}
        names = {'content_id': 'contentId', 'origin_content_id': 'originContentId', 'url': 'url', 'type': 'type',
                 'user_id': 'userId', 'name': 'name', 'created_date': 'created', 'modified_date': 'modified'}
        flags = {'readonly': ('readonly', 0), 'share_edit_flag': ('shareEdit', 0), 'uploadable': ('uploadable', 1),
                 'licensed': ('licensed', 0)}
        children, stopped = [], False
        for c in kids(e):
            t = c.tag
            if t in names: v[names[t]] = text(c)
            elif t in flags: v[flags[t][0]] = flag(c, flags[t][1])
            elif t == 'permittool':
                if kids(c, 'vlmfledge'): v['eep'] = 1
            elif t == 'tool': v['tool'] = tool_of(c)
            elif t == 'tags': children.append(self.tags(c))
            elif t == 'region': children.append(self.region(c))
            elif t == 'groups':
                for g in kids(c, 'group'):
                    if stopped:
                        continue
                    state = [0]
                    children.append(self.entry(g, state, stop))
                    stopped = bool(state[0])
            elif t != 'data':
                p = self.part(c)
                if p: children.append(p)
        fields = [('reg', h(reg_of(e))), ('m', mods(e)), ('ver', h(e.get('ver', ''))), ('uuid', h(e.get('uuid', '')))]
        for k in ('contentId', 'originContentId', 'url', 'userId', 'type'):
            fields.append((k, h(v[k])))
        for k in ('readonly', 'shareEdit', 'uploadable', 'licensed', 'eep'):
            fields.append((k, str(v[k])))
        fields += [('tool', hl(v['tool'])), ('name', h(v['name'])), ('created', h(v['created'])),
                   ('modified', h(v['modified']))]
        return node('catalog', fields, children)

    def archive(self, e, stop):
        version = e.get('version', '')
        children = []
        for c in kids(e):
            if c.tag == 'version':
                if version == '': version = text(c)
            elif c.tag == 'catalog': children.append(self.catalog(c, stop))
            elif c.tag == 'files': children.append(self.files(c))
        return node('archive', [('reg', h(reg_of(e))), ('version', h(version))], children)

    def infolist(self, e):
        version, children = '', []
        for c in kids(e):
            if c.tag == 'version': version = text(c)
            elif c.tag == 'info':
                lists = [node('datalist', [('key', h(d.get('key', ''))), ('values', hl([text(x) for x in kids(d, 'data')]))])
                         for d in kids(c, 'datalist')]
                children.append(node('info', [('uuid', h(c.get('uuid', '')))], lists))
        return node('infolist', [('version', h(version))], children)

    def command_children(self, c):
        out = []
        for x in kids(c):
            p = self.part(x)
            if p: out.append(p)
        return out

    def commands(self, e):
        children = []
        for c in kids(e):
            if c.tag in ('add_group', 'add_item'):
                want = 'group' if c.tag == 'add_group' else 'item'
                subs = [self.entry(g, [0], None if self.full else '') for g in kids(c, want)]
                children.append(node(c.tag, [('reg', h(reg_of(c))), ('uuid', h(c.get('uuid', '')))], subs))
            elif c.tag == 'files':
                children.append(self.files(c))
            elif self.full and c.tag == 'modify_name':
                children.append(node(c.tag, [('uuid', h(c.get('uuid', ''))), ('name', h(text(kids(c, 'name')[0]) if kids(c, 'name') else ''))], self.command_children(c)))
            elif self.full and c.tag in ('modify_thumbnail', 'modify_description'):
                children.append(node(c.tag, [('uuid', h(c.get('uuid', '')))], self.command_children(c)))
            elif self.full and c.tag == 'update_info':
                children.append(node(c.tag, [('uuids', hl([text(u) for u in kids(c, 'uuid')]))], self.command_children(c)))
            elif self.full and c.tag == 'update_version':
                children.append(node(c.tag, [('version', h(text(kids(c, 'version')[0]) if kids(c, 'version') else ''))], self.command_children(c)))
        return node('commands', [('reg', h(reg_of(e)) if not self.full else '')], children)

    def cloudfiles(self, e):
        version, entries = '', {}
        for c in kids(e):
            if c.tag == 'version': version = text(c)
            elif c.tag == 'file':
                if text(c) == '':
                    continue
                p = slash_to_local(text(c))
                if p not in entries:
                    entries[p] = [c.get('serverdate', ''), c.get('localdate', ''), c.get('hash', ''), c.get('versionId', '')]
        items = [h(k) + '.' + '.'.join(h(x) for x in v)
                 for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
        return node('cloudfiles', [('version', h(version)), ('entries', '[' + ','.join(items) + ']')])

    def cloud(self, e):
        texts = ['version', 'name', 'cloudcontentid', 'revision', 'key', 'contenttype', 'contentsubtype',
                 'thumbnailurl', 'subpath', 'basePath', 'owner', 'acl', 'createdat', 'updatedat', 'dataVersion']
        v = {k: '' for k in texts}
        size, permit, husk, history = 0, 0, 1, []
        for c in kids(e):
            if c.tag in v: v[c.tag] = text(c)
            elif c.tag == 'size':
                m = re.fullmatch(r'[ \t\u3000]*-?\d+(\.\d*)?', text(c))
                size = 0
                if m:
                    whole = int(text(c).strip(' \t\u3000').split('.')[0])
                    size = whole if -2**63 <= whole < 2**63 else 0
            elif c.tag == 'permit': permit = int(text(c) != '0')
            elif c.tag == 'husk': husk = int(text(c) != '0')
            elif c.tag == 'ownerhistory': history = [text(o) for o in kids(c, 'owner')]
        fields = [(k, h(v[k])) for k in texts] + [('size', str(size)), ('permit', str(permit)), ('husk', str(husk)),
                                                   ('history', hl(history))]
        return node('cloud', fields)

    def root(self, e, stop):
        if e.tag == 'archive': return self.archive(e, stop)
        if e.tag == 'commands': return self.commands(e)
        if e.tag == 'infolist': return self.infolist(e)
        if e.tag == 'files': return self.cloudfiles(e)
        if e.tag == 'cloud': return self.cloud(e)
        return None


def dump(n, depth=0, out=None):
    out = [] if out is None else out
    out.append('%d:%s' % (depth, n['tag']) + ''.join(';%s=%s' % kv for kv in n['f']))
    for c in n['c']:
        dump(c, depth + 1, out)
    return out


# ---- structure ----

def structure(e):
    attrs = ' '.join('%s=%s' % (k, h(v)) for k, v in sorted(e.attrib.items()))
    ch = kids(e)
    body = ''.join(structure(c) for c in ch) if ch else h(text(e))
    return '<%s %s>%s</>' % (e.tag, attrs, body)


# ---- writer, from the tables, over the dicts the reader makes ----

def unh(x):
    return bytes.fromhex(x).decode('utf-16-be', 'surrogatepass')


def unhl(x):
    count, inner = x.split('[', 1)
    return [unh(p) for p in inner[:-1].split(',')] if int(count) else []


def F(n):
    return dict(n['f'])


def sub(parent, tag, value=None):
    e = ET.SubElement(parent, tag)
    if value is not None:
        e.text = value
    return e


def write_reg(e, n):
    r = unh(F(n).get('reg', '') or '')
    if r:
        sub(e, 'qcf_registed_at', r)


def write_mods(e, m):
    for a, b in zip(('modify_name', 'modify_description', 'modify_thumbnail', 'modify_info'), m):
        e.set(a, b)


def write_tool(e, t):
    x = sub(e, 'tool')
    x.set('name', t[0]); x.set('company', t[1]); x.set('version', t[2])


def write_of(e, n, tags):
    for t in tags:
        for c in n['c']:
            if c['tag'] == t:
                write_node(e, c)


def write_entry(parent, n):
    f = F(n)
    is_group = n['tag'] == 'group'
    e = sub(parent, n['tag'])
    if unh(f['ver']): e.set('ver', unh(f['ver']))
    e.set('uuid', unh(f['uuid'])); e.set('parentuuid', unh(f['parentUuid']))
    write_mods(e, f['m'])
    write_reg(e, n)
    write_tool(e, unhl(f['tool']))
    if unh(f['userId']): sub(e, 'user_id', unh(f['userId']))
    if unh(f['serverId']): sub(e, 'group_id' if is_group else 'item_id', unh(f['serverId']))
    t = sub(e, 'type', unh(f['type'])); t.set('ver', unh(f['typeVer']))
    sub(e, 'name', unh(f['name']))
    if unh(f['created']): sub(e, 'created_date', unh(f['created']))
    if unh(f['modified']): sub(e, 'modified_date', unh(f['modified']))
    sub(e, 'required', f['required'])
    if f['eep'] == '1': sub(sub(e, 'permittool'), 'vlmfledge', '1')
    if f['exportable'] != '0': sub(sub(e, 'export'), 'exportable', '1')
    sub(e, 'reserveId', f['reserveId'])
    sub(e, 'reserveWait', f['reserveWait'])
    if is_group:
        write_of(e, n, ['description', 'dependents', 'thumbnail', 'data', 'metadata', 'zeldata', 'group'])
        items = [c for c in n['c'] if c['tag'] == 'item']
        if items:
            x = sub(e, 'items')
            for i in items:
                write_entry(x, i)
    else:
        write_of(e, n, ['thumbnail', 'data', 'metadata', 'zeldata', 'description', 'dependents'])


def write_node(parent, n):
    t, f = n['tag'], F(n)
    if t in ('thumbnail', 'description', 'data', 'metadata', 'zeldata'):
        refs = unhl(f['refs'])
        if not refs and t in ('thumbnail', 'description'):
            return
        e = sub(parent, t)
        write_reg(e, n)
        for r in refs:
            sub(e, 'fileref').set('idref', r)
    elif t == 'dependents':
        e = sub(parent, t)
        write_reg(e, n)
        for u in unhl(f['first']):
            sub(e, 'dependent', u).set('type', 'item')
        for u in unhl(f['second']):
            d = sub(e, 'dependent', u); d.set('type', 'item'); d.set('list', 'second')
    elif t == 'tags':
        e = sub(parent, t)
        write_reg(e, n)
        for x in unhl(f['tags']):
            sub(e, 'tag', x)
    elif t in ('group', 'item'):
        write_entry(parent, n)
    elif t == 'files':
        e = sub(parent, 'files')
        write_reg(e, n)
        inner = f['entries'][1:-1]
        for item in (inner.split(',') if inner else []):
            parts = [unh(p) for p in item.split('.')]
            x = sub(e, 'file')
            x.set('id', parts[0]); x.set('mime', parts[1]); x.set('encrypt', parts[2]); x.set('document', parts[3])
            for p in parts[4:]:
                sub(x, 'path', local_to_slash(p) if parts[3] == 'false' else p)
    elif t == 'catalog':
        e = sub(parent, 'catalog')
        if unh(f['ver']): e.set('ver', unh(f['ver']))
        e.set('uuid', unh(f['uuid']))
        write_mods(e, f['m'])
        write_reg(e, n)
        for k, name in (('contentId', 'content_id'), ('originContentId', 'origin_content_id'), ('url', 'url')):
            if unh(f[k]): sub(e, name, unh(f[k]))
        sub(e, 'type', unh(f['type']))
        if unh(f['userId']): sub(e, 'user_id', unh(f['userId']))
        sub(e, 'readonly', f['readonly']); sub(e, 'share_edit_flag', f['shareEdit'])
        sub(e, 'uploadable', f['uploadable'])
        if f['licensed'] == '1': sub(e, 'licensed', '1')
        if f['eep'] == '1': sub(sub(e, 'permittool'), 'vlmfledge', '1')
        write_tool(e, unhl(f['tool']))
        sub(e, 'name', unh(f['name']))
        if unh(f['created']): sub(e, 'created_date', unh(f['created']))
        if unh(f['modified']): sub(e, 'modified_date', unh(f['modified']))
        write_of(e, n, ['tags', 'description', 'thumbnail', 'dependents', 'metadata', 'zeldata'])
        g = sub(e, 'groups')
        for c in n['c']:
            if c['tag'] == 'group':
                write_entry(g, c)
        r = sub(e, 'region')
        for c in n['c']:
            if c['tag'] == 'region':
                write_reg(r, c)
                inner = F(c)['services'][1:-1]
                for s in (inner.split(',') if inner else []):
                    pieces = s.split('+')
                    sid, sname = pieces[0].split(':')
                    x = sub(r, 'service'); x.set('id', sid); x.set('name', unh(sname))
                    for tp in pieces[1:]:
                        tid, tname = tp.split(':')
                        y = sub(x, 'tool'); y.set('id', tid); y.set('name', unh(tname))
    elif t in ('add_group', 'add_item', 'modify_thumbnail', 'modify_description', 'modify_name'):
        e = sub(parent, t)
        e.set('uuid', unh(f['uuid']))
        if t == 'modify_name':
            sub(e, 'name', unh(f['name']))
        for c in n['c']:
            write_node(e, c)
    elif t == 'update_info':
        e = sub(parent, t)
        for u in unhl(f['uuids']):
            sub(e, 'uuid', u)
        for c in n['c']:
            write_node(e, c)
    elif t == 'update_version':
        e = sub(parent, t)
        sub(e, 'version', unh(f['version']))
        for c in n['c']:
            write_node(e, c)


def write_root(n):
    t, f = n['tag'], F(n)
    if t == 'archive':
        e = ET.Element('archive'); sub(e, 'version', unh(f['version'])); write_reg(e, n)
        for c in n['c']:
            write_node(e, c)
    elif t == 'infolist':
        e = ET.Element('infolist'); sub(e, 'version', unh(f['version']))
        for i in n['c']:
            x = sub(e, 'info'); x.set('uuid', unh(F(i)['uuid']))
            for d in i['c']:
                y = sub(x, 'datalist'); y.set('key', unh(F(d)['key']))
                for v in unhl(F(d)['values']):
                    sub(y, 'data', v)
    elif t == 'commands':
        e = ET.Element('commands'); sub(e, 'version', CURRENT)
        for c in n['c']:
            write_node(e, c)
    elif t == 'cloudfiles':
        e = ET.Element('files'); sub(e, 'version', unh(f['version']))
        inner = f['entries'][1:-1]
        for item in (inner.split(',') if inner else []):
            parts = [unh(p) for p in item.split('.')]
            x = sub(e, 'file', local_to_slash(parts[0]))
            x.set('serverdate', parts[1]); x.set('localdate', parts[2]); x.set('hash', parts[3]); x.set('versionId', parts[4])
    elif t == 'cloud':
        e = ET.Element('cloud')
        for k in ('version', 'name', 'cloudcontentid', 'revision', 'key', 'contenttype', 'contentsubtype',
                  'thumbnailurl', 'subpath', 'basePath'):
            sub(e, k, unh(f[k]))
        sub(e, 'size', f['size']); sub(e, 'permit', f['permit']); sub(e, 'husk', f['husk'])
        for k in ('owner', 'acl', 'createdat', 'updatedat', 'dataVersion'):
            sub(e, k, unh(f[k]))
        o = sub(e, 'ownerhistory')
        for x in unhl(f['history']):
            sub(o, 'owner', x)
    return e


# ---- random documents ----

SPECIALS = ['&', '<', '>', '"', "'", ']]>', '\U0001F600', '\u65e5\u672c', ' ', 'a', 'Z', '9', '-']


def rtext(r, allow_empty=True):
    if allow_empty and r.random() < 0.2:
        return ''
    return ''.join(r.choice(SPECIALS) for _ in range(r.randint(1, 6)))


def rname(r):
    return ''.join(r.choice('abcXYZ09_\u00e9\u4e00') for _ in range(r.randint(1, 5)))


def rl(r, n=3, empty=True):
    return [rtext(r, empty) for _ in range(r.randint(0, n))]


def rrefs(r, tag):
    return node(tag, [('reg', h(rtext(r))), ('refs', hl(rl(r)))])


def rentry(r, tag, depth):
    # A read takes an empty uuid for the one it may stop at, so every entry has one.
    fields = [('reg', h(rtext(r))), ('m', ''.join(r.choice('01') for _ in range(4))), ('ver', h(rtext(r))),
              ('uuid', h(rtext(r, False))), ('parentUuid', h(rtext(r))), ('tool', hl([rtext(r), rtext(r), rtext(r)])),
              ('userId', h(rtext(r))), ('serverId', h(rtext(r))), ('type', h(rtext(r))),
              ('typeVer', h(rtext(r, False))), ('name', h(rtext(r))), ('created', h(rtext(r))),
              ('modified', h(rtext(r))), ('required', str(r.randint(0, 1))), ('eep', str(r.randint(0, 1)))]
    ex = r.randint(0, 1)
    fields += [('exportable', str(ex)), ('exportPresent', str(ex)), ('reserveId', str(r.randint(-2**31, 2**31 - 1))),
               ('reserveWait', str(r.randint(0, 1)))]
    children = []
    parts = ['description', 'dependents', 'thumbnail', 'data', 'metadata', 'zeldata']
    for p in r.sample(parts, r.randint(0, 4)):
        if p == 'dependents':
            children.append(node('dependents', [('reg', h(rtext(r))), ('first', hl(rl(r))), ('second', hl(rl(r)))]))
        elif p in ('thumbnail', 'description'):
            children.append(node(p, [('reg', h(rtext(r))), ('refs', hl([rtext(r, False)] + rl(r)))]))
        else:
            children.append(rrefs(r, p))
    order = parts if tag == 'group' else ['thumbnail', 'data', 'metadata', 'zeldata', 'description', 'dependents']
    children.sort(key=lambda c: order.index(c['tag']))
    if tag == 'group' and depth < 3:
        children += [rentry(r, 'group', depth + 1) for _ in range(r.randint(0, 2))]
        children += [rentry(r, 'item', depth + 1) for _ in range(r.randint(0, 3))]
    return node(tag, fields, children)


def rfiles(r):
    entries = {}
    for _ in range(r.randint(0, 4)):
        doc = r.choice(['true', 'false'])
        paths = ['.\\' + rname(r) + '\\' + rname(r) if doc == 'false' else rtext(r) for _ in range(r.randint(0, 2))]
        entries[rtext(r)] = [rtext(r), r.choice(['true', 'false']), doc] + paths
    items = [h(k) + '.' + '.'.join(h(x) for x in v)
             for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
    return node('files', [('reg', h(rtext(r))), ('entries', '[' + ','.join(items) + ']')])


def rcatalog(r):
    fields = [('reg', h(rtext(r))), ('m', ''.join(r.choice('01') for _ in range(4))), ('ver', h(rtext(r))),
              ('uuid', h(rtext(r)))]
    for k in ('contentId', 'originContentId', 'url', 'userId', 'type'):
        fields.append((k, h(rtext(r))))
    for k in ('readonly', 'shareEdit', 'uploadable', 'licensed', 'eep'):
        fields.append((k, str(r.randint(0, 1))))
    fields += [('tool', hl([rtext(r), rtext(r), rtext(r)])), ('name', h(rtext(r))), ('created', h(rtext(r))),
               ('modified', h(rtext(r)))]
    children = []
    if r.random() < 0.5:
        children.append(node('tags', [('reg', ''), ('tags', hl(rl(r)))]))
    for p in ('description', 'thumbnail', 'dependents', 'metadata', 'zeldata'):
        if r.random() < 0.5:
            if p == 'dependents':
                children.append(node(p, [('reg', h(rtext(r))), ('first', hl(rl(r))), ('second', hl(rl(r)))]))
            elif p in ('thumbnail', 'description'):
                children.append(node(p, [('reg', h(rtext(r))), ('refs', hl([rtext(r, False)] + rl(r)))]))
            else:
                children.append(rrefs(r, p))
    children += [rentry(r, 'group', 1) for _ in range(r.randint(0, 3))]
    services = []
    for _ in range(r.randint(0, 2)):
        s = '%d:%s' % (r.randint(-5, 99), h(rtext(r)))
        for _ in range(r.randint(0, 2)):
            s += '+%d:%s' % (r.randint(0, 99), h(rtext(r)))
        services.append(s)
    children.append(node('region', [('reg', h(rtext(r))), ('services', '[' + ','.join(services) + ']')]))
    return node('catalog', fields, children)


def rdoc(seed):
    r = random.Random(seed)
    kind = seed % 5
    if kind == 0:
        ch = [rcatalog(r)] + ([rfiles(r)] if r.random() < 0.7 else [])
        return node('archive', [('reg', h(rtext(r))), ('version', h(rtext(r, False)))], ch)
    if kind == 1:
        infos = [node('info', [('uuid', h(rtext(r)))],
                      [node('datalist', [('key', h(rtext(r))), ('values', hl(rl(r)))]) for _ in range(r.randint(0, 3))])
                 for _ in range(r.randint(0, 3))]
        return node('infolist', [('version', h(rtext(r, False)))], infos)
    if kind == 2:
        ch = []
        for _ in range(r.randint(0, 3)):
            w = r.choice(['add_group', 'add_item', 'files'])
            if w == 'files':
                ch.append(rfiles(r))
            else:
                sub_tag = 'group' if w == 'add_group' else 'item'
                ch.append(node(w, [('reg', ''), ('uuid', h(rtext(r)))], [rentry(r, sub_tag, 2) for _ in range(r.randint(0, 2))]))
        return node('commands', [('reg', '')], ch)
    if kind == 3:
        entries = {}
        for _ in range(r.randint(0, 4)):
            entries['.\\' + rname(r) + '\\' + rname(r)] = [rtext(r), rtext(r), rtext(r), rtext(r)]
        items = [h(k) + '.' + '.'.join(h(x) for x in v)
                 for k, v in sorted(entries.items(), key=lambda kv: kv[0].encode('utf-16-be', 'surrogatepass'))]
        return node('cloudfiles', [('version', h(rtext(r, False))), ('entries', '[' + ','.join(items) + ']')])
    texts = ['version', 'name', 'cloudcontentid', 'revision', 'key', 'contenttype', 'contentsubtype',
             'thumbnailurl', 'subpath', 'basePath', 'owner', 'acl', 'createdat', 'updatedat', 'dataVersion']
    fields = [(k, h(rtext(r, k != 'version'))) for k in texts]
    fields += [('size', str(r.randint(-2**40, 2**40))), ('permit', str(r.randint(0, 1))),
               ('husk', str(r.randint(0, 1))), ('history', hl(rl(r)))]
    return node('cloud', fields)


CURRENT = '2.1.1'


def main():
    global CURRENT
    for line in sys.stdin:
        parts = line.rstrip('\n').split(' ')
        cmd = parts[0]
        if cmd == 'C':
            CURRENT = parts[1]
            print('ok')
        elif cmd == 'R':
            stop = unh(parts[2]) if len(parts) > 2 else None
            n = Reader(False).root(ET.parse(parts[1]).getroot(), stop if stop is not None else '')
            print('|'.join(dump(n)) if n else 'null')
        elif cmd == 'N':
            print(structure(ET.parse(parts[1]).getroot()))
        elif cmd == 'RW':
            n = Reader(True).root(ET.parse(parts[1]).getroot(), None)
            print(structure(write_root(n)))
        elif cmd == 'W':
            root = write_root(rdoc(int(parts[1])))
            ET.ElementTree(root).write(parts[2], encoding='utf-8', xml_declaration=True)
            print('ok')
        sys.stdout.flush()


main()
