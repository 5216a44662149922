#include "core/LayoutSolver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/Errors.h"
#include "core/SolverFamilies.h"

namespace zandrel {

using solver::AllOutputs;
using solver::GridView;
using solver::OutputSet;
using solver::ScriptFamily;
using solver::StandardFamily;
using solver::WordBit;
using solver::WordFamily;

namespace {

/// A known bit of the export: bit `bit` of byte `byte` is `value`.
struct KnownBit {
    int64_t byte;
    int32_t bit;
    bool value;
};

std::vector<KnownBit> fixedBits(const SolverConstraints& constraints) {
    std::vector<KnownBit> bits;
    for (const KnownBytesAt& known : constraints.at)
        for (size_t k = 0; k < known.bytes.size(); ++k) {
            const uint8_t mask = k < known.mask.size() ? known.mask[k] : 0xFF;
            for (int32_t j = 0; j < 8; ++j)
                if ((mask >> j) & 1)
                    bits.push_back(
                        {known.address + static_cast<int64_t>(k), j, ((known.bytes[k] >> j) & 1) != 0});
        }
    return bits;
}

/// A grid of the search: the cells in rows of a width, msbfirst or not, then a transform.
struct GridChoice {
    int32_t width0 = 0;
    bool msbFirst = false;
    GridTransform transform = GridTransform::Identity;
};

/// How a candidate is judged before its order is reported.
struct Evaluation {
    bool exact = false;
    int64_t matched = 0;
    std::vector<OutputSet> allowed;  // for an exact one
    std::vector<int32_t> order;      // the heaviest order, for one that is not exact
};

/// The constraints as the search uses them.
struct Targets {
    std::vector<KnownBit> fixed;
    std::vector<std::vector<uint8_t>> anywhere;
    int64_t knownBits = 0;
};

/// Judges one candidate (grid, family) against the targets.
class Judge {
public:
    Judge(const Targets& targets, const GridView& grid, const WordFamily& family)
        : targets_(targets), grid_(grid), family_(family), outputs_(family.outputs()) {}

    Evaluation evaluate() {
        Evaluation e;
        const OutputSet all = AllOutputs(outputs_);
        e.allowed.assign(static_cast<size_t>(outputs_), all);
        int64_t unmet = 0;
        for (const KnownBit& k : targets_.fixed) narrow(k, e.allowed, unmet);
        bool possible = unmet == 0 &&
                        std::none_of(e.allowed.begin(), e.allowed.end(), [](OutputSet s) { return s == 0; });
        if (possible && !targets_.anywhere.empty()) possible = placeAnywhere(e.allowed);
        if (possible && solver::AnyOrder(e.allowed)) {
            e.exact = true;
            e.matched = targets_.knownBits;
            return e;
        }
        e.allowed.clear();
        e.matched = heaviest(e.order);
        return e;
    }

    /// The longest run of printable ASCII in the export under the identity order.
    int64_t asciiRun() const {
        const int64_t bytes = grid_.cellCount() / 8;
        int64_t best = 0, run = 0;
        int64_t cachedWord = -1;
        OutputSet word = 0;
        for (int64_t q = 0; q < bytes; ++q) {
            int value = 0;
            for (int32_t j = 0; j < 8; ++j) {
                const WordBit at = family_.locate(q, j);
                if (at.kind != WordBit::Kind::Word) continue;
                if (at.word != cachedWord) {
                    cachedWord = at.word;
                    word = family_.raw(grid_, at.word);
                }
                value |= static_cast<int>((word >> at.bit) & 1) << j;
            }
            run = value >= 0x20 && value < 0x7F ? run + 1 : 0;
            best = std::max(best, run);
        }
        return best;
    }

private:
    OutputSet rawWord(int64_t n) {
        auto found = raw_.find(n);
        if (found != raw_.end()) return found->second;
        const OutputSet bits = family_.raw(grid_, n);
        raw_.emplace(n, bits);
        return bits;
    }

    /// Narrows `allowed` by one known bit; counts it in `unmet` when no order can meet it.
    void narrow(const KnownBit& k, std::vector<OutputSet>& allowed, int64_t& unmet) {
        const WordBit at = family_.locate(k.byte, k.bit);
        if (at.kind == WordBit::Kind::Outside || (at.kind == WordBit::Kind::Zero && k.value)) {
            ++unmet;
            return;
        }
        if (at.kind == WordBit::Kind::Zero) return;
        const OutputSet raw = rawWord(at.word);
        allowed[static_cast<size_t>(at.bit)] &= k.value ? raw : ~raw & AllOutputs(outputs_);
    }

    /// Finds an offset for each byte string at which it fits with what is allowed so far, and
    /// narrows `allowed` to it. False when one of them fits nowhere.
    ///
    /// Offsets a period of the family apart put the string's bits on the same bit positions,
    /// a fixed number of words further on: each phase's list of (word, position, value) is made
    /// once and slid over the words, with a test that ends at the first position no output can
    /// fill. Offsets that pass it are checked bit by bit and by a matching.
    bool placeAnywhere(std::vector<OutputSet>& allowed) {
        const int64_t byteCount = grid_.cellCount() / 8;
        const int64_t period = family_.periodBytes(), periodWords = family_.periodWords();
        const std::vector<OutputSet>& raw = allWords();
        const int64_t words = static_cast<int64_t>(raw.size());
        for (const std::vector<uint8_t>& text : targets_.anywhere) {
            const int64_t length = static_cast<int64_t>(text.size());
            const int64_t lastStart = byteCount - length;
            bool placed = false;
            for (int64_t phase = 0; !placed && phase < period && phase <= lastStart; ++phase) {
                // The string at offset `phase`, its bits grouped by position.
                struct Bit {
                    int64_t word;
                    bool value;
                };
                std::vector<std::vector<Bit>> byPosition(static_cast<size_t>(outputs_));
                bool possible = true;
                for (int64_t k = 0; possible && k < length; ++k)
                    for (int32_t j = 0; j < 8; ++j) {
                        const bool value = (text[static_cast<size_t>(k)] >> j) & 1;
                        const WordBit at = family_.locate(phase + k, j);
                        if (at.kind == WordBit::Kind::Word)
                            byPosition[static_cast<size_t>(at.bit)].push_back({at.word, value});
                        else if (at.kind == WordBit::Kind::Zero && value)
                            possible = false;
                    }
                for (int64_t t = phase, shift = 0; possible && !placed && t <= lastStart;
                     t += period, shift += periodWords) {
                    // Near the end a shorter last byte group breaks the period: check those whole.
                    const bool periodic = t + length + period <= byteCount;
                    bool passes = true;
                    for (size_t b = 0; periodic && passes && b < byPosition.size(); ++b) {
                        OutputSet fits = allowed[b];
                        for (const Bit& bit : byPosition[b]) {
                            const int64_t n = bit.word + shift;
                            const OutputSet word = n < words ? raw[static_cast<size_t>(n)] : 0;
                            fits &= bit.value ? word : ~word;
                            if (fits == 0) break;
                        }
                        passes = fits != 0;
                    }
                    if (passes) placed = fitsAt(t, text, allowed);
                }
            }
            if (!placed) return false;
        }
        return true;
    }

    /// Whether `text` fits at byte offset `t` with `allowed`, which it then narrows.
    bool fitsAt(int64_t t, const std::vector<uint8_t>& text, std::vector<OutputSet>& allowed) {
        std::vector<OutputSet> trial = allowed;
        int64_t unmet = 0;
        for (size_t k = 0; k < text.size(); ++k)
            for (int32_t j = 0; j < 8; ++j) {
                narrow({t + static_cast<int64_t>(k), j, ((text[k] >> j) & 1) != 0}, trial, unmet);
                if (unmet != 0) return false;
            }
        if (std::any_of(trial.begin(), trial.end(), [](OutputSet s) { return s == 0; }) ||
            !solver::AnyOrder(trial))
            return false;
        allowed = std::move(trial);
        return true;
    }

    /// The outputs of every word, for sliding strings over them.
    const std::vector<OutputSet>& allWords() {
        if (allWords_.empty()) {
            allWords_.resize(static_cast<size_t>(family_.words()));
            for (int64_t n = 0; n < family_.words(); ++n)
                allWords_[static_cast<size_t>(n)] = family_.raw(grid_, n);
        }
        return allWords_;
    }

    /// The order meeting the most known bits at fixed places, and how many it meets. A byte
    /// string that fits at no offset counts none of its bits.
    int64_t heaviest(std::vector<int32_t>& order) {
        std::vector<std::vector<int64_t>> weight(static_cast<size_t>(outputs_),
                                                 std::vector<int64_t>(static_cast<size_t>(outputs_), 0));
        for (const KnownBit& k : targets_.fixed) {
            const WordBit at = family_.locate(k.byte, k.bit);
            if (at.kind != WordBit::Kind::Word) continue;
            const OutputSet raw = rawWord(at.word);
            const OutputSet meets = k.value ? raw : ~raw;
            for (int32_t o = 0; o < outputs_; ++o)
                weight[static_cast<size_t>(at.bit)][static_cast<size_t>(o)] += (meets >> o) & 1;
        }
        int64_t total = 0;
        order = solver::HeaviestOrder(weight, total);
        for (const KnownBit& k : targets_.fixed) {
            const WordBit at = family_.locate(k.byte, k.bit);
            if (at.kind == WordBit::Kind::Zero && !k.value) ++total;
        }
        return total;
    }

    const Targets& targets_;
    const GridView& grid_;
    const WordFamily& family_;
    int32_t outputs_;
    std::unordered_map<int64_t, OutputSet> raw_;
    std::vector<OutputSet> allWords_;
};

/// A candidate found, with what the report needs later.
struct Found {
    SolverCandidate candidate;
    std::vector<OutputSet> allowed;
};

int transformRank(const SolverCandidate& c) {
    static constexpr GridTransform kOrder[] = {GridTransform::Identity,  GridTransform::Rot90,
                                               GridTransform::Rot180,    GridTransform::Rot270,
                                               GridTransform::FlipX,     GridTransform::FlipY,
                                               GridTransform::Transpose, GridTransform::AntiTranspose};
    const int place =
        static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), c.transform) - std::begin(kOrder));
    return (c.msbFirst ? 8 : 0) + place;
}

int outOfPlace(const std::vector<int32_t>& order) {
    int count = 0;
    for (size_t b = 0; b < order.size(); ++b) count += order[b] != static_cast<int32_t>(b) ? 1 : 0;
    return count;
}

/// The ranking, key by key.
bool ranksBefore(const SolverCandidate& a, const SolverCandidate& b) {
    if (a.exact != b.exact) return a.exact;
    if (a.matchedBits != b.matchedBits) return a.matchedBits > b.matchedBits;
    if (a.asciiRun != b.asciiRun) return a.asciiRun > b.asciiRun;
    if (a.freeOutputs != b.freeOutputs) return a.freeOutputs < b.freeOutputs;
    if ((a.script != nullptr) != (b.script != nullptr)) return a.script == nullptr;
    if (transformRank(a) != transformRank(b)) return transformRank(a) < transformRank(b);
    if (a.invert != b.invert) return !a.invert;
    if (a.reverseWithinCol != b.reverseWithinCol) return !a.reverseWithinCol;
    if (outOfPlace(a.order) != outOfPlace(b.order)) return outOfPlace(a.order) < outOfPlace(b.order);
    if (a.bigEndian != b.bigEndian) return a.bigEndian;
    if (a.wordBits != b.wordBits) return a.wordBits < b.wordBits;
    return a.bitsPerRow < b.bitsPerRow;
}

/// The values of a script's declared parameters, every combination of them over the
/// parameters it was given; at most kMaxCombinations.
std::vector<std::vector<std::pair<std::string, std::string>>> parameterCombinations(
    const LayoutScript& script,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& parameters) {
    constexpr size_t kMaxCombinations = 256;
    std::vector<std::vector<std::pair<std::string, std::string>>> combinations = {script.params};
    for (const auto& parameter : parameters) {
        const std::string& name = parameter.first;
        const std::vector<std::string>& values = parameter.second;
        if (values.empty()) continue;
        std::vector<std::vector<std::pair<std::string, std::string>>> next;
        for (const auto& base : combinations)
            for (const std::string& value : values) {
                if (next.size() >= kMaxCombinations) break;
                auto params = base;
                std::erase_if(params, [&](const auto& p) { return p.first == name; });
                params.emplace_back(name, value);
                next.push_back(std::move(params));
            }
        combinations = std::move(next);
    }
    return combinations;
}

std::shared_ptr<const ScriptLayoutMap> tryMap(const LayoutScript& script, int64_t bits, int64_t width) {
    try {
        return std::make_shared<const ScriptLayoutMap>(
            BuildScriptLayoutMap(script, static_cast<int32_t>(bits), static_cast<int32_t>(width)));
    } catch (const Error&) {
        return nullptr;
    }
}

/// Runs `work(index)` for index 0 .. count - 1 on `threads` threads; stops taking new indexes once
/// `stop` is set. The calling thread, one of them, runs `report()` after each of its indexes.
template <class Work, class Report>
void runParallel(size_t count, int threads, std::atomic<bool>& stop, Work work, Report report) {
    std::atomic<size_t> next{0};
    auto loop = [&](bool reports) {
        for (size_t i = next++; i < count && !stop; i = next++) {
            work(i);
            if (reports) report();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(loop, false);
    loop(true);
    for (std::thread& thread : pool) thread.join();
}

}  // namespace

SolverResult SolveLayout(std::span<const uint8_t> cells, const SolverConstraints& constraints,
                         const SolverSpace& space, int32_t top, Progress* progress) {
    const int64_t count = static_cast<int64_t>(cells.size());
    if (count < 8) throw Error("There are fewer than 8 bits: no layout gives a byte.");
    Targets targets{fixedBits(constraints), constraints.anywhere, 0};
    targets.knownBits = static_cast<int64_t>(targets.fixed.size());
    for (const auto& text : targets.anywhere) targets.knownBits += static_cast<int64_t>(text.size()) * 8;
    const bool unconstrained = targets.knownBits == 0;

    // The grids: transforms need whole rows, msbfirst also whole bytes.
    std::vector<GridChoice> grids;
    for (const int32_t width0 : space.rowWidths) {
        if (width0 < 1) continue;
        const bool wholeRows = count % width0 == 0;
        for (const bool msb : {false, true}) {
            if (msb && (!space.alsoMsbFirst || count % 8 != 0 || !wholeRows)) continue;
            for (const GridTransform t : space.transforms)
                if (t == GridTransform::Identity || (wholeRows && t != GridTransform::MsbFirst))
                    grids.push_back({width0, msb, t});
        }
    }
    if (grids.empty()) throw Error("There is no row width to search: give one of at least 1.");

    const int threads = space.threads > 0 ? space.threads : std::max(1u, std::thread::hardware_concurrency());
    ProgressTask task(progress, "Searching for the layout");
    std::atomic<bool> stop{false};
    std::atomic<int64_t> done{0};
    std::mutex lock;

    // The scripts: each with every combination of its parameters, mapped for each width the
    // transformed grids have.
    std::vector<std::shared_ptr<const LayoutScript>> variants;
    std::vector<int64_t> widths;
    for (const GridChoice& g : grids)
        widths.push_back(GridView(cells, g.width0, g.msbFirst, g.transform, false).width());
    std::sort(widths.begin(), widths.end());
    widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
    for (const auto& script : space.scripts) {
        const auto parameters = LayoutScriptParameters(*script, static_cast<int32_t>(count),
                                                       static_cast<int32_t>(widths.front()));
        for (auto& params : parameterCombinations(*script, parameters))
            variants.push_back(std::make_shared<const LayoutScript>(
                LayoutScript{script->fileName, script->text, std::move(params)}));
    }
    const int64_t totalSteps = static_cast<int64_t>(grids.size() + variants.size());
    auto report = [&] {
        if (!task.advance(done, totalSteps)) stop = true;
    };

    // Every grid with every family.
    std::vector<Found> found;
    auto judge = [&](const GridView& grid, const WordFamily& family, SolverCandidate candidate,
                     std::vector<Found>& into) {
        Judge j(targets, grid, family);
        candidate.knownBits = targets.knownBits;
        if (unconstrained) {
            candidate.asciiRun = j.asciiRun();
            candidate.order.resize(static_cast<size_t>(family.outputs()));
            for (int32_t b = 0; b < family.outputs(); ++b) candidate.order[static_cast<size_t>(b)] = b;
            into.push_back({std::move(candidate), {}});
            return;
        }
        Evaluation e = j.evaluate();
        candidate.exact = e.exact;
        candidate.matchedBits = e.matched;
        candidate.order = std::move(e.order);
        into.push_back({std::move(candidate), std::move(e.allowed)});
    };
    runParallel(
        grids.size(), threads, stop,
        [&](size_t i) {
            const GridChoice& g = grids[i];
            std::vector<Found> local;
            for (const bool invert : {false, true}) {
                const GridView grid(cells, g.width0, g.msbFirst, g.transform, invert);
                SolverCandidate base;
                base.bitsPerRow = g.width0;
                base.msbFirst = g.msbFirst;
                base.transform = g.transform;
                base.invert = invert;
                for (const int32_t w : space.wordBits) {
                    if (w < 1 || w > 64 || grid.width() % w != 0) continue;
                    for (const bool reverseWithinCol : {false, true}) {
                        if (reverseWithinCol && grid.width() == w)
                            continue;  // one column an output: no change
                        for (const bool big : {true, false}) {
                            if (!big && w <= 8) continue;  // one byte a word: the endian changes nothing
                            SolverCandidate c = base;
                            c.wordBits = w;
                            c.bitsPerOutput = static_cast<int32_t>(grid.width() / w);
                            c.reverseWithinCol = reverseWithinCol;
                            c.bigEndian = big;
                            judge(grid, StandardFamily(grid.width(), count, w, reverseWithinCol, big), c,
                                  local);
                        }
                    }
                }
            }
            const std::lock_guard<std::mutex> guard(lock);
            for (Found& f : local) found.push_back(std::move(f));
            ++done;
        },
        report);

    // Each script variant over every grid. Its maps (one for each width of transformed grid,
    // which the transforms then read through) are built and dropped by the thread that uses
    // them, so that only as many maps as threads are held at once.
    runParallel(
        variants.size(), threads, stop,
        [&](size_t v) {
            std::vector<Found> local;
            for (const int64_t width : widths) {
                const std::shared_ptr<const ScriptLayoutMap> map = tryMap(*variants[v], count, width);
                if (!map) continue;
                const ScriptFamily family(*map, count);
                for (const GridChoice& g : grids)
                    for (const bool invert : {false, true}) {
                        const GridView grid(cells, g.width0, g.msbFirst, g.transform, invert);
                        if (grid.width() != width) continue;
                        SolverCandidate c;
                        c.bitsPerRow = g.width0;
                        c.msbFirst = g.msbFirst;
                        c.transform = g.transform;
                        c.invert = invert;
                        c.script = variants[v];
                        c.wordBits = map->wordBits;
                        c.bigEndian = map->bigEndian;
                        judge(grid, family, c, local);
                    }
            }
            const std::lock_guard<std::mutex> guard(lock);
            for (Found& f : local) found.push_back(std::move(f));
            ++done;
        },
        report);

    SolverResult result;
    result.knownBits = targets.knownBits;
    result.weakSignal = unconstrained;
    result.stopped = stop;

    // The exact ones get their reported order and free outputs before the ranking.
    for (Found& f : found) {
        if (!f.candidate.exact) continue;
        f.candidate.order = *solver::LowestOrder(f.allowed);
        f.candidate.freeOutputs = solver::FreePositions(f.allowed, f.candidate.order);
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return ranksBefore(a.candidate, b.candidate); });

    // Candidates with the same bytes are one, in its simplest form: the first in rank.
    std::unordered_set<std::string> seen;
    constexpr size_t kMostSettledCompared = 64;
    size_t settledCompared = 0;
    for (Found& f : found) {
        const bool settled = f.candidate.exact && f.candidate.freeOutputs == 0;
        if (static_cast<int32_t>(result.candidates.size()) >= top &&
            (!settled || settledCompared >= kMostSettledCompared))
            break;
        const std::vector<uint8_t> bytes =
            CandidateExport(RealizeCandidate(cells, f.candidate, Layout{}, ExportOptions{}));
        if (!seen.insert(std::string(bytes.begin(), bytes.end())).second) continue;
        if (settled) {
            ++settledCompared;
            ++result.settledButDifferent;
        }
        if (static_cast<int32_t>(result.candidates.size()) < top)
            result.candidates.push_back(std::move(f.candidate));
    }
    return result;
}

}  // namespace zandrel
