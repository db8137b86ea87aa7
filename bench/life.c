// Life: runs the game of life on a grid whose edges wrap around, held in
// two-dimensional integer arrays, and counts the living cells.
#include <stdio.h>
#include <stdlib.h>

struct grid {
    int rows, columns;
    int *cells;
};

// The cells lie row after row. The result is a pointer so that it serves for reading and for
// writing. Nothing wraps here: callers must pass indices within the grid.
static int *at(const struct grid *grid, int row, int column)
{
    return &grid->cells[row * grid->columns + column];
}

static int neighbours(const struct grid *grid, int row, int column)
{
    int rows = grid->rows, columns = grid->columns;
    int count = 0;
    // The offsets -1 to 1 are raised by the size of the grid, because % of a negative number would
    // be negative in C. With 100 rows, row 0 and dy = 99 give row 99.
    for (int dy = rows - 1; dy <= rows + 1; dy++)
        for (int dx = columns - 1; dx <= columns + 1; dx++)
            count += *at(grid, (row + dy) % rows, (column + dx) % columns);
    // The loops cover the cell itself too, so it is taken off again.
    return count - *at(grid, row, column);
}

// The two grids must be different and of one size: a cell overwritten early would spoil the counts
// of its neighbours.
static void generation(const struct grid *grid, struct grid *following)
{
    for (int row = 0; row < grid->rows; row++) {
        for (int column = 0; column < grid->columns; column++) {
            int around = neighbours(grid, row, column);
            *at(following, row, column) =
                around == 3 || (around == 2 && *at(grid, row, column) == 1);
        }
    }
}

static int living(const struct grid *grid)
{
    int count = 0;
    for (int row = 0; row < grid->rows; row++)
        for (int column = 0; column < grid->columns; column++)
            count += *at(grid, row, column);
    return count;
}

static void report(int generations)
{
    struct grid grid = {100, 120, calloc(100 * 120, sizeof(int))};
    struct grid other = {100, 120, calloc(100 * 120, sizeof(int))};
    int seed = 5;
    for (int row = 0; row < grid.rows; row++) {
        for (int column = 0; column < grid.columns; column++) {
            seed = (seed * 1103 + 12345) % 65521;
            if (seed % 3 == 0)
                *at(&grid, row, column) = 1;
        }
    }
    printf("%d generations:", 2 * generations);
    for (int step = 1; step <= generations; step++) {
        // Two generations make one step, so the newest state is back in grid whenever it is
        // counted, and no copying or swapping is needed.
        generation(&grid, &other);
        generation(&other, &grid);
        // The number of steps must be at least 4, or the divisor would be 0. With 400 steps a
        // count is printed after every 100.
        if (step % (generations / 4) == 0)
            printf(" %d", living(&grid));
    }
    printf("\n");
    free(grid.cells);
    free(other.cells);
}

int main(void)
{
    report(4);
    report(400);
    return 0;
}
