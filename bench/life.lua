-- Life: runs the game of life on a grid whose edges wrap around, held in
-- tables of rows of integers, and counts the living cells.

local ROWS, COLUMNS = 100, 120

local function neighbours(grid, row, column)
  local count = 0
  for dy = ROWS - 1, ROWS + 1 do
    local line = grid[(row + dy) % ROWS]
    for dx = COLUMNS - 1, COLUMNS + 1 do
      count = count + line[(column + dx) % COLUMNS]
    end
  end
  return count - grid[row][column]
end

local function generation(grid, following)
  for row = 0, ROWS - 1 do
    local line = following[row]
    for column = 0, COLUMNS - 1 do
      local around = neighbours(grid, row, column)
      if around == 3 or (around == 2 and grid[row][column] == 1) then
        line[column] = 1
      else
        line[column] = 0
      end
    end
  end
end

local function living(grid)
  local count = 0
  for row = 0, ROWS - 1 do
    for column = 0, COLUMNS - 1 do
      count = count + grid[row][column]
    end
  end
  return count
end

local function new_grid()
  local grid = {}
  for row = 0, ROWS - 1 do
    local line = {}
    for column = 0, COLUMNS - 1 do line[column] = 0 end
    grid[row] = line
  end
  return grid
end

local function report(generations)
  local grid, other = new_grid(), new_grid()
  local seed = 5
  for row = 0, ROWS - 1 do
    for column = 0, COLUMNS - 1 do
      seed = (seed * 1103 + 12345) % 65521
      if seed % 3 == 0 then grid[row][column] = 1 end
    end
  end
  local counts = ""
  for step = 1, generations do
    generation(grid, other)
    generation(other, grid)
    if step % math.floor(generations / 4) == 0 then counts = counts .. " " .. living(grid) end
  end
  print((2 * generations) .. " generations:" .. counts)
end

report(4)
report(400)
