-- Symbols: assembles a generated source text in two passes, keeping its labels
-- and its mnemonics in hash tables keyed by name, where a name matches in any
-- letter case.

local SymbolTable = {}
SymbolTable.__index = SymbolTable

function SymbolTable.new(capacity)
  local buckets = {}
  for bucket = 0, capacity - 1 do buckets[bucket] = false end
  return setmetatable({buckets = buckets, capacity = capacity, size = 0}, SymbolTable)
end

-- Names are kept and compared in lower case.
function SymbolTable:hash(name)
  local code = 0
  for i = 1, #name do
    code = (code * 31 + name:byte(i)) % 1000003
  end
  return code % self.capacity
end

function SymbolTable:find(name)
  name = name:lower()
  local symbol = self.buckets[self:hash(name)]
  while symbol do
    if symbol.name == name then return symbol end
    symbol = symbol.following
  end
  return nil
end

function SymbolTable:define(name, value)
  name = name:lower()
  local bucket = self:hash(name)
  self.buckets[bucket] = {name = name, value = value, uses = 0, following = self.buckets[bucket]}
  self.size = self.size + 1
end

local function make_source(count)
  local stems = {"loop", "next", "done", "entry", "check", "again"}
  local titles = {"Loop", "Next", "Done", "Entry", "Check", "Again"}
  local capitals = {"LOOP", "NEXT", "DONE", "ENTRY", "CHECK", "AGAIN"}
  local mnemonics = {"mov", "add", "sub", "cmp", "jmp", "jne", "call", "ret", "push", "pop", "lea", "xor"}
  local loud = {"MOV", "ADD", "SUB", "CMP", "JMP", "JNE", "CALL", "RET", "PUSH", "POP", "LEA", "XOR"}
  local function spelling(k, which)
    local s = k % 6 + 1
    return ({stems[s], titles[s], capitals[s]})[which + 1]
  end
  local lines = {}
  local labels = 0
  local seed = 5
  for _ = 1, count do
    seed = (seed * 1103 + 12345) % 1000003
    if seed % 4 == 0 then
      lines[#lines + 1] = spelling(labels, seed % 3) .. labels .. ":"
      labels = labels + 1
    else
      local op = seed % 12 + 1
      local line = "    " .. mnemonics[op]
      if seed % 5 == 0 then line = "    " .. loud[op] end
      seed = (seed * 1103 + 12345) % 1000003
      if seed % 3 == 0 then
        line = line .. " " .. (seed % 100)
      else
        local target = seed % math.floor(count / 3)
        line = line .. " " .. spelling(target, math.floor(seed / 3) % 3) .. target
      end
      lines[#lines + 1] = line
    end
  end
  return lines
end

local function split_line(line, fields)
  local count, start = 0, 0
  for i = 1, #line do
    if line:byte(i) == 32 then
      if start > 0 then
        fields[count] = line:sub(start, i - 1)
        count = count + 1
        start = 0
      end
    elseif start == 0 then
      start = i
    end
  end
  if start > 0 then
    fields[count] = line:sub(start)
    count = count + 1
  end
  return count
end

local function number(digits)
  local value = 0
  for i = 1, #digits do
    value = value * 10 + digits:byte(i) - 48
  end
  return value
end

local function report(count, rounds)
  local source = make_source(count)
  local fields = {}
  local sizes = {3, 2, 2, 2, 5, 6, 5, 1, 1, 1, 4, 2}
  local names = {"mov", "add", "sub", "cmp", "jmp", "jne", "call", "ret", "push", "pop", "lea", "xor"}
  local labels
  local address, undefined, checksum = 0, 0, 0
  for _ = 1, rounds do
    local opcodes = SymbolTable.new(31)
    for op = 1, #names do
      opcodes:define(names[op], sizes[op])
    end
    labels = SymbolTable.new(1021)
    address = 0
    for _, line in ipairs(source) do
      if split_line(line, fields) == 1 then
        labels:define(fields[0]:sub(1, -2), address)
      else
        address = address + opcodes:find(fields[0]).value
      end
    end
    address, undefined, checksum = 0, 0, 0
    for _, line in ipairs(source) do
      if split_line(line, fields) == 2 then
        address = address + opcodes:find(fields[0]).value
        local code = fields[1]:byte(1)
        if code >= 48 and code <= 57 then
          checksum = (checksum * 7 + number(fields[1])) % 1000003
        else
          local symbol = labels:find(fields[1])
          if not symbol then
            undefined = undefined + 1
          else
            symbol.uses = symbol.uses + 1
            checksum = (checksum * 7 + symbol.value + address) % 1000003
          end
        end
      end
    end
  end
  print(string.format("%d lines, %d rounds: %d labels, size %d, %d undefined, checksum %d",
                      count, rounds, labels.size, address, undefined, checksum))
end

report(12, 1)
report(8000, 30)
