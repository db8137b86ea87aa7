// Symbols: assembles a generated source text in two passes, keeping its labels
// and its mnemonics in hash tables keyed by name, where a name matches in any
// letter case.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Every round rebuilds both hash tables and assembles the same generated lines twice. The first
// pass adds up instruction sizes to give each label its address; the second walks the lines again,
// resolves operands and folds them into a checksum. Two passes are needed because an operand may
// name a label that comes later. The tables own copies of their names, so the caller's field
// buffers can be reused for the next line.
enum { MAX_LINE = 64, MAX_FIELDS = 4 };

struct symbol {
    char *name;
    // Holds the instruction size in the table of mnemonics and the address in the table of labels.
    int value;
    int uses;
    struct symbol *following;
};

struct table {
    struct symbol **buckets;
    int capacity;
    int size;
};

static void table_init(struct table *table, int capacity)
{
    table->buckets = calloc(capacity, sizeof *table->buckets);
    table->capacity = capacity;
    table->size = 0;
}

static void table_free(struct table *table)
{
    for (int bucket = 0; bucket < table->capacity; bucket++) {
        struct symbol *symbol = table->buckets[bucket];
        while (symbol) {
            // The link must be read before the symbol holding it is freed.
            struct symbol *next = symbol->following;
            free(symbol->name);
            free(symbol);
            symbol = next;
        }
    }
    free(table->buckets);
}

// Both cases of a letter hash alike.
static int hash(const struct table *table, const char *name)
{
    int code = 0;
    // Setting bit 32 turns 'A' (65) into 'a' (97) and leaves digits, which already have that bit,
    // unchanged. This keeps the hash in step with the comparison in find.
    for (size_t i = 0; name[i]; i++)
        code = (code * 31 + ((unsigned char)name[i] | 32)) % 1000003;
    return code % table->capacity;
}

static struct symbol *find(const struct table *table, const char *name)
{
    for (struct symbol *symbol = table->buckets[hash(table, name)]; symbol;
         symbol = symbol->following) {
        if (strcasecmp(symbol->name, name) == 0)
            return symbol;
    }
    return NULL;
}

// No search for an existing name is made. A new symbol goes to the head of its chain, so it would
// hide an older one of the same name.
static void define(struct table *table, const char *name, int value)
{
    int bucket = hash(table, name);
    struct symbol *symbol = malloc(sizeof *symbol);
    symbol->name = strdup(name);
    symbol->value = value;
    symbol->uses = 0;
    symbol->following = table->buckets[bucket];
    table->buckets[bucket] = symbol;
    table->size++;
}

// The rows spell the same six words in different case, so a reference may differ in case from its
// label and still match.
static const char *const stems[3][6] = {
    {"loop", "next", "done", "entry", "check", "again"},
    {"Loop", "Next", "Done", "Entry", "Check", "Again"},
    {"LOOP", "NEXT", "DONE", "ENTRY", "CHECK", "AGAIN"},
};
static const char *const mnemonics[2][12] = {
    {"mov", "add", "sub", "cmp", "jmp", "jne", "call", "ret", "push", "pop", "lea", "xor"},
    {"MOV", "ADD", "SUB", "CMP", "JMP", "JNE", "CALL", "RET", "PUSH", "POP", "LEA", "XOR"},
};
// Runs parallel to the columns of mnemonics.
static const int sizes[12] = {3, 2, 2, 2, 5, 6, 5, 1, 1, 1, 4, 2};

static char **make_source(int count)
{
    char **lines = malloc(count * sizeof *lines);
    char line[MAX_LINE];
    int labels = 0;
    int seed = 5;
    for (int i = 0; i < count; i++) {
        seed = (seed * 1103 + 12345) % 1000003;
        if (seed % 4 == 0) {
            // The stem follows from the label's number, so label 7 is "next7:" in one of the three
            // spellings.
            snprintf(line, sizeof line, "%s%d:", stems[seed % 3][labels % 6], labels);
            labels++;
        } else {
            int op = seed % 12;
            const char *mnemonic = mnemonics[seed % 5 == 0][op];
            // A second draw chooses the operand, separately from the mnemonic.
            seed = (seed * 1103 + 12345) % 1000003;
            if (seed % 3 == 0) {
                snprintf(line, sizeof line, "    %s %d", mnemonic, seed % 100);
            } else {
                // A target can exceed the labels actually made, and such references end up
                // undefined. The count must be at least 3, or this divides by zero.
                int target = seed % (count / 3);
                snprintf(line, sizeof line, "    %s %s%d", mnemonic, stems[seed / 3 % 3][target % 6],
                         target);
            }
        }
        lines[i] = strdup(line);
    }
    return lines;
}

// The fields of the line, which spaces separate; gives how many there are.
static int split_line(const char *line, char fields[MAX_FIELDS][MAX_LINE])
{
    // start is the one-based position where the current field began, with zero meaning between
    // fields. In "    mov 12" it becomes 5, the space at 8 ends "mov", and the field from 9 is
    // copied after the loop. A line may hold at most MAX_FIELDS fields.
    int count = 0, start = 0;
    int length = (int)strlen(line);
    for (int i = 1; i <= length; i++) {
        if (line[i - 1] == ' ') {
            if (start > 0) {
                memcpy(fields[count], line + start - 1, i - start);
                fields[count][i - start] = '\0';
                count++;
                start = 0;
            }
        } else if (start == 0) {
            start = i;
        }
    }
    if (start > 0) {
        strcpy(fields[count], line + start - 1);
        count++;
    }
    return count;
}

static void report(int count, int rounds)
{
    char **source = make_source(count);
    char fields[MAX_FIELDS][MAX_LINE];
    struct table labels = {NULL, 0, 0};
    int address = 0, undefined = 0, checksum = 0;
    for (int round = 1; round <= rounds; round++) {
        struct table opcodes;
        table_init(&opcodes, 31);
        for (int op = 0; op < 12; op++)
            define(&opcodes, mnemonics[0][op], sizes[op]);
        // The previous round's labels are dropped here rather than at the end of a round, so the
        // last table survives for printing.
        if (labels.buckets)
            table_free(&labels);
        table_init(&labels, 1021);
        address = 0;
        for (int i = 0; i < count; i++) {
            if (split_line(source[i], fields) == 1) {
                // A single field is a label; this cuts off its colon, so the stored name equals
                // what operands use.
                fields[0][strlen(fields[0]) - 1] = '\0';
                define(&labels, fields[0], address);
            } else {
                // The lookup always succeeds, since the source draws on the same twelve mnemonics
                // in either case.
                address += find(&opcodes, fields[0])->value;
            }
        }
        address = undefined = checksum = 0;
        for (int i = 0; i < count; i++) {
            if (split_line(source[i], fields) != 2)
                continue;
            // The address advances before the operand is resolved, so the checksum uses the
            // address just past the instruction.
            address += find(&opcodes, fields[0])->value;
            int code = (unsigned char)fields[1][0];
            if (code >= '0' && code <= '9') {
                checksum = (checksum * 7 + atoi(fields[1])) % 1000003;
            } else {
                struct symbol *symbol = find(&labels, fields[1]);
                if (!symbol) {
                    undefined++;
                } else {
                    symbol->uses++;
                    checksum = (checksum * 7 + symbol->value + address) % 1000003;
                }
            }
        }
        table_free(&opcodes);
    }
    printf("%d lines, %d rounds: %d labels, size %d, %d undefined, checksum %d\n", count, rounds,
           labels.size, address, undefined, checksum);
    table_free(&labels);
    for (int i = 0; i < count; i++)
        free(source[i]);
    free(source);
}

int main(void)
{
    report(12, 1);
    report(8000, 30);
    return 0;
}
