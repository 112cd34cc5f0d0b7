/*
 * Holds the window pictures as constant XPM data, which the forms hand to TransparentBitmap. The
 * first string of each array gives width, height, number of colours and characters per pixel; one
 * string per colour and one per pixel row follow, and these counts must match them. The include is
 * needed for linking: without the extern declarations seen first, const arrays at this level would
 * have internal linkage.
 */
#include "forms/Glyphs.h"

// Six colours and 16 rows make 23 strings with the first one. A comma lost between two rows still
// compiles: the literals join into one, and a reader that goes by the counts runs past the end of
// the array.
const char* const SettingsGlyph[] = {
    "16 16 6 1",        "m c #FF00FF",      "k c #404040",      "g c #A0A0A0",
    "l c #D8D8D8",      "b c #1F3F7F",      "y c #7F9FDF",      "mmmmmkkkmmmmmmmm",
    "mmmmmmkkmmkmmmmm", "mmkkmkggkmkkmmmm", "mkklkgllgklkmmmm", "mmmkllkkllkmmmmm",
    "mmkglkmmklgkmkmm", "kkglkmmmmklgkkmm", "kkglkmmmmklgkkmm", "kmkglkmmbbgkmmmm",
    "mmmkllkkbybmmmmm", "mmklkgllgbybkmmm", "mmkkmkggkmbybmmm", "mmmkmmkkmmmbybmm",
    "mmmmmmkkkmmmbybm", "mmmmmmmmmmmmmbbm", "mmmmmmmmmmmmmmmm"};

// There are no layers, so the red pixels replace the body's own: «mkssssssrrkmmmrm» has `r` in
// columns 8 and 9, counted from 0, where the rows above have `d`. Moving the cross means restoring
// the letters beneath it.
const char* const DeleteGlyph[] = {
    "16 16 6 1",        "m c #FF00FF",      "k c #303060",      "s c #A0A8D0",
    "d c #7078A8",      "t c #D0D8F8",      "r c #FF0000",      "mmmmmmmmmmmmmmmm",
    "mmmmmmmmmmmmmmmm", "mmkkkkkkkkmmmmmm", "mkttttttttkmmmmm", "mkttttttttkmmmmm",
    "mkssssssddkmmmmm", "mkssssssddkmmmmm", "mkssssssddkmmmmm", "mkssssssrrkmmmrm",
    "mkssssssrrrmmrrm", "mkssssssdrrrrrmm", "mkssssssddrrrmmm", "mmkkkkkkkkrrrrmm",
    "mmmmmmmmmrrmrrrm", "mmmmmmmmrrmmmrrr", "mmmmmmmmmmmmmmrm"};

// Five colours here, so 1 + 5 + 16 = 22 strings. A colour added or dropped must change the third
// number too, or a pixel row is taken for a colour or the reverse.
const char* const DatabaseGlyph[] = {
    "16 16 5 1",        "m c #FF00FF",      "k c #6F4F00",      "s c #E8C030",
    "d c #B89000",      "t c #FFE890",      "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm",
    "mmmmkkkkkkkkmmmm", "mmmkttttttttkmmm", "mmmkttttttttkmmm", "mmmkssssssddkmmm",
    "mmmkssssssddkmmm", "mmmkssssssddkmmm", "mmmkssssssddkmmm", "mmmkssssssddkmmm",
    "mmmkssssssddkmmm", "mmmkssssssddkmmm", "mmmkssssssddkmmm", "mmmmkkkkkkkkmmmm",
    "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm"};

// Seven colours make 24 strings. The two rows «mmmmmmggggggwwkm» run the green bar through column
// 9, where the box otherwise has its `k` edge; the single `g` in column 10 above and below makes
// the arrowhead.
const char* const TestGlyph[] = {
    "16 16 7 1",        "m c #FF00FF",      "k c #303060",      "s c #A0A8D0",
    "d c #7078A8",      "t c #D0D8F8",      "w c #FFFFFF",      "g c #008000",
    "mmmmmmmmmmmmmmmm", "mkkkkkkmmmmmmmmm", "kttttttkmmmmmmmm", "kttttttkmmmmmmmm",
    "kssssddkmmmmmmmm", "kssssddkmmmmmmmm", "kssssddkmmmmmmmm", "kssssddkmmmmmmmm",
    "kssssddkmmmmmmmm", "kssssddkmkkkkkkm", "mkkkkkkmmkgwwwkm", "mmmmmmggggggwwkm",
    "mmmmmmggggggwwkm", "mmmmmmmmmkgwwwkm", "mmmmmmmmmkkkkkkm", "mmmmmmmmmmmmmmmm"};

// The frame spans rows and columns 2 to 13, counted from 0, as in CancelGlyph, so the pictures of
// the two buttons match in size.
const char* const SaveGlyph[] = {"16 16 4 1",        "m c #FF00FF",      "k c #005000",
                                 "g c #00A000",      "w c #FFFFFF",      "mmmmmmmmmmmmmmmm",
                                 "mmmmmmmmmmmmmmmm", "mmkkkkkkkkkkkkmm", "mmkggggggggggkmm",
                                 "mmkggggggggwgkmm", "mmkgggggggwwgkmm", "mmkggggggwwggkmm",
                                 "mmkgwgggwwwggkmm", "mmkgwwgwwwgggkmm", "mmkggwwwwggggkmm",
                                 "mmkgggwwgggggkmm", "mmkggggggggggkmm", "mmkggggggggggkmm",
                                 "mmkkkkkkkkkkkkmm", "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm"};

// The cross is symmetric both ways, narrowing to «wwww» in the two middle rows, so an edit to one
// row needs its mirror row changed too.
const char* const CancelGlyph[] = {"16 16 4 1",        "m c #FF00FF",      "k c #700000",
                                   "r c #D00000",      "w c #FFFFFF",      "mmmmmmmmmmmmmmmm",
                                   "mmmmmmmmmmmmmmmm", "mmkkkkkkkkkkkkmm", "mmkrrrrrrrrrrkmm",
                                   "mmkrwwrrrrwwrkmm", "mmkrwwwrrwwwrkmm", "mmkrrwwwwwwrrkmm",
                                   "mmkrrrwwwwrrrkmm", "mmkrrrwwwwrrrkmm", "mmkrrwwwwwwrrkmm",
                                   "mmkrwwwrrwwwrkmm", "mmkrwwrrrrwwrkmm", "mmkrrrrrrrrrrkmm",
                                   "mmkkkkkkkkkkkkmm", "mmmmmmmmmmmmmmmm", "mmmmmmmmmmmmmmmm"};

// Eight colours and 32 rows make 41 strings, each row 32 characters long. TForm1 builds the window
// icon from this size and adds MainIcon16 to it.
const char* const MainIcon32[] = {"32 32 8 1",
                                  "m c #FF00FF",
                                  "k c #202040",
                                  "w c #F0F0F0",
                                  "b c #2050B0",
                                  "s c #A0A8D0",
                                  "d c #7078A8",
                                  "t c #D0D8F8",
                                  "r c #E00000",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmkkkkkkkkkkkkkkkkkkkkkkkkkkkkmm",
                                  "mmkbbbbbbbbbbbbbbbbbbbbbbbbbbkmm",
                                  "mmkbbbbbbbbbbbbbbbbbbbbbbbbbbkmm",
                                  "mmkbbbbbbbbbbbbbbbbbbbbbbbbbbkmm",
                                  "mmkbbbbbbbbbbbbbbbbbbbbbbbbbbkmm",
                                  "mmkwwwwwwwwwwwwwwwwwwwwwwwwwwkmm",
                                  "mmkwwwwwwwwwwwwwwwwwwwwwwwwwwkmm",
                                  "mmkwwwwwwwwwwkkkkkwwwwwwwwwwwkmm",
                                  "mmkwwwwwwwkkktttttkkkwwwwwwwwkmm",
                                  "mmkwwwwwwktttttttttttkwwwwwwwkmm",
                                  "mmkwwwwwwkssstttttdddkwwwwwwwkmm",
                                  "mmkwwwwwwkssssssssdddkwwwwwwwkmm",
                                  "mmkwwwwwwkssssssssdddkwwwwwwwkmm",
                                  "mmkwwwwwwkssssssssdddkwwwwwwwkmm",
                                  "mmkwwwwwwkssssssssdddkwwwwwwwkmm",
                                  "mmkwwwwwwkssssssssdrrkwwwwrrwkmm",
                                  "mmkwwwwwwkssssssssdrrrwwwrrrwkmm",
                                  "mmkwwwwwwkssssssssddrrrwrrrwwkmm",
                                  "mmkwwwwwwkssssssssdddrrrrrwwwkmm",
                                  "mmkwwwwwwkssssssssdddkrrrwwwwkmm",
                                  "mmkwwwwwwwkkkssssskkkrrrrrwwwkmm",
                                  "mmkwwwwwwwwwwkkkkkwwrrrwrrrwwkmm",
                                  "mmkwwwwwwwwwwwwwwwwrrrwwwrrrwkmm",
                                  "mmkwwwwwwwwwwwwwwwwrrwwwwwrrwkmm",
                                  "mmkkkkkkkkkkkkkkkkkkkkkkkkkkkkmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                                  "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm"};

// Uses the same eight letters and colours as MainIcon32, so a palette change belongs in both. It
// is a drawing of its own, not a scaled copy: the blue band has 2 rows instead of 4, and the cross
// cuts into the bottom edge at column 13.
const char* const MainIcon16[] = {
    "16 16 8 1",        "m c #FF00FF",      "k c #202040",      "w c #F0F0F0",
    "b c #2050B0",      "s c #A0A8D0",      "d c #7078A8",      "t c #D0D8F8",
    "r c #E00000",      "mmmmmmmmmmmmmmmm", "mkkkkkkkkkkkkkkm", "mkbbbbbbbbbbbbkm",
    "mkbbbbbbbbbbbbkm", "mkwwwwwkkwwwwwkm", "mkwwwkkttkkwwwkm", "mkwwwkttttkwwwkm",
    "mkwwwksttdkwwwkm", "mkwwwksssdkwwwkm", "mkwwwksssrrwwrkm", "mkwwwksssdrrrwkm",
    "mkwwwksssdkrrwkm", "mkwwwwkkkkrwrrkm", "mkkkkkkkkkkkkrkm", "mmmmmmmmmmmmmmmm",
    "mmmmmmmmmmmmmmmm"};
