/*
 * Formats the solver's answer for display. Percentage scores are rounded down to a tenth, and byte
 * heads are shown as hex or printable characters. ResultNotes adds one sentence for each condition
 * of the answer. RowWidthsToTry lists the row widths for a search.
 */
#include "ui/SolverResultText.h"

#include <algorithm>
#include <cstdio>

namespace zandrel {

std::string ScoreText(const SolverCandidate& candidate, bool weakSignal) {
    if (weakSignal) return std::to_string(candidate.asciiRun) + " chars";
    // Only a full match of at least one known bit reads as "100%".
    if (candidate.knownBits > 0 && candidate.matchedBits == candidate.knownBits) return "100%";
    // Rounded down, so that a candidate that misses a bit never reads as 100%.
    const int64_t tenths = candidate.knownBits > 0 ? candidate.matchedBits * 1000 / candidate.knownBits : 0;
    std::string text = std::to_string(tenths / 10);
    // A whole percentage drops its tenth, so 500 tenths gives "50%" rather than "50.0%".
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text + "%";
}

std::string HexHead(std::span<const uint8_t> bytes, size_t count) {
    std::string text;
    // Three chars hold the two hex digits plus snprintf's terminator.
    char digits[3];
    for (size_t i = 0; i < std::min(count, bytes.size()); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        if (!text.empty()) text += ' ';
        text += digits;
    }
    return text;
}

std::string AsciiHead(std::span<const uint8_t> bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < std::min(count, bytes.size()); ++i)
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
    return text;
}

std::vector<std::string> ResultNotes(const SolverResult& result, int32_t unreadScripts) {
    std::vector<std::string> notes;
    if (result.weakSignal)
        notes.push_back(
            "No bytes are known, so the candidates are ranked by the longest printable text: "
            "a weak signal.");
    if (result.candidates.empty()) {
        notes.push_back("No layout was found.");
    } else if (!result.weakSignal && !result.candidates.front().exact) {
        notes.push_back("No candidate meets every known bit: the closest are listed.");
    }
    // One settled export is the expected case; only two or more get a note.
    if (result.settledButDifferent > 1)
        notes.push_back(std::to_string(result.settledButDifferent) +
                        " different exports meet every known bit: more known bytes would settle it.");
    if (!result.candidates.empty() && result.candidates.front().freeOutputs > 0)
        notes.push_back("The best candidate leaves " + std::to_string(result.candidates.front().freeOutputs) +
                        " outputs free: more known bytes would settle their order.");
    if (result.stopped) notes.push_back("The search was stopped: these are the candidates found before.");
    if (unreadScripts > 0)
        notes.push_back(std::to_string(unreadScripts) + (unreadScripts == 1 ? " script" : " scripts") +
                        " of the layout library could not be read and were left out.");
    return notes;
}

std::vector<int32_t> RowWidthsToTry(int32_t currentWidth, int64_t cellCount) {
    std::vector<int32_t> widths;
    // The current width is listed even when it does not divide the cell count.
    if (currentWidth > 0) widths.push_back(currentWidth);
    for (int32_t width = 16; width <= 4096; width *= 2)
        if (cellCount > 0 && cellCount % width == 0 && width != currentWidth) widths.push_back(width);
    return widths;
}

}  // namespace zandrel
