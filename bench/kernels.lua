-- Kernels: estimates a density at points of a line by adding a small kernel
-- function of the distance to every sample, then smooths it by relaxation.

local function kernel(distance)
  return 1.0 / (1.0 + distance * distance)
end

local function blend(left, middle, right)
  return 0.25 * left + 0.5 * middle + 0.25 * right
end

local function samples(count)
  local xs = {}
  local seed = 7
  for i = 0, count - 1 do
    seed = (seed * 1103 + 12345) % 65521
    xs[i] = seed / 6552.1
  end
  return xs
end

local function density(xs, count, points)
  local result = {}
  for p = 0, points - 1 do
    local at = p * 10.0 / points
    local total = 0.0
    for j = 0, count - 1 do
      total = total + kernel(at - xs[j])
    end
    result[p] = total
  end
  return result
end

local function smooth(values, count, sweeps)
  local last = count - 1
  local work = {}
  for sweep = 1, sweeps do
    work[0] = values[0]
    work[last] = values[last]
    for i = 1, last - 1 do
      work[i] = blend(values[i - 1], values[i], values[i + 1])
    end
    for i = 0, last do
      values[i] = work[i]
    end
  end
end

local function report(count, points, sweeps)
  local values = density(samples(count), count, points)
  smooth(values, points, sweeps)
  local peak, sum = 0, 0.0
  for p = 0, points - 1 do
    if values[p] > values[peak] then peak = p end
    sum = sum + values[p]
  end
  print(string.format("%d samples at %d points: peak at %d, mass %.0f", count, points, peak,
                      math.floor(sum * 1000.0)))
end

report(10, 10, 1)
report(12000, 12000, 3000)
