#include "core/ReadingsOutput.h"

#include <algorithm>

#include "core/Document.h"
#include "core/Errors.h"
#include "core/Readings.h"

namespace zandrel {

std::string BitTextOfCells(std::span<const uint8_t> cells, int32_t bitsPerRow, int32_t bitsPerOutput) {
    if (bitsPerRow < 1)
        throw Error("BitsPerRow is " + std::to_string(bitsPerRow) +
                    "; a bit text needs rows of at least 1 bit.");
    const size_t rowWidth = static_cast<size_t>(bitsPerRow);
    // Groups within a row, as the loader takes them from the first space; none when one fills a row.
    const size_t groupWidth =
        bitsPerOutput >= 1 && bitsPerOutput < bitsPerRow ? static_cast<size_t>(bitsPerOutput) : 0;
    std::string text;
    const size_t rows = (cells.size() + rowWidth - 1) / rowWidth;
    text.reserve(cells.size() + (groupWidth ? cells.size() / groupWidth : 0) + rows);
    for (size_t rowStart = 0; rowStart < cells.size(); rowStart += rowWidth) {
        const size_t rowEnd = rowStart + std::min(rowWidth, cells.size() - rowStart);
        for (size_t i = rowStart; i < rowEnd; ++i) {
            if (groupWidth != 0 && i != rowStart && (i - rowStart) % groupWidth == 0) text.push_back(' ');
            text.push_back((cells[i] & CELL_VALUE) ? '1' : '0');
        }
        text.push_back('\n');
    }
    return text;
}

std::vector<uint8_t> BytesOfCells(std::span<const uint8_t> cells) {
    std::vector<uint8_t> bytes((cells.size() + 7) / 8);
    const size_t whole = cells.size() / 8;
    for (size_t j = 0; j < whole; ++j) {
        // Lane k of the word holds cell k's value at bit 8k; the product gathers lane k at bit 56 + k
        // (every other term lands on a position of its own, below bit 56 or above bit 63).
        const uint64_t values = LoadEightCells(cells.data() + 8 * j) & kCellValueLanes;
        bytes[j] = static_cast<uint8_t>((values * 0x0102040810204080ULL) >> 56);
    }
    for (size_t i = 8 * whole; i < cells.size(); ++i)
        bytes[whole] = static_cast<uint8_t>(bytes[whole] | (cells[i] & CELL_VALUE) << (i % 8));
    return bytes;
}

}  // namespace zandrel
