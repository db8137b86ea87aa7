-- Ledger: keeps accounts in a table keyed by their names and in the order of
-- their opening, and applies a journal of deposits, withdrawals and transfers
-- day after day. A withdrawal beyond the overdraft limit raises an error, as
-- does a name that no account has; the day's loop catches both, and charges a
-- fee for the first.

local LIMIT, FEE = 20000, 25

local Overdraft, UnknownAccount = {}, {}

local function withdraw(account, amount)
  if account.balance - amount < -LIMIT then
    error(setmetatable({account = account, amount = amount}, Overdraft))
  end
  account.balance = account.balance - amount
end

local Ledger = {}
Ledger.__index = Ledger

function Ledger.new() return setmetatable({byName = {}, accounts = {}}, Ledger) end

function Ledger:open(name, balance)
  local account = {name = name, balance = balance}
  self.accounts[#self.accounts + 1] = account
  self.byName[name] = account
end

function Ledger:find(name)
  local account = self.byName[name]
  if not account then error(setmetatable({name = name}, UnknownAccount)) end
  return account
end

local function apply(ledger, entry)
  local kind = entry.kind
  if kind <= 4 then
    local account = ledger:find(entry.payer)
    account.balance = account.balance + entry.amount
  elseif kind == 5 or kind == 6 or kind == 9 then
    withdraw(ledger:find(entry.payer), entry.amount)
  else
    local source, target = ledger:find(entry.payer), ledger:find(entry.payee)
    withdraw(source, entry.amount)
    target.balance = target.balance + entry.amount
  end
end

-- The next of a sequence of pseudo-random numbers from 1 to 2^31 - 2.
local function next_random(seed)
  local result = 16807 * (seed % 127773) - 2836 * math.floor(seed / 127773)
  if result <= 0 then result = result + 2147483647 end
  return result
end

local function account_name(number)
  local syllables = "kalomineruvisotadebo"
  local first, second = 1 + 2 * (number % 10), 1 + 2 * (math.floor(number / 10) % 10)
  return syllables:sub(first, first + 1) .. syllables:sub(second, second + 1) .. "-" .. number
end

local function report(days, opened, entries)
  local seed = 7
  local ledger = Ledger.new()
  for number = 1, opened do
    seed = next_random(seed)
    ledger:open(account_name(number), seed % 20000)
  end
  -- A fiftieth of the names that the journal gives belong to no account.
  local journal = {}
  for i = 1, entries do
    seed = next_random(seed)
    local kind, amount = seed % 10, 100 + math.floor(seed / 10) % 30000
    if kind == 9 then amount = amount * 3 end
    seed = next_random(seed)
    local payer = account_name(1 + seed % (opened + math.floor(opened / 50)))
    seed = next_random(seed)
    journal[i] = {kind = kind, amount = amount, payer = payer,
                  payee = account_name(1 + seed % opened)}
  end

  local refused, unknown, fees = 0, 0, 0
  for _ = 1, days do
    for _, entry in ipairs(journal) do
      local ok, failure = pcall(apply, ledger, entry)
      if not ok then
        local kind = getmetatable(failure)
        if kind == Overdraft then
          refused = refused + 1
          failure.account.balance = failure.account.balance - FEE
          fees = fees + FEE
        elseif kind == UnknownAccount then
          unknown = unknown + 1
        else
          error(failure)
        end
      end
    end
    -- Interest on what is held, a charge on what is owed.
    for _, account in ipairs(ledger.accounts) do
      if account.balance > 0 then
        account.balance = account.balance + math.floor(account.balance / 10000)
      else
        account.balance = account.balance - 10
      end
    end
  end

  local total, checksum = 0, 0
  local richest = ledger.accounts[1]
  for _, account in ipairs(ledger.accounts) do
    total = total + account.balance
    checksum = (checksum * 31 + account.balance % 1000) % 1000003
    if account.balance > richest.balance then richest = account end
  end
  print(("%d accounts, %d days of %d entries: %d overdrafts refused, %d unknown accounts, %d in fees")
            :format(opened, days, entries, refused, unknown, fees))
  print(("  %.0f held in all, the most by %s: %d, checksum %d"):format(total, richest.name,
                                                                     richest.balance, checksum))
end

report(1, 10, 40)
report(120, 4000, 50000)
