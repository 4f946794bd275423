/*
 * Lets a test check a written document without going through the program's own reader. The script
 * checks the sixteen header bytes and the CRC-32 of the body behind them, then reads the string
 * table, which must begin with "null" and the type names in their fixed order, and last walks the
 * element tree, whose names are indexes into that table. One position moves through the body, so
 * the fields must be taken in the order they are stored. A failed check or an exception makes that
 * line's answer begin with "ERROR", and tests look for this prefix.
 */
#pragma once
// An independent decoder of the motion document's binary form in Python (struct, zlib, LEB128): one
// document per input line (hex), answered as its elements one per tab-separated field, depth-first, each
// "<indent><name> @attr=value... : <type> <value>".
namespace motiontest {

// Table strings have LEB128 lengths, seven bits a byte with the low ones first: 0x85 0x01 is 5 +
// (1 << 7) = 133. Index -1 stands for the empty text and a negative array count for an empty
// array. Singles are printed with nine digits, enough to tell any two apart, and a quaternion is
// stored x, y, z, w but printed with w first. Bytes left over after the root element are an error.
constexpr const char* kMotionDocumentDecoder = R"PY(
import struct, sys, zlib

TYPES = ['Byte', 'SByte', 'UInt16', 'Int16', 'UInt32', 'Int32', 'Single', 'Double', 'String', 'Float2',
         'Float3', 'Quat', 'Matrix44', 'Single[]', 'Byte[]', 'Int32[]', 'String[]', 'Float2[]', 'Float3[]',
         'Quat[]', 'Matrix44[]']
INTS = {'Byte': '<B', 'SByte': '<b', 'UInt16': '<H', 'Int16': '<h', 'UInt32': '<I', 'Int32': '<i'}

class Reader:
    def __init__(self, data):
        self.b, self.p = data, 0
    def take(self, n):
        if n < 0 or n > len(self.b) - self.p:
            raise ValueError('short')
        r = self.b[self.p:self.p + n]
        self.p += n
        return r
    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]
    def i32(self):
        return self.unpack('<i')
    def floats(self, n):
        return [self.unpack('<f') for _ in range(n)]
    def leb(self):
        value, shift = 0, 0
        while True:
            c = self.take(1)[0]
            value |= (c & 0x7F) << shift
            shift += 7
            if not c & 0x80:
                return value

def g(x):
    return '%.9g' % x

def decode(data):
    if data[:8] != b'cmt 0100' or data[8:12] != b'binc':
        return 'ERROR header'
    body = data[16:]
    if zlib.crc32(body) != struct.unpack('<I', data[12:16])[0]:
        return 'ERROR crc'
    r = Reader(body)
    table = [r.take(r.leb()).decode('utf-8') for _ in range(r.i32())]
    if table[:22] != ['null'] + TYPES:
        return 'ERROR table'
    def text(i):
        return '' if i == -1 else table[i]
    def item(t):
        if t == 'Single': return g(r.unpack('<f'))
        if t == 'Byte': return str(r.unpack('<B'))
        if t == 'Int32': return str(r.i32())
        if t == 'String': return text(r.i32())
        if t == 'Float2': return ' '.join(map(g, r.floats(2)))
        if t == 'Float3': return ' '.join(map(g, r.floats(3)))
        if t == 'Quat':
            x, y, z, w = r.floats(4)
            return ' '.join(map(g, (w, x, y, z)))
        if t == 'Matrix44': return ' '.join(map(g, r.floats(16)))
        raise ValueError(t)
    def value(t):
        name = table[t]
        if name == 'null':
            return None
        if name in INTS and name not in ('Byte', 'Int32'):
            return '%s %d' % (name, r.unpack(INTS[name]))
        if name == 'Double':
            return 'Double %.17g' % r.unpack('<d')
        if name.endswith('[]'):
            n = max(r.i32(), 0)
            return '%s [%s]' % (name, ', '.join(item(name[:-2]) for _ in range(n)))
        return '%s %s' % (name, item(name))
    lines = []
    def node(depth):
        name = table[r.i32()]
        v = value(r.i32())
        attrs = [(text(r.i32()), text(r.i32())) for _ in range(r.i32())]
        lines.append(' ' * depth + name + ''.join(' @%s=%s' % a for a in attrs) + ('' if v is None else ' : ' + v))
        for _ in range(r.i32()):
            node(depth + 1)
    node(0)
    if r.p != len(body):
        return 'ERROR trailing bytes'
    return '\t'.join(lines)

for line in sys.stdin:
    try:
        answer = decode(bytes.fromhex(line.strip()))
    except Exception as e:
        answer = 'ERROR ' + repr(e)
    sys.stdout.buffer.write(answer.encode('utf-8') + b'\n')
)PY";

} // namespace motiontest
