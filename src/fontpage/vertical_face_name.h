// GDI lists the vertical-writing face of a font with a CJK charset beside its
// horizontal one, named "@" + the horizontal face's name: the same face of
// the file, not another.
#pragma once

#include "common/types.h"

namespace gw {

inline bool IsVerticalFaceName(const WideString& name) { return name.size() > 1 && name[0] == u'@'; }

// The name of the horizontal face a vertical one is listed for.
inline WideString HorizontalFaceName(const WideString& verticalName) { return verticalName.substr(1); }

}  // namespace gw
