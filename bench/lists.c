// Linked lists: deals lists of cells onto stacks, sorts them by merging and
// walks them, through functions that store pointers into fields.
#include <stdio.h>
#include <stdlib.h>

struct cell {
    int value;
    struct cell *below;
};

struct stack {
    struct cell *top;
    int size;
};

// The item's old link is overwritten, so a caller walking a list must fetch the next cell first.
static void push(struct stack *stack, struct cell *item)
{
    item->below = stack->top;
    stack->top = item;
    stack->size++;
}

// The stack must not be empty, as the top is followed without a test. Callers check the size.
static struct cell *pop(struct stack *stack)
{
    struct cell *item = stack->top;
    stack->top = item->below;
    item->below = NULL;
    stack->size--;
    return item;
}

// Cells go on at the front, so the list holds the numbers in reverse order of their making.
static struct cell *make_list(int count, int seed)
{
    struct cell *head = NULL;
    for (int i = 1; i <= count; i++) {
        seed = (seed * 1103 + 12345) % 65521;
        struct cell *cell = malloc(sizeof *cell);
        cell->value = seed;
        cell->below = head;
        head = cell;
    }
    return head;
}

static int length(struct cell *list)
{
    int count = 0;
    for (; list; list = list->below)
        count++;
    return count;
}

// Dealing reverses each half and popping onto the result reverses it again, so order is kept
// within the halves. The odd ones, pushed last, come first: 1, 2, 3, 4 becomes 1, 3, 2, 4.
static struct cell *deal(struct cell *list)
{
    struct stack even = {NULL, 0}, odd = {NULL, 0}, result = {NULL, 0};
    while (list) {
        struct cell *item = list;
        list = list->below;
        push(item->value % 2 == 0 ? &even : &odd, item);
    }
    while (even.size > 0)
        push(&result, pop(&even));
    while (odd.size > 0)
        push(&result, pop(&odd));
    return result.top;
}

static struct cell *merge(struct cell *first, struct cell *second)
{
    // A cell on the stack stands before the first one, so the loop needs no special case for an
    // empty result. Its address does not leave the function, only its link.
    struct cell head = {0, NULL};
    struct cell *tail = &head;
    while (first && second) {
        // On equal values the first list goes ahead, which keeps the sort stable.
        if (first->value <= second->value) {
            tail->below = first;
            tail = first;
            first = first->below;
        } else {
            tail->below = second;
            tail = second;
            second = second->below;
        }
    }
    // What remains of one list is already linked and in order, so it is attached whole.
    tail->below = first ? first : second;
    return head.below;
}

// The count must match the length of the list, since the walk to the middle does not test for its
// end.
static struct cell *sort(struct cell *list, int count)
{
    if (count < 2)
        return list;
    int half = count / 2;
    struct cell *middle = list;
    // Stops on the last cell of the first half. For 5 cells half is 2, so one step leads to the
    // second cell, and three remain for the rest.
    for (int i = 2; i <= half; i++)
        middle = middle->below;
    struct cell *rest = middle->below;
    // Without this cut the first half would run on into the second, and merge, which goes by NULL,
    // would not stop where it should.
    middle->below = NULL;
    return merge(sort(list, half), sort(rest, count - half));
}

static int checksum(struct cell *list)
{
    // Starting below zero lets a first value of 0 pass. A result of -1 means the list is out of
    // order, which no proper sum can equal.
    int sum = 0, previous = -1;
    for (; list; list = list->below) {
        if (list->value < previous)
            return -1;
        previous = list->value;
        sum = (sum * 31 + list->value) % 1000003;
    }
    return sum;
}

static void report(int count, int rounds)
{
    int total = 0, check = 0;
    for (int round = 1; round <= rounds; round++) {
        struct cell *list = deal(make_list(count, round));
        list = sort(list, length(list));
        check = checksum(list);
        total = (total + check) % 1000003;
        while (list) {
            // The link has to be read before the cell that holds it is freed.
            struct cell *next = list->below;
            free(list);
            list = next;
        }
    }
    printf("lists of %d, %d rounds: last %d, total %d\n", count, rounds, check, total);
}

int main(void)
{
    report(10, 1);
    report(5000, 300);
    return 0;
}
