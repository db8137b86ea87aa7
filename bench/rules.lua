-- Rules: a mid-size program of many small checks and conversions, each called
-- a few hundred times on inputs of its own, as an application's rules are.

local floor = math.floor

local function idiv(a, b) return floor(a / b) end

local function DigitSum(n)
  local sum, rest = 0, n
  while rest > 0 do
    sum = sum + rest % 10
    rest = idiv(rest, 10)
  end
  return sum
end

local function Reversed(n)
  local result, rest = 0, n
  while rest > 0 do
    result = result * 10 + rest % 10
    rest = idiv(rest, 10)
  end
  return result
end

local function IsPalindrome(n) return Reversed(n) == n end

local function Gcd(a, b)
  while b ~= 0 do a, b = b, a % b end
  return a
end

local function IsPrime(n)
  if n < 2 then return false end
  local d = 2
  while d * d <= n do
    if n % d == 0 then return false end
    d = d + 1
  end
  return true
end

local function CollatzSteps(n)
  local steps, x = 0, n
  while x > 1 and steps < 300 do
    if x % 2 == 0 then x = idiv(x, 2) else x = 3 * x + 1 end
    steps = steps + 1
  end
  return steps
end

local function Bits(n)
  local count, rest = 0, n
  while rest > 0 do
    count = count + rest % 2
    rest = idiv(rest, 2)
  end
  return count
end

local function PowMod(base, exponent, modulus)
  local result, b, e = 1, base % modulus, exponent
  while e > 0 do
    if e % 2 == 1 then result = result * b % modulus end
    b = b * b % modulus
    e = idiv(e, 2)
  end
  return result
end

local function Isqrt(n)
  if n < 2 then return n end
  local x = n
  local y = idiv(x + 1, 2)
  while y < x do
    x = y
    y = idiv(x + idiv(n, x), 2)
  end
  return x
end

local function Clamp(n, low, high)
  if n < low then return low end
  if n > high then return high end
  return n
end

local function Fizz(n)
  if n % 15 == 0 then return 15
  elseif n % 5 == 0 then return 5
  elseif n % 3 == 0 then return 3
  end
  return n % 7
end

local function Grade(score)
  if score >= 90 then return 4
  elseif score >= 80 then return 3
  elseif score >= 70 then return 2
  elseif score >= 60 then return 1
  end
  return 0
end

local function IsLeap(year)
  return (year % 4 == 0 and year % 100 ~= 0) or year % 400 == 0
end

local function DaysInMonth(month, year)
  if month == 2 then
    if IsLeap(year) then return 29 end
    return 28
  elseif month == 4 or month == 6 or month == 9 or month == 11 then
    return 30
  end
  return 31
end

local function DayOfYear(day, month, year)
  local total = day
  for m = 1, month - 1 do total = total + DaysInMonth(m, year) end
  return total
end

-- Zeller's congruence: 0 is Saturday.
local function Weekday(day, month, year)
  local m, y = month, year
  if m < 3 then
    m = m + 12
    y = y - 1
  end
  local k, j = y % 100, idiv(y, 100)
  return (day + idiv(13 * (m + 1), 5) + k + idiv(k, 4) + idiv(j, 4) + 5 * j) % 7
end

local function LuhnValid(n)
  local sum, rest, second = 0, n, false
  while rest > 0 do
    local digit = rest % 10
    if second then
      digit = digit * 2
      if digit > 9 then digit = digit - 9 end
    end
    sum = sum + digit
    second = not second
    rest = idiv(rest, 10)
  end
  return sum % 10 == 0
end

local function RomanLength(n)
  local values = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1}
  local letters = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}
  local rest, length = n, 0
  for i = 1, 13 do
    while rest >= values[i] do
      rest = rest - values[i]
      length = length + letters[i]
    end
  end
  return length
end

local function Mix(n)
  local h = n % 65521
  for round = 1, 3 do h = (h * 31 + 7 * round) % 65521 end
  return h
end

local function MostCommonDigit(n)
  local counts = {}
  for d = 0, 9 do counts[d] = 0 end
  local rest = n
  while rest > 0 do
    counts[rest % 10] = counts[rest % 10] + 1
    rest = idiv(rest, 10)
  end
  local best = 0
  for d = 1, 9 do
    if counts[d] > counts[best] then best = d end
  end
  return best
end

local function Str(n) return string.format("%d", n) end

local function TextWidth(n) return #Str(n) + #Str(n * 3) end

local function Padded(n, width)
  local text = Str(n)
  while #text < width do text = "0" .. text end
  return text
end

local function CountChar(text, c)
  local count = 0
  for i = 1, #text do
    if text:sub(i, i) == c then count = count + 1 end
  end
  return count
end

local function Input(i, salt) return (i * 7919 + salt * 104729 + 13) % 100000 end

local function RunNumbers(rounds)
  local total = 0
  for i = 0, rounds - 1 do
    local n = Input(i, 1)
    total = total + DigitSum(n) + Bits(n) + Isqrt(n) + Fizz(n) + CollatzSteps(n % 1000 + 1)
    if IsPalindrome(n) then total = total + 100 end
    if IsPrime(n) then total = total + 7 end
    total = (total + Gcd(n, i + 1) + PowMod(3, n, 1009) + Clamp(n % 1000, 100, 900)) % 1000003
  end
  print("numbers: " .. Str(total))
end

local function RunDates(rounds)
  local total = 0
  for i = 0, rounds - 1 do
    local n = Input(i, 2)
    local year = 1900 + n % 400
    local month = n % 12 + 1
    local day = n % DaysInMonth(month, year) + 1
    total = total + DayOfYear(day, month, year) + Weekday(day, month, year)
    if IsLeap(year) then total = total + 1 end
  end
  print("dates: " .. Str(total))
end

local function RunCodes(rounds)
  local total = 0
  for i = 0, rounds - 1 do
    local n = Input(i, 3)
    if LuhnValid(n) then total = total + 11 end
    total = total + RomanLength(n % 4000) + Mix(n) + MostCommonDigit(n) + Grade(n % 101)
    total = total % 1000003
  end
  print("codes: " .. Str(total))
end

local function RunText(rounds)
  local total, last = 0, ""
  for i = 0, rounds - 1 do
    local n = Input(i, 4)
    last = Padded(n, 6)
    total = total + TextWidth(n) + CountChar(last, "0") + CountChar(last, "7")
  end
  print("text: " .. Str(total) .. " " .. last)
end

local rounds = 400
RunNumbers(rounds)
RunDates(rounds)
RunCodes(rounds)
RunText(rounds)
