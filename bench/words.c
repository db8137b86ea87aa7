// Words: makes lines of pseudo-random words, scans them character by
// character, and counts the words in a hash table of entries keyed by text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MAX_LINE = 128 };

// Each entry sits in one bucket's chain and owns both itself and its copy of the text; the two are
// freed together in table_free.
struct entry {
    char *word;
    int count;
    struct entry *following;
};

struct table {
    struct entry **buckets;
    int capacity;
    int size;
};

static void table_init(struct table *table, int capacity)
{
    // calloc leaves every bucket null, which is what an empty chain looks like to add, commonest
    // and table_free.
    table->buckets = calloc(capacity, sizeof *table->buckets);
    table->capacity = capacity;
    table->size = 0;
}

static void table_free(struct table *table)
{
    for (int bucket = 0; bucket < table->capacity; bucket++) {
        struct entry *entry = table->buckets[bucket];
        while (entry) {
            // The link has to be read before the entry that holds it is freed.
            struct entry *next = entry->following;
            free(entry->word);
            free(entry);
            entry = next;
        }
    }
    free(table->buckets);
}

// Folds the text into a bucket index. For "eta" the code goes 101, 3247, 100754, and with 4099
// buckets that is bucket 2378. Taking the remainder at each letter keeps the product under about
// 31 million, so an int never overflows or turns negative.
static int hash(const struct table *table, const char *word)
{
    int code = 0;
    for (size_t i = 0; word[i]; i++)
        code = (code * 31 + (unsigned char)word[i]) % 1000003;
    return code % table->capacity;
}

static void add(struct table *table, const char *word)
{
    int bucket = hash(table, word);
    for (struct entry *entry = table->buckets[bucket]; entry; entry = entry->following) {
        if (strcmp(entry->word, word) == 0) {
            entry->count++;
            return;
        }
    }
    struct entry *entry = malloc(sizeof *entry);
    // The caller reuses its word buffer for the next word, so the entry needs a copy of its own.
    entry->word = strdup(word);
    entry->count = 1;
    entry->following = table->buckets[bucket];
    table->buckets[bucket] = entry;
    table->size++;
}

// A tie goes to the entry met first, since only a larger count replaces best. An empty table gives
// null, so report needs at least one line and one round.
static const struct entry *commonest(const struct table *table)
{
    const struct entry *best = NULL;
    for (int bucket = 0; bucket < table->capacity; bucket++) {
        for (const struct entry *entry = table->buckets[bucket]; entry; entry = entry->following) {
            if (!best || entry->count > best->count)
                best = entry;
        }
    }
    return best;
}

static char **make_lines(int count)
{
    const char *letters = "etaoinshrdlu";
    char **lines = malloc(count * sizeof *lines);
    int seed = 11;
    for (int i = 1; i <= count; i++) {
        // Twelve words of at most five letters, each with a space, take 72 characters, which
        // leaves ample room for the line number within MAX_LINE.
        char line[MAX_LINE] = "";
        size_t length = 0;
        for (int w = 1; w <= 12; w++) {
            // The fixed starting seed makes every run produce the same lines. From 11 the first
            // step gives 24478, whose remainder by 5 is 3, so the first word has four letters.
            seed = (seed * 1103 + 12345) % 1000003;
            int last = seed % 5;
            for (int c = 0; c <= last; c++) {
                seed = (seed * 1103 + 12345) % 1000003;
                line[length++] = letters[seed % 12];
            }
            line[length++] = ' ';
        }
        snprintf(line + length, MAX_LINE - length, "%d", i);
        lines[i - 1] = strdup(line);
    }
    return lines;
}

static int count_words(const char *line, struct table *table)
{
    char word[MAX_LINE];
    // start is the one-based position of the current word's first letter, and 0 means that the
    // scan is between words. In "eta 1" it is 1 until the space at i = 4, when i - start = 3
    // letters are copied.
    int words = 0, start = 0;
    int length = (int)strlen(line);
    for (int i = 1; i <= length; i++) {
        int code = (unsigned char)line[i - 1];
        if (code >= 97 && code <= 122) {
            if (start == 0)
                start = i;
        } else if (start > 0) {
            memcpy(word, line + start - 1, i - start);
            word[i - start] = '\0';
            add(table, word);
            words++;
            start = 0;
        }
    }
    if (start > 0) {
        strcpy(word, line + start - 1);
        add(table, word);
        words++;
    }
    return words;
}

static void report(int count, int rounds)
{
    char **lines = make_lines(count);
    int words = 0;
    struct table table = {NULL, 0, 0};
    for (int round = 1; round <= rounds; round++) {
        // Each round counts into a fresh table, so the figures printed are those of the last round
        // alone.
        if (table.buckets)
            table_free(&table);
        table_init(&table, 4099);
        words = 0;
        for (int i = 0; i < count; i++)
            words += count_words(lines[i], &table);
    }
    const struct entry *best = commonest(&table);
    printf("%d lines, %d rounds: %d words, %d distinct, commonest %s %d\n", count, rounds, words,
           table.size, best->word, best->count);
    table_free(&table);
    for (int i = 0; i < count; i++)
        free(lines[i]);
    free(lines);
}

int main(void)
{
    report(3, 1);
    report(2000, 40);
    return 0;
}
