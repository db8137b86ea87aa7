// Report: writes invoices line by line onto a growing text, then checks each
// invoice's length and samples its characters.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Each invoice is built in a growing buffer of its own: lines are formatted into a local array,
// then copied onto the end, with the storage doubling as needed. The invoices are made in number
// order and only the latest is kept, while one checksum and one length run on across all of them.
// Whoever receives an invoice owns its bytes and must free them.
typedef struct {
    char *bytes;
    size_t length, capacity;
} Text;

static void append(Text *text, const char *bytes, size_t length)
{
    // The extra one reserves the terminating zero: length 60 plus 10 needs 71, so capacity 64
    // doubles to 128. Capacity must start above zero, or doubling would never end.
    while (text->length + length + 1 > text->capacity)
        text->bytes = realloc(text->bytes, text->capacity *= 2);
    memcpy(text->bytes + text->length, bytes, length);
    text->length += length;
    text->bytes[text->length] = 0;
}

static Text invoice(int number, int lines)
{
    const char *items = "bolts nuts  screwswasherrivetshingesspringclamps";
    Text text = {malloc(64), 0, 64};
    char line[128];
    append(&text, line, snprintf(line, sizeof line, "Invoice %d\n", number));
    int seed = number, total = 0;
    for (int i = 1; i <= lines; i++) {
        seed = (seed * 1103 + 12345) % 65521;
        int quantity = 1 + seed % 40, price = 5 + seed % 995;
        total = (total + quantity * price) % 1000003;
        // Item names are packed six characters apiece, padded with spaces, so 2 selects offset 12,
        // "screws".
        append(&text, line, snprintf(line, sizeof line, "%d. %.6s x%d at %d = %d\n", i,
                                     items + 6 * (seed % 8), quantity, price, quantity * price));
    }
    append(&text, line, snprintf(line, sizeof line, "Total %d\n", total));
    return text;
}

// Folds every thirteenth character into the running checksum.
static int fold(int checksum, const Text *text)
{
    for (size_t i = 0; i < text->length; i += 13)
        checksum = (checksum * 31 + (unsigned char)text->bytes[i]) % 1000003;
    return checksum;
}

static void report(int invoices, int lines)
{
    long length = 0;
    int checksum = 0;
    Text text = {NULL, 0, 0};
    for (int number = 1; number <= invoices; number++) {
        // On the first pass this frees NULL, which does nothing.
        free(text.bytes);
        text = invoice(number, lines);
        length += (long)text.length;
        checksum = fold(checksum, &text);
    }
    const char *total = strstr(text.bytes, "Total ");
    // The 1 taken off the length leaves out the final newline.
    printf("%.*s ... %.*s\n", (int)(strchr(text.bytes, '\n') - text.bytes), text.bytes,
           (int)(text.bytes + text.length - 1 - total), total);
    printf("%d invoices of %d lines: %ld characters, checksum %d\n", invoices, lines, length,
           checksum);
    free(text.bytes);
}

int main(void)
{
    report(1, 3);
    report(30, 3000);
    return 0;
}
