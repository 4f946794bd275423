#!/usr/bin/python3
"""Writes the unity sources of one target: cmake/Modules.cmake (qv_unity) explains why.

unity_batches.py SIZE SLOTS OUT_PREFIX ROOT SOURCE...

Sources that can share a batch go into the same generated source, at most SIZE each. Two sources can
share a batch when neither declares at namespace scope a name that the other declares or uses
unqualified (two equal using-declarations are no clash), when neither sees from a header an overload of
a function the other calls that the other does not see, and when the later one has every using-directive
of the earlier one. A clashing name that cannot be reached from outside its own source (in an anonymous
namespace, static, a type or a constant) is renamed by a macro around that one source instead, where the
rename cannot reach a header, another name or a test's name (Source.renamable): test sources mostly clash
on their own helpers' names. A source that defines macros or includes a library header whose names clash
with the stand-in's (the X11 headers' macros, the JPEG library's INT32), directly or through a header of
ours, stays alone. Each generated source first includes the headers its members include at their top,
so that every header is parsed before any member's code, as it is when the members are compiled one by
one. Writes OUT_PREFIX_<n>.cpp for n below SLOTS (empty when unused; a file is rewritten only when its
text changes) and prints the number of batches a source list needs, so that configure time can size
SLOTS.
"""
import os
import re
import sys

KEYWORDS = set('''alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept
const consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default delete do
double dynamic_cast else enum explicit export extern false float for friend goto if inline int long mutable
namespace new noexcept nullptr operator private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while final override std size_t
uint8_t uint16_t uint32_t uint64_t int8_t int16_t int32_t int64_t'''.split())

# Functions that library templates call unqualified, to find the caller's own by argument-dependent lookup.
ADL_HOOKS = set('''PrintTo swap begin end cbegin cend rbegin rend size ssize data empty get iter_move iter_swap
hash_value tag_invoke range_begin range_end AbslStringify AbslHashValue'''.split())
MACRO = re.compile(r'[A-Z][A-Z0-9_]*')
SAFE_MACRO = re.compile(r'(EXPECT|ASSERT)_(?!CALL$)')
TOKEN = re.compile(r'[A-Za-z_]\w*|::|->|\S')
CLASHING = re.compile(r'<(X11/|gtk|gdk|jpeglib\.h>)')
RAW = re.compile(r'R"([^()\\\s]{0,16})\(')


def strip(text):
    """Text without comments, string and character literals; preprocessor lines kept apart."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '/' and text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif c == '/' and text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            out.append(' ')
        elif c == 'R' and RAW.match(text, i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = RAW.match(text, i)
            end = text.find(')' + m.group(1) + '"', m.end())
            i = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""')
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return ''.join(out)


class Source:
    def __init__(self, path):
        self.path = path
        with open(path, encoding='utf-8', errors='replace') as f:
            raw = f.read()
        self.solo = self.clashing = False
        self.late_include = False
        self.top_includes = []
        self.quoted = []
        code_lines = []
        in_top = True
        defined, undefined = set(), set()
        lines = raw.split('\n')
        k = 0
        while k < len(lines):
            line = lines[k]
            while line.endswith('\\') and k + 1 < len(lines):
                k += 1
                line = line[:-1] + lines[k]
            k += 1
            s = line.strip()
            if s.startswith('#'):
                d = s[1:].strip()
                m = re.match(r'include\s*([<"][^>"]+[>"])', d)
                if m:
                    if CLASHING.match(m.group(1)):
                        self.solo = self.clashing = True
                    if in_top:
                        self.top_includes.append(m.group(1))
                    else:
                        self.late_include = True
                    if m.group(1).startswith('"'):
                        self.quoted.append(m.group(1)[1:-1])
                elif d.startswith('define'):
                    defined.add(d.split()[1].split('(')[0] if len(d.split()) > 1 else '')
                elif d.startswith('undef'):
                    undefined.add(d.split()[1] if len(d.split()) > 1 else '')
                if not m and not d.startswith('pragma'):
                    in_top = False
                code_lines.append('')
                continue
            if s and not s.startswith('//'):
                in_top = False
            code_lines.append(line)
        if defined - undefined:
            self.solo = True
        self.declared, self.used, self.usings, self.qualified = set(), set(), set(), set()
        self.local, self.forward, self.member_used, self.macro_args = set(), set(), set(), set()
        self.functions = set()
        self.using_decls = {}
        tokens = TOKEN.findall(strip('\n'.join(code_lines)))
        self.scan(tokens)
        self.scan_macro_args(tokens)

    def scan(self, tokens):
        stack = []   # 'ns' for namespaces and extern "C" blocks, 'other' for any other brace
        names = []   # the names of the open namespaces ('' for anonymous ones and extern "C")
        stmt = []
        analysed = False
        paren = 0
        prev = ''
        for t in tokens:
            if re.match(r'[A-Za-z_]', t):
                (self.member_used if prev in ('::', '.', '->') else self.used).add(t)
            prev = t
            at_ns = all(s == 'ns' for s in stack)
            if t == '{':
                if at_ns and paren == 0 and not analysed:
                    if stmt[:1] == ['namespace'] or stmt[:3] == ['extern', '"', '"'] or stmt[:3] == ['inline', 'namespace']:
                        stack.append('ns')
                        names.append(''.join(stmt[1:]) if stmt[0] == 'namespace' else None)
                        stmt = []
                        continue
                    self.analyse(stmt, True, names)
                    analysed = True
                stack.append('other')
            elif t == '}':
                if stack:
                    closed = stack.pop()
                    if closed == 'ns':
                        names.pop()
                        stmt, analysed, paren = [], False, 0
                    elif all(s == 'ns' for s in stack) and paren == 0 and stmt and stmt[0] not in ('struct', 'class', 'union', 'enum') and '=' not in stmt:
                        stmt, analysed = [], False   # a function body ends its definition
            elif at_ns:
                if t == '(':
                    paren += 1
                elif t == ')':
                    paren -= 1
                if t == ';' and paren == 0:
                    if not analysed:
                        self.analyse(stmt, False, names)
                    stmt, analysed = [], False
                else:
                    stmt.append(t)

    def scan_macro_args(self, tokens):
        """The names passed to macros other than the test assertions: a macro may paste them into new names
        (a test's name from its fixture's), which a renamed name would change."""
        for i, t in enumerate(tokens):
            if not (MACRO.fullmatch(t) and tokens[i + 1:i + 2] == ['('] and not SAFE_MACRO.match(t)):
                continue
            depth = 0
            for x in tokens[i + 1:]:
                if x == '(':
                    depth += 1
                elif x == ')':
                    depth -= 1
                    if depth == 0:
                        break
                elif re.match(r'[A-Za-z_]', x):
                    self.macro_args.add(x)

    def analyse(self, stmt, brace, names):
        s = list(stmt)
        # template heads
        while s[:1] == ['template']:
            depth, i = 0, 1
            while i < len(s):
                if s[i] == '<':
                    depth += 1
                elif s[i] == '>':
                    depth -= 1
                    if depth == 0:
                        break
                i += 1
            s = s[i + 1:]
        while s[:1] and s[0] in ('[', ']'):
            s = s[1:]
        if not s or s[0] in ('static_assert',):
            return
        name = None
        function = False
        local = False   # a name no other source can refer to: a batch may rename it
        scope = '::'.join(n for n in names if n)
        if s[0] == 'using':
            if s[1:2] == ['namespace']:
                self.usings.add(''.join(s[2:]))
                return
            if len(s) > 2 and s[2] == '=':
                name = s[1]
                local = True
            else:
                idents = [x for x in s[1:] if re.match(r'[A-Za-z_]', x)]
                name = idents[-1] if idents else None
                if name:
                    self.using_decls.setdefault(name, set()).add((scope, ''.join(s[1:])))
        elif s[0] == 'namespace':
            name = s[1] if len(s) > 1 else None
            local = True
        elif s[0] == 'typedef':
            idents = [x for x in s[1:] if re.match(r'[A-Za-z_]', x) and x not in KEYWORDS]
            name = idents[-1] if idents else None
            local = True
        elif s[0] in ('struct', 'class', 'union', 'enum'):
            rest = [x for x in s[1:] if x not in ('class', 'struct')]
            if not brace and len(rest) == 1:
                self.forward.add(rest[0])
                return   # a forward declaration
            name = next((x for x in rest if re.match(r'[A-Za-z_]', x) and x not in KEYWORDS), None)
            local = True
        else:
            if 'operator' in s:
                i = s.index('operator')
                if i > 0 and s[i - 1] == '::':
                    return
                name = 'operator' + (s[i + 1] if i + 1 < len(s) else '')
                function = True
            else:
                angle = 0
                for i, x in enumerate(s):
                    if x == '<':
                        angle += 1
                    elif x == '>':
                        angle = max(0, angle - 1)
                    elif angle == 0 and x in ('(', '=', '[', ','):
                        break
                else:
                    i = len(s)
                if i == 0:
                    return
                cand = s[i - 1]
                if not re.match(r'[A-Za-z_]', cand) or cand in KEYWORDS:
                    return
                if i >= 2 and s[i - 2] == '::':
                    return   # a member or qualified definition
                if i == 1 and s[i:i + 1] == ['('] and re.fullmatch(r'[A-Z][A-Z0-9_]*', cand):
                    return   # a macro call (TEST, TEST_F, ...); a function S(...) has a type before it
                name = cand
                function = i < len(s) and s[i] == '('
                if function:
                    # a function: only one that cannot be reached from elsewhere (the compiler warns when
                    # a renamed one was found only through argument-dependent lookup)
                    local = 'static' in s[:i]
                else:
                    local = bool({'static', 'constexpr', 'inline'} & set(s[:i])) and 'extern' not in s[:i]
        more = self.more_declarators(s) if name and not function and s[0] not in ('using', 'namespace') else []
        for name in [name] + more:
            self.declare(name, names, function, local)

    @staticmethod
    def more_declarators(s):
        """The names after the first in `int a = 1, b = 2;`."""
        found, depth, start = [], 0, None
        for i, x in enumerate(s + [',']):
            if x in ('(', '[', '{', '<'):
                depth += 1
            elif x in (')', ']', '}', '>'):
                depth = max(0, depth - 1)
            elif x == ',' and depth == 0:
                if start is not None:
                    part = s[start:i]
                    end = next((k for k, y in enumerate(part) if y in ('=', '[', '(', '{')), len(part))
                    idents = [y for y in part[:end] if re.match(r'[A-Za-z_]', y)]
                    if idents:
                        found.append(idents[-1])
                start = i + 1
        return found

    def declare(self, name, names, function, local):
        if name and name not in KEYWORDS:
            self.declared.add(name)
            self.qualified.add('::'.join([n for n in names if n] + [name]))
            if function:
                self.functions.add('::'.join([n for n in names if n] + [name]))
            if (local or '' in names) and name not in ADL_HOOKS:
                self.local.add(name)

    def resolve(self, root):
        found = []
        for name in self.quoted:
            for base in (os.path.dirname(self.path), root):
                p = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(p):
                    found.append(p)
                    break
        return found

    def renamable(self, name):
        """Whether the batch may rename the name throughout this source: a file-local name that no header
        declares, that the source never reaches through a scope or object, and that no macro pastes into
        another name; the source includes nothing after its code starts, so the rename reaches no header."""
        return (name in self.local and name not in self.using_decls and not self.late_include
                and re.fullmatch(r'[A-Za-z_]\w*', name) is not None
                and name not in self.header_names and name not in self.member_used
                and name not in self.macro_args and name != 'main')

    def hard_clash(self, other):
        """What no rename mends: an overload one source sees from a header the other does not include."""
        return (any(bare(q) in other.declared or bare(q) in other.used for _, q in self.seen - other.seen)
                or any(bare(q) in self.declared or bare(q) in self.used for _, q in other.seen - self.seen))


def bare(qualified):
    return qualified.rsplit('::', 1)[-1]


HEADERS = {}


def header(path, root):
    if path not in HEADERS:
        HEADERS[path] = None   # include cycles
        HEADERS[path] = Source(path)
        HEADERS[path].includes = HEADERS[path].resolve(root)
    return HEADERS[path]


def names_seen(src, root):
    """The functions declared at namespace scope (header, name) by the project headers a source includes,
    directly or not: an overload declared in another header is a declaration the source has not seen. (A
    type or variable declared twice is one entity, or an error the compiler reports.)"""
    seen, todo, done = set(), src.resolve(root), set()
    src.header_names = set()
    while todo:
        p = todo.pop()
        if p in done:
            continue
        done.add(p)
        h = header(p, root)
        if h is None:
            continue
        seen |= {(p, q) for q in h.functions}
        if h.clashing:
            src.solo = True   # through a header of ours
        src.header_names |= h.declared | h.forward
        todo.extend(h.includes)
    return seen


def same_using(a, b, name):
    """Both sources bring the same entity in under this name with the same using-declaration."""
    return name in a.using_decls and a.using_decls[name] == b.using_decls.get(name)


def fit(src, group):
    """The renames (member, names) that let src join the group, or None when it cannot."""
    plan = {id(src): (src, set())}
    for m in group:
        # src comes last: the using-directives of the sources before it must be its own already
        if not m.usings <= src.usings or m.hard_clash(src):
            return None
        m_declared, m_used = m.declared - m.rename, m.used - m.rename
        mine = set()
        for name in src.declared & (m_declared | m_used):
            if name in m_declared and same_using(src, m, name):
                continue
            if src.renamable(name):
                plan[id(src)][1].add(name)
            elif name in m_declared and m.renamable(name):
                mine.add(name)
            else:
                return None
        for name in (m_declared & src.used) - src.declared:
            if not m.renamable(name):
                return None
            mine.add(name)
        plan[id(m)] = (m, mine)
    return plan.values()


def batches(sources, size):
    """Sources that would clash share a batch when renaming file-local names in one of them mends it."""
    groups = []
    # sources with fewer using-directives first: a batch takes sources in the order of their directives
    for src in sorted(sources, key=lambda s: len(s.usings)):
        src.rename = set()
        if src.solo:
            groups.append([src])
            continue
        for g in groups:
            if len(g) >= size or g[0].solo:
                continue
            plan = fit(src, g)
            if plan is not None:
                for m, names in plan:
                    m.rename |= names
                g.append(src)
                break
        else:
            groups.append([src])
    return groups


def text_of(group, root):
    lines = []
    seen = set()
    for m in group:
        for inc in m.top_includes:
            if inc.startswith('"'):
                # a quoted include is found beside its source first
                name = inc[1:-1]
                local = os.path.join(os.path.dirname(m.path), name)
                if os.path.exists(local):
                    inc = '"' + os.path.relpath(os.path.normpath(local), root) + '"'
            if inc not in seen:
                seen.add(inc)
                lines.append('#include ' + inc)
    for k, m in enumerate(group):
        names = sorted(m.rename)
        for name in names:
            lines += ['#pragma push_macro("%s")' % name, '#undef %s' % name, '#define %s %s_qv_unity%d' % (name, name, k)]
        lines.append('#include "%s"' % os.path.relpath(m.path, root))
        for name in reversed(names):
            lines += ['#undef %s' % name, '#pragma pop_macro("%s")' % name]
    return '\n'.join(lines) + '\n'


def main():
    size, slots, prefix, root = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    sources = [Source(p) for p in sys.argv[5:]]
    for src in sources:
        src.seen = names_seen(src, root)
    groups = batches(sources, size)
    if slots <= 0:
        print(len(groups))
        return 0
    if len(groups) > slots:
        sys.stderr.write('unity batches: %d needed, %d configured; run cmake again\n' % (len(groups), slots))
        return 1
    for n in range(slots):
        text = text_of(groups[n], root) if n < len(groups) else ''
        path = '%s_%d.cpp' % (prefix, n)
        try:
            with open(path) as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(path, 'w') as f:
            f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())
