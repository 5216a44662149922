#pragma once

// Where two exports differ, bit by bit, as the places a cell's bit lands are counted: byte and bit,
// and the word of `wordBytes` bytes with the bit within it (`bigEndian` puts a whole word's least
// significant byte last).

#include <cstdint>
#include <vector>

#include "core/ExportedBit.h"

namespace zandrel::testing {

inline std::vector<ExportedBit> ExportDifferences(const std::vector<uint8_t>& before,
                                                  const std::vector<uint8_t>& after, int32_t wordBytes,
                                                  bool bigEndian) {
    std::vector<ExportedBit> places;
    const int32_t count = static_cast<int32_t>(before.size());
    for (int32_t byte = 0; byte < count; ++byte) {
        const int32_t word = byte / wordBytes;
        const bool wholeWord = (word + 1) * wordBytes <= count;
        const int32_t inWord = bigEndian && wholeWord ? wordBytes - 1 - byte % wordBytes : byte % wordBytes;
        for (int32_t bit = 0; bit < 8; ++bit)
            if (((before[static_cast<size_t>(byte)] ^ after[static_cast<size_t>(byte)]) >> bit) & 1)
                places.push_back({byte, bit, word, inWord * 8 + bit});
    }
    return places;
}

}  // namespace zandrel::testing
