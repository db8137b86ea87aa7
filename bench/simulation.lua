-- A discrete-event simulation of a shop with a few counters: each tick makes
-- short-lived event objects, queues them on a wheel of linked lists by the
-- tick they are due, and drops each once it has been handled.

local SLOTS = 32

local Shop = {}
Shop.__index = Shop

local Happening = {}
Happening.__index = Happening

function Happening:handle(shop)
  shop.handled = shop.handled + 1
end

local Arrival = setmetatable({}, {__index = Happening})
Arrival.__index = Arrival

local Departure = setmetatable({}, {__index = Happening})
Departure.__index = Departure

local function new_happening(kind, who)
  return setmetatable({time = 0, who = who, later = nil}, kind)
end

function Arrival:handle(shop)
  Happening.handle(self, shop)
  if shop.idle > 0 then
    shop.idle = shop.idle - 1
    shop:serve(self.who)
  else
    shop:wait(self.who)
  end
end

function Departure:handle(shop)
  Happening.handle(self, shop)
  shop.served = shop.served + 1
  shop.check = (shop.check * 7 + self.who.id * 3 + self.time) % 1000003
  local next_one = shop:take_from_line()
  if next_one == nil then
    shop.idle = shop.idle + 1
  else
    shop:serve(next_one)
  end
end

function Shop.new(counters, start)
  local due, last_due = {}, {}
  for slot = 0, SLOTS - 1 do
    due[slot] = false
    last_due[slot] = false
  end
  return setmetatable({due = due, last_due = last_due, now = 0, seed = start, idle = counters,
                       line_head = nil, line_tail = nil, line_length = 0, longest_line = 0,
                       made = 0, served = 0, handled = 0, waited = 0, check = 0}, Shop)
end

function Shop:random(range)
  self.seed = (self.seed * 1103 + 12345) % 65521
  return self.seed % range
end

function Shop:schedule(item, delay)
  item.time = self.now + delay
  local slot = item.time % SLOTS
  if not self.due[slot] then self.due[slot] = item else self.last_due[slot].later = item end
  self.last_due[slot] = item
end

function Shop:serve(who)
  self.waited = (self.waited + self.now - who.arrived) % 1000003
  self:schedule(new_happening(Departure, who), 1 + self:random(12))
end

function Shop:wait(who)
  if self.line_head == nil then self.line_head = who else self.line_tail.next_in_line = who end
  self.line_tail = who
  self.line_length = self.line_length + 1
  if self.line_length > self.longest_line then self.longest_line = self.line_length end
end

function Shop:take_from_line()
  local who = self.line_head
  if who == nil then return nil end
  self.line_head = who.next_in_line
  who.next_in_line = nil
  if self.line_head == nil then self.line_tail = nil end
  self.line_length = self.line_length - 1
  return who
end

function Shop:tick()
  local arrivals = self:random(4)
  for _ = 1, arrivals do
    self.made = self.made + 1
    local visitor = {id = self.made, arrived = self.now, next_in_line = nil}
    self:schedule(new_happening(Arrival, visitor), 1 + self:random(8))
  end
  self.now = self.now + 1
  local slot = self.now % SLOTS
  local item = self.due[slot]
  self.due[slot] = false
  self.last_due[slot] = false
  while item do
    local following = item.later
    item.later = nil
    item:handle(self)
    item = following
  end
end

local function report(counters, ticks)
  local shop = Shop.new(counters, ticks)
  for _ = 1, ticks do
    shop:tick()
  end
  print(string.format("%d counters, %d ticks: %d came, %d served, %d events, waited %d, " ..
                      "longest line %d, check %d", counters, ticks, shop.made, shop.served,
                      shop.handled, shop.waited, shop.longest_line, shop.check))
end

report(2, 100)
report(12, 1000000)
