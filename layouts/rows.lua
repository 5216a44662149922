-- rows.lua: rows read in another order.
--
-- Silicon: the words run along the rows as in a plain array, but the row decoder does not
-- number the rows from the top of the photograph down:
--   order = "reversed": the first row in the address space is the bottom one of the grid
--                       (the die photographed upside down, or a decoder counting upward);
--   order = "evenodd":  the even rows of the grid (0, 2, 4, ...) come first, then the odd
--                       ones (1, 3, 5, ...): the lowest row address bit picks between two
--                       interleaved halves of the array.
-- The rows, taken in that order, are read as one run of bits, word_bits after word_bits,
-- bit 0 of a word at its left; a word may cross from one row into the next. To read the most
-- significant bit first, set the document's output bit order (or use lookup.lua).
--
-- Parameters:
--   order      "reversed" (default) or "evenodd".
--   word_bits  bits of a word; default 8.
--
-- Example: 4 rows of 2 cells, word_bits = 2 (one word a row).
--
--          col 0  col 1
--   row 0    a      b
--   row 1    c      d
--   row 2    e      f
--   row 3    g      h
--
--   reversed: word 0 = (bit 1, bit 0) h g, word 1 = f e, word 2 = d c, word 3 = b a
--   evenodd:  word 0 = b a, word 1 = f e, word 2 = d c, word 3 = h g

local W = params.word_bits or 8
local order = params.order or "reversed"
if math.type(W) ~= "integer" or W < 1 or W > 64 then
  error("word_bits must be a whole number from 1 to 64, not " .. tostring(W), 0)
end
if order ~= "reversed" and order ~= "evenodd" then
  error('order must be "reversed" or "evenodd", not ' .. tostring(order), 0)
end

-- The place of grid row r in the order in which the rows are read.
local evenRows = (rows + 1) // 2
local function placeOf(r)
  if order == "reversed" then
    return rows - 1 - r
  end
  if r % 2 == 0 then
    return r // 2
  end
  return evenRows + r // 2
end

name = "Rows in " .. order .. " order"
description = "Words along the rows, the rows taken in " .. order .. " order"
word_bits = W
parameters = { order = { "reversed", "evenodd" }, word_bits = { 8, 16, 32 } }

function cell_to_bit(row, col)
  local index = placeOf(row) * cols + col
  return index // W, index % W
end
