// Which face of the file a face that GDI lists is. GDI names faces in the
// user's language where the font has names in it, so the file's names are
// compared in every language, never only in US English.
#pragma once

#include <vector>

#include "fontpage/font_page_state.h"

namespace gw {

// True when a face GDI lists under these names is the face INFO of the file:
// its full name is one of the face's own (name ID 4, any language). A face
// of the file without a full name is known by its family and style, or by
// the full name GDI may make of them. A vertical twin ("@" + name) is its face.
bool IsFaceOf(const SfntInfo& info, const WideString& fullName, const WideString& faceName,
              const WideString& style);
bool EntryIsFaceOf(const EnumeratedFace& entry, const SfntInfo& info);

// The face of the file whose tables describe FACE; null when none is.
const SfntInfo* FileFaceOf(const FaceRecord& face, const std::vector<SfntInfo>& fileFaces);

}  // namespace gw
