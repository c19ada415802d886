// Timing harness (run under Wine, not a test): what opening a font costs in
// the plug-in, against the bare GDI work that any program showing the font
// must do. The bare work is: read the file, unpack it (WOFF2, with the same
// library), register it with GDI, enumerate every face once and draw one line
// of text in it; like the file manager, the process has paid GDI's one-time
// font-list load before. The plug-in's side is ListLoadW and the first full
// paint through the built DLL, and the plug-in's own load taken apart step by
// step (the same code, linked statically, with its step recorder on).
//
// The Latin OTF, the CJK collection and the WOFF2 are opened once more in the
// host's Windows font mode (memory fonts not enumerated, as on Windows: the
// memory-first registration and its file fallback), each side in processes
// of their own that start in that mode, and their figures and steps are
// printed beside Wine's own mode's (where the page registers a temporary copy
// from a file). The bare work makes the real calls in both. What writing the
// temporary copy costs is timed on its own, per MB.
//
// Warm opens repeat in one process, the two sides alternating so that noise
// on the machine hits both alike. Cold opens are the first of a session:
// every run of every side is a fresh process of this program. The figures
// are held to bounds, and any failed open, failed unpacking or missed bound
// makes the exit code non-zero.
#include <windows.h>

#include <woff2/decode.h>
#include <woff2/output.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "bench_support.h"
#include "decode/woff2.h"
#include "fontpage/font_page_window.h"
#include "fontpage/load_steps.h"
#include "fontpage/temporary_font_file.h"
#include "platform/platform.h"
#include "retro/win32/retro_window.h"
#include "shell/open_file.h"
#include "windows_fonts.h"

namespace {

using namespace gw;
using gwbench::Median;
using gwbench::NowMs;

constexpr int kClientWidth = 1000;
constexpr int kClientHeight = 700;

// How the bare program hands the file to GDI.
enum class BareKind {
    Sfnt,      // bytes to AddFontMemResourceEx
    Woff2,     // unpacked with the woff2 library, then to AddFontMemResourceEx
    FontFile,  // .FON by path to AddFontResourceExW, after reading it
    ReadOnly,  // retro charsets: reading the file (and an Amiga font's size files) is all the bare work
};

enum class Root { TestFonts, Corpus };

struct BenchFile {
    const char* label;
    Root root;
    const wchar_t* path;  // below the root
    BareKind kind;
    const wchar_t* face;  // the face the bare program writes its line in
    int runs;
};

const BenchFile kFiles[] = {
    {"Latin OTF", Root::TestFonts, L"/fonts-cantarell/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
     BareKind::Sfnt, L"Cantarell", 15},
    {"CJK TTC", Root::TestFonts, L"/fonts-noto-cjk/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
     BareKind::Sfnt, L"Noto Serif CJK JP", 7},
    {"WOFF2", Root::TestFonts,
     L"/fonts-roboto-fontface/usr/share/fonts-roboto-fontface/fonts/roboto/Roboto-Regular.woff2", BareKind::Woff2,
     L"Roboto", 15},
    {"FON", Root::TestFonts, L"/fonts-wine/usr/share/wine/fonts/sserife.fon", BareKind::FontFile, L"MS Sans Serif",
     15},
    {"Atari", Root::Corpus, L"/made/atari8/raw/PLAIN.FNT", BareKind::ReadOnly, nullptr, 15},
    {"Amiga .font", Root::Corpus, L"/amiga-bitmap/smugpie/fonts/native/Jubilee.font", BareKind::ReadOnly, nullptr,
     15},
};

std::wstring FullPath(const BenchFile& f) {
    return std::wstring(f.root == Root::Corpus ? GW_CORPUS : GW_TEST_FONTS) + f.path;
}

// The bare work calls GDI by addresses of its own, so that the Windows font
// mode, which patches this program's imports, leaves it as it is.
struct BareGdi {
    decltype(&AddFontMemResourceEx) addMem;
    decltype(&RemoveFontMemResourceEx) removeMem;
    decltype(&AddFontResourceExW) addFile;
    decltype(&RemoveFontResourceExW) removeFile;
    decltype(&EnumFontFamiliesExW) enumFamilies;
};

const BareGdi& Gdi() {
    static const BareGdi gdi = [] {
        HMODULE m = GetModuleHandleW(L"gdi32.dll");
        auto get = [&](auto& out, const char* name) {
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(
                reinterpret_cast<void*>(GetProcAddress(m, name)));
        };
        BareGdi g{};
        get(g.addMem, "AddFontMemResourceEx");
        get(g.removeMem, "RemoveFontMemResourceEx");
        get(g.addFile, "AddFontResourceExW");
        get(g.removeFile, "RemoveFontResourceExW");
        get(g.enumFamilies, "EnumFontFamiliesExW");
        return g;
    }();
    return gdi;
}

// True in a process that runs in the Windows font mode.
bool gWindowsFonts = false;

// True while the Windows font mode's figures are printed.
bool gWindowsFontsShown = false;

// The bare work's own steps.
enum BareStep { kBareRead, kBareUnpack, kBareRegister, kBareEnumerate, kBareText, kBareSteps };
const char* const kBareStepNames[kBareSteps] = {"read", "unpack", "register", "enumerate", "line of text"};
using BareTimes = std::array<double, kBareSteps>;

int CALLBACK CountEntry(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return 1;
}

int EnumerateAll() {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    int count = 0;
    HDC screen = GetDC(nullptr);
    Gdi().enumFamilies(screen, &lf, reinterpret_cast<FONTENUMPROCW>(CountEntry), reinterpret_cast<LPARAM>(&count),
                       0);
    ReleaseDC(nullptr, screen);
    return count;
}

// Reads a whole file the plain way: one buffer of the file's size, one read.
bool ReadPlain(const std::wstring& path, std::vector<uint8_t>& out) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    out.resize(size_t(size.QuadPart));
    DWORD got = 0;
    bool ok = ReadFile(file, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size();
    CloseHandle(file);
    return ok;
}

// WOFF2 to SFNT as the woff2 library's own woff2_decompress tool does it.
bool UnpackLikeTheTool(const std::vector<uint8_t>& input, std::string& output) {
    size_t size = std::min(woff2::ComputeWOFF2FinalSize(input.data(), input.size()), woff2::kDefaultMaxSize);
    output.assign(size, 0);
    woff2::WOFF2StringOut out(&output);
    return woff2::ConvertWOFF2ToTTF(input.data(), input.size(), &out) && (output.resize(out.Size()), true);
}

// An Amiga font's size files sit in the folder named like the .font file
// without its extension; every file there is read.
bool ReadSizeFiles(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos) return true;
    const std::wstring folder = path.substr(0, dot);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    bool ok = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::vector<uint8_t> bytes;
        ok = ReadPlain(folder + L"\\" + found.cFileName, bytes) && ok;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

bool BareWork(const BenchFile& f, const std::wstring& path, BareTimes& t) {
    double start = NowMs();
    std::vector<uint8_t> bytes;
    if (!ReadPlain(path, bytes)) return false;
    if (f.kind == BareKind::ReadOnly && !ReadSizeFiles(path)) return false;
    t[kBareRead] = NowMs() - start;
    if (f.kind == BareKind::ReadOnly) return true;

    start = NowMs();
    std::string unpacked;
    const void* sfnt = bytes.data();
    size_t sfntSize = bytes.size();
    if (f.kind == BareKind::Woff2) {
        if (!UnpackLikeTheTool(bytes, unpacked)) return false;
        sfnt = unpacked.data();
        sfntSize = unpacked.size();
    }
    t[kBareUnpack] = NowMs() - start;

    start = NowMs();
    HANDLE memory = nullptr;
    if (f.kind == BareKind::FontFile) {
        if (!Gdi().addFile(path.c_str(), FR_PRIVATE, nullptr)) return false;
    } else {
        DWORD count = 0;
        memory = Gdi().addMem(const_cast<void*>(sfnt), DWORD(sfntSize), nullptr, &count);
        if (!memory) return false;
    }
    t[kBareRegister] = NowMs() - start;

    start = NowMs();
    EnumerateAll();
    t[kBareEnumerate] = NowMs() - start;

    start = NowMs();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kClientWidth, 100);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, f.face);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const wchar_t line[] = L"The quick brown fox jumps over the lazy dog";
    TextOutW(dc, 10, 10, line, int(std::size(line) - 1));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    t[kBareText] = NowMs() - start;

    if (memory) Gdi().removeMem(memory);
    if (f.kind == BareKind::FontFile) Gdi().removeFile(path.c_str(), FR_PRIVATE, nullptr);
    return true;
}

// The first full paint, as the host's WM_PRINTCLIENT capture makes it.
double FirstPaintMs(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    double start = NowMs();
    SendMessageW(window, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    double ms = NowMs() - start;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ms;
}

using ListLoadWFn = HWND(__stdcall*)(HWND, WCHAR*, int);
using ListCloseWindowFn = void(__stdcall*)(HWND);

struct Plugin {
    ListLoadWFn load = nullptr;
    ListCloseWindowFn close = nullptr;
};

// What the window posted itself meanwhile (the font page: measuring the
// whole page once the first paint is done).
double AfterPaintMs(HWND window) {
    double start = NowMs();
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return NowMs() - start;
}

bool PluginLoad(const Plugin& plugin, HWND host, const std::wstring& path, double& loadMs, double& paintMs,
                double& afterMs) {
    std::wstring name = path;
    double start = NowMs();
    HWND window = plugin.load(host, name.data(), 0);
    loadMs = NowMs() - start;
    if (!window) return false;
    paintMs = FirstPaintMs(window);
    afterMs = AfterPaintMs(window);
    plugin.close(window);
    return true;
}

// The plug-in's load once more, through the statically linked code behind
// ListLoadW, with the step recorder on.
ModuleState& LinkedModule() {
    static ModuleState module{GetModuleHandleW(nullptr), false, false};
    return module;
}

// ownMs: what the Windows font mode's own bookkeeping took of it.
bool RecordedLoad(HWND host, const std::wstring& path, LoadStepTimes& steps, double& windowMs, double& ownMs) {
    steps = {};
    const double ownBefore = gw::host::WindowsFontCountsNow().ownMs;
    RecordLoadSteps(&steps);
    double start = NowMs();
    HWND window = OpenFileInViewer(LinkedModule(), host, WideString(path.begin(), path.end()), 0);
    windowMs = NowMs() - start;
    RecordLoadSteps(nullptr);
    bool ok = window && IsRetroWindow(window);
    if (window && !ok) {
        FontPageState* s = FontPageStateOf(window);
        ok = s && s->message.empty();
    }
    if (window) DestroyWindow(window);
    ownMs = gw::host::WindowsFontCountsNow().ownMs - ownBefore;
    return ok;
}

// Our WOFF2 unpacking against the library tool's way, alternately. Both must
// succeed on every run and give the same bytes; false when they do not.
bool CompareWoff2Unpacking(const BenchFile& f, const std::wstring& path) {
    std::vector<uint8_t> input;
    if (!ReadPlain(path, input)) {
        std::printf("  %-11s cannot be read\n", f.label);
        return false;
    }
    FontBytes bytes(input.begin(), input.end());
    std::vector<double> ours, tool;
    bool ok = true;
    std::string toolOutput;
    FontBytes ourOutput;
    auto timeTool = [&] {
        double start = NowMs();
        std::string unpacked;
        ok = UnpackLikeTheTool(input, unpacked) && ok;
        tool.push_back(NowMs() - start);
        toolOutput = std::move(unpacked);
    };
    auto timeOurs = [&] {
        double start = NowMs();
        FontBytes output;
        WideString message;
        ok = UnpackWoff2(bytes, output, message) && ok;
        ours.push_back(NowMs() - start);
        ourOutput = std::move(output);
    };
    // Turn about, so that neither always runs on the caches the other left.
    for (int i = 0; i < 41; ++i) {
        if (i % 2) {
            timeTool();
            timeOurs();
        } else {
            timeOurs();
            timeTool();
        }
    }
    if (!ok) {
        std::printf("  %-11s an unpacking failed\n", f.label);
        return false;
    }
    if (ourOutput.empty() || ourOutput.size() != toolOutput.size() ||
        !std::equal(ourOutput.begin(), ourOutput.end(), toolOutput.begin(),
                    [](uint8_t a, char b) { return a == uint8_t(b); })) {
        std::printf("  %-11s the plug-in's SFNT (%zu bytes) differs from the library's (%zu bytes)\n", f.label,
                    ourOutput.size(), toolOutput.size());
        return false;
    }
    double a = Median(ours), b = Median(tool);
    double aMin = *std::min_element(ours.begin(), ours.end()), bMin = *std::min_element(tool.begin(), tool.end());
    std::printf("  %-11s plug-in median %.2f ms (fastest %.2f), woff2_decompress's way median %.2f ms (fastest %.2f)\n"
                "  %-11s ratio of medians %.2f, of the fastest runs %.2f; the same %zu bytes\n",
                f.label, a, aMin, b, bMin, "", b > 0 ? a / b : 0.0, bMin > 0 ? aMin / bMin : 0.0, ourOutput.size());
    return true;
}

// What a child window of the font page's styles costs on its own: part of
// every ListLoadW, and no part of the bare work.
double EmptyChildWindowMs(HWND host) {
    std::vector<double> t;
    for (int i = 0; i < 21; ++i) {
        double start = NowMs();
        HWND child = CreateWindowExW(0, L"LoadBenchHost", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, 0,
                                     0, kClientWidth, kClientHeight, host, nullptr, GetModuleHandleW(nullptr), nullptr);
        t.push_back(NowMs() - start);
        DestroyWindow(child);
    }
    return Median(t);
}

// What one file's runs gave, warm or cold.
struct Runs {
    std::vector<double> bare, load, paint, after, window, aroundCreate, own;
    std::vector<BareTimes> bareSteps;
    std::vector<LoadStepTimes> recorded;
    bool ok = true;

    void Add(const BareTimes& b, double l, double p, double a, const LoadStepTimes& steps, double w, double o) {
        own.push_back(o);
        double sum = 0;
        for (double step : b) sum += step;
        bare.push_back(sum);
        bareSteps.push_back(b);
        load.push_back(l);
        paint.push_back(p);
        after.push_back(a);
        recorded.push_back(steps);
        window.push_back(w);
        double inCreate = 0;
        for (double step : steps) inCreate += step;
        aroundCreate.push_back(w - inCreate);
    }
};

// Medians of one file's runs.
struct Result {
    BareTimes bare{};
    LoadStepTimes steps{};
    double bareMedian = 0, load = 0, paint = 0, after = 0, window = 0, aroundCreate = 0;
    double bareFastest = 0, loadFastest = 0;
    double own = 0;  // the Windows font mode's own bookkeeping in the recorded load
    bool ok = false;
    bool measured = true;  // false: a file the Windows font mode's figures leave out
    double Ratio() const { return bareMedian > 0 ? load / bareMedian : 0; }
};

Result Summarise(const Runs& runs) {
    Result r;
    if (!runs.ok || runs.bare.empty()) return r;
    for (int s = 0; s < kBareSteps; ++s) {
        std::vector<double> v;
        for (const auto& b : runs.bareSteps) v.push_back(b[size_t(s)]);
        r.bare[size_t(s)] = Median(v);
    }
    for (size_t s = 0; s < size_t(LoadStep::Count); ++s) {
        std::vector<double> v;
        for (const auto& steps : runs.recorded) v.push_back(steps[s]);
        r.steps[s] = Median(v);
    }
    r.bareMedian = Median(runs.bare);
    r.load = Median(runs.load);
    r.paint = Median(runs.paint);
    r.after = Median(runs.after);
    r.window = Median(runs.window);
    r.aroundCreate = Median(runs.aroundCreate);
    r.bareFastest = *std::min_element(runs.bare.begin(), runs.bare.end());
    r.loadFastest = *std::min_element(runs.load.begin(), runs.load.end());
    r.own = Median(runs.own);
    r.ok = true;
    return r;
}

void PrintTable(const char* title, const std::vector<Result>& results) {
    std::printf("\n%s (%d-bit, medians, ms)\n", title, int(sizeof(void*) * 8));
    std::printf("  %-11s %9s %9s %7s %9s %9s %9s   %s\n", "file", "bare", "ListLoadW", "ratio", "paint",
                "load+paint", "then", "fastest runs: bare, ListLoadW, ratio");
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (!r.measured) continue;
        if (!r.ok) {
            std::printf("  %-11s could not be opened\n", kFiles[i].label);
            continue;
        }
        std::printf("  %-11s %9.2f %9.2f %6.2fx %9.2f %9.2f %9.2f   %.2f, %.2f, %.2fx\n", kFiles[i].label,
                    r.bareMedian, r.load, r.Ratio(), r.paint, r.load + r.paint, r.after, r.bareFastest,
                    r.loadFastest, r.bareFastest > 0 ? r.loadFastest / r.bareFastest : 0.0);
    }
    std::printf("  (then: what the window does right after its first paint, when the host's message loop runs:\n"
                "   the font page measures the whole page below the first screen for its scroll bar)\n");
}

void PrintSteps(const char* title, const std::vector<Result>& results) {
    std::printf("\n%s (medians, ms): the bare work's, then the plug-in's own load\n", title);
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (!r.ok) continue;
        std::printf("  %s\n    bare:   ", kFiles[i].label);
        for (int s = 0; s < kBareSteps; ++s)
            std::printf(" %s %.2f%s", kBareStepNames[s], r.bare[size_t(s)], s + 1 < kBareSteps ? "," : "\n");
        double sum = 0;
        for (size_t s = 0; s < size_t(LoadStep::Count); ++s) {
            std::printf("    plug-in %-20s %8.2f\n", kLoadStepNames[s], r.steps[s]);
            sum += r.steps[s];
        }
        std::printf("    plug-in %-20s %8.2f\n", "sum of steps", sum);
        std::printf("    plug-in %-20s %8.2f  (of which %.2f after the load: WM_SIZE, focus)\n", "whole open", r.window,
                    r.aroundCreate);
        std::printf("    plug-in %-20s %8.2f  (ListLoadW, also in the table above)\n", "through the DLL", r.load);
        if (gWindowsFontsShown)
            std::printf("    %-28s %8.2f  (the Windows font mode's own bookkeeping, in the steps above)\n",
                        "simulation", r.own);
    }
}

// The steps of the files measured in both font modes, side by side.
void PrintModesSideBySide(const char* title, const std::vector<Result>& wine, const std::vector<Result>& windows) {
    std::printf("\n%s (%d-bit, medians, ms): Wine's font mode | the Windows font mode\n", title,
                int(sizeof(void*) * 8));
    for (size_t i = 0; i < windows.size(); ++i) {
        const Result &a = wine[i], &b = windows[i];
        if (!b.measured || !a.ok || !b.ok) continue;
        std::printf("  %s\n", kFiles[i].label);
        for (size_t s = 0; s < size_t(LoadStep::Count); ++s)
            std::printf("    %-22s %9.2f | %9.2f\n", kLoadStepNames[s], a.steps[s], b.steps[s]);
        std::printf("    %-22s %9.2f | %9.2f  (the mode's own bookkeeping, within the registration step)\n",
                    "of which simulation", 0.0, b.own);
        std::printf("    %-22s %9.2f | %9.2f\n", "whole open", a.window, b.window);
        std::printf("    %-22s %9.2f | %9.2f\n", "ListLoadW", a.load, b.load);
        std::printf("    %-22s %9.2f | %9.2f\n", "first paint", a.paint, b.paint);
    }
}

// What every process of the benchmark sets up before it measures: the
// plug-in loaded, the host window made, and GDI's one-time font-list load,
// which the file manager has long paid.
struct Bench {
    Plugin plugin;
    HMODULE dll = nullptr;
    HWND host = nullptr;

    bool SetUp() {
        // The statically linked copy registers its window classes before the
        // DLL registers its own: Wine refuses a program's class of a name a
        // DLL of the process already registered, though it accepts the reverse.
        ModuleState& linked = LinkedModule();
        linked.fontPageClassRegistered = RegisterFontPageClass(linked.instance);
        linked.retroClassRegistered = RegisterRetroClass(linked.instance);
        dll = LoadLibraryW(GW_PLUGIN_NAME);
        if (dll) {
            plugin.load = reinterpret_cast<ListLoadWFn>(GetProcAddress(dll, "ListLoadW"));
            plugin.close = reinterpret_cast<ListCloseWindowFn>(GetProcAddress(dll, "ListCloseWindow"));
        }
        if (!plugin.load || !plugin.close) {
            std::printf("load_bench: cannot load the plug-in %ls\n", GW_PLUGIN_NAME);
            return false;
        }
        RECT frame{0, 0, kClientWidth, kClientHeight};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        host = gwbench::CreateBenchHost(L"LoadBenchHost", frame.right - frame.left, frame.bottom - frame.top);
        if (!host) {
            std::printf("load_bench: cannot create the host window\n");
            return false;
        }
        // The file manager's Lister window has the focus when ListLoadW runs.
        SetFocus(host);
        EnumerateAll();
        return true;
    }

    ~Bench() {
        if (host) DestroyWindow(host);
        if (dll) FreeLibrary(dll);
    }
};

// A cold open is the first of its process: each run of each side is a process
// of its own, started with one of these, which prints its figures on one line.
enum class ColdSide { Bare, Plugin, Steps };
const wchar_t* const kColdSideArgs[] = {L"bare", L"plugin", L"steps"};

int RunColdChild(Bench& bench, size_t fileIndex, const std::wstring& side) {
    if (fileIndex >= std::size(kFiles)) return 2;
    const BenchFile& f = kFiles[fileIndex];
    const std::wstring path = FullPath(f);
    if (side == kColdSideArgs[int(ColdSide::Bare)]) {
        BareTimes t{};
        if (!BareWork(f, path, t)) {
            std::printf("the bare work failed\n");
            return 1;
        }
        for (double v : t) std::printf("%.6f ", v);
    } else if (side == kColdSideArgs[int(ColdSide::Plugin)]) {
        double l = 0, p = 0, a = 0;
        if (!PluginLoad(bench.plugin, bench.host, path, l, p, a)) {
            std::printf("ListLoadW gave no window\n");
            return 1;
        }
        std::printf("%.6f %.6f %.6f", l, p, a);
    } else if (side == kColdSideArgs[int(ColdSide::Steps)]) {
        LoadStepTimes steps{};
        double w = 0, own = 0;
        if (!RecordedLoad(bench.host, path, steps, w, own)) {
            std::printf("the recorded load failed\n");
            return 1;
        }
        std::printf("%.6f %.6f ", w, own);
        for (double v : steps) std::printf("%.6f ", v);
    } else {
        return 2;
    }
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

// Runs this program once more with `args`; its standard output in `output`,
// its exit code in `code`.
bool RunChild(const std::wstring& args, std::string& output, DWORD& code) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + args;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process);
    if (!started) std::printf("  the child process could not be started (error %lu)\n", GetLastError());
    CloseHandle(writeEnd);
    output.clear();
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) output.append(buffer, got);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(readEnd);
    code = DWORD(-1);
    if (!started) return false;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0;
}

// The numbers of a child's line; false unless there are exactly `count`.
bool ParseNumbers(const std::string& line, std::vector<double>& out, size_t count) {
    out.clear();
    const char* p = line.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
        out.push_back(v);
        p = end;
    }
    return out.size() == count;
}

bool ColdRun(size_t fileIndex, ColdSide side, std::vector<double>& numbers, bool windowsFonts) {
    static const size_t kCounts[] = {kBareSteps, 3, 2 + size_t(LoadStep::Count)};
    std::string output;
    std::wstring args = std::wstring(windowsFonts ? L"--windows-fonts " : L"") + L"--cold " +
                        std::to_wstring(fileIndex) + L" " + kColdSideArgs[int(side)];
    DWORD code = 0;
    if (RunChild(args, output, code) && ParseNumbers(output, numbers, kCounts[int(side)])) return true;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    std::printf("  %s: a cold run of the side \"%ls\" failed (exit code 0x%08lX): %s\n", kFiles[fileIndex].label,
                kColdSideArgs[int(side)], static_cast<unsigned long>(code), output.c_str());
    return false;
}

Runs ColdRuns(size_t fileIndex, int count, bool windowsFonts = false) {
    Runs runs;
    for (int i = 0; runs.ok && i < count; ++i) {
        std::vector<double> bare, plugin, steps;
        // The three sides take turns at going first, as the warm runs do.
        for (int k = 0; runs.ok && k < 3; ++k) {
            ColdSide side = ColdSide((i + k) % 3);
            runs.ok = ColdRun(fileIndex, side,
                              side == ColdSide::Bare ? bare : side == ColdSide::Plugin ? plugin : steps,
                              windowsFonts);
        }
        if (!runs.ok) break;
        BareTimes b{};
        std::copy(bare.begin(), bare.end(), b.begin());
        LoadStepTimes s{};
        std::copy(steps.begin() + 2, steps.end(), s.begin());
        runs.Add(b, plugin[0], plugin[1], plugin[2], s, steps[0], steps[1]);
    }
    return runs;
}

Runs WarmRuns(const Bench& bench, const BenchFile& f) {
    const std::wstring path = FullPath(f);
    Runs runs;
    BareTimes t{};
    double l = 0, p = 0, a = 0, w = 0, o = 0;
    LoadStepTimes steps{};
    // One unmeasured round of each warms the file cache. Then the bare work,
    // the load through the DLL and the recorded load take turns.
    runs.ok = BareWork(f, path, t) && PluginLoad(bench.plugin, bench.host, path, l, p, a) &&
              RecordedLoad(bench.host, path, steps, w, o);
    for (int i = 0; runs.ok && i < f.runs; ++i) {
        t = {};
        runs.ok = BareWork(f, path, t) && PluginLoad(bench.plugin, bench.host, path, l, p, a) &&
                  RecordedLoad(bench.host, path, steps, w, o);
        if (runs.ok) runs.Add(t, l, p, a, steps, w, o);
    }
    return runs;
}

// The ratios the plug-in is held to: ListLoadW's median against the bare
// work's, in the same width.
struct Bound {
    const char* label;
    bool cold;
    double maxRatio;
};
// Under Wine the page also writes the CJK collection's 25 MB to its
// temporary copy, which the bare work (registering from memory) does not:
// 13-41 ms measured, partly won back by the file registration, which copies
// nothing. Before the copy both CJK bounds were 1.15x.
const Bound kBounds[] = {
    {"CJK TTC", false, 1.5},
    {"CJK TTC", true, 1.5},
    {"Latin OTF", true, 3.0},
};

constexpr int kColdRuns = 7;

// The files opened in the Windows font mode too.
bool InWindowsFontMode(const BenchFile& f) {
    const std::string label = f.label;
    return label == "Latin OTF" || label == "CJK TTC" || label == "WOFF2";
}

// The temporary copy Wine's mode registers: written and deleted again, as an
// open and a close do. Prints its median time and the time per MB.
bool TimeTemporaryCopy(const BenchFile& f) {
    std::vector<uint8_t> data;
    if (!ReadPlain(FullPath(f), data) || data.empty()) return false;
    bool ok = true;
    const double ms = gwbench::MedianMs(9, [&] {
        gw::WideString copy = gw::WriteFontCopyForWine(data);
        ok = ok && !copy.empty() && DeleteFileW(reinterpret_cast<const wchar_t*>(copy.c_str()));
    });
    const double mb = double(data.size()) / (1024.0 * 1024.0);
    std::printf("  %-11s %7.2f MB  %8.2f ms  (%.2f ms per MB)\n", f.label, mb, ms, ms / mb);
    return ok;
}

// A warm child in the Windows font mode prints the summary of its runs as numbers.
constexpr size_t kSummaryNumbers = 9 + kBareSteps + size_t(LoadStep::Count);

void PrintSummary(const Result& r) {
    std::printf("%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f ", r.bareMedian, r.load, r.paint, r.after, r.window,
                r.aroundCreate, r.bareFastest, r.loadFastest, r.own);
    for (double v : r.bare) std::printf("%.6f ", v);
    for (double v : r.steps) std::printf("%.6f ", v);
    std::printf("\n");
}

Result WarmRunsInWindowsFontMode(size_t fileIndex) {
    std::string output;
    DWORD code = 0;
    std::vector<double> n;
    Result r;
    if (!RunChild(L"--windows-fonts --warm " + std::to_wstring(fileIndex), output, code) ||
        !ParseNumbers(output, n, kSummaryNumbers)) {
        std::printf("  %s: the warm runs in the Windows font mode failed (exit code 0x%08lX)\n",
                    kFiles[fileIndex].label, static_cast<unsigned long>(code));
        return r;
    }
    double* fields[] = {&r.bareMedian, &r.load, &r.paint, &r.after, &r.window, &r.aroundCreate, &r.bareFastest,
                        &r.loadFastest, &r.own};
    size_t k = 0;
    for (double* field : fields) *field = n[k++];
    for (double& v : r.bare) v = n[k++];
    for (double& v : r.steps) v = n[k++];
    r.ok = true;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Bench bench;
    if (!bench.SetUp()) return 1;
    // A child in the Windows font mode: the plug-in's and this program's own
    // (statically linked) calls go through the mode; the bare work's do not.
    if (argc > 1 && std::string(argv[1]) == "--windows-fonts") {
        gWindowsFonts = true;
        if (!gw::host::InstallWindowsFonts(bench.dll) || !gw::host::InstallWindowsFonts(GetModuleHandleW(nullptr))) {
            std::printf("the Windows font mode cannot be installed\n");
            return 1;
        }
        --argc;
        ++argv;
        if (argc == 3 && std::string(argv[1]) == "--warm") {
            size_t index = size_t(std::strtoul(argv[2], nullptr, 10));
            if (index >= std::size(kFiles)) return 2;
            Result r = Summarise(WarmRuns(bench, kFiles[index]));
            if (!r.ok) {
                std::printf("a warm run failed\n");
                return 1;
            }
            PrintSummary(r);
            return 0;
        }
    }
    if (argc == 4 && std::string(argv[1]) == "--cold") {
        std::string side = argv[3];
        return RunColdChild(bench, size_t(std::strtoul(argv[2], nullptr, 10)), std::wstring(side.begin(), side.end()));
    }

    std::printf("Opening a font: bare GDI work against ListLoadW + first paint\n"
                "  warm: the same process opens the file again and again;\n"
                "  cold: every run of either side is a fresh process (%d each), the first open of a session\n",
                kColdRuns);
    std::vector<Result> warm, cold;
    for (const BenchFile& f : kFiles) warm.push_back(Summarise(WarmRuns(bench, f)));
    PrintTable("Warm opens", warm);
    for (size_t i = 0; i < std::size(kFiles); ++i) cold.push_back(Summarise(ColdRuns(i, kColdRuns)));
    PrintTable("Cold opens", cold);
    PrintSteps("Warm steps", warm);
    PrintSteps("Cold steps", cold);

    // The Windows font mode: every run in processes that start in it.
    std::vector<Result> windowsWarm(std::size(kFiles)), windowsCold(std::size(kFiles));
    for (size_t i = 0; i < std::size(kFiles); ++i) {
        windowsWarm[i].measured = windowsCold[i].measured = InWindowsFontMode(kFiles[i]);
        if (!InWindowsFontMode(kFiles[i])) continue;
        windowsWarm[i] = WarmRunsInWindowsFontMode(i);
        windowsCold[i] = Summarise(ColdRuns(i, kColdRuns, true));
    }
    gWindowsFontsShown = true;
    std::printf("\nThe Windows font mode (memory fonts not enumerated, as on Windows: every open takes the\n"
                "memory-first registration and its file fallback: removal, temporary file for WOFF2, file\n"
                "registration, more enumerations). Wine's own mode above registers a temporary copy from a file.\n");
    PrintTable("Warm opens, Windows font mode", windowsWarm);
    PrintTable("Cold opens, Windows font mode", windowsCold);
    PrintSteps("Warm steps, Windows font mode", windowsWarm);
    PrintSteps("Cold steps, Windows font mode", windowsCold);
    PrintModesSideBySide("Warm steps, both font modes", warm, windowsWarm);
    PrintModesSideBySide("Cold steps, both font modes", cold, windowsCold);

    std::printf("\nAn empty child window of the page's styles: %.2f ms to create\n", EmptyChildWindowMs(bench.host));
    std::vector<std::string> failures;
    std::printf("\nThe temporary copy Wine's font mode registers: written and deleted, medians of 9\n");
    for (const BenchFile& f : kFiles)
        if (f.kind == BareKind::Sfnt && !TimeTemporaryCopy(f))
            failures.push_back(std::string(f.label) + ": the temporary copy could not be written");
    std::printf("\nWOFF2 unpacking, 41 runs each\n");
    for (const BenchFile& f : kFiles)
        if (f.kind == BareKind::Woff2 && !CompareWoff2Unpacking(f, FullPath(f)))
            failures.push_back(std::string(f.label) + ": WOFF2 unpacking failed or differs from the library's");

    for (size_t i = 0; i < std::size(kFiles); ++i) {
        if (!warm[i].ok) failures.push_back(std::string(kFiles[i].label) + ": a warm open failed");
        if (!cold[i].ok) failures.push_back(std::string(kFiles[i].label) + ": a cold open failed");
        if (windowsWarm[i].measured && !windowsWarm[i].ok)
            failures.push_back(std::string(kFiles[i].label) + ": a warm open in the Windows font mode failed");
        if (windowsCold[i].measured && !windowsCold[i].ok)
            failures.push_back(std::string(kFiles[i].label) + ": a cold open in the Windows font mode failed");
    }
    std::printf("\nBounds (%d-bit): ListLoadW's median against the bare work's\n", int(sizeof(void*) * 8));
    for (const Bound& b : kBounds) {
        for (size_t i = 0; i < std::size(kFiles); ++i) {
            if (std::string(kFiles[i].label) != b.label) continue;
            const Result& r = (b.cold ? cold : warm)[i];
            if (!r.ok) continue;  // already a failure
            bool met = r.Ratio() <= b.maxRatio;
            std::printf("  %-11s %-5s %6.2fx  (at most %.2fx)  %s\n", b.label, b.cold ? "cold" : "warm", r.Ratio(),
                        b.maxRatio, met ? "ok" : "MISSED");
            if (!met)
                failures.push_back(std::string(b.label) + (b.cold ? " cold" : " warm") + " open above its bound");
        }
    }
    for (const std::string& failure : failures) std::printf("load_bench: FAILED: %s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
}
