// A solver candidate as a document's content, as export options and as words for the user.

#include <cstdio>

#include "core/Document.h"
#include "core/Errors.h"
#include "core/LayoutSolver.h"

namespace zandrel {

// The share of known bits the candidate reproduces: 48 matched of 64 known gives 0.75. With no
// known bits it is 0, with no division.
double SolverCandidate::score() const {
    return knownBits > 0 ? static_cast<double>(matchedBits) / static_cast<double>(knownBits) : 0.0;
}

namespace {

// Entries are separated by single spaces, so {2, 0, 1} gives "2 0 1"; an empty order gives an
// empty string.
std::string orderText(const std::vector<int32_t>& order) {
    std::string text;
    for (const int32_t entry : order) text += (text.empty() ? "" : " ") + std::to_string(entry);
    return text;
}

// True when each position b holds output b; an empty order counts as the identity.
bool isIdentity(const std::vector<int32_t>& order) {
    for (size_t b = 0; b < order.size(); ++b)
        if (order[b] != static_cast<int32_t>(b)) return false;
    return true;
}

// The grid transforms in the order RealizeCandidate applies them, msbfirst before the candidate's
// transform, joined by a comma; empty when neither applies.
std::string transformList(const SolverCandidate& c) {
    std::string list = c.msbFirst ? "msbfirst" : "";
    if (c.transform != GridTransform::Identity)
        list += (list.empty() ? "" : ",") + std::string(GridTransformName(c.transform));
    return list;
}

}  // namespace

// Command-line words for the same export. A layout script contributes its file and parameters;
// bits per output, column reversal and endianness are written only when there is no script.
std::vector<std::string> SolverCandidate::args() const {
    std::vector<std::string> words = {"--bits-per-row", std::to_string(bitsPerRow)};
    if (const std::string list = transformList(*this); !list.empty()) {
        words.push_back("--transform");
        words.push_back(list);
    }
    if (script) {
        words.push_back("--layout");
        words.push_back(script->fileName);
        for (const auto& [name, value] : script->params) {
            words.push_back("--layout-param");
            words.push_back(name + "=" + value);
        }
    } else {
        words.push_back("--bits-per-output");
        words.push_back(std::to_string(bitsPerOutput));
        if (reverseWithinCol) words.push_back("--reverse-within-col");
        words.push_back("--endian");
        words.push_back(bigEndian ? "big" : "little");
    }
    words.push_back("--bit-order");
    words.push_back(orderText(order));
    if (invert) words.push_back("--invert");
    return words;
}

std::string SolverCandidate::description() const {
    // The grid first, as the user turns it, then the words read from it.
    const std::string list = transformList(*this);
    std::string text = "rows of " + std::to_string(bitsPerRow) + (list.empty() ? "" : " then " + list);
    if (invert) text += ", inverted";
    text += ": " + std::to_string(wordBits) + "-bit words";
    if (script) {
        text += " of the layout script " + script->fileName;
        for (const auto& [name, value] : script->params) text += " " + name + "=" + value;
    } else {
        text +=
            ", " +
            (bitsPerOutput == 1 ? std::string("one column") : std::to_string(bitsPerOutput) + " columns") +
            " an output";
        if (reverseWithinCol) text += " taken from the right";
        // Byte order is named only for words wider than one byte.
        if (wordBits > 8) text += bigEndian ? ", big endian" : ", little endian";
    }
    text += isIdentity(order) ? ", order as wired" : ", order " + orderText(order);
    if (freeOutputs > 0) text += " (" + std::to_string(freeOutputs) + " outputs not settled)";
    return text;
}

// Works on a copy of the cells: inversion first, then the grid transforms, then the candidate's
// choices overwrite the copied layout and options. The caller's cells, layout and options stay as
// passed.
RealizedCandidate RealizeCandidate(std::span<const uint8_t> cells, const SolverCandidate& candidate,
                                   const Layout& layout, const ExportOptions& options) {
    RealizedCandidate realized{{cells.begin(), cells.end()}, layout, options};
    if (candidate.invert)
        for (uint8_t& cell : realized.cells) cell ^= CELL_VALUE;
    int32_t width = candidate.bitsPerRow;
    std::vector<uint8_t> turned;
    // The candidate's msbfirst comes first, then its transform. The width each call returns is the
    // next call's input width, and swap moves the turned cells into realized.cells while keeping
    // the old buffer for the next turn.
    for (const GridTransform transform :
         {candidate.msbFirst ? GridTransform::MsbFirst : GridTransform::Identity, candidate.transform}) {
        if (transform == GridTransform::Identity) continue;
        width = TransformGridInto(realized.cells, width, transform, turned);
        realized.cells.swap(turned);
    }
    realized.layout.BitsPerRow = width;
    if (!candidate.script) realized.layout.BitsPerOutput = candidate.bitsPerOutput;
    ExportOptions& o = realized.options;
    o.script = candidate.script;
    // Output reversal is always off here, whatever the incoming options held.
    o.ReverseOutputs = 0;
    o.ReverseWithinOutCol = candidate.reverseWithinCol ? 1 : 0;
    o.EndianMode = candidate.bigEndian ? 1 : 0;
    // An order longer than OutputBitOrder is rejected. A shorter one overwrites only the leading
    // entries, and the rest stay as in the incoming options.
    if (candidate.order.size() > o.OutputBitOrder.size()) throw Error("The candidate's order is too long.");
    std::copy(candidate.order.begin(), candidate.order.end(), o.OutputBitOrder.begin());
    return realized;
}

// Exports through a fresh Document: its content is replaced by the realized cells and options,
// then exported with the realized layout.
std::vector<uint8_t> CandidateExport(const RealizedCandidate& realized) {
    Document doc;
    DocumentEdit content = ReplaceEdit{realized.cells, realized.options};
    doc.apply(content);
    doc.ExportBin(realized.layout);
    return doc.ExportData();
}

}  // namespace zandrel
