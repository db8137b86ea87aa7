-- Words: makes lines of pseudo-random words, scans them character by
-- character, and counts the words in a hash table of entries keyed by text.

local WordTable = {}
WordTable.__index = WordTable

function WordTable.new(capacity)
  local buckets = {}
  for bucket = 0, capacity - 1 do buckets[bucket] = false end
  return setmetatable({buckets = buckets, capacity = capacity, size = 0}, WordTable)
end

function WordTable:hash(word)
  local code = 0
  for i = 1, #word do
    code = (code * 31 + word:byte(i)) % 1000003
  end
  return code % self.capacity
end

function WordTable:add(word)
  local bucket = self:hash(word)
  local entry = self.buckets[bucket]
  while entry do
    if entry.word == word then
      entry.count = entry.count + 1
      return
    end
    entry = entry.following
  end
  self.buckets[bucket] = {word = word, count = 1, following = self.buckets[bucket]}
  self.size = self.size + 1
end

function WordTable:commonest()
  local best = nil
  for bucket = 0, self.capacity - 1 do
    local entry = self.buckets[bucket]
    while entry do
      if not best or entry.count > best.count then best = entry end
      entry = entry.following
    end
  end
  return best
end

local function make_lines(count)
  local letters = "etaoinshrdlu"
  local lines = {}
  local seed = 11
  for i = 1, count do
    local line = ""
    for _ = 1, 12 do
      seed = (seed * 1103 + 12345) % 1000003
      local word = ""
      local last = seed % 5
      for _ = 0, last do
        seed = (seed * 1103 + 12345) % 1000003
        local at = 1 + seed % 12
        word = word .. letters:sub(at, at)
      end
      line = line .. word .. " "
    end
    lines[#lines + 1] = line .. i
  end
  return lines
end

local function count_words(line, table)
  local words, start = 0, 0
  for i = 1, #line do
    local code = line:byte(i)
    if code >= 97 and code <= 122 then
      if start == 0 then start = i end
    elseif start > 0 then
      table:add(line:sub(start, i - 1))
      words = words + 1
      start = 0
    end
  end
  if start > 0 then
    table:add(line:sub(start))
    words = words + 1
  end
  return words
end

local function report(count, rounds)
  local lines = make_lines(count)
  local words, table = 0, nil
  for _ = 1, rounds do
    table = WordTable.new(4099)
    words = 0
    for _, line in ipairs(lines) do
      words = words + count_words(line, table)
    end
  end
  local best = table:commonest()
  print(string.format("%d lines, %d rounds: %d words, %d distinct, commonest %s %d",
                      count, rounds, words, table.size, best.word, best.count))
end

report(3, 1)
report(2000, 40)
