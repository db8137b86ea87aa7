// Toolkit: an application's script that does a bit of everything: shapes,
// a stack machine, a queue, accounts, an inventory, filters, dates, text and
// number helpers, each a few small classes or functions run a moderate number
// of times, so that compiling the script is much of its run.
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Ten independent workloads each turn a round number into one integer, and the driver adds every
// result to a running sum of its own, with an eleventh sum for the length of a histogram text.
// Most begin with the seed and step the same linear generator, so a round number always gives the
// same results. Nothing carries over between rounds except the sums and the last histogram, which
// are printed at the end. Memory from the heap is released inside the workload that took it.
enum ShapeKind { RECT, SQUARE, TRIANGLE };

typedef struct {
    enum ShapeKind kind;
    const char *label;
    int a, b, c;
} Shape;

// For a triangle a and b serve as base and height and the half is rounded down, so 3 and 5 give 7;
// c matters only to the perimeter.
static int shape_area(const Shape *s) { return s->kind == TRIANGLE ? s->a * s->b / 2 : s->a * s->b; }

static int shape_perimeter(const Shape *s)
{
    return s->kind == TRIANGLE ? s->a + s->b + s->c : 2 * (s->a + s->b);
}

static int describe_length(const Shape *s)
{
    char text[64];
    // Only the length is wanted: a 2 by 2 square gives "square 4/8", which is 10.
    return snprintf(text, sizeof text, "%s %d/%d", s->label, shape_area(s), shape_perimeter(s));
}

static Shape *make_shape(int seed)
{
    Shape *s = malloc(sizeof *s);
    // Seed 1 takes the second case and makes a square of side 2. The caller owns the shape and
    // must free it.
    switch (seed % 3) {
    case 0: *s = (Shape){RECT, "rect", 1 + seed % 17, 1 + seed % 13, 0}; break;
    case 1: *s = (Shape){SQUARE, "square", 1 + seed % 11, 1 + seed % 11, 0}; break;
    default: *s = (Shape){TRIANGLE, "triangle", 3 + seed % 7, 4 + seed % 5, 5 + seed % 9};
    }
    return s;
}

static int shape_work(int seed)
{
    Shape *shapes[12];
    // Seeds 7 apart move to the next kind each time, so the twelve shapes hold four of each.
    for (int i = 0; i < 12; i++) shapes[i] = make_shape(seed + i * 7);
    int total = 0;
    for (int i = 0; i < 12; i++) {
        total += shape_area(shapes[i]) + describe_length(shapes[i]);
        free(shapes[i]);
    }
    return total;
}

typedef struct {
    int items[32];
    // Counts the values held and is also the index of the next free place. push and pop do not
    // test it, so callers must keep it within 0 to 32.
    int depth;
} IntStack;

static void push(IntStack *stack, int value) { stack->items[stack->depth++] = value; }
static int pop(IntStack *stack) { return stack->items[--stack->depth]; }

// Runs a program of the stack machine: digits push, letters operate.
static int run_stack(const char *program)
{
    IntStack stack = {{0}, 0};
    for (const char *p = program; *p; p++) {
        int code = *p;
        if (code >= '0' && code <= '9') {
            push(&stack, code - '0');
        } else if (stack.depth >= 2) {
            // The right operand is on top, so it comes off first: "52s" computes 5 - 2. An
            // operator that finds fewer than two values is skipped.
            int right = pop(&stack);
            int left = pop(&stack);
            // Adding 10007 keeps a difference from going negative, and the remainder taken below
            // removes it again. Values stay under 10007, so a product fits an int.
            int value = code == 'a' ? left + right : code == 's' ? left - right + 10007 : left * right;
            push(&stack, value % 10007);
        }
    }
    // Whatever is left folds from the top down: "34" gives 4, then 4 * 7 + 3 = 31.
    int result = 0;
    while (stack.depth > 0) result = (result * 7 + pop(&stack)) % 10007;
    return result;
}

static void stack_program(int seed, char *program)
{
    int x = seed;
    for (int i = 1; i <= 16; i++) {
        x = (x * 1103 + 12345) % 65521;
        // The first two characters are always digits, so the first operator has two operands. The
        // caller's buffer must hold 17 bytes.
        if (i < 3 || x % 3 != 0) {
            *program++ = (char)('0' + x % 10);
        } else {
            *program++ = "asm"[(x / 3) % 3];
        }
    }
    *program = 0;
}

// A ring of fixed capacity.
typedef struct {
    int slots[64];
    int head, count;
} Queue;

static void enqueue(Queue *queue, int value)
{
    // The next free slot follows the last value and wraps: head 62 with 3 values gives slot 1. The
    // ring must not already hold 64.
    queue->slots[(queue->head + queue->count) % 64] = value;
    queue->count++;
}

static int dequeue(Queue *queue)
{
    int value = queue->slots[queue->head];
    queue->head = (queue->head + 1) % 64;
    queue->count--;
    return value;
}

// One more than the number of steps from cell 0 to the last cell of a 6 by 6
// grid whose walls the seed places; 0 when there is no way.
static int grid_steps(int seed)
{
    bool wall[36] = {false};
    int distance[36] = {0};
    int x = seed;
    // Cells 0 and 35 are left out, so the start and the goal are never walls. A distance of -1
    // means not reached yet, while cell 0 keeps 0.
    for (int i = 1; i <= 34; i++) {
        x = (x * 1103 + 12345) % 65521;
        wall[i] = x % 4 == 0;
        distance[i] = -1;
    }
    distance[35] = -1;
    Queue *queue = calloc(1, sizeof *queue);
    enqueue(queue, 0);
    // Cells leave the queue in order of distance, so the first distance written to a cell is its
    // shortest. A cell enters at most once, so 36 cells fit easily in the ring.
    while (queue->count) {
        int cell = dequeue(queue);
        for (int direction = 0; direction < 4; direction++) {
            // Row and column are worked out anew for each direction because the switch alters
            // them. Testing them separately stops a step right from column 5 spilling into the
            // next row.
            int row = cell / 6, column = cell % 6;
            switch (direction) {
            case 0: row--; break;
            case 1: row++; break;
            case 2: column--; break;
            default: column++;
            }
            if (row >= 0 && row < 6 && column >= 0 && column < 6) {
                int target = row * 6 + column;
                if (!wall[target] && distance[target] < 0) {
                    distance[target] = distance[cell] + 1;
                    enqueue(queue, target);
                }
            }
        }
    }
    free(queue);
    // An unreached goal still holds -1, which becomes 0.
    return distance[35] + 1;
}

typedef struct {
    const char *owner;
    bool savings;
    int balance, refused;
} Account;

static bool withdraw(Account *account, int amount)
{
    // A refused withdrawal leaves the balance alone, so balances never drop below zero.
    if (amount > account->balance) {
        account->refused++;
        return false;
    }
    account->balance -= amount;
    return true;
}

static int bank_work(int seed)
{
    Account accounts[3] = {{"ann", false, 0, 0}, {"bob", true, 0, 0}, {"cy", false, 0, 0}};
    int x = seed;
    for (int i = 1; i <= 30; i++) {
        x = (x * 1103 + 12345) % 65521;
        Account *account = &accounts[x % 3];
        // Even draws deposit and odd ones withdraw; a refusal is followed by a deposit of 10.
        if (x % 2 == 0) {
            account->balance += x % 500;
        } else if (!withdraw(account, x % 700)) {
            account->balance += 10;
        }
        // A savings account grows by a fiftieth after every move that touches it, rounded down:
        // 120 gains 2, and anything under 50 gains nothing.
        if (account->savings) account->balance += account->balance / 50;
    }
    int total = 0;
    for (int i = 0; i < 3; i++) {
        total = (total + accounts[i].balance * 3 + accounts[i].refused + (int)strlen(accounts[i].owner)) %
                1000003;
    }
    return total;
}

typedef struct {
    const char *name;
    int quantity, price;
} Item;

static const char *const names[] = {"bolt", "nut", "screw", "washer", "rivet", "hinge", "spring", "clamp"};

static int inventory_work(int seed)
{
    // Eight places suffice because names holds eight entries and each gets at most one item.
    Item items[8];
    int count = 0;
    int x = seed;
    for (int i = 1; i <= 20; i++) {
        x = (x * 1103 + 12345) % 65521;
        const char *name = names[x % 8];
        Item *item = NULL;
        // The search ends as soon as item is set. A name seen for the first time gets its price
        // then, and later draws only add to the quantity.
        for (int j = 0; j < count && !item; j++) {
            if (strcmp(items[j].name, name) == 0) item = &items[j];
        }
        if (!item) {
            item = &items[count++];
            *item = (Item){name, 0, 5 + x % 95};
        }
        item->quantity += 1 + x % 9;
    }
    int total = 0;
    for (int j = 0; j < count; j++) total = (total + items[j].quantity * items[j].price) % 1000003;
    return total + count - 1;
}

static bool is_prime(int n)
{
    if (n < 2) return false;
    for (int d = 2; d * d <= n; d++) {
        if (n % d == 0) return false;
    }
    return true;
}

static int filter_work(int seed)
{
    // The window spans 41 values, both ends included.
    int low = seed % 50, high = seed % 50 + 40;
    int accepted = 0;
    for (int n = 1; n <= 60; n++) {
        int v = n + seed % 100;
        // Each test adds 0 or 1, so one value can count up to three times.
        accepted += (v % 2 == 0) + is_prime(v) + (v >= low && v <= high);
    }
    return accepted;
}

static bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

static int day_of_year(int year, int month, int day)
{
    // The array is local, so lengthening February does not leak into later calls. The last day of
    // 2000 gives 366.
    int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (is_leap(year)) lengths[1] = 29;
    int total = day;
    for (int m = 0; m < month - 1; m++) total += lengths[m];
    return total;
}

static int date_work(int seed)
{
    int total = 0;
    for (int i = 0; i < 10; i++) {
        int year = 1900 + (seed + i * 37) % 200;
        // Days stop at 28, so they exist in every month.
        total += day_of_year(year, 1 + (seed + i) % 12, 1 + (seed * i) % 28);
    }
    return total;
}

// result needs one byte more than the text and must not overlap it, since it is filled while the
// text is still being read.
static void reverse(const char *text, char *result)
{
    size_t length = strlen(text);
    for (size_t i = 0; i < length; i++) result[i] = text[length - 1 - i];
    result[length] = 0;
}

static bool is_palindrome(const char *text)
{
    // Limits the text to 63 characters.
    char reversed[64];
    reverse(text, reversed);
    return strcmp(text, reversed) == 0;
}

static int text_work(int seed)
{
    char word[16], reversed[16], both[32], shifted[16];
    int length = 0;
    int x = seed;
    // Words run from 3 to 8 letters, so they fit the 16-byte buffers, and the doubled word fits
    // its 32.
    for (int i = 1; i <= 3 + seed % 6; i++) {
        x = (x * 1103 + 12345) % 65521;
        word[length++] = "abcdeedcba"[x % 10];
    }
    word[length] = 0;
    // The shift wraps past z: with seed 25, b becomes 1 + 25 = 26, which is a again.
    for (int i = 0; i < length; i++) shifted[i] = (char)('a' + (word[i] - 'a' + seed % 26) % 26);
    shifted[length] = 0;
    int vowels = 0;
    for (int i = 0; i < length; i++) vowels += strchr("aeiou", shifted[i]) != NULL;
    int total = vowels + (length < 12 ? 12 : length);
    reverse(word, reversed);
    // A word followed by its own reverse reads the same both ways, so the test on both passes
    // every time, while the test on word depends on the letters.
    snprintf(both, sizeof both, "%s%s", word, reversed);
    if (is_palindrome(both)) total += 1;
    if (is_palindrome(word)) total += 100;
    // Adds the character code of the word's last letter.
    return total + reversed[0];
}

static int gcd(int a, int b)
{
    while (b != 0) {
        int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

static int digit_sum(int n)
{
    int sum = 0;
    for (; n > 0; n /= 10) sum += n % 10;
    return sum;
}

static int collatz_steps(int n)
{
    int steps = 0;
    // n must be at least 1, because zero would halve to itself forever.
    for (; n != 1; steps++) n = n % 2 == 0 ? n / 2 : 3 * n + 1;
    return steps;
}

static int pow_mod(int base, int exponent, int modulus)
{
    int result = 1, b = base % modulus;
    // The exponent's binary digits are used from the lowest up, squaring b each turn. With the
    // modulus 9973 used below, products stay under 100 million and fit an int.
    for (; exponent > 0; exponent /= 2) {
        if (exponent % 2 == 1) result = result * b % modulus;
        b = b * b % modulus;
    }
    return result;
}

static int number_work(int seed)
{
    // For seed 1 this is gcd(30, 38) = 2, plus 23 for the digits of 977, plus 1 step from 2, plus
    // 3 squared, 35 in all.
    return gcd(seed * 12 + 18, seed * 8 + 30) + digit_sum(seed * 977) + collatz_steps(1 + seed % 97) +
           pow_mod(seed + 2, 1 + seed % 30, 9973);
}

// Squares of three by three, as nine values in a row.
typedef struct {
    int cells[9];
} Matrix;

static Matrix times(const Matrix *a, const Matrix *b)
{
    // The product is built apart from both operands, so a caller may assign it over one of them,
    // as matrix_work does.
    Matrix product;
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            int sum = 0;
            for (int k = 0; k < 3; k++) sum += a->cells[row * 3 + k] * b->cells[k * 3 + column];
            product.cells[row * 3 + column] = sum % 10007;
        }
    }
    return product;
}

static int matrix_work(int seed)
{
    Matrix m;
    for (int i = 0; i < 9; i++) m.cells[i] = (seed + i * i) % 10;
    Matrix power = m;
    // Four multiplications raise m to the fifth power, with entries reduced modulo 10007 at each
    // one. The sum returned is the trace.
    for (int i = 1; i <= 4; i++) power = times(&power, &m);
    return power.cells[0] + power.cells[4] + power.cells[8];
}

static void histogram(int seed, char *bars)
{
    int buckets[5] = {0};
    int x = seed;
    for (int i = 1; i <= 25; i++) {
        x = (x * 1103 + 12345) % 65521;
        buckets[x % 5]++;
    }
    *bars = 0;
    for (int b = 0; b < 5; b++) {
        // Stars are capped at ten, the length of the literal they are cut from.
        int stars = buckets[b] < 10 ? buckets[b] : 10;
        // sprintf returns the characters written, so bars moves onto the terminator and the next
        // bar continues there. The 25 draws bound the text to 40 characters plus the terminator.
        bars += sprintf(bars, "%d:%.*s ", b, stars, "**********");
    }
}

static void report(int rounds)
{
    int sums[11] = {0};
    char last[128], program[17];
    for (int r = 1; r <= rounds; r++) {
        stack_program(r, program);
        int values[10] = {shape_work(r),     run_stack(program), grid_steps(r), bank_work(r),
                          inventory_work(r), filter_work(r),     date_work(r),  text_work(r),
                          number_work(r),    matrix_work(r)};
        // Position i of sums always belongs to the same workload, so the order of values above
        // fixes the order of the printed figures.
        for (int i = 0; i < 10; i++) sums[i] = (sums[i] + values[i]) % 1000003;
        histogram(r, last);
        sums[10] = (sums[10] + (int)strlen(last)) % 1000003;
    }
    printf("rounds %d:", rounds);
    for (int i = 0; i < 11; i++) printf(" %d", sums[i]);
    // last is filled only inside the loop, so at least one round is required.
    printf("\n%s\n", last);
}

int main(void)
{
    report(1);
    report(2000);
    return 0;
}
