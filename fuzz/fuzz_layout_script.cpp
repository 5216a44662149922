// Any script text on a small grid: the engine either refuses it with a message naming the
// script, or gives a map that keeps every promise (word bits 1 .. 64, one entry per word bit,
// cells within the grid, no cell feeding two word bits), whose export agrees with the reference.
// Scripts run in the sandbox with their budget: an endless one ends as "ran too long".

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ScriptExportReference.h"
#include "core/Errors.h"
#include "core/LayoutScript.h"
#include "core/ScriptExport.h"

using namespace zandrel;
using namespace zandrel::testing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t bits = in.ConsumeIntegralInRange<int32_t>(0, 2048);
    const int32_t cols = in.ConsumeIntegralInRange<int32_t>(1, 64);
    LayoutScript script;
    script.fileName = "fuzz.lua";
    for (int count = in.ConsumeIntegralInRange<int>(0, 2); count > 0; --count) {
        std::string name = in.ConsumeRandomLengthString(8);
        script.params.emplace_back(std::move(name), in.ConsumeRandomLengthString(24));
    }
    script.text = in.ConsumeRemainingBytesAsString();

    ScriptLayoutMap map;
    try {
        map = BuildScriptLayoutMap(script, bits, cols);
    } catch (const LayoutScriptError& error) {
        FUZZ_CHECK(std::string(error.what()).rfind("Layout script \"fuzz.lua\"", 0) == 0);
        return 0;
    }

    const int64_t gridCells = (int64_t{bits} + cols - 1) / cols * cols;
    FUZZ_CHECK(map.gridCells == gridCells);
    FUZZ_CHECK(map.wordBits >= 1 && map.wordBits <= 64 && map.words >= 1);
    FUZZ_CHECK(map.cellOfBit.size() == static_cast<size_t>(map.words) * static_cast<size_t>(map.wordBits));
    std::set<int32_t> fed;
    int64_t withoutCell = 0;
    for (const int32_t cell : map.cellOfBit) {
        FUZZ_CHECK(cell >= -1 && cell < gridCells);
        if (cell < 0)
            ++withoutCell;
        else
            FUZZ_CHECK(fed.insert(cell).second);
    }
    FUZZ_CHECK(map.bitsWithoutCell == withoutCell);

    std::vector<int32_t> order(static_cast<size_t>(map.wordBits));
    for (int32_t e = 0; e < map.wordBits; ++e) order[static_cast<size_t>(e)] = e;
    std::vector<uint8_t> cells(static_cast<size_t>(bits));
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    const ScriptExportMap exportMap(map, order);
    std::vector<uint8_t> out(static_cast<size_t>(exportMap.byteCount()));
    exportMap.exportAll(cells.data(), bits, out.data());
    FUZZ_CHECK(out == ReferenceScriptExport(map, order, cells));
    return 0;
}
