// Amiga font descriptors: .font contents files that list a font's size
// files, outline contents files and their .otag tag files, and the redirect
// of an outline font whose TrueType file lies beside it. Companion files are
// found relative to the folder of the opened file, whatever their letter case.
#pragma once

#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"
#include "formats/amiga/amiga_data.h"
#include "retro/retro_format.h"

namespace gw {

// Upper bound of a companion file; an empty file counts as unreadable too.
constexpr uint64_t kCompanionReadLimit = 1'048'576;

// Reads a companion file whole. Silent on failure.
bool ReadCompanionFile(const WideString& path, FontBytes& out);

// The folder of a path, up to and including its last "\" or "/"; empty when
// it has neither.
WideString CompanionFolder(const WideString& path);

// The tag file of an outline contents file: everything from the path's last
// "." replaced by ".otag", or ".otag" appended when there is no ".".
WideString OutlineTagPath(const WideString& path);

// A bitmap font's contents file (0F00 or 0F02): loads every listed size that
// it can, sorted by height, and adds the rows. False only for a bad entry
// count or a file shorter than its entries.
bool LoadFontContents(ByteSpan bytes, const WideString& path, RetroDocument& doc, AmigaData& data);

// An outline font's contents file (0F03): the rows of its tag file and, when
// found, the outline file's sizes. Cannot fail.
void LoadOutlineDescriptor(const WideString& path, RetroDocument& doc, AmigaData& data);

// An outline tag file opened directly. False when it is no tag file.
bool LoadOutlineTagsFile(ByteSpan bytes, const WideString& path, RetroDocument& doc, AmigaData& data);

// Turns the known items of a tag file into rows; hands out the names of the
// outline file and the TrueType file when asked for. False when the file is
// shorter than 16 bytes or does not start with the tag-file item.
bool ReadOutlineTags(ByteSpan bytes, std::vector<InfoRow>& rows, WideString* outlineName, WideString* trueTypeName);

// Reads the named outline file from "_bullet_outlines" in `folder` and has
// the typeface engine render it into `data`. False when the name holds a
// folder part, the file is missing or the engine refuses it.
bool FindBulletOutline(const WideString& folder, const WideString& name, AmigaData& data, RetroDocument& doc);

// The module's redirect slot: an outline font (its contents file or its tag
// file) whose tag file names a TrueType file present in "_truetype" beside
// the opened file goes to the font page window as that file.
bool RedirectAmiga(ByteSpan bytes, const WideString& path, WideString& outPath);

}  // namespace gw
