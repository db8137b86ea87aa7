// Tokens: writes a text of assignments, then scans it character by character
// into names, numbers and signs, and counts the names in a table of symbols
// chained by their text's hash.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A text of assignments is generated once, then scanned from the start in every round with a fresh
// symbol table. The scanner looks at one character to choose the kind of token and then consumes
// the whole token, passing names to the table as a pointer and a length into the text. The table
// copies a name the first time it appears and afterwards only raises its count. Counts restart in
// each round, so the printed figures describe a single pass.
typedef struct Symbol {
  char* name;
  int uses;
  struct Symbol* chained;
} Symbol;

typedef struct {
  Symbol** chains;
  int size, distinct;
} Symbols;

static void use(Symbols* table, const char* name, int length) {
  int code = 7;
  // The name is not zero-terminated, so length alone bounds the hash and the comparison.
  for (int i = 0; i < length; i++) code = (code * 131 + (unsigned char)name[i]) % 65521;
  int slot = code % table->size;
  for (Symbol* symbol = table->chains[slot]; symbol; symbol = symbol->chained) {
    // The lengths are compared first, which keeps "a1" from matching "a12" and memcmp within both
    // texts.
    if ((int)strlen(symbol->name) == length && memcmp(symbol->name, name, length) == 0) {
      symbol->uses++;
      return;
    }
  }
  Symbol* symbol = malloc(sizeof(Symbol));
  symbol->name = strndup(name, length);
  symbol->uses = 1;
  symbol->chained = table->chains[slot];
  table->chains[slot] = symbol;
  table->distinct++;
}

static void free_table(Symbols* table) {
  for (int i = 0; i < table->size; i++) {
    Symbol* symbol = table->chains[i];
    while (symbol) {
      // Saved before the symbol is freed.
      Symbol* next = symbol->chained;
      free(symbol->name);
      free(symbol);
      symbol = next;
    }
  }
  free(table->chains);
}

static char* program(int statements) {
  const char* letters = "abcdefghij";
  size_t capacity = 64, length = 0;
  char* text = malloc(capacity);
  text[0] = 0;
  int seed = 3;
  for (int s = 1; s <= statements; s++) {
    char line[128];
    seed = (seed * 1103 + 12345) % 65521;
    char target[16];
    snprintf(target, sizeof target, "%c%d", letters[seed % 10], seed % 50);
    seed = (seed * 1103 + 12345) % 65521;
    // The first statement comes out as "e4 = bb + 822 * (e4-1);", which scans as three names, two
    // numbers and seven signs.
    int n = snprintf(line, sizeof line, "%s = %c%c + %d * (%s-1);\n", target, letters[seed % 7],
                     letters[seed % 3], seed % 997, target);
    while (length + n + 1 > capacity) text = realloc(text, capacity *= 2);
    // The extra byte copies the terminator, which the next line then overwrites.
    memcpy(text + length, line, n + 1);
    length += n;
  }
  return text;
}

// Only lower-case ASCII letters count; anything else that is not a digit falls to the last branch
// of the scanner.
static int is_letter(int c) { return c >= 97 && c <= 122; }
static int is_digit(int c) { return c >= 48 && c <= 57; }

static void report(int statements, int rounds) {
  char* text = program(statements);
  int length = (int)strlen(text);
  int names = 0, numbers = 0, signs = 0, sum = 0, distinct = 0;
  for (int round = 1; round <= rounds; round++) {
    Symbols table = {calloc(1021, sizeof(Symbol*)), 1021, 0};
    names = numbers = signs = sum = 0;
    int i = 0;
    while (i < length) {
      int c = (unsigned char)text[i];
      if (is_letter(c)) {
        int first = i;
        while (i < length && (is_letter(text[i]) || is_digit(text[i]))) i++;
        // A name starts with a letter but may go on with digits, so "e4" is one name and not a
        // name and a number.
        use(&table, text + first, i - first);
        names++;
      } else if (is_digit(c)) {
        // Digits accumulate from the left: "822" gives 8, 82, 822.
        int value = 0;
        while (i < length && is_digit(text[i])) value = value * 10 + text[i++] - 48;
        sum = (sum + value) % 1000003;
        numbers++;
      } else {
        // Spaces and newlines are skipped without being counted.
        if (c > 32) signs++;
        i++;
      }
    }
    // Copied out because the table goes out of scope with the round.
    distinct = table.distinct;
    free_table(&table);
  }
  printf("%d statements, %d rounds: %d names (%d distinct), %d numbers summing to %d, %d signs\n",
         statements, rounds, names, distinct, numbers, sum, signs);
  free(text);
}

int main(void) {
  report(3, 1);
  report(4000, 300);
  return 0;
}
