// Checks on font data before it is handed to the system's font loader.
// Loaders trust the numbers in a font: Wine's, given a table directory that
// claims more tables than the file holds, a name table that counts more
// records than it holds, or an FNT header whose pixel height does not fit a
// signed 16-bit number, reads past the data or divides by zero while it
// holds its font lock; Wine 10, given a face without a character map it can
// select, or with an OS/2 table that only one of its readers sees, reads
// through a null pointer there. Every later font call of the process then
// waits for ever. Data that fails these checks is never given to GDI; the
// page says that GDI cannot load it. The bounds checks run on Windows too:
// data that points outside itself is damaged whatever loader gets it, and
// nothing unchecked goes to the system. So does the character-map check: a
// face with no way from characters to glyphs shows nothing on Windows either.
#pragma once

#include <optional>

#include "common/byte_reader.h"
#include "common/types.h"

namespace gw {

// True when every table directory of the data (one font, or each member of a
// "ttcf" collection) and every table it lists lie inside the data, and the
// records and strings of each `name` table inside that table.
bool SfntTablesInBounds(ByteSpan data);

// True when each face of the data in bounds (SfntTablesInBounds) has a
// `cmap` subtable the system's font engine can select as the face's
// character map (gdi_cmap_check.cpp says which). Without one, Wine reads
// through a null character map at the first glyph lookup.
bool SfntFacesHaveCharacterMap(ByteSpan data);

// False when a face of the data in bounds has an OS/2 table that Wine's own
// parser reads and FreeType treats as missing (gdi_os2_check.cpp says when).
// Wine then sizes fonts from a table that is not there.
bool SfntOs2TablesAgreed(ByteSpan data);

// True unless an FNT header of the data (each font resource of a .FON, or the
// data itself when it starts with an FNT version) gives a pixel height of
// 32,768 or more.
bool FontResourceHeightsPlausible(ByteSpan data);

// Wine's font loader (8 and 10) drops, by rule, two kinds of sound faces that
// Windows loads: its own bitmap-only TrueType files (OS/2 vendor "Wine" and an EBSC
// table: the form its .FON fonts take while it builds them) and faces whose
// family name begins with a dot (hidden system fonts on macOS, and some web
// fonts). For data in bounds (SfntTablesInBounds), the copy that Wine loads:
// the EBSC table of such a face under another tag (FreeType never reads it),
// and the dot that starts a family name (IDs 1 and 16) replaced by
// kFamilyDotStandIn in place. Nothing when the data has neither. Asked only
// under Wine (the font page's registration asks the platform first).
constexpr char16_t kFamilyDotStandIn = u'_';
std::optional<FontBytes> CopyWineLoads(ByteSpan data);

}  // namespace gw
