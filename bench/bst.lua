-- Binary search trees: inserts pseudo-random keys through a method that walks
-- and links nodes, looks keys up, and measures the tree by recursion.

local Tree = {}
Tree.__index = Tree

function Tree.new()
  return setmetatable({root = nil, count = 0}, Tree)
end

function Tree:insert(key)
  if not self.root then
    self.root = {key = key, hits = 0}
    self.count = 1
    return
  end
  local here = self.root
  while true do
    if key == here.key then
      here.hits = here.hits + 1
      return
    end
    local nxt
    if key < here.key then nxt = here.left else nxt = here.right end
    if not nxt then
      local fresh = {key = key, hits = 0}
      if key < here.key then here.left = fresh else here.right = fresh end
      self.count = self.count + 1
      return
    end
    here = nxt
  end
end

function Tree:find(key)
  local here = self.root
  while here do
    if key == here.key then return here end
    if key < here.key then here = here.left else here = here.right end
  end
  return nil
end

local function height(node)
  if not node then return 0 end
  local a, b = height(node.left), height(node.right)
  if a > b then return a + 1 end
  return b + 1
end

local place
local function walk(node, sum)
  if not node then return sum end
  sum = walk(node.left, sum)
  place = place + 1
  sum = (sum + (node.key % 1000) * (place % 1000) + node.hits) % 1000003
  return walk(node.right, sum)
end

local function report(keys, rounds)
  local found, size, tall, check = 0, 0, 0, 0
  for round = 1, rounds do
    local tree = Tree.new()
    local seed = round
    for _ = 1, keys do
      seed = (seed * 1103 + 12345) % 1000003
      tree:insert(seed % (keys * 2))
    end
    found = 0
    for _ = 1, keys do
      seed = (seed * 1103 + 12345) % 1000003
      if tree:find(seed % (keys * 2)) then found = found + 1 end
    end
    place = 0
    check = walk(tree.root, 0)
    size = tree.count
    tall = height(tree.root)
  end
  print(string.format("%d keys, %d rounds: %d nodes, height %d, found %d, check %d", keys, rounds,
                      size, tall, found, check))
end

report(10, 1)
report(20000, 60)
