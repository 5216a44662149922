#pragma once

// What the solver sees of one candidate before its order is solved: the transformed grid read
// through coordinates (no cell is moved), and the word family over it, which says which cell
// feeds each output of a word and which word bit each exported bit is.

#include <cstdint>
#include <span>

#include "core/GridTransform.h"
#include "core/LayoutScript.h"
#include "core/SolverOrder.h"

namespace zandrel::solver {

/// The cells in rows of `width0`, msbfirst or not, then `transform`, then inverted or not;
/// read cell by cell. Cells past the end (a partial last row, untransformed) read 0.
class GridView {
public:
    GridView(std::span<const uint8_t> cells, int32_t width0, bool msbFirst, GridTransform transform,
             bool invert);

    int64_t width() const { return width_; }
    int64_t cellCount() const { return count_; }
    /// The value of cell s of the transformed grid, 0 or 1; 0 outside the cells.
    int value(int64_t s) const;

private:
    const uint8_t* cells_;
    int64_t count_;
    int64_t width0_, rows0_;
    int64_t width_;
    bool msbFirst_;
    GridTransform transform_;
    int invert_;
};

/// Where a known bit of the export lies in the words: bit `bit` of word `word`; or a bit that
/// is 0 whatever the order (the unused high bits of a script's word); or outside the export.
struct WordBit {
    enum class Kind { Word, Zero, Outside };
    Kind kind = Kind::Outside;
    int64_t word = 0;
    int32_t bit = 0;
};

/// A word family over a grid: `outputs()` outputs a word, `words()` words.
class WordFamily {
public:
    virtual ~WordFamily() = default;
    virtual int32_t outputs() const = 0;
    virtual int64_t words() const = 0;
    /// The values the outputs of word `n` carry: bit o for output o.
    virtual OutputSet raw(const GridView& grid, int64_t n) const = 0;
    /// Where bit `bit` of exported byte `byte` comes from.
    virtual WordBit locate(int64_t byte, int32_t bit) const = 0;
    /// A byte offset periodBytes() further puts every bit on the same position, periodWords()
    /// words further (away from the end of the export).
    virtual int64_t periodBytes() const = 0;
    virtual int64_t periodWords() const = 0;
};

/// The standard export with words of `wordBits` outputs in rows of the grid's width.
class StandardFamily : public WordFamily {
public:
    StandardFamily(int64_t width, int64_t cellCount, int32_t wordBits, bool reverseWithinCol, bool bigEndian);
    int32_t outputs() const override { return wordBits_; }
    int64_t words() const override { return words_; }
    OutputSet raw(const GridView& grid, int64_t n) const override;
    WordBit locate(int64_t byte, int32_t bit) const override;
    // Whole byte groups of whole words: w groups of g bytes hold 8 g words.
    int64_t periodBytes() const override { return int64_t{wordBits_} * groupBytes_; }
    int64_t periodWords() const override { return 8 * int64_t{groupBytes_}; }

private:
    int64_t width_, perRow_;
    int32_t wordBits_;
    bool reverseWithinCol_, bigEndian_;
    int64_t byteCount_, words_;
    int32_t groupBytes_;
};

/// A layout script's map over the grid (built for its cell count and width).
class ScriptFamily : public WordFamily {
public:
    ScriptFamily(const ScriptLayoutMap& map, int64_t cellCount);
    int32_t outputs() const override { return map_.wordBits; }
    int64_t words() const override { return map_.words; }
    OutputSet raw(const GridView& grid, int64_t n) const override;
    WordBit locate(int64_t byte, int32_t bit) const override;
    int64_t periodBytes() const override { return wordBytes_; }
    int64_t periodWords() const override { return 1; }

private:
    const ScriptLayoutMap& map_;
    int64_t cellCount_;
    int32_t wordBytes_;
};

}  // namespace zandrel::solver
