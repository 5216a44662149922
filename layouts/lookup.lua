-- lookup.lua: the column order as a lookup table.
--
-- Silicon: any wiring of a word's bit lines that follows no simple rule: a sense amplifier
-- stage that reaches its columns in some scrambled order, repeated for every word along the
-- row. The table column_bit lists, for the columns of one word from left to right, the word
-- bit each feeds; word_bits is its length, and the words follow one another along the rows
-- (word = (row * cols + col) // word_bits, so a word may cross into the next row).
--
-- The table below, { 7, 6, 5, 4, 3, 2, 1, 0 }, reads 8-bit words most significant bit first.
-- Edit it for a chip, or give it without editing as the parameter columns: the bits in order,
-- separated by commas or spaces, e.g. columns = "0,2,4,6,1,3,5,7". It must name each bit from
-- 0 to word_bits - 1 once.
--
-- Parameters:
--   columns  the table as text, as above; default the table in this file.
--
-- Example: 2 rows of 4 cells, columns = "1,3,0,2" (word_bits = 4, one word a row).
--
--          col 0  col 1  col 2  col 3
--   row 0    a      b      c      d        col 0 feeds bit 1, col 1 bit 3, col 2 bit 0, col 3 bit 2
--   row 1    e      f      g      h
--
--   word 0 = (bit 3 .. bit 0) b d a c      word 1 = f h e g

local column_bit = { 7, 6, 5, 4, 3, 2, 1, 0 }

local given = params.columns
if given ~= nil then
  column_bit = {}
  for item in tostring(given):gmatch("[^,%s]+") do
    local bit = math.tointeger(tonumber(item))
    if bit == nil then
      error(("columns: %q is not a bit number"):format(item), 0)
    end
    column_bit[#column_bit + 1] = bit
  end
end

local W = #column_bit
if W < 1 or W > 64 then
  error(("the column table has %d entries; it must have 1 to 64"):format(W), 0)
end
local seen = {}
for i, bit in ipairs(column_bit) do
  if math.type(bit) ~= "integer" or bit < 0 or bit >= W then
    error(("entry %d of the column table is %s; bits go from 0 to %d"):format(i, tostring(bit), W - 1), 0)
  end
  if seen[bit] then
    error(("the column table names bit %d twice (entries %d and %d)"):format(bit, seen[bit], i), 0)
  end
  seen[bit] = i
end

name = "Column lookup table"
description = "Columns of each word feed the word bits " .. table.concat(column_bit, ",")
word_bits = W
parameters = { columns = { "7,6,5,4,3,2,1,0", "0,1,2,3,4,5,6,7" } }

function cell_to_bit(row, col)
  local index = row * cols + col
  return index // W, column_bit[index % W + 1]
end
