-- Spigot: the digits of e, one at a time, from a mixed-radix array of
-- remainders, and a count of each digit, all in the main chunk's own loops.

local floor = math.floor
local digits = 6000
local remainders = {}
for i = 0, digits do remainders[i] = 1 end
local counts = {}
for k = 0, 9 do counts[k] = 0 end
local first = {}
local sum = 0
for d = 1, digits do
  local carry = 0
  for i = digits, 0, -1 do
    local x = remainders[i] * 10 + carry
    local radix = i + 2
    local q = floor(x / radix)
    remainders[i] = x - q * radix
    carry = q
  end
  counts[carry] = counts[carry] + 1
  sum = sum + carry
  if d <= 30 then first[#first + 1] = string.format("%d", carry) end
end
print("e = 2." .. table.concat(first) .. "...")
local line = "counts"
for k = 0, 9 do line = line .. string.format(" %d", counts[k]) end
print(line)
print(string.format("digit sum of %d digits: %d", digits, sum))
