-- columns.lua: column groups, one group of columns per word bit.
--
-- Silicon: a ROM whose row holds P words side by side in the column multiplexer's sense: the
-- row's bit lines are split into word_bits groups of P adjacent columns, group k feeding sense
-- amplifier (output bit) k, and the column address picks column k within every group at once.
-- So bit b of the k-th word of a row sits in column b * P + k. This is the program's own
-- standard export (BitsPerOutput = P, OutputsPerRow = cols / P) written as a script, a starting
-- point to edit for chips that differ from it.
--
-- Parameters:
--   bits_per_output  P, the columns in one bit's group (the words in a row); default 2.
--                    cols must be a multiple of P; word_bits = cols / P.
--   endian           "big" (default, as the standard export) or "little".
--
-- It gives byte for byte the standard export (identity output bit order, no reversals, the
-- same endianness) when word_bits = cols / P is 8, 16, 32 or 64 (or any multiple of 8 up to
-- 64) and the last row is whole. Otherwise they differ: the standard export packs the bits of
-- a row without gaps and cuts its output at cellCount / 8 bytes, while here every word fills
-- whole bytes, its unused high bits 0, and a partial last row still gives whole words.
--
-- Example: 2 rows of 4 cells, P = 2, so word_bits = 2 and 2 words a row.
--
--          col 0  col 1  col 2  col 3
--   row 0    a      b      c      d         group of bit 0: cols 0, 1; of bit 1: cols 2, 3
--   row 1    e      f      g      h
--
--   word 0 = (bit 1, bit 0) = c a      word 1 = d b
--   word 2 = g e                       word 3 = h f

local P = params.bits_per_output or 2
if math.type(P) ~= "integer" or P < 1 then
  error("bits_per_output must be a whole number of at least 1, not " .. tostring(P), 0)
end
if cols % P ~= 0 then
  error(("cols (%d) is not a multiple of bits_per_output (%d)"):format(cols, P), 0)
end
if cols // P > 64 then
  error(("cols / bits_per_output is %d; a word holds at most 64 bits"):format(cols // P), 0)
end

name = "Column groups"
description = "Bit b of word k of a row in column b * P + k (the standard export's column groups)"
word_bits = cols // P
endian = params.endian or "big"
parameters = { bits_per_output = { 1, 2, 4, 8, 16 }, endian = { "big", "little" } }

function cell_to_bit(row, col)
  return row * P + col % P, col // P
end
