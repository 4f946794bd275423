# The framework's dictionary stream form, written and read independently of the C++ code: random
# dictionaries, chosen values, and a decoder that gives plain Python values.
import random, struct, sys

def compact(n):
    m = abs(n); b = b''
    while m: b = bytes([m & 255]) + b; m >>= 8
    return bytes([len(b) | (0x80 if n < 0 else 0)]) + b

def key(s):
    u = s.encode('utf-8'); return compact(len(u)) + u

def length(tag, n):
    hi = tag & 0xF0
    if hi == 0x00: return compact(n)
    if hi == 0x10: return bytes([n])
    if hi == 0x20: return struct.pack('>H', n)
    return struct.pack('>I', n)

def text(r):
    return ''.join(r.choice(['a', 'Z', ' ', '\u00e9', '\u65e5', '\U0001F600', '"', '\u3000']) for _ in range(r.randint(0, 6)))

def header(r, name):
    pairs = [key('typename') + b'\x06' + compact(len(name.encode())) + name.encode()]
    if r.random() < 0.2: pairs.insert(r.randint(0, 1), key('extra') + b'\x13\x01\x05')
    return compact(len(pairs)) + b''.join(pairs)

def value(r, depth):
    k = r.randint(0, 10 if depth < 4 else 7)
    pad = bytes(r.randint(0, 2)) if r.random() < 0.2 else b''
    if k == 0: return b'\x10' + bytes([len(pad)]) + pad
    if k == 1: return b'\x11' + bytes([1 + len(pad), r.randint(0, 1)]) + pad
    if k == 2: return b'\x12' + bytes([2 + len(pad)]) + struct.pack('>H', r.randint(0, 65535)) + pad
    if k == 3:
        n = r.choice([0, 1, -1, 255, -256, r.randint(-2**63, 2**63 - 1)])
        m = abs(n); b = b''
        while m: b = bytes([m & 255]) + b; m >>= 8
        if r.random() < 0.3 and len(b) < 8: b = b'\x00' + b
        return (b'\x14' if n < 0 else b'\x13') + bytes([len(b)]) + b
    if k == 4: return b'\x15' + bytes([8 + len(pad)]) + struct.pack('>d', r.uniform(-1e6, 1e6)) + pad
    if k == 5:
        u = text(r).encode('utf-8'); return b'\x06' + compact(len(u)) + u
    if k == 6:
        d = bytes(r.randint(0, 255) for _ in range(r.randint(0, 5))); return b'\x07' + compact(len(d)) + d
    if k == 7:
        tag = r.choice([0x01, 0x05, 0x1F, 0x2A, 0x4C]); d = bytes(r.randint(0, 255) for _ in range(r.randint(0, 4)))
        return bytes([tag]) + length(tag, len(d)) + d
    if k == 8:
        body = header(r, text(r)); n = r.randint(0, 3)
        body += compact(n) + b''.join(value(r, depth + 1) for _ in range(n))
        return b'\x48' + struct.pack('>I', len(body)) + body
    body = dictionary(r, depth + 1)
    return b'\x49' + struct.pack('>I', len(body)) + body

def dictionary(r, depth):
    keys = [text(r) for _ in range(r.randint(0, 5))]
    return header(r, text(r)) + compact(len(keys)) + b''.join(key(k) + value(r, depth) for k in keys)

# ---- decoding, independent of the encoder above ----
class Reader:
    def __init__(self, b): self.b = b; self.p = 0
    def take(self, n):
        if self.p + n > len(self.b): raise ValueError('short')
        s = self.b[self.p:self.p + n]; self.p += n; return s
    def compact(self):
        h = self.take(1)[0]; v = int.from_bytes(self.take(h & 0x7F), 'big'); return -v if h & 0x80 else v
    def key(self): return self.take(self.compact()).decode('utf-8')
    def value(self):
        tag = self.take(1)[0]; hi = tag & 0xF0
        n = self.compact() if hi == 0 else self.take(1)[0] if hi == 0x10 else int.from_bytes(self.take(2), 'big') if hi == 0x20 else int.from_bytes(self.take(4), 'big')
        start = self.p
        if tag == 0x06: v = ('s', self.take(n).decode('utf-8'))
        elif tag == 0x07: v = ('d', self.take(n).hex())
        elif tag == 0x10: v = ('e',)
        elif tag == 0x11: v = ('b', self.take(1)[0] != 0)
        elif tag == 0x12: v = ('u', int.from_bytes(self.take(2), 'big'))
        elif tag in (0x13, 0x14):
            m = int.from_bytes(self.take(n), 'big'); v = ('i', -m if tag == 0x14 else m)
        elif tag == 0x15: v = ('f', self.take(8).hex())
        elif tag == 0x48: v = ('a',) + self.body(False)
        elif tag == 0x49: v = ('D',) + self.body(True)
        else: v = ('?', tag, self.take(n).hex())
        self.p = start + n
        return v
    def body(self, keyed):
        name = ''
        for _ in range(self.compact()):
            k = self.key(); v = self.value()
            if k == 'typename': name = v[1] if v[0] == 's' else ''
        n = self.compact()
        if keyed:
            d = {}
            for _ in range(n): k = self.key(); d[k] = self.value()
            return (name, tuple(sorted(d.items())))
        return (name, tuple(self.value() for _ in range(n)))

# ---- writing chosen values: ('s', text), ('b', flag), ('i', n), ('a', typename, [values]),
# ('D', typename, {key: value}) ----
def encode_value(v):
    k = v[0]
    if k == 's':
        u = v[1].encode('utf-8'); return b'\x06' + compact(len(u)) + u
    if k == 'b': return b'\x11\x01' + bytes([v[1]])
    if k == 'i':
        m = abs(v[1]); b = b''
        while m: b = bytes([m & 255]) + b; m >>= 8
        return (b'\x14' if v[1] < 0 else b'\x13') + bytes([len(b)]) + b
    body = encode_body(v[1], v[2])
    return (b'\x48' if k == 'a' else b'\x49') + struct.pack('>I', len(body)) + body

def encode_body(name, items):
    head = compact(1) + key('typename') + encode_value(('s', name))
    if isinstance(items, dict):
        return head + compact(len(items)) + b''.join(key(k) + encode_value(v) for k, v in sorted(items.items()))
    return head + compact(len(items)) + b''.join(encode_value(v) for v in items)

if __name__ == '__main__':
    if sys.argv[1] == 'make':
        r = random.Random(31)
        for _ in range(400): print(dictionary(r, 0).hex())
    else:
        for line in sys.stdin:
            a, b = line.split()
            x = Reader(bytes.fromhex(a)).body(True); y = Reader(bytes.fromhex(b)).body(True)
            print('same' if x == y else 'differs: %r != %r' % (x, y))
