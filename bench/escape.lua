-- Escape: makes lines of pseudo-random characters one character at a time,
-- writes each line out with its special characters as entities and every
-- other character taken on its own and appended, and counts the words of the
-- result by its blanks.

local function escape(text)
  local result = ""
  for i = 1, #text do
    local c = text:byte(i)
    if c == 60 then
      result = result .. "&lt;"
    elseif c == 62 then
      result = result .. "&gt;"
    elseif c == 38 then
      result = result .. "&amp;"
    else
      result = result .. text:sub(i, i)
    end
  end
  return result
end

local function blanks(text)
  local count = 0
  for i = 1, #text do
    if text:sub(i, i) == " " then count = count + 1 end
  end
  return count
end

local function report(rounds, lines, width)
  local alphabet = "abcdefgh ijklmnop <qrstu> vwxyz & ABCDEFGH 0123456789"
  local seed = 7
  local length, words, checksum = 0, 0, 0
  local last = ""
  for round = 1, rounds do
    for line = 1, lines do
      local text = ""
      for i = 1, width do
        seed = (seed * 1103 + 12345) % 65521
        local at = 1 + seed % #alphabet
        text = text .. alphabet:sub(at, at)
      end
      last = escape(text)
      length = length + #last
      words = words + blanks(last)
      local at = 1 + round % #last
      checksum = (checksum * 31 + last:byte(at)) % 1000003
    end
  end
  print(last)
  print(string.format("%d lines: %d characters, %d blanks, checksum %d", rounds * lines, length, words, checksum))
end

report(1, 1, 20)
report(400, 250, 80)
