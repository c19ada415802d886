// Timing harness (run under Wine, not a test): a thumbnail of every retro
// file of the corpus (and the typeface fixture) at 96x96 and 256x256, as a
// file manager asks for a whole folder. Next to each: the irreducible part
// (reading the file, plus one stretch of an already rendered block) and the
// document load on its own. The bounds (thumbnails a second over the corpus,
// the typeface's thumbnail against its irreducible part) hold the 64-bit
// build; a charset that gives no thumbnail fails the run in either width.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "win_test_support.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/retro_thumbnail.h"

namespace {

using namespace gw;
using gwbench::MedianMs;

constexpr bool kBound = sizeof(void*) == 8;
constexpr double kMinThumbnailsPerSecond = 600;  // at 96x96 over the corpus
constexpr double kTypefaceRatio = 3.0;           // the typeface's thumbnail against its irreducible part

std::string Short(const std::wstring& path, const std::wstring& root) {
    std::wstring rest = path.compare(0, root.size(), root) == 0 ? path.substr(root.size() + 1) : path;
    return std::string(rest.begin(), rest.end());
}

// The irreducible part of a thumbnail: the file read and one stretch of a
// block that is already rendered; no plan when the document gives no block.
struct Irreducible {
    std::optional<ThumbnailPlan> plan;
    ThumbnailBlock block;
};

Irreducible PrepareIrreducible(const RetroDocument& doc, int side) {
    Irreducible irreducible;
    const int32_t mode = ChooseInitialMode(doc, -1);
    const int32_t cellHeight = std::max<int32_t>(doc.format->cellHeight(doc, 0, mode), 1);
    irreducible.plan = PlanThumbnail(doc, cellHeight, side, side);
    if (irreducible.plan) RenderThumbnailBlock(doc, mode, cellHeight, *irreducible.plan, irreducible.block);
    return irreducible;
}

void RunIrreducible(const WideString& path, const Irreducible& irreducible) {
    FontBytes bytes;
    WideString message;
    ReadWholeFile(path, kLoadReadLimit, bytes, message);
    DeleteObject(ScaleThumbnailBlock(irreducible.block, *irreducible.plan));
}

// Where a thumbnail's time goes: the load of what it shows, the block of
// cells, and the stretch to the requested size.
void PrintThumbnailSteps(const WideString& path, int side) {
    RetroDocument doc;
    if (!LoadThumbnailDocument(path, doc)) return;
    const double load = MedianMs(9, [&] {
        RetroDocument d;
        LoadThumbnailDocument(path, d);
    });
    const int32_t mode = ChooseInitialMode(doc, -1);
    const int32_t cellHeight = std::max<int32_t>(doc.format->cellHeight(doc, 0, mode), 1);
    const auto plan = PlanThumbnail(doc, cellHeight, side, side);
    if (!plan) return;
    const double block = MedianMs(9, [&] {
        ThumbnailBlock b;
        RenderThumbnailBlock(doc, mode, cellHeight, *plan, b);
    });
    ThumbnailBlock rendered;
    RenderThumbnailBlock(doc, mode, cellHeight, *plan, rendered);
    const double stretch = MedianMs(9, [&] { DeleteObject(ScaleThumbnailBlock(rendered, *plan)); });
    std::printf("  steps at %dx%d: load of the first set %.3f ms, block of %d cells %.3f ms, stretch %.3f ms\n", side,
                side, load, plan->count, block, stretch);
}

}  // namespace

int main() {
    const std::wstring corpus = GW_CORPUS;
    const std::wstring typeface = std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type";
    std::vector<std::wstring> files;
    gwtest::CollectFiles(corpus, files);
    files.push_back(std::wstring(GW_FIXTURES) + L"/retro/ColourBlocks/8");
    files.push_back(typeface);
    std::printf("retro thumbnails, %d-bit (medians; bounds %s)\n", int(sizeof(void*) * 8),
                kBound ? "enforced" : "reported only, they hold the 64-bit build");
    std::printf("%-58s %8s | %9s %9s | %9s %9s\n", "file", "load ms", "96x96 ms", "256 ms", "irr. 96", "irr. 256");
    double total96 = 0, total256 = 0, typefaceRatio = 0;
    int count = 0, notCharsets = 0, failures = 0, misses = 0;
    for (const std::wstring& file : files) {
        const WideString path = FromW(file.c_str());
        RetroDocument doc;
        if (!LoadRetroDocument(path, doc)) {
            ++notCharsets;
            continue;
        }
        const bool expected = !doc.sets.empty() && doc.sets[0].count > 0;
        const double load = MedianMs(9, [&] {
            RetroDocument d;
            LoadRetroDocument(path, d);
        });
        double ms[2], irreducible[2];
        int made = 0, i = 0;
        for (int side : {96, 256}) {
            // The thumbnail and its irreducible part in turns (see
            // InterleavedMediansMs); a file without a first set has none.
            const Irreducible prepared = expected ? PrepareIrreducible(doc, side) : Irreducible{};
            const auto [thumbnail, irreducibleMs] = gwbench::InterleavedMediansMs(
                9,
                [&] {
                    HBITMAP bitmap = MakeRetroThumbnail(path, side, side);
                    made += bitmap != nullptr;
                    DeleteObject(bitmap);
                },
                [&] {
                    if (prepared.plan) RunIrreducible(path, prepared);
                });
            ms[i] = thumbnail;
            irreducible[i] = prepared.plan ? irreducibleMs : 0;
            ++i;
        }
        if (made != (expected ? 18 : 0)) {
            std::printf("FAILED %s: %d of 18 thumbnails made, %s expected\n", Short(file, corpus).c_str(), made,
                        expected ? "all" : "none");
            ++failures;
        }
        if (!expected) {
            ++notCharsets;  // loads, but has no first set to show
            continue;
        }
        total96 += ms[0];
        total256 += ms[1];
        ++count;
        std::printf("%-58s %8.3f | %9.3f %9.3f | %9.3f %9.3f\n", Short(file, corpus).c_str(), load, ms[0],
                    ms[1], irreducible[0], irreducible[1]);
        if (file == typeface) {
            typefaceRatio = irreducible[0] > 0 ? ms[0] / irreducible[0] : 1e9;
            PrintThumbnailSteps(path, 96);
        }
    }
    if (count < 2 || typefaceRatio == 0) {
        std::printf("FAILED: %d charsets found (the corpus or the typeface fixture is missing)\n", count);
        ++failures;
    } else {
        const double perSecond = 1000.0 * count / total96;
        const bool slow = perSecond < kMinThumbnailsPerSecond, heavy = typefaceRatio > kTypefaceRatio;
        if (kBound) misses += int(slow) + int(heavy);
        std::printf("%s %d files (%d more give no thumbnail): %.0f thumbnails/s at 96x96 (bound %.0f), "
                    "%.0f thumbnails/s at 256x256\n",
                    slow ? (kBound ? "MISS" : "over") : "ok", count, notCharsets, perSecond, kMinThumbnailsPerSecond,
                    1000.0 * count / total256);
        std::printf("%s typeface thumbnail at 96x96: %.2fx its irreducible part (bound %.0fx)\n",
                    heavy ? (kBound ? "MISS" : "over") : "ok", typefaceRatio, kTypefaceRatio);
    }
    if (failures || misses) {
        std::printf("THUMBNAIL BENCHMARK FAILED: %d failures, %d cases past their bound\n", failures, misses);
        return 1;
    }
    std::printf(kBound ? "thumbnail benchmark: every case within its bound\n"
                       : "thumbnail benchmark: no failures (the bounds hold the 64-bit build)\n");
    return 0;
}
