-- mirrored.lua: mirrored halves.
--
-- Silicon: an array laid out symmetrically about its middle, as when two halves share the
-- row decoder between them (or the layout of one half was copied and flipped): the left half
-- of a row holds the even words, bit 0 of each on its left, and the right half the odd words
-- as a mirror image, bit 0 of each on its right. Word 2j + 1 is the mirror of word 2j across
-- the middle of the row.
--
-- Parameters:
--   word_bits  bits of a word; default 8. cols must be a multiple of 2 * word_bits; each
--              row holds cols / word_bits words, half of them in each half.
--
-- Example: 2 rows of 8 cells, word_bits = 2 (two words a half, four a row).
--
--          col 0  1  2  3 | 4  5  6  7
--   row 0      a  b  c  d | e  f  g  h
--   row 1      i  j  k  l | m  n  o  p
--
--   word 0 = (bit 1, bit 0) b a    word 1 = g h    word 2 = d c    word 3 = e f
--   word 4 = j i                   word 5 = o p    word 6 = l k    word 7 = m n

local W = params.word_bits or 8
if math.type(W) ~= "integer" or W < 1 or W > 64 then
  error("word_bits must be a whole number from 1 to 64, not " .. tostring(W), 0)
end
if cols % (2 * W) ~= 0 then
  error(("cols (%d) is not a multiple of 2 * word_bits (%d)"):format(cols, 2 * W), 0)
end

local half = cols // 2
local perRow = cols // W

name = "Mirrored halves"
description = "Even words in the left half, odd words mirrored in the right half"
word_bits = W
parameters = { word_bits = { 8, 16, 32 } }

function cell_to_bit(row, col)
  if col < half then
    return row * perRow + 2 * (col // W), col % W
  end
  local mirrored = cols - 1 - col  -- distance from the right edge
  return row * perRow + 2 * (mirrored // W) + 1, mirrored % W
end
