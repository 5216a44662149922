// Any map a layout script could give, and some no script could (a cell feeding several word
// bits), through the script export: the whole export, each byte alone and the bytes each cell
// feeds, against the bit-by-bit reference.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "ScriptExportReference.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

using namespace zandrel;
using namespace zandrel::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ScriptLayoutMap map;
    map.wordBits = in.ConsumeIntegralInRange<int32_t>(1, 64);
    map.words = in.ConsumeIntegralInRange<int32_t>(1, 80);
    map.bigEndian = in.ConsumeBool();
    map.invert = in.ConsumeBool();
    map.gridCells = in.ConsumeIntegralInRange<int32_t>(0, 6000);
    const int32_t wordBits = map.wordBits, gridCells = map.gridCells;

    // Mostly regular maps, cell = base + word * delta + bit * step, so that the fast paths run;
    // cells outside the grid have none. Then single entries changed at will.
    const int64_t base = in.ConsumeIntegralInRange<int32_t>(-64, gridCells);
    const int64_t delta = in.ConsumeIntegralInRange<int32_t>(-80, 80);
    const int64_t step = in.ConsumeIntegralInRange<int32_t>(-80, 80);
    map.cellOfBit.resize(static_cast<size_t>(map.words) * static_cast<size_t>(wordBits));
    for (int32_t w = 0; w < map.words; ++w)
        for (int32_t b = 0; b < wordBits; ++b) {
            const int64_t cell = base + w * delta + b * step;
            map.cellOfBit[static_cast<size_t>(w) * wordBits + b] =
                cell >= 0 && cell < gridCells ? static_cast<int32_t>(cell) : -1;
        }
    for (int changes = in.ConsumeIntegralInRange<int>(0, 16); changes > 0; --changes) {
        const size_t entry = in.ConsumeIntegralInRange<size_t>(0, map.cellOfBit.size() - 1);
        map.cellOfBit[entry] = in.ConsumeIntegralInRange<int32_t>(-1, gridCells - 1);
    }
    map.bitsWithoutCell = std::count(map.cellOfBit.begin(), map.cellOfBit.end(), -1);

    std::vector<int32_t> order(static_cast<size_t>(wordBits));
    const int orderKind = in.ConsumeIntegralInRange<int>(0, 2);
    for (int32_t e = 0; e < wordBits; ++e) {
        if (orderKind == 0) order[static_cast<size_t>(e)] = e;
        if (orderKind == 1) order[static_cast<size_t>(e)] = wordBits - 1 - e;
        if (orderKind == 2)
            order[static_cast<size_t>(e)] = in.ConsumeIntegralInRange<int32_t>(-2, wordBits + 1);
    }

    // Exactly the cells that exist, so that a read beyond them shows under AddressSanitizer.
    const int32_t cellCount = in.ConsumeBool() ? gridCells : in.ConsumeIntegralInRange<int32_t>(0, gridCells);
    std::vector<uint8_t> cells(static_cast<size_t>(cellCount));
    const std::vector<uint8_t> pattern = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = pattern.empty() ? static_cast<uint8_t>(i * 37 >> 3) : pattern[i % pattern.size()];

    const ScriptExportMap exportMap(map, order);
    const std::vector<uint8_t> expected = ReferenceScriptExport(map, order, cells);
    FUZZ_CHECK(exportMap.byteCount() == static_cast<int32_t>(expected.size()));
    std::vector<uint8_t> out(expected.size());
    exportMap.exportAll(cells.data(), cellCount, out.data());
    FUZZ_CHECK(out == expected);
    for (int32_t index = 0; index < exportMap.byteCount(); ++index)
        FUZZ_CHECK(exportMap.exportByte(cells.data(), cellCount, index) ==
                   expected[static_cast<size_t>(index)]);
    const std::vector<std::vector<int32_t>> feeds = ReferenceScriptFeeds(map, order);
    std::vector<int32_t> bytes;
    for (int32_t cell = -1; cell <= gridCells; ++cell) {
        bytes.clear();
        exportMap.bytesFedBy(cell, bytes);
        FUZZ_CHECK(cell >= 0 && cell < gridCells ? bytes == feeds[static_cast<size_t>(cell)] : bytes.empty());
    }
    return 0;
}
