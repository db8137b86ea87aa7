// Markup: renders documents of sections, paragraphs and lists into HTML-like
// text by recursive functions onto a growing buffer, escaping every character;
// then measures the page and samples its characters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  char* bytes;
  size_t length, capacity;
} Text;

// The capacity counts the terminating zero and must start above zero for the doubling to end. The
// buffer may move, so a pointer into it does not outlast a call.
static void append(Text* text, const char* bytes, size_t length) {
  if (text->length + length + 1 > text->capacity) {
    while (text->length + length + 1 > text->capacity) text->capacity *= 2;
    text->bytes = realloc(text->bytes, text->capacity);
  }
  memcpy(text->bytes + text->length, bytes, length);
  text->length += length;
  text->bytes[text->length] = 0;
}

static void put(Text* text, const char* string) { append(text, string, strlen(string)); }

static void put_number(Text* text, int number) {
  char digits[16];
  append(text, digits, snprintf(digits, sizeof digits, "%d", number));
}

// The text with its special characters written as entities.
static void put_escaped(Text* text, const char* string) {
  for (const char* c = string; *c; c++) {
    switch (*c) {
      case '<': put(text, "&lt;"); break;
      case '>': put(text, "&gt;"); break;
      case '&': put(text, "&amp;"); break;
      case '"': put(text, "&quot;"); break;
      default: append(text, c, 1);
    }
  }
}

static const char* words[] = {"the",  "a<b",  "ledger",    "x>y",   "AT&T", "value", "\"quoted\"",
                              "of",   "and",  "rock&roll", "<tag>", "it's", "plain", "text",
                              "node", "tree", "3<4",       "list",  "item"};
enum { WORDS = sizeof words / sizeof *words };

// Shared by all the functions that build a document, so the order in which they call roll decides
// what comes out. An added or moved call changes everything built after it.
static int seed;

// The next pseudo-random number, from 0 up to but not including limit.
static int roll(int limit) {
  seed = (seed * 1103 + 12345) % 65521;
  return seed % limit;
}

// The caller owns the bytes returned. The first word is put before the loop so that blanks stand
// only between words.
static char* phrase(int count, const char* end) {
  Text text = {malloc(64), 0, 64};
  put(&text, words[roll(WORDS)]);
  for (int i = 2; i <= count; i++) {
    put(&text, " ");
    put(&text, words[roll(WORDS)]);
  }
  put(&text, end);
  return text.bytes;
}

enum { PLAIN, STRONG, LINK };

// The span owns both strings. The target is NULL unless the kind is LINK.
typedef struct {
  int kind;
  char *text, *target;
} Span;

typedef struct {
  Span* spans;
  int count;
} Spans;

static Spans make_spans(int count) {
  Spans spans = {malloc(count * sizeof(Span)), count};
  for (int i = 0; i < count; i++) {
    Span* span = &spans.spans[i];
    int kind = roll(6);
    // Of the six values rolled, 0 gives strong text, 1 a link, and the other four plain text.
    span->kind = kind == 0 ? STRONG : kind == 1 ? LINK : PLAIN;
    span->target = NULL;
    if (span->kind == LINK) {
      Text target = {malloc(32), 0, 32};
      put(&target, "/");
      // The target is kept unescaped, and write_spans escapes it on output. A stored /a<b?page=7
      // appears as /a&lt;b?page=7.
      put(&target, words[roll(WORDS)]);
      put(&target, "?page=");
      put_number(&target, roll(100));
      span->target = target.bytes;
    }
    // The blank at the end parts this span from the next, as write_spans puts nothing between
    // them.
    span->text = phrase(1 + roll(12), " ");
  }
  return spans;
}

// Targets that are NULL need no test, because free ignores them. The struct comes by value, but
// the array behind it is the caller's own and is gone afterwards.
static void free_spans(Spans spans) {
  for (int i = 0; i < spans.count; i++) {
    free(spans.spans[i].text);
    free(spans.spans[i].target);
  }
  free(spans.spans);
}

static void write_spans(Text* html, Spans spans) {
  for (int i = 0; i < spans.count; i++) {
    const Span* span = &spans.spans[i];
    switch (span->kind) {
      case PLAIN: put_escaped(html, span->text); break;
      case STRONG:
        put(html, "<b>");
        put_escaped(html, span->text);
        put(html, "</b>");
        break;
      case LINK:
        put(html, "<a href=\"");
        // Escaping the quotes is what keeps a target such as /"quoted" from ending the attribute
        // early.
        put_escaped(html, span->target);
        put(html, "\">");
        put_escaped(html, span->text);
        put(html, "</a>");
        break;
    }
  }
}

typedef struct Listing Listing;

typedef struct {
  Spans spans;
  Listing* inner;
} Item;

struct Listing {
  Item* items;
  int count;
};

// The outermost list has depth 0 and nesting stops at depth 2, so lists go at most three deep.
static Listing* make_listing(int depth) {
  Listing* listing = malloc(sizeof(Listing));
  listing->count = 2 + roll(4);
  listing->items = malloc(listing->count * sizeof(Item));
  for (int i = 0; i < listing->count; i++) {
    Item* item = &listing->items[i];
    item->spans = make_spans(1 + roll(3));
    // At depth 2 the second condition is not evaluated and no number is drawn, so swapping the two
    // conditions would change the documents.
    item->inner = depth < 2 && roll(5) == 0 ? make_listing(depth + 1) : NULL;
  }
  return listing;
}

// Takes NULL as nothing to do, so the items without an inner list need no test by the caller.
static void free_listing(Listing* listing) {
  if (!listing) return;
  for (int i = 0; i < listing->count; i++) {
    free_spans(listing->items[i].spans);
    free_listing(listing->items[i].inner);
  }
  free(listing->items);
  free(listing);
}

static void write_items(Text* html, const Listing* listing) {
  put(html, "<ul>\n");
  for (int i = 0; i < listing->count; i++) {
    put(html, "<li>");
    write_spans(html, listing->items[i].spans);
    // The inner list goes inside the item that holds it, before the closing tag.
    if (listing->items[i].inner) write_items(html, listing->items[i].inner);
    put(html, "</li>\n");
  }
  put(html, "</ul>\n");
}

enum { SECTION, LISTING, PARAGRAPH };

typedef struct Section Section;

// The kind tells which one of the other three fields is in use. The unused ones stay zero from
// calloc, so code must look at the kind before touching them.
typedef struct {
  int kind;
  Section* section;
  Listing* listing;
  Spans spans;
} Block;

struct Section {
  int number, level;
  char* title;
  Block* blocks;
  int count;
};

// The counter behind sections holds the highest number given so far in the whole document, and
// nested calls raise it further. Sections are thus numbered in reading order: inside section 1
// come 2, then its own child 3, then 4 as the next sibling.
static Section* make_section(int number, int level, int* sections) {
  Section* section = malloc(sizeof(Section));
  section->number = number;
  section->level = level;
  section->title = phrase(2 + roll(4), "");
  section->count = 2 + roll(5);
  section->blocks = calloc(section->count, sizeof(Block));
  for (int i = 0; i < section->count; i++) {
    Block* block = &section->blocks[i];
    // A 0 makes a nested section, but at level 4 it falls through to the next test and makes a
    // list, as 1 and 2 do. The values 3 to 7 make paragraphs. Levels therefore run from 1 to 4,
    // which are also the heading levels written.
    int kind = roll(8);
    if (level < 4 && kind == 0) {
      block->kind = SECTION;
      // Must be raised before the call, which takes its current value as the number of the new
      // section.
      ++*sections;
      block->section = make_section(*sections, level + 1, sections);
    } else if (kind <= 2) {
      block->kind = LISTING;
      block->listing = make_listing(0);
    } else {
      block->kind = PARAGRAPH;
      block->spans = make_spans(1 + roll(6));
    }
  }
  return section;
}

// Frees by kind, since that alone says which field was filled. The blocks are needed to reach
// their contents, so the array goes after the loop.
static void free_section(Section* section) {
  for (int i = 0; i < section->count; i++) {
    Block* block = &section->blocks[i];
    switch (block->kind) {
      case SECTION: free_section(block->section); break;
      case LISTING: free_listing(block->listing); break;
      case PARAGRAPH: free_spans(block->spans); break;
    }
  }
  free(section->blocks);
  free(section->title);
  free(section);
}

// Writes one entry and, within it, the entries of nested sections. The link #s with the number
// matches the id that render_section writes, so the two have to change together.
static void contents(Text* toc, const Section* section) {
  put(toc, "<li><a href=\"#s");
  put_number(toc, section->number);
  put(toc, "\">");
  put_escaped(toc, section->title);
  put(toc, "</a>");
  int opened = 0;
  for (int i = 0; i < section->count; i++) {
    if (section->blocks[i].kind != SECTION) continue;
    // The list is opened at the first nested section found, so a section with none gets no empty
    // list.
    if (!opened) put(toc, "\n<ol>\n");
    opened = 1;
    contents(toc, section->blocks[i].section);
  }
  if (opened) put(toc, "</ol>");
  put(toc, "</li>\n");
}

// Writes the blocks in the order they were made, with nested sections inside the element of their
// parent.
static void render_section(Text* out, const Section* section) {
  put(out, "<section id=\"s");
  put_number(out, section->number);
  put(out, "\">\n<h");
  put_number(out, section->level);
  put(out, ">");
  put_escaped(out, section->title);
  put(out, "</h");
  put_number(out, section->level);
  put(out, ">\n");
  for (int i = 0; i < section->count; i++) {
    const Block* block = &section->blocks[i];
    switch (block->kind) {
      case SECTION: render_section(out, block->section); break;
      case LISTING: write_items(out, block->listing); break;
      case PARAGRAPH:
        put(out, "<p>");
        write_spans(out, block->spans);
        put(out, "</p>\n");
        break;
    }
  }
  put(out, "</section>\n");
}

typedef struct {
  char* title;
  Section** sections;
  int count;
} Document;

static Document make_document(int chapters) {
  Document doc = {phrase(3, ""), malloc(chapters * sizeof(Section*)), chapters};
  int count = 0;
  for (int i = 0; i < chapters; i++) {
    // The count also takes in the sections nested in earlier chapters. If chapter 1 holds two of
    // them, the second chapter becomes number 4.
    count++;
    doc.sections[i] = make_section(count, 1, &count);
  }
  return doc;
}

static void free_document(Document doc) {
  for (int i = 0; i < doc.count; i++) free_section(doc.sections[i]);
  free(doc.sections);
  free(doc.title);
}

// Walks the finished document twice, first for the table of contents and then for the text, which
// is why it is built as a tree beforehand. The caller frees the bytes.
static Text render(const Document* doc) {
  Text out = {malloc(1024), 0, 1024};
  put(&out, "<html><head><title>");
  put_escaped(&out, doc->title);
  put(&out, "</title></head><body>\n<nav><ol>\n");
  for (int i = 0; i < doc->count; i++) contents(&out, doc->sections[i]);
  put(&out, "</ol></nav>\n");
  for (int i = 0; i < doc->count; i++) render_section(&out, doc->sections[i]);
  put(&out, "</body></html>\n");
  return out;
}

// Folds every seventh character into the running checksum.
static int fold(int checksum, const Text* text) {
  // A text of 15 characters is sampled at 0, 7 and 14. The checksum goes in and comes out, so that
  // it can run over several pages.
  for (size_t i = 0; i < text->length; i += 7)
    checksum = (checksum * 31 + (unsigned char)text->bytes[i]) % 1000003;
  return checksum;
}

static void report(int rounds, int chapters) {
  long length = 0;
  int checksum = 0;
  Text page = {NULL, 0, 0};
  for (int round = 1; round <= rounds; round++) {
    // Starting from the round number makes a page depend on its round alone, not on those before
    // it.
    seed = round;
    Document doc = make_document(chapters);
    free(page.bytes);
    page = render(&doc);
    // The page holds copies of all the strings, so the document can go before the page is used.
    free_document(doc);
    length += (long)page.length;
    checksum = fold(checksum, &page);
  }
  // There must be at least one chapter for this to be found. Chapters have level 1, and titles are
  // escaped, so the first match is the real heading of the first chapter.
  const char* heading = strstr(page.bytes, "<h1>");
  printf("%.*s\n", (int)(strchr(page.bytes, '\n') - page.bytes), page.bytes);
  printf("%.*s\n", (int)(strchr(heading, '\n') - heading), heading);
  printf("%d pages of %d chapters: %ld characters, checksum %d\n", rounds, chapters, length,
         checksum);
  free(page.bytes);
}

int main(void) {
  report(1, 1);
  report(400, 40);
  return 0;
}
