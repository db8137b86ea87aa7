-- Toolkit: an application's script that does a bit of everything: shapes,
-- a stack machine, a queue, accounts, an inventory, filters, dates, text and
-- number helpers, each a few small classes or functions run a moderate number
-- of times, so that compiling the script is much of its run.

local floor = math.floor

local function class(parent)
  local methods = setmetatable({}, parent)
  methods.__index = methods
  return methods
end

local Shape = class()
function Shape:area() return 0 end
function Shape:perimeter() return 0 end
function Shape:describe()
  return self.label .. " " .. self:area() .. "/" .. self:perimeter()
end

local Rect = class(Shape)
function Rect.new(w, h) return setmetatable({ label = "rect", width = w, height = h }, Rect) end
function Rect:area() return self.width * self.height end
function Rect:perimeter() return 2 * (self.width + self.height) end

local Square = class(Rect)
function Square.new(side)
  return setmetatable({ label = "square", width = side, height = side }, Square)
end

local Triangle = class(Shape)
function Triangle.new(a, b, c) return setmetatable({ label = "triangle", a = a, b = b, c = c }, Triangle) end
function Triangle:area() return floor(self.a * self.b / 2) end
function Triangle:perimeter() return self.a + self.b + self.c end

local function make_shape(seed)
  local kind = seed % 3
  if kind == 0 then return Rect.new(1 + seed % 17, 1 + seed % 13) end
  if kind == 1 then return Square.new(1 + seed % 11) end
  return Triangle.new(3 + seed % 7, 4 + seed % 5, 5 + seed % 9)
end

local function shape_work(seed)
  local shapes = {}
  for i = 0, 11 do shapes[#shapes + 1] = make_shape(seed + i * 7) end
  local total = 0
  for _, s in ipairs(shapes) do total = total + s:area() + #s:describe() end
  return total
end

local IntStack = class()
function IntStack.new() return setmetatable({ items = {}, n = 0 }, IntStack) end
function IntStack:push(value) self.n = self.n + 1; self.items[self.n] = value end
function IntStack:pop()
  local value = self.items[self.n]
  self.items[self.n] = nil
  self.n = self.n - 1
  return value
end
function IntStack:depth() return self.n end

-- Runs a program of the stack machine: digits push, letters operate.
local function run_stack(program)
  local stack = IntStack.new()
  for i = 1, #program do
    local code = program:byte(i)
    if code >= 48 and code <= 57 then
      stack:push(code - 48)
    elseif stack:depth() >= 2 then
      local right = stack:pop()
      local left = stack:pop()
      local value
      if code == 97 then
        value = left + right
      elseif code == 115 then
        value = left - right + 10007
      else
        value = left * right
      end
      stack:push(value % 10007)
    end
  end
  local result = 0
  while stack:depth() > 0 do result = (result * 7 + stack:pop()) % 10007 end
  return result
end

local function stack_program(seed)
  local program = ""
  local x = seed
  for i = 1, 16 do
    x = (x * 1103 + 12345) % 65521
    if i < 3 or x % 3 ~= 0 then
      program = program .. string.char(48 + x % 10)
    else
      local at = 1 + floor(x / 3) % 3
      program = program .. ("asm"):sub(at, at)
    end
  end
  return program
end

-- A ring of fixed capacity.
local Queue = class()
function Queue.new()
  local slots = {}
  for i = 0, 63 do slots[i] = 0 end
  return setmetatable({ slots = slots, head = 0, count = 0 }, Queue)
end
function Queue:enqueue(value)
  self.slots[(self.head + self.count) % 64] = value
  self.count = self.count + 1
end
function Queue:dequeue()
  local value = self.slots[self.head]
  self.head = (self.head + 1) % 64
  self.count = self.count - 1
  return value
end
function Queue:is_empty() return self.count == 0 end

-- One more than the number of steps from cell 0 to the last cell of a 6 by 6
-- grid whose walls the seed places; 0 when there is no way.
local function grid_steps(seed)
  local wall, distance = { [0] = false }, { [0] = 0 }
  local x = seed
  for i = 1, 34 do
    x = (x * 1103 + 12345) % 65521
    wall[i] = x % 4 == 0
    distance[i] = -1
  end
  wall[35] = false
  distance[35] = -1
  local queue = Queue.new()
  queue:enqueue(0)
  while not queue:is_empty() do
    local cell = queue:dequeue()
    for direction = 0, 3 do
      local row, column = floor(cell / 6), cell % 6
      if direction == 0 then
        row = row - 1
      elseif direction == 1 then
        row = row + 1
      elseif direction == 2 then
        column = column - 1
      else
        column = column + 1
      end
      if row >= 0 and row < 6 and column >= 0 and column < 6 then
        local target = row * 6 + column
        if not wall[target] and distance[target] < 0 then
          distance[target] = distance[cell] + 1
          queue:enqueue(target)
        end
      end
    end
  end
  return distance[35] + 1
end

local Account = class()
function Account.new(owner) return setmetatable({ owner = owner, balance = 0, refused = 0 }, Account) end
function Account:deposit(amount) self.balance = self.balance + amount end
function Account:withdraw(amount)
  if amount > self.balance then
    self.refused = self.refused + 1
    return false
  end
  self.balance = self.balance - amount
  return true
end

local SavingsAccount = class(Account)
function SavingsAccount.new(owner)
  return setmetatable({ owner = owner, balance = 0, refused = 0 }, SavingsAccount)
end
function SavingsAccount:add_interest() self.balance = self.balance + floor(self.balance / 50) end

local function bank_work(seed)
  local accounts = { Account.new("ann"), SavingsAccount.new("bob"), Account.new("cy") }
  local x = seed
  for _ = 1, 30 do
    x = (x * 1103 + 12345) % 65521
    local account = accounts[1 + x % 3]
    if x % 2 == 0 then
      account:deposit(x % 500)
    elseif not account:withdraw(x % 700) then
      account:deposit(10)
    end
    if getmetatable(account) == SavingsAccount then account:add_interest() end
  end
  local total = 0
  for _, account in ipairs(accounts) do
    total = (total + account.balance * 3 + account.refused + #account.owner) % 1000003
  end
  return total
end

local Inventory = class()
function Inventory.new() return setmetatable({ items = {} }, Inventory) end
function Inventory:find(name)
  for _, item in ipairs(self.items) do
    if item.name == name then return item end
  end
  return nil
end
function Inventory:add(name, quantity, price)
  local item = self:find(name)
  if item == nil then
    item = { name = name, quantity = 0, price = price }
    self.items[#self.items + 1] = item
  end
  item.quantity = item.quantity + quantity
end
function Inventory:value()
  local total = 0
  for _, item in ipairs(self.items) do total = (total + item.quantity * item.price) % 1000003 end
  return total
end

local names = { "bolt", "nut", "screw", "washer", "rivet", "hinge", "spring", "clamp" }

local function inventory_work(seed)
  local stock = Inventory.new()
  local x = seed
  for _ = 1, 20 do
    x = (x * 1103 + 12345) % 65521
    stock:add(names[1 + x % 8], 1 + x % 9, 5 + x % 95)
  end
  return stock:value() + #stock.items - 1
end

local function is_prime(n)
  if n < 2 then return false end
  local d = 2
  while d * d <= n do
    if n % d == 0 then return false end
    d = d + 1
  end
  return true
end

local EvenFilter = class()
function EvenFilter:accepts(n) return n % 2 == 0 end

local PrimeFilter = class()
function PrimeFilter:accepts(n) return is_prime(n) end

local RangeFilter = class()
function RangeFilter.new(low, high) return setmetatable({ low = low, high = high }, RangeFilter) end
function RangeFilter:accepts(n) return n >= self.low and n <= self.high end

local function filter_work(seed)
  local filters = {
    setmetatable({}, EvenFilter), setmetatable({}, PrimeFilter),
    RangeFilter.new(seed % 50, seed % 50 + 40),
  }
  local accepted = 0
  for n = 1, 60 do
    for _, f in ipairs(filters) do
      if f:accepts(n + seed % 100) then accepted = accepted + 1 end
    end
  end
  return accepted
end

local function is_leap(year)
  return (year % 4 == 0 and year % 100 ~= 0) or year % 400 == 0
end

local function day_of_year(year, month, day)
  local lengths = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 }
  if is_leap(year) then lengths[2] = 29 end
  local total = day
  for m = 1, month - 1 do total = total + lengths[m] end
  return total
end

local function date_work(seed)
  local total = 0
  for i = 0, 9 do
    local year = 1900 + (seed + i * 37) % 200
    total = total + day_of_year(year, 1 + (seed + i) % 12, 1 + (seed * i) % 28)
  end
  return total
end

local function reverse(text)
  local result = ""
  for i = #text, 1, -1 do result = result .. text:sub(i, i) end
  return result
end

local function is_palindrome(text) return text == reverse(text) end

local function caesar(text, shift)
  local result = ""
  for i = 1, #text do result = result .. string.char(97 + (text:byte(i) - 97 + shift) % 26) end
  return result
end

local function count_vowels(text)
  local count = 0
  for i = 1, #text do
    if ("aeiou"):find(text:sub(i, i), 1, true) then count = count + 1 end
  end
  return count
end

local function pad_left(text, width)
  local result = text
  while #result < width do result = "." .. result end
  return result
end

local function text_work(seed)
  local word = ""
  local x = seed
  for _ = 1, 3 + seed % 6 do
    x = (x * 1103 + 12345) % 65521
    local at = 1 + x % 10
    word = word .. ("abcdeedcba"):sub(at, at)
  end
  local total = count_vowels(caesar(word, seed % 26)) + #pad_left(word, 12)
  if is_palindrome(word .. reverse(word)) then total = total + 1 end
  if is_palindrome(word) then total = total + 100 end
  return total + reverse(word):byte(1)
end

local function gcd(a, b)
  while b ~= 0 do a, b = b, a % b end
  return a
end

local function digit_sum(n)
  local sum = 0
  while n > 0 do
    sum = sum + n % 10
    n = floor(n / 10)
  end
  return sum
end

local function collatz_steps(n)
  local steps = 0
  while n ~= 1 do
    if n % 2 == 0 then n = floor(n / 2) else n = 3 * n + 1 end
    steps = steps + 1
  end
  return steps
end

local function pow_mod(base, exponent, modulus)
  local result = 1
  local b = base % modulus
  while exponent > 0 do
    if exponent % 2 == 1 then result = result * b % modulus end
    b = b * b % modulus
    exponent = floor(exponent / 2)
  end
  return result
end

local function number_work(seed)
  return gcd(seed * 12 + 18, seed * 8 + 30) + digit_sum(seed * 977) + collatz_steps(1 + seed % 97)
    + pow_mod(seed + 2, 1 + seed % 30, 9973)
end

-- Squares of three by three, as nine values in a row.
local Matrix = class()
function Matrix.new()
  local cells = {}
  for i = 0, 8 do cells[i] = 0 end
  return setmetatable({ cells = cells }, Matrix)
end
function Matrix:times(other)
  local product = Matrix.new()
  local a, b, c = self.cells, other.cells, product.cells
  for row = 0, 2 do
    for column = 0, 2 do
      local sum = 0
      for k = 0, 2 do sum = sum + a[row * 3 + k] * b[k * 3 + column] end
      c[row * 3 + column] = sum % 10007
    end
  end
  return product
end
function Matrix:trace() return self.cells[0] + self.cells[4] + self.cells[8] end

local function matrix_work(seed)
  local m = Matrix.new()
  for i = 0, 8 do m.cells[i] = (seed + i * i) % 10 end
  local power = m
  for _ = 1, 4 do power = power:times(m) end
  return power:trace()
end

local function histogram(seed)
  local buckets = { [0] = 0, 0, 0, 0, 0 }
  local x = seed
  for _ = 1, 25 do
    x = (x * 1103 + 12345) % 65521
    buckets[x % 5] = buckets[x % 5] + 1
  end
  local bars = ""
  for b = 0, 4 do bars = bars .. b .. ":" .. ("**********"):sub(1, buckets[b]) .. " " end
  return bars
end

local function report(rounds)
  local sums = {}
  for i = 0, 10 do sums[i] = 0 end
  local last
  for r = 1, rounds do
    sums[0] = (sums[0] + shape_work(r)) % 1000003
    sums[1] = (sums[1] + run_stack(stack_program(r))) % 1000003
    sums[2] = (sums[2] + grid_steps(r)) % 1000003
    sums[3] = (sums[3] + bank_work(r)) % 1000003
    sums[4] = (sums[4] + inventory_work(r)) % 1000003
    sums[5] = (sums[5] + filter_work(r)) % 1000003
    sums[6] = (sums[6] + date_work(r)) % 1000003
    sums[7] = (sums[7] + text_work(r)) % 1000003
    sums[8] = (sums[8] + number_work(r)) % 1000003
    sums[9] = (sums[9] + matrix_work(r)) % 1000003
    last = histogram(r)
    sums[10] = (sums[10] + #last) % 1000003
  end
  local line = "rounds " .. rounds .. ":"
  for i = 0, 10 do line = line .. " " .. sums[i] end
  print(line)
  print(last)
end

report(1)
report(2000)
