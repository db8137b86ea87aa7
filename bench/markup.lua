-- Markup: renders documents of sections, paragraphs and lists into HTML-like
-- text by recursive methods onto a table of parts, escaping the special
-- characters; then measures the page and samples its characters.

local words = {"the", "a<b", "ledger", "x>y", "AT&T", "value", '"quoted"', "of", "and",
               "rock&roll", "<tag>", "it's", "plain", "text", "node", "tree", "3<4", "list", "item"}

local seed = 0

-- The next pseudo-random number, from 0 up to but not including limit.
local function roll(limit)
  seed = (seed * 1103 + 12345) % 65521
  return seed % limit
end

local function phrase(count)
  local text = words[roll(#words) + 1]
  for _ = 2, count do text = text .. " " .. words[roll(#words) + 1] end
  return text
end

local entities = {["<"] = "&lt;", [">"] = "&gt;", ["&"] = "&amp;", ['"'] = "&quot;"}

-- The text with its special characters written as entities.
local function escape(text)
  return (text:gsub('[<>&"]', entities))
end

local function put(out, text) out[#out + 1] = text end

local Span = {}
Span.__index = Span
function Span:write(out) put(out, escape(self.text)) end

local Strong = setmetatable({}, {__index = Span})
Strong.__index = Strong
function Strong:write(out)
  put(out, "<b>")
  put(out, escape(self.text))
  put(out, "</b>")
end

local Link = setmetatable({}, {__index = Span})
Link.__index = Link
function Link:write(out)
  put(out, '<a href="')
  put(out, escape(self.target))
  put(out, '">')
  put(out, escape(self.text))
  put(out, "</a>")
end

local function make_spans(count)
  local spans = {}
  for i = 1, count do
    local kind = roll(6)
    local span
    if kind == 0 then
      span = setmetatable({}, Strong)
    elseif kind == 1 then
      local target = "/" .. words[roll(#words) + 1]
      span = setmetatable({target = target .. "?page=" .. roll(100)}, Link)
    else
      span = setmetatable({}, Span)
    end
    span.text = phrase(1 + roll(12)) .. " "
    spans[i] = span
  end
  return spans
end

local Paragraph = {}
Paragraph.__index = Paragraph
function Paragraph:render(out)
  put(out, "<p>")
  for _, span in ipairs(self.spans) do span:write(out) end
  put(out, "</p>\n")
end

local Listing = {}
Listing.__index = Listing

function Listing.new(depth)
  local items = {}
  for i = 1, 2 + roll(4) do
    local item = {spans = make_spans(1 + roll(3))}
    if depth < 2 and roll(5) == 0 then item.inner = Listing.new(depth + 1) end
    items[i] = item
  end
  return setmetatable({items = items}, Listing)
end

function Listing:render(out)
  put(out, "<ul>\n")
  for _, item in ipairs(self.items) do
    put(out, "<li>")
    for _, span in ipairs(item.spans) do span:write(out) end
    if item.inner then item.inner:render(out) end
    put(out, "</li>\n")
  end
  put(out, "</ul>\n")
end

local Section = {}
Section.__index = Section

function Section.new(number, level, counter)
  local section = setmetatable({number = number, level = level, title = phrase(2 + roll(4)),
                                blocks = {}}, Section)
  for i = 1, 2 + roll(5) do
    local kind = roll(8)
    if level < 4 and kind == 0 then
      counter.sections = counter.sections + 1
      section.blocks[i] = Section.new(counter.sections, level + 1, counter)
    elseif kind <= 2 then
      section.blocks[i] = Listing.new(0)
    else
      section.blocks[i] = setmetatable({spans = make_spans(1 + roll(6))}, Paragraph)
    end
  end
  return section
end

function Section:contents(toc)
  put(toc, '<li><a href="#s' .. self.number .. '">' .. escape(self.title) .. "</a>")
  local opened = false
  for _, block in ipairs(self.blocks) do
    if getmetatable(block) == Section then
      if not opened then put(toc, "\n<ol>\n") end
      opened = true
      block:contents(toc)
    end
  end
  if opened then put(toc, "</ol>") end
  put(toc, "</li>\n")
end

function Section:render(out)
  put(out, '<section id="s' .. self.number .. '">\n')
  put(out, "<h" .. self.level .. ">" .. escape(self.title) .. "</h" .. self.level .. ">\n")
  for _, block in ipairs(self.blocks) do block:render(out) end
  put(out, "</section>\n")
end

local function make_document(chapters)
  local doc = {title = phrase(3), sections = {}}
  local counter = {sections = 0}
  for i = 1, chapters do
    counter.sections = counter.sections + 1
    doc.sections[i] = Section.new(counter.sections, 1, counter)
  end
  return doc
end

local function render(doc)
  local out = {"<html><head><title>", escape(doc.title), "</title></head><body>\n<nav><ol>\n"}
  for _, section in ipairs(doc.sections) do section:contents(out) end
  put(out, "</ol></nav>\n")
  for _, section in ipairs(doc.sections) do section:render(out) end
  put(out, "</body></html>\n")
  return table.concat(out)
end

-- Folds every seventh character into the running checksum.
local function fold(checksum, text)
  for i = 1, #text, 7 do checksum = (checksum * 31 + text:byte(i)) % 1000003 end
  return checksum
end

local function report(rounds, chapters)
  local length, checksum = 0, 0
  local page
  for round = 1, rounds do
    seed = round
    page = render(make_document(chapters))
    length = length + #page
    checksum = fold(checksum, page)
  end
  local heading = page:find("<h1>", 1, true)
  print(page:sub(1, page:find("\n", 1, true) - 1))
  print(page:sub(heading, page:find("\n", heading, true) - 1))
  print(("%d pages of %d chapters: %d characters, checksum %d"):format(rounds, chapters, length,
                                                                       checksum))
end

report(1, 1)
report(400, 40)
