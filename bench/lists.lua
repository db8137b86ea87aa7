-- Linked lists: deals lists of cells onto stacks, sorts them by merging and
-- walks them, through methods that store references into fields.

local Stack = {}
Stack.__index = Stack

function Stack.new()
  return setmetatable({top = nil, size = 0}, Stack)
end

function Stack:push(item)
  item.below = self.top
  self.top = item
  self.size = self.size + 1
end

function Stack:pop()
  local item = self.top
  self.top = item.below
  item.below = nil
  self.size = self.size - 1
  return item
end

local function make_list(count, seed)
  local head = nil
  for _ = 1, count do
    seed = (seed * 1103 + 12345) % 65521
    head = {value = seed, below = head}
  end
  return head
end

local function length(list)
  local count = 0
  while list do
    count = count + 1
    list = list.below
  end
  return count
end

local function deal(list)
  local even, odd = Stack.new(), Stack.new()
  while list do
    local item = list
    list = list.below
    if item.value % 2 == 0 then even:push(item) else odd:push(item) end
  end
  local result = Stack.new()
  while even.size > 0 do result:push(even:pop()) end
  while odd.size > 0 do result:push(odd:pop()) end
  return result.top
end

local function merge(first, second)
  local head = {value = 0, below = nil}
  local tail = head
  while first and second do
    if first.value <= second.value then
      tail.below = first
      tail = first
      first = first.below
    else
      tail.below = second
      tail = second
      second = second.below
    end
  end
  tail.below = first or second
  return head.below
end

local function sort(list, count)
  if count < 2 then return list end
  local half = math.floor(count / 2)
  local middle = list
  for _ = 2, half do middle = middle.below end
  local rest = middle.below
  middle.below = nil
  return merge(sort(list, half), sort(rest, count - half))
end

local function checksum(list)
  local sum, previous = 0, -1
  while list do
    if list.value < previous then return -1 end
    previous = list.value
    sum = (sum * 31 + list.value) % 1000003
    list = list.below
  end
  return sum
end

local function report(count, rounds)
  local total, check = 0, 0
  for round = 1, rounds do
    local list = deal(make_list(count, round))
    list = sort(list, length(list))
    check = checksum(list)
    total = (total + check) % 1000003
  end
  print(string.format("lists of %d, %d rounds: last %d, total %d", count, rounds, check, total))
end

report(10, 1)
report(5000, 300)
