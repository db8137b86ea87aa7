// Kernels: estimates a density at points of a line by adding a small kernel
// function of the distance to every sample, then smooths it by relaxation.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

// Gives 1 at distance 0, 0.5 at 1 and 0.2 at 2. It falls off slowly and has no cutoff, so density
// must visit all samples for each point.
static double kernel(double distance)
{
    return 1.0 / (1.0 + distance * distance);
}

// The weights add up to 1, so a run of equal values is left as it is.
static double blend(double left, double middle, double right)
{
    return 0.25 * left + 0.5 * middle + 0.25 * right;
}

static double *samples(int count)
{
    double *xs = malloc(count * sizeof *xs);
    int seed = 7;
    for (int i = 0; i < count; i++) {
        seed = (seed * 1103 + 12345) % 65521;
        // The seed is at most 65520, so the samples lie from 0 to just below 10, the same stretch
        // that density covers.
        xs[i] = seed / 6552.1;
    }
    return xs;
}

// The points are spaced 10 / points apart from 0, and 10 itself is left out. The caller frees the
// result.
static double *density(const double *xs, int count, int points)
{
    double *result = malloc(points * sizeof *result);
    for (int p = 0; p < points; p++) {
        double at = p * 10.0 / points;
        double total = 0.0;
        for (int j = 0; j < count; j++)
            total = total + kernel(at - xs[j]);
        result[p] = total;
    }
    return result;
}

static void smooth(double *values, int count, int sweeps)
{
    int last = count - 1;
    // A sweep must read only values of the sweep before. Written in place, values[i - 1] would
    // already be blended when values[i] needs it.
    double *work = malloc(count * sizeof *work);
    for (int sweep = 1; sweep <= sweeps; sweep++) {
        // The two end points have one neighbour each, so they are carried over unchanged.
        work[0] = values[0];
        work[last] = values[last];
        for (int i = 1; i < last; i++)
            work[i] = blend(values[i - 1], values[i], values[i + 1]);
        for (int i = 0; i <= last; i++)
            values[i] = work[i];
    }
    free(work);
}

static void report(int count, int points, int sweeps)
{
    double *xs = samples(count);
    double *values = density(xs, count, points);
    smooth(values, points, sweeps);
    int peak = 0;
    double sum = 0.0;
    for (int p = 0; p < points; p++) {
        if (values[p] > values[peak])
            peak = p;
        sum = sum + values[p];
    }
    printf("%d samples at %d points: peak at %d, mass %.0f\n", count, points, peak,
           floor(sum * 1000.0));
    free(xs);
    free(values);
}

int main(void)
{
    report(10, 10, 1);
    report(12000, 12000, 3000);
    return 0;
}
