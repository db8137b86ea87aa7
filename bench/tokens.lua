-- Tokens: writes a text of assignments, then scans it character by character
-- into names, numbers and signs, and counts the names in a table of symbols
-- chained by their text's hash.

local function use(table, name)
  local code = 7
  for i = 1, #name do
    code = (code * 131 + string.byte(string.sub(name, i, i))) % 65521
  end
  local slot = code % #table.chains + 1
  local symbol = table.chains[slot]
  while symbol do
    if symbol.name == name then
      symbol.uses = symbol.uses + 1
      return
    end
    symbol = symbol.chained
  end
  table.chains[slot] = {name = name, uses = 1, chained = table.chains[slot]}
  table.distinct = table.distinct + 1
end

local function new_symbols(size)
  local chains = {}
  for i = 1, size do chains[i] = false end
  return {chains = chains, distinct = 0}
end

local function program(statements)
  local letters = "abcdefghij"
  local parts = {}
  local seed = 3
  for _ = 1, statements do
    seed = (seed * 1103 + 12345) % 65521
    local l = 1 + seed % 10
    local target = string.sub(letters, l, l) .. tostring(seed % 50)
    seed = (seed * 1103 + 12345) % 65521
    local a, b = 1 + seed % 7, 1 + seed % 3
    local source = string.sub(letters, a, a) .. string.sub(letters, b, b)
    parts[#parts + 1] = target .. " = " .. source .. " + " .. tostring(seed % 997) .. " * (" ..
                            target .. "-1);\n"
  end
  return table.concat(parts)
end

local function report(statements, rounds)
  local text = program(statements)
  local names, numbers, signs, sum = 0, 0, 0, 0
  local symbols
  for _ = 1, rounds do
    symbols = new_symbols(1021)
    names, numbers, signs, sum = 0, 0, 0, 0
    local i, length = 1, #text
    while i <= length do
      local c = string.byte(string.sub(text, i, i))
      if c >= 97 and c <= 122 then
        local first = i
        while i <= length do
          c = string.byte(string.sub(text, i, i))
          if not ((c >= 97 and c <= 122) or (c >= 48 and c <= 57)) then break end
          i = i + 1
        end
        use(symbols, string.sub(text, first, i - 1))
        names = names + 1
      elseif c >= 48 and c <= 57 then
        local value = 0
        while i <= length do
          c = string.byte(string.sub(text, i, i))
          if c < 48 or c > 57 then break end
          value = value * 10 + c - 48
          i = i + 1
        end
        sum = (sum + value) % 1000003
        numbers = numbers + 1
      else
        if c > 32 then signs = signs + 1 end
        i = i + 1
      end
    end
  end
  print(string.format("%d statements, %d rounds: %d names (%d distinct), %d numbers summing to %d, %d signs",
                      statements, rounds, names, symbols.distinct, numbers, sum, signs))
end

report(3, 1)
report(4000, 300)
