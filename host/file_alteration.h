// What a user may do to a font file while its page is open: save another
// version over it, cut it short, rename it, delete it.
#pragma once

#include <string>

#include "command_line.h"

namespace gw::host {

// Alters FILE in place (Overwrite: with the bytes of SOURCE; Rename: moves it
// to SOURCE). False when the file system refused.
bool AlterFile(FileAlteration what, const std::wstring& file, const std::wstring& source);

}  // namespace gw::host
