-- banks.lua: interleaved column banks.
--
-- Silicon: the bit lines of the word's outputs are interleaved: the columns of a row form
-- word_bits banks, bank k being columns k, k + n, k + 2n, ... with n = word_bits, and bank k
-- feeds sense amplifier (output bit) k. The column address picks the same slot j in every
-- bank, so a word takes its bits from the n adjacent columns j * n .. j * n + n - 1. (This is
-- the counterpart of columns.lua, where each bank is a block of adjacent columns.) The number
-- of banks is therefore the word width, and the one parameter word_bits sets both.
--
-- What varies between chips is which address bits pick the row and which the slot:
--   word_order = "across" (default): the slot is the low part of the address, so the words
--                of a row come one after the other: word = row * slots + j;
--   word_order = "down": the row is the low part of the address, so consecutive words go
--                down one slot of the banks: word = j * rows + row.
-- slots = cols / word_bits; cols must be a multiple of word_bits. With "across" this is the
-- plain reading of a grid as words side by side along the rows.
--
-- Parameters:
--   word_bits   bits of a word, the number of banks; default 8.
--   word_order  "across" or "down", as above.
--
-- Example: 2 rows of 4 cells, word_bits = 2 (banks: cols 0, 2 feed bit 0; cols 1, 3 bit 1).
--
--          col 0  col 1  col 2  col 3
--   row 0    a      b      c      d
--   row 1    e      f      g      h
--
--   across: word 0 = (bit 1, bit 0) b a, word 1 = d c, word 2 = f e, word 3 = h g
--   down:   word 0 = b a, word 1 = f e, word 2 = d c, word 3 = h g

local W = params.word_bits or 8
local order = params.word_order or "across"
if math.type(W) ~= "integer" or W < 1 or W > 64 then
  error("word_bits must be a whole number from 1 to 64, not " .. tostring(W), 0)
end
if cols % W ~= 0 then
  error(("cols (%d) is not a multiple of word_bits (%d)"):format(cols, W), 0)
end
if order ~= "across" and order ~= "down" then
  error('word_order must be "across" or "down", not ' .. tostring(order), 0)
end

local slots = cols // W

name = "Interleaved column banks"
description = ("%d banks interleaved column by column, words taken %s"):format(W, order)
word_bits = W
parameters = { word_bits = { 8, 16, 32 }, word_order = { "across", "down" } }

function cell_to_bit(row, col)
  local bank, slot = col % W, col // W
  if order == "across" then
    return row * slots + slot, bank
  end
  return slot * rows + row, bank
end
