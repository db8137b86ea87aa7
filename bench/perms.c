// Permutations: walks every order of a row of numbers by swapping in place,
// scoring each order, and counts the subsets of a set of weights that reach a
// target by choosing and unchoosing them in a Boolean array.
#include <stdbool.h>
#include <stdio.h>

static void swap(int* values, int a, int b) {
  int kept = values[a];
  values[a] = values[b];
  values[b] = kept;
}

static int score_of(const int* values, int count) {
  int score = 0;
  for (int i = 0; i < count - 1; i++)
    if (values[i] < values[i + 1]) score += i + 1;
  return score;
}

static void permute(int* values, int count, int size, int* orders, int* best) {
  if (size == 1) {
    *orders += 1;
    int score = score_of(values, count);
    if (score > *best) *best = score;
    return;
  }
  for (int i = 0; i < size; i++) {
    permute(values, count, size - 1, orders, best);
    if (size % 2 == 0) swap(values, i, size - 1); else swap(values, 0, size - 1);
  }
}

static int subsets(const int* weights, bool* chosen, int count, int index, int left) {
  if (left == 0) return 1;
  if (index > count - 1 || left < 0) return 0;
  chosen[index] = true;
  int ways = subsets(weights, chosen, count, index + 1, left - weights[index]);
  chosen[index] = false;
  return ways + subsets(weights, chosen, count, index + 1, left);
}

static void report(int size, int count, int target) {
  int values[32], weights[64];
  bool chosen[64] = {false};
  for (int i = 0; i < size; i++) values[i] = (i * 7 + 3) % size;
  int orders = 0, best = 0;
  permute(values, size, size, &orders, &best);
  for (int i = 0; i < count; i++) weights[i] = 1 + (i * 37 + 11) % 23;
  int ways = subsets(weights, chosen, count, 0, target);
  printf("%d numbers: %d orders, best %d; %d weights: %d ways to %d\n", size, orders, best, count,
         ways, target);
}

int main(void) {
  report(4, 6, 10);
  report(10, 30, 140);
  return 0;
}
