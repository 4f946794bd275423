#pragma once
// Small font files made for the text tests with fontTools' FontBuilder, written into the running test's
// data root. Every face has units per em 1000 and square glyphs of fixed advances:
//   "QvSquare"   TrueType; (3,1) map: A -> square, B -> bar, U+3042 -> square, U+3044 -> bar, the 25
//                full-width punctuation marks and U+3046 -> glyphs of known bearings (PUNCT in the maker);
//                hhea, post, OS/2, vhea (36 bytes) and vmtx whose long metrics stop before the last glyph;
//                a "vert" feature whose lookup is an extension (square -> squareV);
//   "QvShiftJIS" TrueType; a (3,2) map only (A = 0x41 -> square, U+3042 as cp932 0x82A0 -> bar), glyph
//                names in post (FreeType makes a Unicode map from them), a vhea of 38 bytes;
//   "QvBare"     TrueType; (3,1) map of A, B, U+3042 and U+3044 as QvSquare's, no post, an OS/2 of 29 bytes, no vhea;
//   "QvCubic"    CFF outlines; (3,1) map: A -> square, C -> a curved glyph.
#include <string>

namespace testkit {

struct TestFonts {
    std::string folder;     // the folder of the made faces
    std::string fontDirs;   // a QUILVANE_FONT_DIRS value: the folder, IPAGothic and DejaVu Sans
    std::string square, shiftJis, bare, cubic;  // the files
};

// Writes the faces (one python3 run); a test failure and empty paths when it cannot.
TestFonts MakeTestFonts();

// The system faces the tests compare against.
inline const char* const kIpaGothicFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const char* const kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace testkit
