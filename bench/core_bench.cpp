// Benchmarks of the document core over generated ROMs of 1 Mbit and 16 Mbit. Each one also
// reports its time per iteration divided by that of a plain memcpy of the bytes it produces
// (counter "x_memcpy"), measured in the same run, so figures compare across machines. Both
// are timed in the thread's CPU time (system time included), which other work on a shared
// machine disturbs less than the wall clock.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/GridTransform.h"
#include "core/HexDump.h"
#include "core/Layout.h"
#include "core/LayoutScript.h"
#include "core/LayoutTexts.h"
#include "core/Loaders.h"
#include "core/Readings.h"
#include "core/ScriptExport.h"

using namespace zandrel;

namespace {

constexpr int32_t kMbit = 1 << 20;

/// Seconds of one memcpy of `bytes` bytes between buffers that are already in use: the best
/// of several runs.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double memcpySeconds(size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes, 0);
    double best = 1e9;
    for (int run = 0; run < 30; ++run) {
        const double start = threadSeconds();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        best = std::min(best, threadSeconds() - start);
    }
    benchmark::DoNotOptimize(to.data());
    return best;
}

/// Times the loop body with the benchmark's own clock and adds the memcpy ratio.
template <class Body>
void runTimed(benchmark::State& state, size_t memcpyBytes, Body body) {
    const double baseline = memcpySeconds(memcpyBytes);
    double total = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        body();
        total += threadSeconds() - start;
    }
    const double perIteration = total / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = perIteration / baseline;
    state.counters["memcpy_us"] = baseline * 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(memcpyBytes));
}

std::vector<uint8_t> randomCells(int32_t bits) {
    std::vector<uint8_t> cells(static_cast<size_t>(bits));
    std::mt19937 random(1234);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & 0x05);
    return cells;
}

Document randomRom(int32_t bits, const ExportOptions& options = {}) {
    Document doc;
    DocumentEdit edit = ReplaceEdit{randomCells(bits), options};
    doc.apply(edit);
    return doc;
}

void BM_ExportBin(benchmark::State& state) {
    ExportOptions options;
    options.EndianMode = static_cast<int32_t>(state.range(1));
    Document doc = randomRom(static_cast<int32_t>(state.range(0)) * kMbit, options);
    const Layout layout;  // 1024 bits per row, 32 per output
    doc.ExportBin(layout);
    runTimed(state, doc.Cells().size(), [&] { benchmark::DoNotOptimize(doc.ExportBin(layout)); });
}
BENCHMARK(BM_ExportBin)
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->ArgNames({"Mbit", "big"})
    ->Unit(benchmark::kMillisecond);

void BM_ExportBinReversed(benchmark::State& state) {
    ExportOptions options;
    options.ReverseOutputs = 1;
    options.ReverseWithinOutCol = 1;
    Document doc = randomRom(static_cast<int32_t>(state.range(0)) * kMbit, options);
    const Layout layout;
    runTimed(state, doc.Cells().size(), [&] { benchmark::DoNotOptimize(doc.ExportBin(layout)); });
}
BENCHMARK(BM_ExportBinReversed)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

void BM_ExportBin8Outputs(benchmark::State& state) {
    Document doc = randomRom(static_cast<int32_t>(state.range(0)) * kMbit);
    Layout layout;
    layout.BitsPerOutput = 128;
    runTimed(state, doc.Cells().size(), [&] { benchmark::DoNotOptimize(doc.ExportBin(layout)); });
}
BENCHMARK(BM_ExportBin8Outputs)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

void BM_ExportBinOddLayout(benchmark::State& state) {
    Document doc = randomRom(static_cast<int32_t>(state.range(0)) * kMbit);
    Layout layout;
    layout.BitsPerRow = 1000;
    layout.BitsPerOutput = 50;
    runTimed(state, doc.Cells().size(), [&] { benchmark::DoNotOptimize(doc.ExportBin(layout)); });
}
BENCHMARK(BM_ExportBinOddLayout)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

// One cell's value flipped by an edit, as Set Bit does, then the export of that change.
void BM_ExportBinChangedCell(benchmark::State& state) {
    Document doc = randomRom(static_cast<int32_t>(state.range(0)) * kMbit);
    const Layout layout;
    doc.ExportBin(layout);
    ExportChange change;
    int32_t cell = 0;
    runTimed(state, 8, [&] {
        const uint8_t flipped = static_cast<uint8_t>(doc.Cells()[static_cast<size_t>(cell)] ^ CELL_VALUE);
        DocumentEdit edit = CellsEdit{CellChange::range(cell, 1), {flipped}, {}};
        doc.apply(edit);
        const int32_t changed[] = {cell};
        benchmark::DoNotOptimize(doc.ExportBinChanged(layout, changed, change));
        cell = (cell + 4099) % doc.BinDataLen();
    });
}
BENCHMARK(BM_ExportBinChangedCell)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMicrosecond);

/// Layout scripts of 16-bit words in rows of 1024 cells. "rows": each word takes 16 neighbouring
/// cells. "columns": the row holds 16 groups of 64 columns, and bit b of word k of a row lies in
/// column 64 * b + k, as the standard layout puts it.
const char* const kRowsScript = R"(
word_bits = 16
function cell_to_bit(row, col)
  local i = row * cols + col
  return i // word_bits, i % word_bits
end
)";
const char* const kColumnsScript = R"(
word_bits = 16
local group = cols // word_bits
function cell_to_bit(row, col)
  return row * group + col % group, col // group
end
)";

std::vector<int32_t> identityOrder(int32_t wordBits) {
    std::vector<int32_t> order(static_cast<size_t>(wordBits));
    for (int32_t b = 0; b < wordBits; ++b) order[static_cast<size_t>(b)] = b;
    return order;
}

// The map of a simple cell_to_bit script over 1 Mbit, from the script's text: Lua calls
// included. Counter "us_per_cell": microseconds per cell of the grid.
void BM_ScriptLayoutMap(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    const LayoutScript script{"rows.lua", kRowsScript, {}};
    runTimed(state, static_cast<size_t>(bits),
             [&] { benchmark::DoNotOptimize(BuildScriptLayoutMap(script, bits, 1024).cellOfBit.data()); });
    // runTimed's figures give the time of one build.
    state.counters["us_per_cell"] =
        state.counters["x_memcpy"].value * state.counters["memcpy_us"].value / static_cast<double>(bits);
}
BENCHMARK(BM_ScriptLayoutMap)->Arg(1)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

ScriptExportMap scriptExportMap(const char* text, int32_t bits) {
    ScriptLayoutMap map = BuildScriptLayoutMap(LayoutScript{"bench.lua", text, {}}, bits, 1024);
    const int32_t wordBits = map.wordBits;
    return ScriptExportMap(std::move(map), identityOrder(wordBits));
}

// The export through a script's map; x_memcpy compares it with a memcpy of the cells.
void BM_ScriptExport(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    const ScriptExportMap exportMap =
        scriptExportMap(state.range(1) != 0 ? kColumnsScript : kRowsScript, bits);
    const std::vector<uint8_t> cells = randomCells(bits);
    std::vector<uint8_t> out(static_cast<size_t>(exportMap.byteCount()));
    runTimed(state, static_cast<size_t>(bits), [&] {
        exportMap.exportAll(cells.data(), bits, out.data());
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_ScriptExport)
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->ArgNames({"Mbit", "columns"})
    ->Unit(benchmark::kMillisecond);

// One cell flipped, then its bytes found and exported again, as an edit through a script map
// goes; x_memcpy compares it with a memcpy of the bytes of one word.
void BM_ScriptExportChangedCell(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    const ScriptExportMap exportMap = scriptExportMap(kColumnsScript, bits);
    std::vector<uint8_t> cells = randomCells(bits);
    std::vector<uint8_t> out(static_cast<size_t>(exportMap.byteCount()));
    exportMap.exportAll(cells.data(), bits, out.data());
    std::vector<int32_t> fed;
    int32_t cell = 0;
    runTimed(state, 2, [&] {
        cells[static_cast<size_t>(cell)] ^= CELL_VALUE;
        fed.clear();
        exportMap.bytesFedBy(cell, fed);
        for (const int32_t index : fed)
            out[static_cast<size_t>(index)] = exportMap.exportByte(cells.data(), bits, index);
        benchmark::DoNotOptimize(out.data());
        cell = (cell + 4099) % bits;
    });
}
BENCHMARK(BM_ScriptExportChangedCell)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMicrosecond);

void BM_DumpText(benchmark::State& state) {
    const int32_t length = static_cast<int32_t>(state.range(0)) * 1024;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::mt19937 random(5);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    const size_t textSize = DumpText(bytes.data(), length).size();
    std::string text;
    runTimed(state, textSize, [&] {
        text.clear();
        AppendDumpLines(text, bytes.data(), length, 0, DumpLineCount(length), DumpAddressWidth(length));
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_DumpText)->Arg(128)->Arg(2048)->ArgName("KiB")->Unit(benchmark::kMillisecond);

void BM_DumpLineByLine(benchmark::State& state) {
    const int32_t length = static_cast<int32_t>(state.range(0)) * 1024;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    std::mt19937 random(5);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    const size_t textSize = DumpText(bytes.data(), length).size();
    std::string line;
    runTimed(state, textSize, [&] {
        const int width = DumpAddressWidth(length);
        for (int32_t i = 0; i < DumpLineCount(length); ++i) {
            line.clear();
            AppendDumpLine(line, bytes.data(), length, i, width);
            benchmark::DoNotOptimize(line.data());
        }
    });
}
BENCHMARK(BM_DumpLineByLine)->Arg(2048)->ArgName("KiB")->Unit(benchmark::kMillisecond);

constexpr int32_t kTransformRowBits = 4096;

/// A grid of 16 Mbit in rows of kTransformRowBits.
std::vector<uint8_t> transformBenchCells() {
    std::vector<uint8_t> cells(size_t{16} * kMbit);
    std::mt19937 random(21);
    for (uint8_t& cell : cells) cell = static_cast<uint8_t>(random() & 0x05);
    return cells;
}

/// The transform that the benchmark's argument picks by its place in AllGridTransforms, named in
/// the label.
GridTransform benchTransform(benchmark::State& state) {
    const GridTransform transform = AllGridTransforms()[static_cast<size_t>(state.range(0))];
    state.SetLabel(std::string(GridTransformName(transform)));
    return transform;
}

const int64_t kLastTransform = static_cast<int64_t>(AllGridTransforms().size()) - 1;

// Into a buffer already in use, as the memcpy it is compared with.
void BM_TransformGridInto(benchmark::State& state) {
    const GridTransform transform = benchTransform(state);
    const std::vector<uint8_t> cells = transformBenchCells();
    std::vector<uint8_t> out(cells.size());
    runTimed(state, cells.size(), [&] {
        benchmark::DoNotOptimize(TransformGridInto(cells, kTransformRowBits, transform, out));
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_TransformGridInto)
    ->DenseRange(0, kLastTransform)
    ->ArgName("transform")
    ->Unit(benchmark::kMillisecond);

// Into a new vector each time, as the first transform of a document: the allocation and the
// first touch of its pages count too.
void BM_TransformGridFresh(benchmark::State& state) {
    const GridTransform transform = benchTransform(state);
    const std::vector<uint8_t> cells = transformBenchCells();
    runTimed(state, cells.size(), [&] {
        std::vector<uint8_t> out;
        benchmark::DoNotOptimize(TransformGridInto(cells, kTransformRowBits, transform, out));
        benchmark::DoNotOptimize(out.data());
    });
}
BENCHMARK(BM_TransformGridFresh)
    ->DenseRange(0, kLastTransform)
    ->ArgName("transform")
    ->Unit(benchmark::kMillisecond);

// The transform command's edit, applied to a document again and again: the cells go into the
// document's spare buffer, which takes their place.
void BM_DocumentTransform(benchmark::State& state) {
    const GridTransform transform = benchTransform(state);
    Document doc;
    DocumentEdit load = ReplaceEdit{transformBenchCells(), {}};
    doc.apply(load);
    int32_t bitsPerRow = kTransformRowBits;
    runTimed(state, static_cast<size_t>(doc.BinDataLen()), [&] {
        DocumentEdit edit = TransformEdit{transform, bitsPerRow};
        doc.apply(edit);
        bitsPerRow = std::get<TransformEdit>(edit).newBitsPerRow;
    });
}
BENCHMARK(BM_DocumentTransform)
    ->DenseRange(0, kLastTransform)
    ->ArgName("transform")
    ->Unit(benchmark::kMillisecond);

class NoFeedback : public UserFeedback {
public:
    void message(std::string_view, std::string_view) override {}
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    void setCaption(std::string_view) override {}
};

/// Opens `path` with `loader` into `doc`, as the open command does: the document read aside,
/// then put in place of the one in use.
template <class Loader>
void openInto(Document& doc, Loader loader, const std::string& path, LayoutTexts& edits,
              UserFeedback& feedback) {
    std::optional<LoadedDocument> loaded = loader(path, doc.options(), feedback, nullptr);
    if (!loaded) std::abort();  // the benchmark's own file must load
    TakeLoadedDocument(doc, std::move(*loaded), path, edits, feedback);
    benchmark::DoNotOptimize(doc.Cells().data());
}

/// A file of `bytes` in the temporary directory, removed when this goes away.
class BenchFile {
public:
    explicit BenchFile(const std::string& bytes) {
        path_ = "/tmp/zandrel-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    ~BenchFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
};

void BM_LoadBinFile(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    std::string bytes(static_cast<size_t>(bits / 8), '\0');
    std::mt19937 random(9);
    for (char& byte : bytes) byte = static_cast<char>(random());
    const BenchFile file(bytes);
    // Loads into the document in use: the cells read take the place of the earlier ones.
    Document doc;
    LayoutTexts edits;
    NoFeedback feedback;
    openInto(doc, LoadBinFile, file.path(), edits, feedback);
    runTimed(state, static_cast<size_t>(bits),
             [&] { openInto(doc, LoadBinFile, file.path(), edits, feedback); });
}
BENCHMARK(BM_LoadBinFile)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

/// Rows of 1024 bits in groups of 32 separated by spaces, CR LF line ends.
std::string bitText(int32_t bits) {
    std::string text;
    text.reserve(static_cast<size_t>(bits) * 34 / 32 + 16);
    std::mt19937 random(11);
    for (int32_t i = 0; i < bits; ++i) {
        text.push_back((random() & 1) ? '1' : '0');
        if (i % 1024 == 1023)
            text += "\r\n";
        else if (i % 32 == 31)
            text.push_back(' ');
    }
    return text;
}

void BM_LoadTextFile(benchmark::State& state) {
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    const BenchFile file(bitText(bits));
    Document doc;
    NoFeedback feedback;
    LayoutTexts edits;
    openInto(doc, LoadTextFile, file.path(), edits, feedback);
    runTimed(state, static_cast<size_t>(bits),
             [&] { openInto(doc, LoadTextFile, file.path(), edits, feedback); });
}
BENCHMARK(BM_LoadTextFile)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

void BM_LoadBinFileFresh(benchmark::State& state) {
    // A document that held no cells before: the cells come in fresh memory.
    const int32_t bits = static_cast<int32_t>(state.range(0)) * kMbit;
    const BenchFile file(std::string(static_cast<size_t>(bits / 8), '\x5A'));
    NoFeedback feedback;
    LayoutTexts edits;
    runTimed(state, static_cast<size_t>(bits), [&] {
        Document doc;
        openInto(doc, LoadBinFile, file.path(), edits, feedback);
    });
}
BENCHMARK(BM_LoadBinFileFresh)->Arg(1)->Arg(16)->ArgName("Mbit")->Unit(benchmark::kMillisecond);

/// Three readings of one random ROM, each with about one value in `flipsPerMillion` / 10^6 flipped
/// and random selections, as readings from several photos differ.
std::vector<std::vector<uint8_t>> threeReadings(int32_t bits, int32_t flipsPerMillion) {
    const std::vector<uint8_t> rom = randomCells(bits);
    std::mt19937 random(77);
    std::uniform_int_distribution<int32_t> perMillion(0, 999999);
    std::vector<std::vector<uint8_t>> readings;
    for (int r = 0; r < 3; ++r) {
        std::vector<uint8_t> cells = rom;
        for (uint8_t& cell : cells)
            cell = static_cast<uint8_t>((cell ^ (perMillion(random) < flipsPerMillion ? CELL_VALUE : 0)) |
                                        (random() & CELL_SELECTED));
        readings.push_back(std::move(cells));
    }
    return readings;
}

// The comparison as the main window needs it: every differing cell (their count is the list's
// length).
void BM_DiffReadings(benchmark::State& state) {
    const auto readings =
        threeReadings(static_cast<int32_t>(state.range(0)) * kMbit, static_cast<int32_t>(state.range(1)));
    const std::vector<uint8_t>& a = readings[0];
    const std::vector<uint8_t>& b = readings[1];
    runTimed(state, a.size() + b.size(), [&] { benchmark::DoNotOptimize(DifferingCells(a, b).data()); });
}
BENCHMARK(BM_DiffReadings)
    ->ArgsProduct({{16}, {1000, 100000}})
    ->ArgNames({"Mbit", "flipsPerMillion"})
    ->Unit(benchmark::kMillisecond);

void BM_MergeReadings(benchmark::State& state) {
    const auto readings =
        threeReadings(static_cast<int32_t>(state.range(0)) * kMbit, static_cast<int32_t>(state.range(1)));
    const std::vector<std::span<const uint8_t>> spans(readings.begin(), readings.end());
    runTimed(state, 3 * readings[0].size(),
             [&] { benchmark::DoNotOptimize(MergeReadings(spans).cells.data()); });
}
BENCHMARK(BM_MergeReadings)
    ->ArgsProduct({{16}, {1000, 100000}})
    ->ArgNames({"Mbit", "flipsPerMillion"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
