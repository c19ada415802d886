/*
 * Turns one argument into a list of paths: a folder is walked recursively, and anything else that
 * exists is read as a path list. The argument is made absolute first, so the walk builds full
 * paths, which it appends to the caller's vector.
 */
#include "path_source.h"

#include <windows.h>

#include <algorithm>

#include "batch.h"
#include "facts.h"
#include "lister_plugin.h"

namespace gw::host {
namespace {

void WalkFolder(const std::wstring& folder, std::vector<std::wstring>& paths) {
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    // A folder that cannot be listed adds nothing and is not reported; the walk goes on with the
    // others.
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> files, folders;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) folders.push_back(folder + L"\\" + name);
        else files.push_back(folder + L"\\" + name);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // The order of FindNextFileW is the file system's; sorting makes two runs
    // over the same folder open the same files in the same order.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    paths.insert(paths.end(), files.begin(), files.end());
    // Subfolders come after the folder's own files: b.ttf precedes a\c.ttf.
    for (const std::wstring& sub : folders) WalkFolder(sub, paths);
}

}  // namespace

bool CollectPaths(const std::wstring& source, std::vector<std::wstring>& paths) {
    const std::wstring full = FullPath(source);
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        Diagnostic("no such folder or list: %s", ToUtf8(full).c_str());
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ReadPathList(full, paths);
    std::wstring folder = full;
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    WalkFolder(folder, paths);
    return true;
}

}  // namespace gw::host
