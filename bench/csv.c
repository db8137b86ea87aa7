// Csv: exports orders as comma-separated text into a growing buffer, quoting
// the texts that hold a comma or a quote; then reads the document back
// character by character, sums the amounts and checks the rows.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The length leaves out the terminating zero, but the capacity has to cover it.
typedef struct {
  char* bytes;
  size_t length, capacity;
} Text;

// Room is reserved for one byte more than the text, for the terminating zero. The capacity must
// start above zero, or doubling would never reach the size needed.
static void append(Text* text, const char* bytes, size_t length) {
  if (text->length + length + 1 > text->capacity) {
    while (text->length + length + 1 > text->capacity) text->capacity *= 2;
    text->bytes = realloc(text->bytes, text->capacity);
  }
  memcpy(text->bytes + text->length, bytes, length);
  text->length += length;
  text->bytes[text->length] = 0;
}

// A text as a field: in quotes, with its quotes doubled, where it holds either.
static void append_field(Text* text, const char* field) {
  if (!strpbrk(field, ",\"")) {
    append(text, field, strlen(field));
    return;
  }
  append(text, "\"", 1);
  for (const char* c = field; *c; c++) append(text, *c == '"' ? "\"\"" : c, *c == '"' ? 2 : 1);
  append(text, "\"", 1);
}

static void append_money(Text* text, int cents) {
  char digits[32];
  // The digits are written while the arguments are worked out, so they are ready when append runs.
  // The padding to two places matters: 1205 cents become 12.05, not 12.5.
  append(text, digits, snprintf(digits, sizeof digits, "%d.%02d", cents / 100, cents % 100));
}

typedef struct {
  Text doc;
  int rows, cents;
} Export;

// Keeps the number of rows and the sum in cents beside the text, as the figures that report
// compares with what it reads back. The caller must free the bytes.
static Export build(int records, int seed) {
  static const char* customers[] = {"Ada Lovelace", "Smith, John",         "O'Brien",
                                    "Ng, Mei",      "The \"Corner\" Shop", "Brown & Sons",
                                    "Kowalski",     "Dupont, Marie"};
  static const char* products[] = {"bolts",    "nuts, hex",      "washers", "12\" pipe",
                                   "hinges",   "springs, small", "clamps",  "rivets",
                                   "brackets", "screws, wood"};
  Export result = {{malloc(64), 0, 64}, records, 0};
  const char* header = "id,customer,product,quantity,price,amount\n";
  append(&result.doc, header, strlen(header));
  for (int id = 1; id <= records; id++) {
    seed = (seed * 1103 + 12345) % 65521;
    int quantity = 1 + seed % 40;
    seed = (seed * 1103 + 12345) % 65521;
    int price = 5 + seed % 4995;
    char number[32];
    append(&result.doc, number, snprintf(number, sizeof number, "%d,", 1000 + id));
    // One seed gives the price, the customer and the product. With 83 the price is 88 cents, 83 %
    // 8 picks customer 3, and 83 / 8 = 10 picks product 0.
    append_field(&result.doc, customers[seed % 8]);
    append(&result.doc, ",", 1);
    append_field(&result.doc, products[(seed / 8) % 10]);
    append(&result.doc, number, snprintf(number, sizeof number, ",%d,", quantity));
    append_money(&result.doc, price);
    append(&result.doc, ",", 1);
    append_money(&result.doc, quantity * price);
    append(&result.doc, "\n", 1);
    // An amount is at most 40 * 4999 = 199960 cents, so the sum of 4000 rows stays within an int.
    result.cents += quantity * price;
  }
  return result;
}

static void report(int rounds, int records) {
  long length = 0;
  int checksum = 0, rows = 0, quoted = 0;
  double total = 0;
  Export export = {{NULL, 0, 0}, 0, 0};
  for (int round = 1; round <= rounds; round++) {
    // The document of the round before is released here, and on the first round the pointer is
    // NULL, which free ignores. The last document survives the loop because its final row is
    // printed afterwards.
    free(export.doc.bytes);
    export = build(records, round);
    const char* doc = export.doc.bytes;
    size_t n = export.doc.length;
    length += (long)n;
    // Past the header, one field at a time: its column, whether it is in
    // quotes, and the digits of the numbers.
    size_t i = (size_t)(strchr(doc, '\n') - doc) + 1;
    int column = 0, in_quotes = 0, value = 0, cents = 0;
    rows = 0;
    for (; i < n; i++) {
      int c = (unsigned char)doc[i];
      if (in_quotes) {
        if (c == '"') {
          // Two quotes in a row inside a quoted field stand for one, so the second is skipped and
          // the field goes on. In 12"" pipe one quote enters the checksum. A single quote ends the
          // field.
          if (i + 1 < n && doc[i + 1] == '"') {
            checksum = (checksum * 31 + c) % 1000003;
            i++;
          } else {
            in_quotes = 0;
          }
        } else {
          checksum = (checksum * 31 + c) % 1000003;
        }
      } else if (c == '"') {
        in_quotes = 1;
        // Only opening quotes arrive here, since doubled and closing ones are handled in the
        // branch above. This therefore counts fields, not quote characters.
        quoted++;
      } else if (c == ',' || c == '\n') {
        // Column 5 is the amount. The point between units and cents matches no branch and is
        // passed over, so 12.05 is read as 1205. The value is cleared at each separator, which
        // keeps the id, quantity and price out of the sum.
        if (column == 5) cents += value;
        value = 0;
        column++;
        if (c == '\n') {
          rows++;
          column = 0;
        }
      } else if (column == 1 || column == 2) {
        checksum = (checksum * 31 + c) % 1000003;
      } else if (c >= '0' && c <= '9') {
        value = value * 10 + c - '0';
      }
    }
    if (rows != export.rows || cents != export.cents)
      printf("round %d reads %d rows of %d cents\n", round, rows, cents);
    // The total over many rounds can pass the range of an int, which the cents of one round do
    // not.
    total += cents;
  }
  const char* doc = export.doc.bytes;
  // Starts at the final newline and steps back until the character before is a newline, which
  // leaves last at the first character of the last row. With a single row, the newline of the
  // header stops it.
  size_t last = export.doc.length - 1;
  while (doc[last - 1] != '\n') last--;
  printf("last row: %.*s\n", (int)(export.doc.length - 1 - last), doc + last);
  printf(
      "%d exports of %d rows: %ld characters, %d quoted fields, %.0f cents in all, checksum %d\n",
      rounds, records, length, quoted, total, checksum);
  free(export.doc.bytes);
}

int main(void) {
  report(1, 5);
  report(250, 4000);
  return 0;
}
