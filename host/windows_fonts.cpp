/*
 * Replaces five GDI font calls in a module's import table, so that under Wine faces registered
 * from memory stay out of font enumeration while those of files and of the system are listed.
 * InstallWindowsFonts points the import slots at AddMem, RemoveMem, AddFile, RemoveFile and
 * EnumFamilies, which reach GDI through Real. The add calls compare the face list before and after
 * the real call and record what each registration holds. The remove calls mark a registration dead
 * and carry out the real removal once no live one shares its faces. All of them work on one set of
 * books guarded by its lock.
 */
#include "windows_fonts.h"

#include <cstring>
#include <cwchar>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sfnt_names.h"

namespace gw::host {
namespace {

using AddMemFn = HANDLE(WINAPI*)(PVOID, DWORD, PVOID, DWORD*);
using RemoveMemFn = BOOL(WINAPI*)(HANDLE);
using AddFileFn = int(WINAPI*)(LPCWSTR, DWORD, PVOID);
using RemoveFileFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PVOID);
using EnumFn = int(WINAPI*)(HDC, LPLOGFONTW, FONTENUMPROCW, LPARAM, DWORD);

// At most this many of a registration's family names are enumerated by name.
constexpr size_t kMaxFamiliesByName = 64;

// The unpatched GDI entry points; found is true only when all five were resolved.
struct RealCalls {
    AddMemFn addMem = nullptr;
    RemoveMemFn removeMem = nullptr;
    AddFileFn addFile = nullptr;
    RemoveFileFn removeFile = nullptr;
    EnumFn enumFamilies = nullptr;
    bool found = false;
};

// Resolved once, on first use, by GetProcAddress, which does not go through the import slots that
// get patched. The replacements can therefore call these without coming back to themselves.
const RealCalls& Real() {
    static const RealCalls calls = [] {
        RealCalls c;
        HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
        if (!gdi) gdi = LoadLibraryW(L"gdi32.dll");
        if (!gdi) return c;
        auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(gdi, name)); };
        c.addMem = reinterpret_cast<AddMemFn>(get("AddFontMemResourceEx"));
        c.removeMem = reinterpret_cast<RemoveMemFn>(get("RemoveFontMemResourceEx"));
        c.addFile = reinterpret_cast<AddFileFn>(get("AddFontResourceExW"));
        c.removeFile = reinterpret_cast<RemoveFileFn>(get("RemoveFontResourceExW"));
        c.enumFamilies = reinterpret_cast<EnumFn>(get("EnumFontFamiliesExW"));
        c.found = c.addMem && c.removeMem && c.addFile && c.removeFile && c.enumFamilies;
        return c;
    }();
    return calls;
}

// A face as the enumeration reports it, whatever the charset or size.
using Identity = std::wstring;

// Joins face name, full name, style, weight and italic flag, as in "Foo|Foo Bold|Bold|700|0". The
// charset is left out, so a face reported once for each charset gives a single identity. wcsnlen
// keeps the read inside each fixed-size field.
Identity IdentityOf(const ENUMLOGFONTEXW& e) {
    Identity id(e.elfLogFont.lfFaceName, wcsnlen(e.elfLogFont.lfFaceName, LF_FACESIZE));
    id += L'|';
    id.append(e.elfFullName, wcsnlen(e.elfFullName, LF_FULLFACESIZE));
    id += L'|';
    id.append(e.elfStyle, wcsnlen(e.elfStyle, LF_FACESIZE));
    id += L'|' + std::to_wstring(e.elfLogFont.lfWeight) + L'|' + std::to_wstring(int(e.elfLogFont.lfItalic));
    return id;
}

// The face name and full name of an identity.
void NamesOf(const Identity& id, std::wstring& face, std::wstring& full) {
    // For "Foo|Foo Bold|Bold|700|0" a is 3 and b is 12, which gives "Foo" and the 8 characters
    // "Foo Bold".
    size_t a = id.find(L'|'), b = id.find(L'|', a + 1);
    face = id.substr(0, a);
    full = id.substr(a + 1, b - a - 1);
}

// GDI lists the vertical-writing variant of a font under its name with a leading @, which the
// font's name table does not hold.
std::wstring WithoutAt(const std::wstring& name) { return !name.empty() && name[0] == L'@' ? name.substr(1) : name; }

// One successful add call. When live is false the caller has removed it, but the real removal
// still waits for other registrations that hold the same faces.
struct Registration {
    bool memory = false;
    HANDLE handle = nullptr;  // memory
    std::wstring path;        // file
    DWORD flags = 0;          // file
    std::set<Identity> held;
    bool live = true;
};

struct Books {
    std::mutex lock;
    // Faces Wine lists because of a registration made here; the others (the
    // system's) are never hidden.
    std::set<Identity> introduced;
    // Live file registrations holding each face.
    std::map<Identity, int> fileHolds;
    // Dead entries stay here until their real removal is made.
    std::list<Registration> registrations;
    WindowsFontCounts counts;
    bool installed = false;
};

// Never destroyed: patched calls may come until the process ends, after
// static destructors have run.
Books& TheBooks() {
    static Books* books = new Books;
    return *books;
}

// Adds the time of a call of this file, less the real call made on the
// caller's behalf, to the mode's own time.
class OwnTime {
public:
    // Must be declared after the lock guard: the destructor writes to the shared counts, and being
    // destroyed first it does so while the lock is still held.
    OwnTime() { QueryPerformanceCounter(&start_); }
    ~OwnTime() {
        LARGE_INTEGER now, frequency;
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        TheBooks().counts.ownMs +=
            1000.0 * double(now.QuadPart - start_.QuadPart - excluded_) / double(frequency.QuadPart);
    }
    template <typename Fn>
    auto Exclude(Fn fn) {
        // The ticks spent in fn are taken off at the end: 50,000 in total with 20,000 excluded, at
        // 10,000,000 ticks a second, add 3 ms.
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        auto result = fn();
        QueryPerformanceCounter(&b);
        excluded_ += b.QuadPart - a.QuadPart;
        return result;
    }

private:
    LARGE_INTEGER start_;
    LONGLONG excluded_ = 0;
};

// GDI passes an ENUMLOGFONTEXW whose first member is the LOGFONTW, so the cast reaches the full
// name and style. Returning 1 keeps the enumeration going.
int CALLBACK CollectIdentity(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD, LPARAM param) {
    auto* out = reinterpret_cast<std::set<Identity>*>(param);
    out->insert(IdentityOf(*reinterpret_cast<const ENUMLOGFONTEXW*>(logFont)));
    return 1;
}

// An empty family asks for the whole list and a name asks for that family's styles. The copy stops
// one short of the field, whose last unit stays zero from the initialisation.
void EnumerateInto(HDC dc, const std::wstring& family, std::set<Identity>& out) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(lf.lfFaceName, family.c_str(), LF_FACESIZE - 1);
    // The real call is needed here: the add calls already hold the lock, and the filtered
    // enumeration would try to take it again for each entry.
    Real().enumFamilies(dc, &lf, reinterpret_cast<FONTENUMPROCW>(CollectIdentity), reinterpret_cast<LPARAM>(&out), 0);
}

// Every face Wine lists now: the whole list (one style a family) and, by name,
// every style of the given families.
std::set<Identity> Listed(const SfntNames& names) {
    std::set<Identity> out;
    HDC dc = GetDC(nullptr);
    if (!dc) return out;
    EnumerateInto(dc, {}, out);
    size_t n = 0;
    for (const std::wstring& family : names.families) {
        // Families beyond the limit are still covered by the whole list above, with the one style
        // it gives.
        if (++n > kMaxFamiliesByName) break;
        EnumerateInto(dc, family, out);
    }
    ReleaseDC(nullptr, dc);
    return out;
}

// The faces a registration holds: those it brought, and those of its full
// names (or, for the data's faces that have none, its family names: GDI
// lists those under a full name of its own making) that registrations made
// here brought before and Wine therefore did not list anew.
std::set<Identity> Held(Books& books, const std::set<Identity>& before, const std::set<Identity>& after,
                        const SfntNames& names) {
    std::set<Identity> held;
    for (const Identity& id : after)
        if (!before.count(id)) held.insert(id);
    // Entries are not taken out when a registration goes, so a face that is registered again later
    // is still known as one of ours.
    books.introduced.insert(held.begin(), held.end());
    for (const Identity& id : books.introduced) {
        // Finds the faces that were listed already and so are missing from the difference. If a
        // memory font brought "Foo Bold" and a file with the same full name is added, nothing new
        // appears, yet the file must hold that face too, or removing the memory font would take it
        // away. The last condition serves faces listed with an empty full name, which only their
        // family can identify.
        std::wstring face, full;
        NamesOf(id, face, full);
        bool mine = names.fullNames.count(WithoutAt(full)) > 0 ||
                    names.familiesWithoutFullName.count(WithoutAt(face)) > 0 ||
                    (full.empty() && names.families.count(WithoutAt(face)) > 0);
        if (mine) held.insert(id);
    }
    return held;
}

// Compares without regard to case but otherwise as spelled: a relative and an absolute path to the
// same file count as different.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Makes the real removals that no live registration stands in the way of any
// more: Wine keeps one copy of a face however often it was registered, and
// removing it while another registration holds the face would take the face
// from that one too.
void RemoveWhatIsFree(Books& books) {
    // Example: a font added from memory twice gives two registrations with the same faces.
    // Removing the first makes no real call, since the second is live; removing the second frees
    // both, and both real removals are made here.
    std::set<Identity> heldByLive;
    for (const Registration& r : books.registrations)
        if (r.live) heldByLive.insert(r.held.begin(), r.held.end());
    for (auto it = books.registrations.begin(); it != books.registrations.end();) {
        // A dead registration that holds no faces has nothing to wait for and goes at once.
        bool free = !it->live;
        for (const Identity& id : it->held) {
            if (!free) break;
            free = !heldByLive.count(id);
        }
        if (!free) {
            ++it;
            continue;
        }
        if (it->memory) Real().removeMem(it->handle);
        else Real().removeFile(it->path.c_str(), it->flags, nullptr);
        // The entry is dropped whatever the real removal returned, so it is tried once only.
        it = books.registrations.erase(it);
    }
}

// Data that yields no names is still registered; its faces are then found only by comparing the
// two lists.
HANDLE WINAPI AddMem(PVOID data, DWORD size, PVOID reserved, DWORD* count) {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> guard(books.lock);
    OwnTime own;
    ++books.counts.memoryAdds;
    SfntNames names;
    ReadSfntNames(static_cast<const uint8_t*>(data), data ? size : 0, names);
    // Must be taken before the real call, or the new faces could not be told from those already
    // there.
    std::set<Identity> before = Listed(names);
    HANDLE handle = own.Exclude([&] { return Real().addMem(data, size, reserved, count); });
    if (!handle) return handle;
    Registration r;
    r.memory = true;
    r.handle = handle;
    r.held = Held(books, before, Listed(names), names);
    books.registrations.push_back(std::move(r));
    return handle;
}

// Returns TRUE as soon as the registration is marked dead, even if the real removal has to wait. A
// handle the books do not know as live goes to GDI, whose answer is passed on.
BOOL WINAPI RemoveMem(HANDLE handle) {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> guard(books.lock);
    OwnTime own;
    ++books.counts.memoryRemoves;
    for (Registration& r : books.registrations) {
        if (r.memory && r.live && r.handle == handle) {
            r.live = false;
            // This may erase the entry r refers to, so r and the loop must not be used afterwards.
            RemoveWhatIsFree(books);
            return TRUE;
        }
    }
    return own.Exclude([&] { return Real().removeMem(handle); });
}

int WINAPI AddFile(LPCWSTR path, DWORD flags, PVOID reserved) {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> guard(books.lock);
    OwnTime own;
    ++books.counts.fileAdds;
    SfntNames names;
    if (path) ReadSfntNamesOfFile(path, names);
    std::set<Identity> before = Listed(names);
    int added = own.Exclude([&] { return Real().addFile(path, flags, reserved); });
    // A failed add leaves no registration and no holds behind.
    if (!added) return added;
    Registration r;
    r.path = path;
    r.flags = flags;
    r.held = Held(books, before, Listed(names), names);
    // The same file registered before holds the same faces, whose names a
    // file that is no SFNT data (a .FON) does not give.
    for (const Registration& earlier : books.registrations)
        if (!earlier.memory && SamePath(earlier.path, r.path)) r.held.insert(earlier.held.begin(), earlier.held.end());
    // Counted once per registration: a file added twice gives each of its faces 2 holds, and after
    // one removal the remaining 1 keeps them listed.
    for (const Identity& id : r.held) ++books.fileHolds[id];
    books.registrations.push_back(std::move(r));
    return added;
}

// One call ends one registration: the first live one with the same path and the same flags as
// given when it was added.
BOOL WINAPI RemoveFile(LPCWSTR path, DWORD flags, PVOID reserved) {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> guard(books.lock);
    OwnTime own;
    ++books.counts.fileRemoves;
    for (Registration& r : books.registrations) {
        if (!r.memory && r.live && r.flags == flags && path && SamePath(r.path, path)) {
            r.live = false;
            // The holds go down before RemoveWhatIsFree, which may erase r. At zero the face drops
            // out of enumeration at once, even where a memory registration keeps it loaded.
            for (const Identity& id : r.held)
                if (--books.fileHolds[id] == 0) books.fileHolds.erase(id);
            RemoveWhatIsFree(books);
            return TRUE;
        }
    }
    return own.Exclude([&] { return Real().removeFile(path, flags, reserved); });
}

// The caller's callback and parameter, carried through GDI to FilterEntry. It lives on the stack
// of EnumFamilies, which is enough because GDI makes its callbacks before the enumeration returns.
struct Filtered {
    FONTENUMPROCW callback;
    LPARAM param;
};

// A face is hidden when a registration made here brought it and no live file registration holds
// it. A face only in memory is hidden; the same face also added from a file is shown, and so is a
// system face.
bool Hidden(Books& books, const ENUMLOGFONTEXW& e) {
    // Held for this check only and released before the caller's callback runs, so that the
    // callback may itself add or remove fonts.
    std::lock_guard<std::mutex> guard(books.lock);
    if (books.introduced.empty()) return false;
    Identity id = IdentityOf(e);
    bool hidden = books.introduced.count(id) && !books.fileHolds.count(id);
    if (hidden) ++books.counts.hiddenEntries;
    return hidden;
}

int CALLBACK FilterEntry(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD type, LPARAM param) {
    const auto* f = reinterpret_cast<const Filtered*>(param);
    // Returning 1 skips the entry and goes on; the caller is not told of it. For the other entries
    // the callback's own result is returned, so it can still stop the enumeration with 0.
    if (Hidden(TheBooks(), *reinterpret_cast<const ENUMLOGFONTEXW*>(logFont))) return 1;
    return f->callback(logFont, metrics, type, f->param);
}

int WINAPI EnumFamilies(HDC dc, LPLOGFONTW logFont, FONTENUMPROCW callback, LPARAM param, DWORD flags) {
    // Without a callback there is nothing to wrap: FilterEntry would call a null pointer, so GDI
    // gets the arguments unchanged.
    if (!callback) return Real().enumFamilies(dc, logFont, callback, param, flags);
    Filtered f{callback, param};
    return Real().enumFamilies(dc, logFont, reinterpret_cast<FONTENUMPROCW>(FilterEntry),
                               reinterpret_cast<LPARAM>(&f), flags);
}

struct Patch {
    const char* name;
    void* real;
    void* replacement;
};

}  // namespace

// The module must already be loaded, since its headers and import table are read at their mapped
// addresses. Only the slots of the import directory are changed; a pointer the module gets from
// GetProcAddress still leads to GDI. True when at least one slot was changed.
bool InstallWindowsFonts(HMODULE module) {
    const RealCalls& real = Real();
    // All five or none: with removals or enumeration unresolved the books could not be kept in
    // step with GDI.
    if (!real.found || !module) return false;
    const Patch patches[] = {
        {"AddFontMemResourceEx", reinterpret_cast<void*>(real.addMem), reinterpret_cast<void*>(AddMem)},
        {"RemoveFontMemResourceEx", reinterpret_cast<void*>(real.removeMem), reinterpret_cast<void*>(RemoveMem)},
        {"AddFontResourceExW", reinterpret_cast<void*>(real.addFile), reinterpret_cast<void*>(AddFile)},
        {"RemoveFontResourceExW", reinterpret_cast<void*>(real.removeFile), reinterpret_cast<void*>(RemoveFile)},
        {"EnumFontFamiliesExW", reinterpret_cast<void*>(real.enumFamilies), reinterpret_cast<void*>(EnumFamilies)},
    };
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return false;
    int patched = 0;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        // The loader has overwritten these slots with function addresses, so the names have to
        // come from the separate original table, when there is one.
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        const auto* names =
            d->OriginalFirstThunk ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk) : nullptr;
        for (size_t i = 0; slot[i].u1.Function; ++i) {
            const char* name = nullptr;
            if (names && !IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal))
                name = reinterpret_cast<const char*>(
                    reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData)->Name);
            for (const Patch& p : patches) {
                // The address finds imports by ordinal or without a name table; the name finds
                // slots whose address differs from the one GetProcAddress gave.
                bool match = reinterpret_cast<void*>(slot[i].u1.Function) == p.real ||
                             (name && std::strcmp(name, p.name) == 0);
                if (!match) continue;
                DWORD old = 0;
                // Import slots may lie on read-only pages. If the protection cannot be changed,
                // the slot keeps its old target and the walk goes on with the next one.
                if (!VirtualProtect(&slot[i].u1.Function, sizeof(void*), PAGE_READWRITE, &old)) break;
                slot[i].u1.Function = reinterpret_cast<ULONG_PTR>(p.replacement);
                // Puts back the former protection; old is passed again because VirtualProtect
                // fails without a place for the previous value.
                VirtualProtect(&slot[i].u1.Function, sizeof(void*), old, &old);
                ++patched;
                break;
            }
        }
    }
    if (patched > 0) TheBooks().installed = true;
    return patched > 0;
}

bool WindowsFontsInstalled() { return TheBooks().installed; }

// Returns a copy made under the lock, so the numbers belong together even while other threads
// register fonts.
WindowsFontCounts WindowsFontCountsNow() {
    Books& books = TheBooks();
    std::lock_guard<std::mutex> guard(books.lock);
    return books.counts;
}

}  // namespace gw::host
