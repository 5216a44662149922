-- down.lua: words running down the columns.
--
-- Silicon: a ROM whose word lines run vertically, so that one column of cells is one word:
-- the row decoder of a usual array reads across, but here the sense amplifiers sit at the
-- side and a column is read out bit after bit, top to bottom (or bottom to top). A grid with
-- more rows than word_bits holds several bands of word_bits rows; each band is one more row
-- of words, numbered on from the band above.
--
-- Parameters:
--   word_bits  the bits of a word (rows in a band); default 8.
--   direction  "down" (default): bit 0 at the top row of the band, bit b at row b;
--              "up": bit 0 at the bottom row of the band.
-- Word w of band t is column w - t * cols: words = bands * cols. When rows is not a multiple
-- of word_bits, the last band's missing bits have no cell and export as 0.
--
-- Example: 4 rows of 4 cells, word_bits = 4 (one band).
--
--          col 0  col 1  col 2  col 3
--   row 0    a      b      c      d
--   row 1    e      f      g      h
--   row 2    i      j      k      l
--   row 3    m      n      o      p
--
--   down: word 0 = (bit 3 .. bit 0) m i e a, word 1 = n j f b, word 2 = o k g c, word 3 = p l h d
--   up:   word 0 = a e i m, word 1 = b f j n, word 2 = c g k o, word 3 = d h l p
-- With word_bits = 2 the same grid gives two bands, 8 words: down, word 0 = e a, word 4 = m i.

local W = params.word_bits or 8
local direction = params.direction or "down"
if math.type(W) ~= "integer" or W < 1 or W > 64 then
  error("word_bits must be a whole number from 1 to 64, not " .. tostring(W), 0)
end
if direction ~= "down" and direction ~= "up" then
  error('direction must be "down" or "up", not ' .. tostring(direction), 0)
end

name = "Words down the columns"
description = "Each column holds words of word_bits bits, read " .. direction
word_bits = W
parameters = { word_bits = { 8, 16, 32 }, direction = { "down", "up" } }

function cell_to_bit(row, col)
  local band, place = row // W, row % W
  local bit = direction == "down" and place or W - 1 - place
  return band * cols + col, bit
end
