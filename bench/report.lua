-- Report: writes invoices line by line into a table of parts, then checks each
-- invoice's length and samples its characters.

local function invoice(number, lines)
  local items = "bolts nuts  screwswasherrivetshingesspringclamps"
  local parts = {"Invoice " .. number .. "\n"}
  local seed, total = number, 0
  for i = 1, lines do
    seed = (seed * 1103 + 12345) % 65521
    local quantity, price = 1 + seed % 40, 5 + seed % 995
    total = (total + quantity * price) % 1000003
    local first = 1 + 6 * (seed % 8)
    parts[#parts + 1] = i .. ". " .. items:sub(first, first + 5) .. " x" .. quantity .. " at " ..
                            price .. " = " .. quantity * price .. "\n"
  end
  parts[#parts + 1] = "Total " .. total .. "\n"
  return table.concat(parts)
end

-- Folds every thirteenth character into the running checksum.
local function fold(checksum, text)
  for i = 1, #text, 13 do
    checksum = (checksum * 31 + text:byte(i)) % 1000003
  end
  return checksum
end

local function report(invoices, lines)
  local length, checksum = 0, 0
  local text
  for number = 1, invoices do
    text = invoice(number, lines)
    length = length + #text
    checksum = fold(checksum, text)
  end
  local total = text:find("Total ", 1, true)
  print(text:sub(1, text:find("\n", 1, true) - 1) .. " ... " .. text:sub(total, #text - 1))
  print(("%d invoices of %d lines: %d characters, checksum %d"):format(invoices, lines, length,
                                                                       checksum))
end

report(1, 3)
report(30, 3000)
