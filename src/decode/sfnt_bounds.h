// Whether SFNT data can be handed to the system's font loader safely.
#pragma once

#include "common/byte_reader.h"

namespace gw {

// True when every table directory of the data (one font, or each member of a
// "ttcf" collection) and every table it lists lie inside the data. Font
// loaders trust these numbers: Wine's reads past the end of the data for a
// directory that claims more tables than the file holds, faults while it
// holds its font lock, and every later font call of the process then waits
// for ever. Data that fails this check is never given to GDI.
bool SfntTablesInBounds(ByteSpan data);

}  // namespace gw
