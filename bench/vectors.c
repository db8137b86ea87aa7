// Vectors: moves bodies by vectors that are objects of their own, each step
// making new vectors for every sum and product and dropping the old ones, and
// keeps a trail of labelled marks whose oldest are dropped as new ones come.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct {
  double x, y;
} Vec;

typedef struct Mark {
  const char* label;
  Vec at;
  struct Mark* previous;
} Mark;

static Vec Plus(Vec a, Vec b) { return (Vec){a.x + b.x, a.y + b.y}; }
static Vec Scaled(Vec a, double factor) { return (Vec){a.x * factor, a.y * factor}; }

static void Drop(Mark* mark) {
  while (mark) {
    Mark* previous = mark->previous;
    free(mark);
    mark = previous;
  }
}

static void Report(int bodies, int steps) {
  Vec* positions = malloc(sizeof(Vec) * (size_t)bodies);
  Vec* velocities = malloc(sizeof(Vec) * (size_t)bodies);
  for (int i = 0; i < bodies; ++i) {
    positions[i] = (Vec){i + 1, 0};
    velocities[i] = (Vec){0, 1.0 / (i + 1)};
  }
  const Vec gravity = {0, -0.001};
  Mark* trail = NULL;
  int marks = 0;
  for (int s = 1; s <= steps; ++s) {
    for (int i = 0; i < bodies; ++i) {
      velocities[i] = Plus(velocities[i], Scaled(gravity, 0.5));
      positions[i] = Plus(positions[i], Scaled(velocities[i], 0.01));
      if (positions[i].y < 0) {
        velocities[i] = (Vec){velocities[i].x, -velocities[i].y};
        Mark* mark = malloc(sizeof(Mark));
        *mark = (Mark){"b", positions[i], trail};
        trail = mark;
        ++marks;
        if (marks % 8 == 0) {
          Drop(trail->previous);
          trail->previous = NULL;
        }
      }
    }
  }
  double sumX = 0, sumY = 0;
  for (int i = 0; i < bodies; ++i) {
    sumX += positions[i].x;
    sumY += positions[i].y;
  }
  printf("%d bodies, %d steps: %d bounces, centre %.0f %.0f\n", bodies, steps, marks,
         round(sumX / bodies * 1000), round(sumY / bodies * 1000));
  Drop(trail);
  free(positions);
  free(velocities);
}

int main(void) {
  Report(3, 10);
  Report(100, 20000);
  return 0;
}
