// The files a host mode runs over, named by one argument: a folder (every
// file below it, at any depth, in name order) or a list file (UTF-8, a path
// a line). So a run can take a corpus as it lies on disk or a chosen mix.
#pragma once

#include <string>
#include <vector>

namespace gw::host {

// Full paths; false after a diagnostic when the folder or list cannot be read.
bool CollectPaths(const std::wstring& source, std::vector<std::wstring>& paths);

}  // namespace gw::host
