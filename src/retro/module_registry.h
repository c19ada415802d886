// The fixed registry of retro format modules and the rules that pick the
// modules a file is offered to. Order matters wherever modules are walked:
// the redirect pass, the load attempts and the detect string.
#pragma once

#include <span>
#include <string>

#include "common/types.h"
#include "retro/retro_format.h"

namespace gw {

// Atari 8-bit first, Amiga second.
std::span<const RetroFormat* const> RetroModules();

// The file's extension: the text after the last "." when that "." stands
// after the last folder separator, ASCII letters upper-cased; else empty.
WideString PathExtension(const WideString& path);

// Whether a module's extension list takes a file with this (upper-cased)
// extension. A list holding "*" takes every file, with or without extension.
bool ExtensionMatches(const RetroFormat& module, const WideString& extension);

// The module part of the Lister detect string: every module's detectPiece in
// registry order, joined by " | ". The shell appends it, after " | ", to its
// own part.
std::string BuildModuleDetectPart();

}  // namespace gw
