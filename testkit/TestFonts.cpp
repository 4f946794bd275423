/*
 * Builds four small fonts at test time by running an embedded Python fontTools script, so that
 * each glyph's outline, advance and bearing is a number known beforehand. MakeTestFonts makes a
 * folder under the current data root, gives its path to the script, and hands back the paths once
 * the script has answered ok. The file names appear both in the script and in MakeTestFonts and
 * must stay the same in the two. The fonts live in the data root, so it must be set before the
 * call, and they go when that root is removed.
 */
#include "testkit/TestFonts.h"

#include <sys/stat.h>

#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace testkit {
namespace {

// The glyph order carries meaning: the GSUB bytes replace glyph 1 by glyph 3, which is square by
// squareV only while ORDER begins as it does, so new glyphs belong at the end. The GSUB offsets
// follow from the part lengths: a header of 10 bytes, a script list of 20 and a feature list of 14
// put the parts at 10, 30 and 44. Tables that are cut, padded, replaced or dropped are patched
// after a first save, by reopening the file, since FontBuilder writes them well formed. Ascent 880
// and descent -120 together fill the 1000 units of the em.
const char* const kMaker = R"PY(
import struct, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

folder = sys.stdin.readline().strip()
ORDER = ['.notdef', 'square', 'bar', 'squareV', 'curve']
ADV = {'.notdef': 500, 'square': 1000, 'bar': 600, 'squareV': 1000, 'curve': 800}
# Full-width punctuation of known bearings (QvSquare only): ink at the left, at the right reaching below the
# baseline, in the middle, starting left of the origin, and wider than the advance on both sides.
PUNCT = {'pL': (100, 0, 400, 300), 'pR': (600, -100, 900, 800), 'pC': (400, 200, 600, 600),
         'pN': (-100, 0, 300, 700), 'pW': (-50, 0, 1100, 700)}
for g in PUNCT: ADV[g] = 1000

def draw(pen, name):
    def rect(x0, y0, x1, y1):
        pen.moveTo((x0, y0)); pen.lineTo((x0, y1)); pen.lineTo((x1, y1)); pen.lineTo((x1, y0)); pen.closePath()
    if name == 'square': rect(100, -100, 900, 700)
    elif name == 'bar': rect(200, 0, 400, 800)
    elif name == 'squareV': rect(100, 0, 900, 400)
    elif name == '.notdef': rect(50, 0, 450, 700)
    elif name in PUNCT: rect(*PUNCT[name])
    elif name == 'curve':
        pen.moveTo((100, 0))
        if hasattr(pen, 'curveTo') and isinstance(pen, T2CharStringPen):
            pen.curveTo((100, 400), (300, 700), (700, 700))
        else:
            pen.qCurveTo((100, 600), (700, 700))
        pen.lineTo((700, 0)); pen.closePath()

def base(name, cmap, cff=False, names=None, punct=False):
    # names: the stored name of each canonical glyph (glyph names in post can stand for characters)
    names = names or {}
    order = ORDER + (list(PUNCT) if punct else [])
    real = [names.get(g, g) for g in order]
    canon = dict(zip(real, order))
    fb = FontBuilder(1000, isTTF=not cff)
    fb.setupGlyphOrder(real)
    if cff:
        cs = {}
        for g in real:
            p = T2CharStringPen(ADV[canon[g]], None); draw(p, canon[g]); cs[g] = p.getCharString()
        fb.setupCFF(name, {'FullName': name}, cs, {})
    else:
        gl = {}
        for g in real:
            p = TTGlyphPen(None); draw(p, canon[g]); gl[g] = p.glyph()
        fb.setupGlyf(gl)
    fb.setupHorizontalMetrics({g: (ADV[canon[g]], PUNCT[canon[g]][0] if canon[g] in PUNCT else 100) for g in real})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({'familyName': name, 'styleName': 'Regular'})
    fb.setupCharacterMap({c: names.get(g, g) for c, g in cmap.items()})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120,
                yStrikeoutSize=50, yStrikeoutPosition=300)
    return fb

def save(fb, path, patch=None):
    fb.save(path)
    if patch:
        f = TTFont(path)
        patch(f)
        f.save(path)

def raw(f, tag, data):
    t = DefaultTable(tag); t.data = data; f[tag] = t

UNI = {0x41: 'square', 0x42: 'bar', 0x3042: 'square', 0x3044: 'bar'}
SQUARE = dict(UNI)
for c in (0x3001, 0x3002, 0xFF0C, 0xFF0E): SQUARE[c] = 'pL'
for c in (0x30FB, 0xFF1A, 0xFF1B): SQUARE[c] = 'pC'
for c in (0x2018, 0x201C, 0xFF08, 0x300C, 0x300A, 0xFF5B, 0x300E, 0x3010, 0x301D): SQUARE[c] = 'pR'
for c in (0x2019, 0x201D, 0xFF09, 0x300D, 0x300B, 0xFF5D, 0x300F, 0x3011, 0x301F): SQUARE[c] = 'pN'
SQUARE[0x3046] = 'pW'

fb = base('QvSquare', SQUARE, punct=True)
fb.setupPost(underlinePosition=-150, underlineThickness=60, keepGlyphNames=False)
fb.setupVerticalHeader(ascent=500, descent=-500)
fb.setupVerticalMetrics(dict({'.notdef': (1000, 100), 'square': (900, 80), 'bar': (1100, 120), 'squareV': (1000, 300),
                              'curve': (1000, 90)}, **{g: (1000, 100) for g in PUNCT}))
def verticalGSUB(f):
    # "vert" -> one lookup of type 7 whose extension holds a single substitution: glyph 1 -> glyph 3
    H = lambda *v: struct.pack('>' + 'H' * len(v), *v)
    script = H(1) + b'DFLT' + H(8) + H(4, 0) + H(0, 0xFFFF, 1, 0)
    feature = H(1) + b'vert' + H(8) + H(0, 1, 0)
    single = H(2, 8, 1, 3) + H(1, 1, 1)
    extension = H(1, 1) + struct.pack('>I', 8) + single
    lookups = H(1, 4) + H(7, 0, 1, 8) + extension
    so = 10; fo = so + len(script); lo = fo + len(feature)
    raw(f, 'GSUB', struct.pack('>IHHH', 0x10000, so, fo, lo) + script + feature + lookups)
save(fb, folder + '/QvSquare.ttf', verticalGSUB)

SJ = {'square': 'A', 'bar': 'uni3042'}
fb = base('QvShiftJIS', {0x41: 'square'}, names=SJ)
fb.setupPost(keepGlyphNames=True)
fb.setupVerticalHeader(ascent=500, descent=-500)
fb.setupVerticalMetrics({SJ.get(g, g): (1000, 0) for g in ORDER})
def shiftJis(f):
    sub = CmapSubtable.newSubtable(4)
    sub.platformID, sub.platEncID, sub.language = 3, 2, 0
    sub.cmap = {0x41: 'A', 0x82A0: 'uni3042'}
    f['cmap'].tables = [sub]
    raw(f, 'vhea', f.getTableData('vhea') + b'\0\0')
save(fb, folder + '/QvShiftJIS.ttf', shiftJis)

fb = base('QvBare', UNI)
fb.setupPost()
def bare(f):
    raw(f, 'OS/2', f.getTableData('OS/2')[:29])
    del f['post']
save(fb, folder + '/QvBare.ttf', bare)

fb = base('QvCubic', {0x41: 'square', 0x43: 'curve'}, cff=True)
fb.setupPost()
save(fb, folder + '/QvCubic.otf')
print('ok')
)PY";

} // namespace

// Each call runs the script anew; a second one under the same data root finds the folder there, so
// mkdir changes nothing and the fonts are written over.
TestFonts MakeTestFonts() {
    TestFonts fonts;
    const std::string folder = CurrentPrefix() + "/testfonts";
    // Makes one level only: the data root itself must exist already.
    mkdir(folder.c_str(), 0700);
    const auto answer = RunPython(kMaker, {folder});
    // The script prints ok as its last step, after the fourth save, so an exception in any font
    // leaves the answer without it. Further output would also count as a failure, hence no other
    // print in the script.
    if (answer.size() != 1 || answer[0] != "ok") {
        // Marks the test failed without ending it: the caller goes on with the fields as TestFonts
        // starts them.
        ADD_FAILURE() << "the test fonts could not be made";
        return fonts;
    }
    // Filled only from here on, so that no path is given out for a font that was not written.
    fonts.folder = folder;
    fonts.square = folder + "/QvSquare.ttf";
    fonts.shiftJis = folder + "/QvShiftJIS.ttf";
    fonts.bare = folder + "/QvBare.ttf";
    fonts.cubic = folder + "/QvCubic.otf";
    // Joined with colons and no escaping, so a colon in the data root's path would look like a
    // separator. The generated fonts enter through their folder, the other two by their own
    // entries.
    fonts.fontDirs = folder + ":" + kIpaGothicFile + ":" + kDejaVuSansFile;
    return fonts;
}

} // namespace testkit
