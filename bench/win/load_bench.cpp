// Timing harness (run under Wine, not a test): what opening a font costs in
// the plug-in, against the bare GDI work that any program showing the font
// must do. The bare work is: read the file, unpack it (WOFF2, with the same
// library), register it with GDI, enumerate every face once and draw one line
// of text in it; like the file manager, the process has paid GDI's one-time
// font-list load before. The plug-in's side is ListLoadW and the first full
// paint through the built DLL. The two alternate, so that noise on the
// machine hits both alike. Then the plug-in's own load is taken apart step
// by step (the same code, linked statically, with its step recorder on).
#include <windows.h>

#include <woff2/decode.h>
#include <woff2/output.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "decode/woff2.h"
#include "fontpage/font_page_window.h"
#include "fontpage/load_steps.h"
#include "platform/platform.h"
#include "retro/win32/retro_window.h"
#include "shell/open_file.h"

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
    {"Atari", Root::Corpus, L"/atari8/raw/BROADWAY.FNT", BareKind::ReadOnly, nullptr, 15},
    {"Amiga .font", Root::Corpus, L"/amiga-bitmap/smugpie/fonts/native/Jubilee.font", BareKind::ReadOnly, nullptr,
     15},
};

std::wstring FullPath(const BenchFile& f) {
    return std::wstring(f.root == Root::Corpus ? GW_CORPUS : GW_TEST_FONTS) + f.path;
}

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
    EnumFontFamiliesExW(screen, &lf, reinterpret_cast<FONTENUMPROCW>(CountEntry), reinterpret_cast<LPARAM>(&count), 0);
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
        if (!AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr)) return false;
    } else {
        DWORD count = 0;
        memory = AddFontMemResourceEx(const_cast<void*>(sfnt), DWORD(sfntSize), nullptr, &count);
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

    if (memory) RemoveFontMemResourceEx(memory);
    if (f.kind == BareKind::FontFile) RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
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

bool PluginLoad(const Plugin& plugin, HWND host, const std::wstring& path, double& loadMs, double& paintMs) {
    std::wstring name = path;
    double start = NowMs();
    HWND window = plugin.load(host, name.data(), 0);
    loadMs = NowMs() - start;
    if (!window) return false;
    paintMs = FirstPaintMs(window);
    plugin.close(window);
    return true;
}

// The plug-in's load once more, through the statically linked code behind
// ListLoadW, with the step recorder on.
ModuleState& LinkedModule() {
    static ModuleState module{GetModuleHandleW(nullptr), false, false};
    return module;
}

bool RecordedLoad(HWND host, const std::wstring& path, LoadStepTimes& steps, double& windowMs) {
    steps = {};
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
    return ok;
}

// Our WOFF2 unpacking against the library tool's way, alternately.
void CompareWoff2Unpacking(const BenchFile& f, const std::wstring& path) {
    std::vector<uint8_t> input;
    if (!ReadPlain(path, input)) return;
    FontBytes bytes(input.begin(), input.end());
    std::vector<double> ours, tool;
    auto timeTool = [&] {
        double start = NowMs();
        std::string unpacked;
        UnpackLikeTheTool(input, unpacked);
        tool.push_back(NowMs() - start);
    };
    auto timeOurs = [&] {
        double start = NowMs();
        FontBytes output;
        WideString message;
        UnpackWoff2(bytes, output, message);
        ours.push_back(NowMs() - start);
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
    double a = Median(ours), b = Median(tool);
    double aMin = *std::min_element(ours.begin(), ours.end()), bMin = *std::min_element(tool.begin(), tool.end());
    std::printf("  %-11s plug-in median %.2f ms (fastest %.2f), woff2_decompress's way median %.2f ms (fastest %.2f)\n"
                "  %-11s ratio of medians %.2f, of the fastest runs %.2f\n",
                f.label, a, aMin, b, bMin, "", b > 0 ? a / b : 0.0, bMin > 0 ? aMin / bMin : 0.0);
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

}  // namespace

int main() {
    // The statically linked copy registers its window classes before the
    // DLL registers its own: Wine refuses a program's class of a name a DLL
    // of the process already registered, though it accepts the reverse.
    ModuleState& linked = LinkedModule();
    linked.fontPageClassRegistered = RegisterFontPageClass(linked.instance);
    linked.retroClassRegistered = RegisterRetroClass(linked.instance);
    HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    Plugin plugin;
    if (dll) {
        plugin.load = reinterpret_cast<ListLoadWFn>(GetProcAddress(dll, "ListLoadW"));
        plugin.close = reinterpret_cast<ListCloseWindowFn>(GetProcAddress(dll, "ListCloseWindow"));
    }
    if (!plugin.load || !plugin.close) {
        std::printf("load_bench: cannot load the plug-in %ls\n", GW_PLUGIN_NAME);
        return 1;
    }
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = gwbench::CreateBenchHost(L"LoadBenchHost", frame.right - frame.left, frame.bottom - frame.top);

    EnumerateAll();  // GDI's one-time font-list load, which the file manager has long paid
    std::printf("Opening a font: bare GDI work against ListLoadW + first paint (%d-bit, medians, ms)\n",
                int(sizeof(void*) * 8));
    std::printf("  %-11s %9s %9s %7s %9s %9s   %s\n", "file", "bare", "ListLoadW", "ratio", "paint", "load+paint",
                "fastest runs: bare, ListLoadW, ratio");
    struct Result {
        BareTimes bare{};
        LoadStepTimes steps{};
        double load = 0;
        double window = 0;
        double aroundCreate = 0;
        bool ok = false;
    };
    std::vector<Result> results;
    for (const BenchFile& f : kFiles) {
        const std::wstring path = FullPath(f);
        Result result;
        std::vector<double> bare, load, paint;
        std::vector<BareTimes> bareSteps;
        BareTimes t{};
        double l = 0, p = 0;
        std::vector<LoadStepTimes> recorded;
        std::vector<double> window, aroundCreate;
        // One unmeasured round of each warms the file cache. Then the bare
        // work, the load through the DLL and the recorded load take turns.
        LoadStepTimes steps{};
        double w = 0;
        bool ok = BareWork(f, path, t) && PluginLoad(plugin, host, path, l, p) && RecordedLoad(host, path, steps, w);
        for (int i = 0; ok && i < f.runs; ++i) {
            t = {};
            ok = BareWork(f, path, t) && PluginLoad(plugin, host, path, l, p) && RecordedLoad(host, path, steps, w);
            double sum = 0;
            for (double step : t) sum += step;
            bare.push_back(sum);
            bareSteps.push_back(t);
            load.push_back(l);
            paint.push_back(p);
            recorded.push_back(steps);
            window.push_back(w);
            double inCreate = 0;
            for (double step : steps) inCreate += step;
            aroundCreate.push_back(w - inCreate);
        }
        if (!ok) {
            std::printf("  %-11s could not be opened\n", f.label);
            results.push_back(result);
            continue;
        }
        for (int s = 0; s < kBareSteps; ++s) {
            std::vector<double> v;
            for (const auto& b : bareSteps) v.push_back(b[size_t(s)]);
            result.bare[size_t(s)] = Median(v);
        }
        result.load = Median(load);
        result.window = Median(window);
        result.aroundCreate = Median(aroundCreate);
        double b = Median(bare);
        double bMin = *std::min_element(bare.begin(), bare.end());
        double lMin = *std::min_element(load.begin(), load.end());
        std::printf("  %-11s %9.2f %9.2f %6.2fx %9.2f %9.2f   %.2f, %.2f, %.2fx\n", f.label, b, result.load,
                    result.load / b, Median(paint), Median(load) + Median(paint), bMin, lMin, lMin / bMin);
        for (size_t s = 0; s < size_t(LoadStep::Count); ++s) {
            std::vector<double> v;
            for (const auto& r : recorded) v.push_back(r[s]);
            result.steps[s] = Median(v);
        }
        result.ok = true;
        results.push_back(result);
    }

    std::printf("\nSteps (medians, ms): the bare work's, then the plug-in's own load\n");
    for (size_t i = 0; i < results.size(); ++i) {
        const Result& r = results[i];
        if (!r.ok) continue;
        std::printf("  %s\n    bare:   ", kFiles[i].label);
        for (int s = 0; s < kBareSteps; ++s) std::printf(" %s %.2f%s", kBareStepNames[s], r.bare[size_t(s)],
                                                         s + 1 < kBareSteps ? "," : "\n");
        double sum = 0;
        for (size_t s = 0; s < size_t(LoadStep::Count); ++s) {
            std::printf("    plug-in %-20s %8.2f\n", kLoadStepNames[s], r.steps[s]);
            sum += r.steps[s];
        }
        std::printf("    plug-in %-20s %8.2f\n", "sum of steps", sum);
        std::printf("    plug-in %-20s %8.2f  (of which %.2f after the load: WM_SIZE, focus)\n",
                    "whole open", r.window, r.aroundCreate);
        std::printf("    plug-in %-20s %8.2f  (ListLoadW, also in the table above)\n", "through the DLL", r.load);
    }

    std::printf("\nAn empty child window of the page's styles: %.2f ms to create\n", EmptyChildWindowMs(host));
    std::printf("\nWOFF2 unpacking, 41 runs each\n");
    for (const BenchFile& f : kFiles)
        if (f.kind == BareKind::Woff2) CompareWoff2Unpacking(f, FullPath(f));

    DestroyWindow(host);
    FreeLibrary(dll);
    return 0;
}
