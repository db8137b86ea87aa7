-- Csv: exports orders as comma-separated text, collecting the rows in a table
-- of parts, quoting the texts that hold a comma or a quote; then reads the
-- document back character by character, sums the amounts and checks the rows.

local customers = {"Ada Lovelace", "Smith, John", "O'Brien", "Ng, Mei", 'The "Corner" Shop',
                   "Brown & Sons", "Kowalski", "Dupont, Marie"}
local products = {"bolts", "nuts, hex", "washers", '12" pipe', "hinges", "springs, small",
                  "clamps", "rivets", "brackets", "screws, wood"}

-- A text as a field: in quotes, with its quotes doubled, where it holds either.
local function field(text)
  if not text:find('[,"]') then return text end
  return '"' .. text:gsub('"', '""') .. '"'
end

local function money(cents)
  return ("%d.%02d"):format(math.floor(cents / 100), cents % 100)
end

local function build(records, seed)
  local parts = {"id,customer,product,quantity,price,amount\n"}
  local cents = 0
  for id = 1, records do
    seed = (seed * 1103 + 12345) % 65521
    local quantity = 1 + seed % 40
    seed = (seed * 1103 + 12345) % 65521
    local price = 5 + seed % 4995
    local row = {1000 + id, field(customers[seed % 8 + 1]),
                 field(products[math.floor(seed / 8) % 10 + 1]), quantity, money(price),
                 money(quantity * price)}
    parts[#parts + 1] = table.concat(row, ",") .. "\n"
    cents = cents + quantity * price
  end
  return {doc = table.concat(parts), rows = records, cents = cents}
end

local function report(rounds, records)
  local length, checksum, rows, quoted, total = 0, 0, 0, 0, 0
  local export
  local byte = string.byte
  for round = 1, rounds do
    export = build(records, round)
    local doc = export.doc
    local n = #doc
    length = length + n
    -- Past the header, one field at a time: its column, whether it is in
    -- quotes, and the digits of the numbers.
    local i = doc:find("\n", 1, true) + 1
    local column, inQuotes, value, cents = 0, false, 0, 0
    rows = 0
    while i <= n do
      local c = byte(doc, i)
      if inQuotes then
        if c == 34 then
          if i < n and byte(doc, i + 1) == 34 then
            checksum = (checksum * 31 + c) % 1000003
            i = i + 1
          else
            inQuotes = false
          end
        else
          checksum = (checksum * 31 + c) % 1000003
        end
      elseif c == 34 then
        inQuotes = true
        quoted = quoted + 1
      elseif c == 44 or c == 10 then
        if column == 5 then cents = cents + value end
        value = 0
        column = column + 1
        if c == 10 then
          rows = rows + 1
          column = 0
        end
      elseif column == 1 or column == 2 then
        checksum = (checksum * 31 + c) % 1000003
      elseif c >= 48 and c <= 57 then
        value = value * 10 + c - 48
      end
      i = i + 1
    end
    if rows ~= export.rows or cents ~= export.cents then
      print(("round %d reads %d rows of %d cents"):format(round, rows, cents))
    end
    total = total + cents
  end
  local doc = export.doc
  local last = #doc - 1
  while byte(doc, last) ~= 10 do last = last - 1 end
  print("last row: " .. doc:sub(last + 1, #doc - 1))
  print(("%d exports of %d rows: %d characters, %d quoted fields, %.0f cents in all, checksum %d")
            :format(rounds, records, length, quoted, total, checksum))
end

report(1, 5)
report(250, 4000)
