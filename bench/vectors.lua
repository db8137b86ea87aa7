-- Vectors: moves bodies by vectors that are objects of their own, each step
-- making new vectors for every sum and product and dropping the old ones, and
-- keeps a trail of labelled marks whose oldest are dropped as new ones come.

local Vec = {}
Vec.__index = Vec

local function makeVec(x, y) return setmetatable({x = x, y = y}, Vec) end

function Vec:plus(other) return makeVec(self.x + other.x, self.y + other.y) end
function Vec:scaled(factor) return makeVec(self.x * factor, self.y * factor) end

local function round(value)
  if value >= 0 then return math.floor(value + 0.5) end
  return -math.floor(-value + 0.5)
end

local function report(bodies, steps)
  local positions, velocities = {}, {}
  for i = 1, bodies do
    positions[i] = makeVec(i, 0)
    velocities[i] = makeVec(0, 1 / i)
  end
  local gravity = makeVec(0, -0.001)
  local trail = nil
  local marks = 0
  for s = 1, steps do
    for i = 1, bodies do
      velocities[i] = velocities[i]:plus(gravity:scaled(0.5))
      positions[i] = positions[i]:plus(velocities[i]:scaled(0.01))
      if positions[i].y < 0 then
        velocities[i] = makeVec(velocities[i].x, -velocities[i].y)
        trail = {label = "b", at = positions[i], previous = trail}
        marks = marks + 1
        if marks % 8 == 0 then trail.previous = nil end
      end
    end
  end
  local sumX, sumY = 0, 0
  for i = 1, bodies do
    sumX = sumX + positions[i].x
    sumY = sumY + positions[i].y
  end
  print(string.format("%d bodies, %d steps: %d bounces, centre %d %d", bodies, steps, marks,
                      round(sumX / bodies * 1000), round(sumY / bodies * 1000)))
end

report(3, 10)
report(100, 20000)
