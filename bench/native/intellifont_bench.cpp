// Rasterising a whole converted typeface (DejaVu Sans) at the five outline
// sizes, against FreeType's grey rasteriser drawing the same outlines into
// the same cells in the same run. The engine starts every glyph from its
// decoded outline in font units; FreeType is measured two ways: from the
// same outline scaled and placed per glyph (the like-for-like task), and
// from outlines placed in pixels beforehand (its rasteriser alone).
// `./glyphwick bench` builds it optimised and without sanitizers, the only
// build whose numbers mean anything.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "formats/intellifont/intellifont_reader.h"
#include "intellifont/support/outline_font.h"

namespace gw {
namespace {

// One character of one size, placed as the typeface reader places it.
struct Job {
    int32_t pixelSize = 0;
    CharOutline outline;
    float scale = 0;
    float originX = 0;
    float originY = 0;
    int32_t width = 0;
    int32_t height = 0;
    FT_Outline ftOutline{};  // the same outline in FreeType's terms (26.6, y up)
    size_t unitOutline = 0;  // index of the character's outline in font units
};

// A character's outline for FreeType in half font units (control points may
// sit on half units), relative to the glyph origin, y up.
struct UnitOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
};

struct Workload {
    test::FreeTypeLibrary freetype;
    std::vector<uint8_t> bytes;
    IntellifontEngine engine;
    std::vector<Job> jobs;
    // Storage behind the FT_Outlines.
    std::vector<std::vector<FT_Vector>> points;
    std::vector<std::vector<char>> tags;
    std::vector<std::vector<short>> ends;
    std::vector<UnitOutline> unitOutlines;
    size_t maxPoints = 0;
    size_t maxCell = 0;
    bool ready = false;
};

// The FreeType outline of a character, built from the engine's decoded
// contours with the orientation rule of the engine's own rasteriser; `place`
// turns font units (x, y) of a component into FreeType coordinates.
template <typename Place>
void BuildOutline(Workload& w, const CharOutline& outline, Place place, std::vector<FT_Vector>& points,
                  std::vector<char>& tags, std::vector<short>& ends) {
    auto to26 = [&](float x, float y, const Component& c) { return place(double(x) + c.dx, double(y) + c.dy); };
    for (const Component& component : outline.components) {
        const DecodedGlyph* glyph = DecodeGlyph(w.engine, component.id);
        if (!glyph) continue;
        for (const Contour& contour : glyph->contours) {
            const size_t n = contour.points.size();
            if (n < 2) continue;
            const bool reverse = (contour.nesting % 2 == 0) != (contour.area > 0);
            for (size_t i = 0; i < n; ++i) {
                const size_t k = reverse ? (n - i) % n : i;
                points.push_back(to26(contour.points[k].x, contour.points[k].y, component));
                tags.push_back(FT_CURVE_TAG_ON);
                const OutlinePoint& s = contour.points[reverse ? (k + n - 1) % n : k];
                if (s.curveToNext) {
                    points.push_back(to26(s.controlX, s.controlY, component));
                    tags.push_back(FT_CURVE_TAG_CONIC);
                }
            }
            ends.push_back(short(points.size() - 1));
        }
    }
}

// The job's outline placed in pixels, once.
void BuildFreeTypeOutline(Workload& w, Job& job) {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    BuildOutline(
        w, job.outline,
        [&](double x, double y) {
            const double px = x * job.scale + job.originX;
            const double py = job.height - (job.originY - y * job.scale);
            return FT_Vector{FT_Pos(std::lround(px * 64)), FT_Pos(std::lround(py * 64))};
        },
        points, tags, ends);
    w.points.push_back(std::move(points));
    w.tags.push_back(std::move(tags));
    w.ends.push_back(std::move(ends));
    job.ftOutline.n_points = short(w.points.back().size());
    job.ftOutline.n_contours = short(w.ends.back().size());
    job.ftOutline.points = w.points.back().data();
    job.ftOutline.tags = w.tags.back().data();
    job.ftOutline.contours = w.ends.back().data();
    job.ftOutline.flags = FT_OUTLINE_HIGH_PRECISION;
}

Workload& GetWorkload() {
    static std::unique_ptr<Workload> w = [] {
        auto w = std::make_unique<Workload>();
        auto font = test::FindDejaVuSans();
        if (!font) return w;
        auto converted = test::ConvertOutlineFont(w->freetype.get(), *font);
        if (!converted) return w;
        w->bytes = converted->bytes;
        AmigaData data;
        std::vector<InfoRow> rows;
        if (!ReadIntellifontFile(w->bytes, data, rows) || !ParseTypeface(w->engine, w->bytes)) return w;
        for (const AmigaFontSize& size : data.sizes) {
            for (size_t i = 0; i < size.codes.size(); ++i) {
                Job job;
                if (!BuildCharOutline(w->engine, size.codes[i], job.outline)) continue;
                job.pixelSize = size.ySize;
                job.scale = float(size.ySize) / kIntellifontUnitsPerEm;
                job.originX = float(-size.glyphs[i].kern);
                job.originY = float(size.baseline);
                job.width = size.cellWidth;
                job.height = size.cellHeight;
                w->maxCell = std::max(w->maxCell, size_t(job.width) * size_t(job.height));
                w->jobs.push_back(std::move(job));
            }
        }
        // Each character once in half font units, for the scaled runs.
        std::map<uint32_t, size_t> unitIndex;
        for (const AmigaFontSize& size : data.sizes) {
            for (uint32_t code : size.codes) {
                if (unitIndex.count(code)) continue;
                CharOutline outline;
                BuildCharOutline(w->engine, code, outline);
                UnitOutline unit;
                BuildOutline(
                    *w, outline,
                    [](double x, double y) { return FT_Vector{FT_Pos(std::lround(x * 2)), FT_Pos(std::lround(y * 2))}; },
                    unit.points, unit.tags, unit.ends);
                w->maxPoints = std::max(w->maxPoints, unit.points.size());
                unitIndex[code] = w->unitOutlines.size();
                w->unitOutlines.push_back(std::move(unit));
            }
        }
        {
            size_t j = 0;
            for (const AmigaFontSize& size : data.sizes) {
                for (uint32_t code : size.codes) w->jobs[j++].unitOutline = unitIndex[code];
            }
        }
        // The FT outlines point into vectors that must not move any more.
        w->points.reserve(w->jobs.size());
        w->tags.reserve(w->jobs.size());
        w->ends.reserve(w->jobs.size());
        for (Job& job : w->jobs) BuildFreeTypeOutline(*w, job);
        w->ready = true;
        return w;
    }();
    return *w;
}

// state.range(0): the pixel size, or 0 for all five.
bool Selected(const benchmark::State& state, const Job& job) {
    return state.range(0) == 0 || state.range(0) == job.pixelSize;
}

// The shared workload, or null after marking the benchmark skipped.
Workload* WorkloadOrSkip(benchmark::State& state) {
    Workload& w = GetWorkload();
    if (w.ready) return &w;
    state.SkipWithError("DejaVuSans.ttf not found or not convertible");
    return nullptr;
}

// FreeType's grey rendering of an outline placed in pixels into the job's cell.
void RenderGrey(Workload& w, const Job& job, FT_Outline& outline, std::vector<uint8_t>& cell) {
    FT_Bitmap bitmap{};
    bitmap.rows = unsigned(job.height);
    bitmap.width = unsigned(job.width);
    bitmap.pitch = job.width;
    bitmap.buffer = cell.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(w.freetype.get(), &outline, &bitmap);
}

// Reports the glyphs drawn per iteration and the rate over the whole run.
void CountGlyphs(benchmark::State& state, const Workload& w) {
    const auto glyphs = std::count_if(w.jobs.begin(), w.jobs.end(), [&](const Job& j) { return Selected(state, j); });
    state.counters["glyphs"] = double(glyphs);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs));
}

void BM_IntellifontRasteriseRepertoire(benchmark::State& state) {
    Workload* workload = WorkloadOrSkip(state);
    if (!workload) return;
    Workload& w = *workload;
    std::vector<uint8_t> cell(w.maxCell);
    RasterWorkspace workspace;
    for (auto _ : state) {
        for (const Job& job : w.jobs) {
            if (!Selected(state, job)) continue;
            RasteriseOutline(w.engine, job.outline, job.scale, job.originX, job.originY, job.width, job.height, cell,
                             workspace);
            benchmark::DoNotOptimize(cell.data());
        }
    }
    CountGlyphs(state, w);
}

void BM_FreeTypeRenderRepertoire(benchmark::State& state) {
    Workload* workload = WorkloadOrSkip(state);
    if (!workload) return;
    Workload& w = *workload;
    std::vector<uint8_t> cell(w.maxCell);
    for (auto _ : state) {
        for (Job& job : w.jobs) {
            if (!Selected(state, job)) continue;
            // FreeType draws only the spans it covers: clear the cell first,
            // as the engine's rasteriser writes every byte of it.
            std::memset(cell.data(), 0, size_t(job.width) * size_t(job.height));
            if (job.ftOutline.n_points > 0) RenderGrey(w, job, job.ftOutline, cell);
            benchmark::DoNotOptimize(cell.data());
        }
    }
    CountGlyphs(state, w);
}

// FreeType from the outline in font units: scaled and placed for every glyph,
// as the engine's rasteriser does.
void BM_FreeTypeScaleAndRenderRepertoire(benchmark::State& state) {
    Workload* workload = WorkloadOrSkip(state);
    if (!workload) return;
    Workload& w = *workload;
    std::vector<uint8_t> cell(w.maxCell);
    std::vector<FT_Vector> scratch(w.maxPoints);
    for (auto _ : state) {
        for (Job& job : w.jobs) {
            if (!Selected(state, job)) continue;
            std::memset(cell.data(), 0, size_t(job.width) * size_t(job.height));
            const UnitOutline& unit = w.unitOutlines[job.unitOutline];
            if (unit.points.empty()) continue;
            std::memcpy(scratch.data(), unit.points.data(), unit.points.size() * sizeof(FT_Vector));
            FT_Outline outline{};
            outline.n_points = short(unit.points.size());
            outline.n_contours = short(unit.ends.size());
            outline.points = scratch.data();
            outline.tags = const_cast<char*>(unit.tags.data());
            outline.contours = const_cast<short*>(unit.ends.data());
            outline.flags = FT_OUTLINE_HIGH_PRECISION;
            // Half units to 26.6 pixels: x 64 s / 2, as 16.16.
            const FT_Fixed k = FT_Fixed(std::lround(double(job.scale) * 32.0 * 65536.0));
            FT_Matrix matrix{k, 0, 0, k};
            FT_Outline_Transform(&outline, &matrix);
            FT_Outline_Translate(&outline, FT_Pos(std::lround(job.originX * 64)),
                                 FT_Pos(std::lround((job.height - job.originY) * 64)));
            RenderGrey(w, job, outline, cell);
            benchmark::DoNotOptimize(cell.data());
        }
    }
    CountGlyphs(state, w);
}

// The whole reading: directory, repertoire, decoding and five sizes.
void BM_ReadIntellifontFile(benchmark::State& state) {
    Workload* workload = WorkloadOrSkip(state);
    if (!workload) return;
    Workload& w = *workload;
    for (auto _ : state) {
        AmigaData data;
        std::vector<InfoRow> rows;
        benchmark::DoNotOptimize(ReadIntellifontFile(w.bytes, data, rows));
    }
}

BENCHMARK(BM_IntellifontRasteriseRepertoire)->Arg(0)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeScaleAndRenderRepertoire)->Arg(0)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeRenderRepertoire)->Arg(0)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntellifontFile)->Unit(benchmark::kMillisecond);

// Prints, after the usual table, how many times faster the engine's
// rasteriser is than FreeType on the same work (CPU time, which a machine
// shared with other jobs disturbs less than wall time). With
// --benchmark_repetitions the ratio is of the medians, else of the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[name] = run.GetAdjustedCPUTime();
                fromMedian_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !fromMedian_[name]) {
                times_[name] = run.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* arg : {"0", "12", "24", "48"}) {
            auto ours = times_.find(std::string("BM_IntellifontRasteriseRepertoire/") + arg);
            auto scaled = times_.find(std::string("BM_FreeTypeScaleAndRenderRepertoire/") + arg);
            auto placed = times_.find(std::string("BM_FreeTypeRenderRepertoire/") + arg);
            if (ours == times_.end() || ours->second <= 0) continue;
            const std::string what = std::string(arg) == "0" ? "all five sizes" : std::string(arg) + " px";
            std::printf("FreeType time / Intellifont rasteriser time, %s:", what.c_str());
            if (scaled != times_.end()) std::printf(" %.2f (scaled per glyph)", scaled->second / ours->second);
            if (placed != times_.end()) std::printf(" %.2f (placed beforehand)", placed->second / ours->second);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> fromMedian_;
};

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gw::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
