// Private GDI registration of a font file and the search for the faces GDI
// makes of it.
#pragma once

#include <set>
#include <vector>

#include "fontpage/font_page_state.h"

namespace gw {

std::vector<EnumeratedFace> EnumerateFaces(const WideString* faceName);
WideString FaceKey(const EnumeratedFace& entry);
// sfntSource: the entries come from SFNT data (TrueType or OpenType), whose
// CFF faces GDI reports without TMPF_TRUETYPE; such a face is scalable unless raster.
FaceKind KindOf(const EnumeratedFace& entry, bool sfntSource);

// Registers the font (SFNT data for every kind but FontResource, whose file
// is registered by path) and fills faces, or message on failure: it checks
// what goes to GDI, registers, falls back to a registration by path where no
// face is listed, groups the faces and names them, a function each.
void RegisterFont(FontPageState& state, const FontBytes& sfntData);
std::vector<EnumeratedFace> CollectFaces(FontPageState& state, const std::set<WideString>& keysBefore,
                                         const FontBytes& sfntData);
std::vector<EnumeratedFace> MatchFonResources(const FontPageState& state);
// allFaces: the whole enumeration, taken once by the caller for the prefix
// search of every face it looks up. fileFace: the face of the file looked
// for, whose names an entry must carry to be taken; null takes every entry
// (resource fonts, whose files are always registered by path).
void LookupFacesByName(const FontPageState& state, const WideString& family, const SfntInfo* fileFace,
                       const std::vector<EnumeratedFace>& allFaces, std::set<WideString>& seen,
                       std::vector<EnumeratedFace>& result);
// Leaves out the vertical-writing twins GDI lists beside faces with a CJK
// charset ("@" + the face name): an "@" entry whose face name without the "@"
// is among the entries is the same face of the file, not another.
void DropVerticalTwins(std::vector<EnumeratedFace>& entries);
std::vector<FaceRecord> GroupFaces(const std::vector<EnumeratedFace>& entries, bool sfntSource);
WideString ReadResourceDescription(const WideString& path);

// Removes the registrations and deletes the temporary file of a state.
void ReleaseFonts(FontPageState& state);

}  // namespace gw
