-- Backtracking: counts the ways to place queens on boards of several sizes,
-- and the orders of a row of numbers in which no number keeps its place,
-- with Boolean arrays of what is taken and an integer array of the choices.

local function place(row, size, columns, rising, falling)
  if row == size then return 1 end
  local count = 0
  for column = 0, size - 1 do
    local across = row - column + size - 1
    if not columns[column] and not rising[row + column] and not falling[across] then
      columns[column] = true
      rising[row + column] = true
      falling[across] = true
      count = count + place(row + 1, size, columns, rising, falling)
      columns[column] = false
      rising[row + column] = false
      falling[across] = false
    end
  end
  return count
end

local function falses(count)
  local array = {}
  for i = 0, count - 1 do array[i] = false end
  return array
end

local function queens(size)
  return place(0, size, falses(size), falses(2 * size - 1), falses(2 * size - 1))
end

local count, checksum

local function derange(position, size, order, used)
  if position == size then
    local weight = 0
    for i = 0, size - 1 do
      weight = weight + (i + 1) * order[i]
    end
    count = count + 1
    checksum = (checksum + weight) % 1000003
    return
  end
  for value = 0, size - 1 do
    if value ~= position and not used[value] then
      used[value] = true
      order[position] = value
      derange(position + 1, size, order, used)
      used[value] = false
    end
  end
end

local function report(largest, length)
  local counts = ""
  for size = 4, largest do
    counts = counts .. " " .. queens(size)
  end
  print("queens 4 to " .. largest .. ":" .. counts)
  local order = {}
  for i = 0, length - 1 do order[i] = 0 end
  count, checksum = 0, 0
  derange(0, length, order, falses(length))
  print(string.format("derangements of %d: %d, checksum %d", length, count, checksum))
end

report(6, 4)
report(13, 10)
