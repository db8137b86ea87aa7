// Backtracking: counts the ways to place queens on boards of several sizes,
// and the orders of a row of numbers in which no number keeps its place,
// with Boolean arrays of what is taken and an integer array of the choices.
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Each call fills one row and adds up the counts of the rows below it for the columns still free.
// A completed board counts as 1. Cells on one rising diagonal share row + column, so rising needs
// 2 * size - 1 entries, as does falling.
static int place(int row, int size, bool *columns, bool *rising, bool *falling)
{
    if (row == size)
        return 1;
    int count = 0;
    for (int column = 0; column < size; column++) {
        // Adding size - 1 keeps the index from going negative. On a board of 4, row 0 and column 3
        // give 0, while row 3 and column 0 give 6, the last of seven entries.
        int across = row - column + size - 1;
        if (!columns[column] && !rising[row + column] && !falling[across]) {
            columns[column] = true;
            rising[row + column] = true;
            falling[across] = true;
            count += place(row + 1, size, columns, rising, falling);
            // The marks must come off again before the next column is tried, or that column would
            // be judged against a queen no longer there.
            columns[column] = false;
            rising[row + column] = false;
            falling[across] = false;
        }
    }
    return count;
}

static int queens(int size)
{
    bool *columns = calloc(size, sizeof(bool));
    bool *rising = calloc(2 * size - 1, sizeof(bool));
    bool *falling = calloc(2 * size - 1, sizeof(bool));
    int count = place(0, size, columns, rising, falling);
    free(columns);
    free(rising);
    free(falling);
    return count;
}

static void derange(int position, int size, int *order, bool *used, int *count, int *checksum)
{
    if (position == size) {
        int weight = 0;
        for (int i = 0; i < size; i++)
            weight += (i + 1) * order[i];
        (*count)++;
        *checksum = (*checksum + weight) % 1000003;
        return;
    }
    for (int value = 0; value < size; value++) {
        // A number equal to its position is skipped here, so an order that reaches the end is
        // already a derangement.
        if (value != position && !used[value]) {
            used[value] = true;
            order[position] = value;
            derange(position + 1, size, order, used, count, checksum);
            // Only the mark is undone: order[position] is overwritten before it is read again.
            used[value] = false;
        }
    }
}

static void report(int largest, int length)
{
    printf("queens 4 to %d:", largest);
    for (int size = 4; size <= largest; size++)
        printf(" %d", queens(size));
    printf("\n");
    int *order = calloc(length, sizeof(int));
    bool *used = calloc(length, sizeof(bool));
    int count = 0, checksum = 0;
    derange(0, length, order, used, &count, &checksum);
    printf("derangements of %d: %d, checksum %d\n", length, count, checksum);
    free(order);
    free(used);
}

int main(void)
{
    report(6, 4);
    report(13, 10);
    return 0;
}
