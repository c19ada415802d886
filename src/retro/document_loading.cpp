/*
 * Finds the module that accepts a file by offering its bytes to the registered modules whose
 * extensions match, in registry order. The bytes are fetched at the first match and reused for
 * later ones, so a path that matches no module causes no read. Each load attempt fills its own
 * document, which CompleteLoadedDocument finishes before it is handed to the caller. A module that
 * throws a std::exception is treated as having declined, and the next one is tried.
 */
#include "retro/document_loading.h"

#include <algorithm>
#include <new>

#include "platform/platform.h"
#include "retro/module_registry.h"

namespace gw {
namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Runs one module's load on a fresh document. A module that runs out of
// memory refuses the file like any other failure.
bool TryModule(const RetroFormat& module, ByteSpan bytes, const WideString& path, LoadScope scope,
               RetroDocument& out) {
    RetroDocument doc;
    doc.format = &module;
    doc.scope = scope;
    doc.fileSize = int64_t(bytes.size());
    doc.loadAddress = -1;
    try {
        // A fresh copy for each attempt, so nothing a module does to it reaches the caller's path
        // or the next module.
        WideString pathCopy = path;
        if (!module.load(bytes, pathCopy, doc)) return false;
        // Runs inside the try because adding sets can also run out of memory, which then counts as
        // a refusal.
        CompleteLoadedDocument(doc);
    } catch (const std::exception&) {
        return false;
    }
    // The caller's document is replaced only after success; a refused attempt leaves it as it was.
    out = std::move(doc);
    return true;
}

// The file's bytes for a pass with `limit`: the shared snapshot's when there
// is one, else read now into `own`. Null when the read fails or the file is
// larger than the limit.
const FontBytes* BytesForPass(const WideString& path, uint64_t limit, const FileSnapshot* file, FontBytes& own) {
    // The pointer returned borrows from the snapshot or from own, so both must outlive its use. A
    // snapshot over the limit fails without falling back to a read.
    if (file) return file->FitsWithin(limit) ? &file->bytes : nullptr;
    WideString message;
    return ReadWholeFile(path, limit, own, message) ? &own : nullptr;
}

}  // namespace

bool RunRedirectPass(const WideString& path, WideString& outPath, const FileSnapshot* file) {
    const WideString extension = PathExtension(path);
    FontBytes own;
    const FontBytes* bytes = nullptr;
    for (const RetroFormat* module : RetroModules()) {
        if (!module->redirect || !ExtensionMatches(*module, extension)) continue;
        if (!bytes) {
            bytes = BytesForPass(path, kRedirectReadLimit, file, own);
            if (!bytes) return false;
        }
        try {
            WideString target;
            if (module->redirect(*bytes, path, target)) {
                outPath = std::move(target);
                return true;
            }
        } catch (const std::exception&) {
            // A redirect that cannot finish sends nothing anywhere.
        }
    }
    return false;
}

bool LoadRetroDocument(const WideString& path, RetroDocument& out, const FileSnapshot* file, LoadScope scope) {
    const WideString extension = PathExtension(path);
    FontBytes own;
    const FontBytes* bytes = nullptr;
    for (const RetroFormat* module : RetroModules()) {
        if (!ExtensionMatches(*module, extension)) continue;
        // A failed fetch ends the whole pass, since every later module would need the same bytes.
        if (!bytes) {
            bytes = BytesForPass(path, kLoadReadLimit, file, own);
            if (!bytes) return false;
        }
        if (TryModule(*module, *bytes, path, scope, out)) return true;
    }
    return false;
}

bool LoadRetroDocumentFromBytes(ByteSpan bytes, const WideString& path, RetroDocument& out, LoadScope scope) {
    const WideString extension = PathExtension(path);
    for (const RetroFormat* module : RetroModules()) {
        if (!ExtensionMatches(*module, extension)) continue;
        if (TryModule(*module, bytes, path, scope, out)) return true;
    }
    return false;
}

bool LoadThumbnailDocument(const WideString& path, RetroDocument& out) {
    return LoadRetroDocument(path, out, nullptr, LoadScope::kThumbnail);
}

void CompleteLoadedDocument(RetroDocument& doc) {
    if (!doc.format) return;
    const RetroFormat& format = *doc.format;
    if (doc.sets.empty() && doc.charCount > 0 && format.charsPerSet > 0) {
        // first is 64-bit so that the last step can't overflow. With 600 characters and 256 per
        // set, the sets start at 0, 256 and 512, and the last holds 88.
        for (int64_t first = 0; first < doc.charCount; first += format.charsPerSet) {
            CharSet set;
            set.first = int32_t(first);
            set.count = int32_t(std::min<int64_t>(format.charsPerSet, doc.charCount - first));
            set.cellWidth = 8;
            // Left at 0 so that the loop below fills in the module's default, as it does for sets
            // the module supplied without columns.
            set.columns = 0;
            doc.sets.push_back(std::move(set));
        }
    }
    for (CharSet& set : doc.sets)
        if (set.columns <= 0) set.columns = format.defaultColumns;
}

WideString RetroDisplayName(const WideString& path) {
    // cut ends just behind the last separator, or at 0 when there is none.
    size_t cut = path.size();
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    if (cut == 0) return path;  // no separator at all
    const size_t lastSep = cut - 1;
    WideString name = path.substr(cut);
    // lastSep is 0 for a file directly under the root, such as /8, where there is no folder name
    // to add.
    if (PathExtension(path).empty() && lastSep != 0) {
        size_t folderStart = lastSep;
        while (folderStart > 0 && !IsSeparator(path[folderStart - 1])) --folderStart;
        // For D:\fonts\topaz\8, lastSep is 14 and folderStart 9, which yields topaz. For D:\8 the
        // folder part is the drive, giving D:/8.
        name = path.substr(folderStart, lastSep - folderStart) + u"/" + name;
    }
    return name;
}

int32_t ChooseInitialMode(const RetroDocument& doc, int32_t stickyModeSetting) {
    if (!doc.format) return 0;
    // A setting outside the module's modes, negative or too large, is ignored here, so one kept
    // from a module with more modes does no harm.
    if (stickyModeSetting >= 0 && stickyModeSetting < doc.format->modeCount) return stickyModeSetting;
    return doc.format->defaultMode ? doc.format->defaultMode(doc) : 0;
}

}  // namespace gw
