// Turning a path into a loaded RetroDocument, and the redirect pass that may
// send a file to the font page window under another name. Portable: the file
// is read through the platform layer, the modules do the rest.
#pragma once

#include <cstdint>

#include "common/byte_reader.h"
#include "common/types.h"
#include "decode/container.h"
#include "platform/platform.h"
#include "retro/retro_format.h"

namespace gw {

// A larger file never reaches a module through the pass that uses the limit
// (the limits of all whole-file readers live with the file reader).
constexpr uint64_t kLoadReadLimit = kRetroReadLimit;

// Redirect pass: offers the file (read once, up to kRedirectReadLimit bytes)
// to every module with a redirect slot whose extensions match, in registry
// order. True, with outPath set, when a module sends the file to the font
// page window as outPath. A failed read ends the pass with false. With
// `file`, its bytes stand in for the read.
bool RunRedirectPass(const WideString& path, WideString& outPath, const FileSnapshot* file = nullptr);

// Load document: reads the file (up to kLoadReadLimit bytes) and offers it
// to the matching modules in registry order; the first that accepts fills
// `out`, which is then completed. False when the read fails or no module
// accepts; `out` is then left empty. With `file`, its bytes stand in for the
// read. `scope` is handed to the module (see LoadScope).
bool LoadRetroDocument(const WideString& path, RetroDocument& out, const FileSnapshot* file = nullptr,
                       LoadScope scope = LoadScope::kEverySet);

// The same over bytes already in memory (fileSize = bytes.size()).
bool LoadRetroDocumentFromBytes(ByteSpan bytes, const WideString& path, RetroDocument& out,
                                LoadScope scope = LoadScope::kEverySet);

// The load behind a thumbnail: only the first set, which is all it shows,
// with that set's cells exactly as a full load makes them.
bool LoadThumbnailDocument(const WideString& path, RetroDocument& out);

// Completing a loaded document: cuts sets of charsPerSet characters when the
// module left `sets` empty, and gives every set without columns the module's
// defaultColumns.
void CompleteLoadedDocument(RetroDocument& doc);

// The name shown in the status line: the file name, prefixed by its folder's
// name and "/" when it has no extension (Amiga size files are named by their
// height, so "8" alone says little: D:\fonts\topaz\8 shows topaz/8).
WideString RetroDisplayName(const WideString& path);

// The mode a document opens in: the StickyMode setting when it names one of
// the module's modes, else the module's defaultMode.
int32_t ChooseInitialMode(const RetroDocument& doc, int32_t stickyModeSetting);

}  // namespace gw
