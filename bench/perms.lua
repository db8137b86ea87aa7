-- Permutations: walks every order of a row of numbers by swapping in place,
-- scoring each order, and counts the subsets of a set of weights that reach a
-- target by choosing and unchoosing them in a Boolean array.

local function swap(values, a, b)
  values[a], values[b] = values[b], values[a]
end

local function score_of(values, count)
  local score = 0
  for i = 0, count - 2 do
    if values[i] < values[i + 1] then score = score + i + 1 end
  end
  return score
end

local orders, best
local function permute(values, count, size)
  if size == 1 then
    orders = orders + 1
    local score = score_of(values, count)
    if score > best then best = score end
    return
  end
  for i = 0, size - 1 do
    permute(values, count, size - 1)
    if size % 2 == 0 then swap(values, i, size - 1) else swap(values, 0, size - 1) end
  end
end

local function subsets(weights, chosen, count, index, left)
  if left == 0 then return 1 end
  if index > count - 1 or left < 0 then return 0 end
  chosen[index] = true
  local ways = subsets(weights, chosen, count, index + 1, left - weights[index])
  chosen[index] = false
  return ways + subsets(weights, chosen, count, index + 1, left)
end

local function report(size, count, target)
  local values, weights, chosen = {}, {}, {}
  for i = 0, size - 1 do values[i] = (i * 7 + 3) % size end
  orders, best = 0, 0
  permute(values, size, size)
  for i = 0, count - 1 do
    weights[i] = 1 + (i * 37 + 11) % 23
    chosen[i] = false
  end
  local ways = subsets(weights, chosen, count, 0, target)
  print(string.format("%d numbers: %d orders, best %d; %d weights: %d ways to %d", size, orders,
                      best, count, ways, target))
end

report(4, 6, 10)
report(10, 30, 140)
