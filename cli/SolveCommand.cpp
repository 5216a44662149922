// zandrel-cli solve: the layouts under which the export holds the bytes the user knows.

#include <cstdio>
#include <string>

#include "cli/CliFailure.h"
#include "cli/Commands.h"
#include "cli/InputLoading.h"
#include "cli/OutputFile.h"
#include "core/LayoutLibrary.h"
#include "core/LayoutSolver.h"
#include "core/Loaders.h"

namespace zandrel::cli {

namespace {

/// Exit status when no candidate meets every known bit.
constexpr int kExitNoExactLayout = 3;

/// The row widths of raw binary: the powers of two from 16 to 4096 that divide the bit count.
std::vector<int32_t> binaryRowWidths(int64_t bits) {
    std::vector<int32_t> widths;
    // Every width tried is a multiple of 16, so when 16 fails to divide the bit count all fail.
    // For 1000 bits (1000 % 16 == 8) none is kept and the fallback below gives one row of 1000.
    for (int32_t w = 16; w <= 4096; w *= 2)
        if (bits % w == 0) widths.push_back(w);
    if (widths.empty()) widths.push_back(static_cast<int32_t>(bits));  // one row
    return widths;
}

// Row widths are taken from solve.rowWidths when given. Otherwise a non-binary input that carries
// a positive row width of its own gives just that width, and anything else gets every
// binaryRowWidths width.
SolverSpace searchSpace(const SolveOptions& solve, InputFormat format, const LoadedDocument& loaded) {
    SolverSpace space;
    const int64_t bits = static_cast<int64_t>(loaded.cells.size());
    const int32_t ownWidth = loaded.layout.BitsPerRow.value_or(0);
    if (solve.rowWidths)
        space.rowWidths = *solve.rowWidths;
    else if (format != FileKind::Binary && ownWidth > 0)
        space.rowWidths = {ownWidth};
    else
        space.rowWidths = binaryRowWidths(bits);
    // MSB-first order is tried by default only for raw binary. An explicit transform list replaces
    // both this default and the space's default transforms.
    space.alsoMsbFirst = format == FileKind::Binary;
    if (solve.geometric) {
        space.transforms.clear();
        space.alsoMsbFirst = false;
        for (const GridTransform t : *solve.geometric) {
            if (t == GridTransform::MsbFirst)
                space.alsoMsbFirst = true;
            else
                space.transforms.push_back(t);
        }
        // A list holding only MsbFirst would leave no transform at all, so Identity is added to
        // give the solver one grid to try.
        if (space.transforms.empty()) space.transforms.push_back(GridTransform::Identity);
    }
    if (solve.wordWidths) space.wordBits = *solve.wordWidths;

    // Scripts from the library folders beside the running executable come first unless noLibrary
    // is set, then those of each layoutDirs folder in the order given. Each listed script is read
    // here, before the solve starts.
    std::vector<LibraryScript> scripts;
    if (!solve.noLibrary) scripts = ListLayoutLibrary(LayoutLibraryFolders(RunningExecutablePath()));
    for (const std::string& dir : solve.layoutDirs) {
        const std::vector<LibraryScript> more = ListLayoutLibrary({dir});
        scripts.insert(scripts.end(), more.begin(), more.end());
    }
    for (const LibraryScript& script : scripts)
        space.scripts.push_back(std::make_shared<const LayoutScript>(ReadLayoutScriptFile(script.path, {})));
    return space;
}

/// A word as a shell would need it: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& word) {
    // Plain means non-empty and made only of the listed characters. An empty word is quoted, so it
    // still stays one argument.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789-_.,/=:+%@") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // Each single quote becomes the four characters quote, backslash, quote, quote, which closes
    // the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Escapes the double quote, the backslash and bytes below 0x20. Bytes from 0x80 up pass through
// unchanged, so multi-byte UTF-8 text stays as it is.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// With a weak signal the text is the longest printable run, as in "ascii 12". Otherwise it is the
// candidate's score to four decimals.
std::string scoreText(const SolverCandidate& c, bool weak) {
    char text[64];
    if (weak)
        std::snprintf(text, sizeof text, "ascii %lld", static_cast<long long>(c.asciiRun));
    else
        std::snprintf(text, sizeof text, "%.4f", c.score());
    return text;
}

// Writes one line per candidate in ranked order: the score, then the candidate's arguments, each
// quoted for a shell by shellWord.
std::string plainAnswer(const SolverResult& result) {
    std::string out;
    for (const SolverCandidate& c : result.candidates) {
        out += scoreText(c, result.weakSignal);
        for (const std::string& word : c.args()) out += " " + shellWord(word);
        out += "\n";
    }
    return out;
}

// Numbers go through snprintf into a fixed buffer and strings through jsonString. A result with no
// candidates gives an array with nothing between its brackets.
std::string jsonAnswer(const SolverResult& result) {
    std::string out = "[";
    for (size_t k = 0; k < result.candidates.size(); ++k) {
        const SolverCandidate& c = result.candidates[k];
        char numbers[200];
        std::snprintf(numbers, sizeof numbers,
                      "\"score\": %.6f, \"exact\": %s, \"matched_bits\": %lld, \"known_bits\": %lld, "
                      "\"free_outputs\": %d, ",
                      c.score(), c.exact ? "true" : "false", static_cast<long long>(c.matchedBits),
                      static_cast<long long>(c.knownBits), c.freeOutputs);
        // The comma goes before every object after the first, so the array never ends in a
        // trailing comma.
        out += std::string(k == 0 ? "\n" : ",\n") + "  {" + numbers + "\"args\": [";
        const std::vector<std::string> args = c.args();
        for (size_t a = 0; a < args.size(); ++a) out += (a == 0 ? "" : ", ") + jsonString(args[a]);
        out += "], \"description\": " + jsonString(c.description()) + "}";
    }
    return out + "\n]\n";
}

/// What the user should know beside the list, on stderr.
void printNotes(const SolverResult& result) {
    if (result.weakSignal)
        std::fputs(
            "No known bytes were given: the candidates rank by their longest run of printable text, "
            "a weak signal.\n",
            stderr);
    // One layout that meets every known bit is settled, so only two or more such layouts get a
    // note.
    if (result.settledButDifferent > 1)
        std::fprintf(
            stderr,
            "%d layouts meet every known bit and give different bytes: more known bytes would settle "
            "which one it is.\n",
            result.settledButDifferent);
    if (!result.candidates.empty() && result.candidates.front().exact &&
        result.candidates.front().freeOutputs > 0)
        std::fprintf(
            stderr,
            "The best layout meets every known bit, but %d bit positions of its words could take other "
            "outputs: more known bytes would settle its order.\n",
            result.candidates.front().freeOutputs);
    // This note also appears when there are no candidates at all, but never when the ranking was
    // by text runs, since then there were no known bits to meet.
    if (!result.weakSignal && (result.candidates.empty() || !result.candidates.front().exact))
        std::fputs("No layout meets every known bit; the closest ones are listed.\n", stderr);
}

}  // namespace

// Loads the input, ranks candidate layouts, prints the list on stdout and the notes on stderr,
// then writes the best candidate's export and project when asked. The list is written before the
// notes.
int runSolve(const CliOptions& options, StderrFeedback& feedback) {
    const SolveOptions& solve = options.solve;
    const InputFormat format = options.inputFormat.value_or(FileKindOfPath(options.input));
    const LoadedDocument loaded = loadInput(options.input, format, feedback);
    // Fewer than eight cells cannot make a single byte to compare against.
    if (loaded.cells.size() < 8) throw CliFailure(kExitData, "ERROR", "No data to export.");
    const SolverSpace space = searchSpace(solve, format, loaded);
    const SolverResult result = SolveLayout(loaded.cells, solve.constraints, space, solve.top);

    const std::string answer = solve.json ? jsonAnswer(result) : plainAnswer(result);
    writeOutput(kStdoutName, reinterpret_cast<const uint8_t*>(answer.data()), answer.size(), {});
    printNotes(result);

    // Only the top candidate is realized, and only when an export or a project was asked for. Both
    // outputs come from the same realized candidate.
    if (!result.candidates.empty() && (!solve.output.empty() || !solve.saveProject.empty())) {
        // The input's own layout goes over the defaults, in the same way loadReadings builds its
        // layout before the command line's values.
        const Layout layout = Updated(Layout{}, loaded.layout);
        const RealizedCandidate best =
            RealizeCandidate(loaded.cells, result.candidates.front(), layout, loaded.options);
        if (!solve.output.empty()) {
            const std::vector<uint8_t> bytes = CandidateExport(best);
            writeOutput(solve.output, bytes.data(), bytes.size(),
                        CannotCreate{"ERROR", "Unable to open .bin file to write!"});
        }
        if (!solve.saveProject.empty()) {
            Document doc;
            // The project is built in a fresh document holding the candidate's cells and options.
            // It is saved with the candidate's layout, not the input's.
            DocumentEdit content = ReplaceEdit{best.cells, best.options};
            doc.apply(content);
            auto save = [&](const std::string& path) {
                return SaveBitProject(doc, best.layout, path, feedback) > 0;
            };
            writeOutputThroughFile(solve.saveProject, save,
                                   CannotCreate{"Error", "Unable to open output binary file. Cannot save."});
        }
    }
    // A weak-signal run has no known bits to miss, so it counts as settled. The files written
    // above do not change the exit status.
    const bool settled = result.weakSignal || (!result.candidates.empty() && result.candidates.front().exact);
    return settled ? kExitSuccess : kExitNoExactLayout;
}

}  // namespace zandrel::cli
