-- Stencils: relaxes a grid of numbers held in one array toward its edges,
-- evaluates a polynomial at many points by Horner's rule, and takes dot
-- products, each inner loop calling a small function.

local function average(north, south, east, west)
  return (north + south + east + west) * 0.25
end

local function horner(total, coefficient, x) return total * x + coefficient end

local function relax(grid, side)
  local largest = 0.0
  for row = 1, side - 2 do
    for column = 1, side - 2 do
      local here = row * side + column
      local fresh = average(grid[here - side], grid[here + side], grid[here + 1], grid[here - 1])
      local change = math.abs(fresh - grid[here])
      if change > largest then largest = change end
      grid[here] = fresh
    end
  end
  return largest
end

local function polynomial(coefficients, x)
  local total = 0.0
  for i = 0, #coefficients do total = horner(total, coefficients[i], x) end
  return total
end

local function dot(a, b, count)
  local sum = 0.0
  for i = 0, count - 1 do
    local product = a[i] * b[i]
    sum = sum + product
  end
  return sum
end

local function report(side, sweeps, points)
  local grid = {}
  for i = 0, side * side - 1 do grid[i] = 0.0 end
  for i = 0, side - 1 do
    grid[i] = 100.0
    grid[(side - 1) * side + i] = 50.0
  end
  local change = 0.0
  for _ = 1, sweeps do change = relax(grid, side) end
  local coefficients = {}
  for i = 0, 15 do coefficients[i] = 1.0 / (i + 1) end
  local values = {}
  for p = 0, points - 1 do values[p] = polynomial(coefficients, p / points) end
  local heat = 0.0
  for i = 0, side * side - 1 do heat = heat + grid[i] end
  local energy = 0.0
  for _ = 1, 20 do energy = energy + dot(values, values, points) end
  print(string.format("%d by %d, %d sweeps: heat %.0f, last change %.0f, energy %.0f", side, side,
                      sweeps, math.floor(heat * 1000.0), math.floor(change * 1000000.0),
                      math.floor(energy)))
end

report(6, 2, 10)
report(300, 2000, 200000)
