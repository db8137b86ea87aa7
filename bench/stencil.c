// Stencils: relaxes a grid of doubles held in one array toward its edges,
// evaluates a polynomial at many points by Horner's rule, and takes dot
// products, each inner loop calling a small function.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Three numeric kernels run in sequence: repeated smoothing of a square grid whose border stays
// fixed, a polynomial sampled at evenly spaced points, and dot products over those samples. The
// grid is one array in row order, so a neighbour above or below lies one side length away. The
// samples become both operands of the dot product, and printing the sums at the end makes use of
// all the results.
static double average(double north, double south, double east, double west) {
  return (north + south + east + west) * 0.25;
}

static double horner(double total, double coefficient, double x) { return total * x + coefficient; }

static double relax(double* grid, int side) {
  double largest = 0.0;
  // Border cells are only read, never written. Updating in place means the cells above and to the
  // left already hold this sweep's values, so the visiting order affects the result.
  for (int row = 1; row <= side - 2; row++) {
    for (int column = 1; column <= side - 2; column++) {
      // With side 6, row 2 and column 3 give 15, between 9 above and 21 below.
      int here = row * side + column;
      double fresh = average(grid[here - side], grid[here + side], grid[here + 1], grid[here - 1]);
      double change = fabs(fresh - grid[here]);
      if (change > largest) largest = change;
      grid[here] = fresh;
    }
  }
  return largest;
}

static double polynomial(const double* coefficients, int count, double x) {
  double total = 0.0;
  // Coefficients come highest power first: 2, 3, 4 at x = 10 runs 2, 23, 234.
  for (int i = 0; i < count; i++) total = horner(total, coefficients[i], x);
  return total;
}

static double dot(const double* a, const double* b, int count) {
  double sum = 0.0;
  for (int i = 0; i < count; i++) {
    double product = a[i] * b[i];
    sum = sum + product;
  }
  return sum;
}

static void report(int side, int sweeps, int points) {
  double* grid = calloc((size_t)side * side, sizeof(double));
  for (int i = 0; i < side; i++) {
    grid[i] = 100.0;
    // The side columns between these two rows keep the zeros from calloc.
    grid[(side - 1) * side + i] = 50.0;
  }
  double change = 0.0;
  // Only the last sweep's largest change is kept.
  for (int sweep = 1; sweep <= sweeps; sweep++) change = relax(grid, side);
  double coefficients[16];
  for (int i = 0; i <= 15; i++) coefficients[i] = 1.0 / (i + 1);
  double* values = malloc(sizeof(double) * points);
  // The cast avoids integer division, and x covers 0 up to but not including 1.
  for (int p = 0; p < points; p++) values[p] = polynomial(coefficients, 16, (double)p / points);
  double heat = 0.0;
  for (int i = 0; i < side * side; i++) heat = heat + grid[i];
  double energy = 0.0;
  for (int round = 1; round <= 20; round++) energy = energy + dot(values, values, points);
  printf("%d by %d, %d sweeps: heat %.0f, last change %.0f, energy %.0f\n", side, side, sweeps,
         floor(heat * 1000.0), floor(change * 1000000.0), floor(energy));
  free(grid);
  free(values);
}

int main(void) {
  report(6, 2, 10);
  report(300, 2000, 200000);
  return 0;
}
