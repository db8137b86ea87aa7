/* Spigot: the digits of e, one at a time, from a mixed-radix array of
   remainders, and a count of each digit, all in main's own loops. */
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  int digits = 6000;
  int *remainders = malloc(sizeof(int) * (digits + 1));
  for (int i = 0; i <= digits; i++) remainders[i] = 1;
  int counts[10] = {0};
  char first[31];
  int sum = 0;
  for (int d = 1; d <= digits; d++) {
    int carry = 0;
    for (int i = digits; i >= 0; i--) {
      int x = remainders[i] * 10 + carry;
      remainders[i] = x % (i + 2);
      carry = x / (i + 2);
    }
    counts[carry]++;
    sum += carry;
    if (d <= 30) first[d - 1] = (char)('0' + carry);
  }
  first[30] = 0;
  printf("e = 2.%s...\n", first);
  printf("counts");
  for (int k = 0; k <= 9; k++) printf(" %d", counts[k]);
  printf("\n");
  printf("digit sum of %d digits: %d\n", digits, sum);
  free(remainders);
  return 0;
}
