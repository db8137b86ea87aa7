/* Rules: a mid-size program of many small checks and conversions, each called
   a few hundred times on inputs of its own, as an application's rules are. */
#include <stdio.h>
#include <string.h>

/* Small integer functions that share no state are exercised by four drivers, which main runs one
   after another. A driver turns its loop counter into a pseudo-random input below 100000, with a
   salt of its own, adds up what its functions return and prints a single line. The functions that
   peel digits with % and / stop at zero, so zero counts as having no digits. */
static int DigitSum(int n) {
  int sum = 0;
  for (int rest = n; rest > 0; rest /= 10) sum += rest % 10;
  return sum;
}

static int Reversed(int n) {
  int result = 0;
  /* Trailing zeros vanish: 120 becomes 21, so it is no palindrome. */
  for (int rest = n; rest > 0; rest /= 10) result = result * 10 + rest % 10;
  return result;
}

static int IsPalindrome(int n) { return Reversed(n) == n; }

static int Gcd(int a, int b) {
  /* When a is smaller the first round just exchanges the two: 12, 18 becomes 18, 12, then 12, 6,
     then 6, 0. */
  while (b != 0) {
    int t = a % b;
    a = b;
    b = t;
  }
  return a;
}

static int IsPrime(int n) {
  if (n < 2) return 0;
  /* A composite number has a divisor no larger than its square root, so the search can stop there. */
  for (int d = 2; d * d <= n; d++)
    if (n % d == 0) return 0;
  return 1;
}

static int CollatzSteps(int n) {
  int steps = 0;
  /* The cap of 300 bounds the loop. Starting from 6 takes 8 steps; starting from 1 takes none. */
  for (int x = n; x > 1 && steps < 300; steps++) x = x % 2 == 0 ? x / 2 : 3 * x + 1;
  return steps;
}

static int Bits(int n) {
  int count = 0;
  for (int rest = n; rest > 0; rest /= 2) count += rest % 2;
  return count;
}

static int PowMod(int base, int exponent, int modulus) {
  int result = 1, b = base % modulus;
  /* At each turn result times b to the power e stays the same modulo modulus. For 3 to the 5th,
     result becomes 3, b goes 9 then 81, and the last turn gives 243. The modulus must be small
     enough for b * b to fit an int. */
  for (int e = exponent; e > 0; e /= 2) {
    if (e % 2 == 1) result = result * b % modulus;
    b = b * b % modulus;
  }
  return result;
}

static int Isqrt(int n) {
  if (n < 2) return n;
  int x = n, y = (x + 1) / 2;
  /* Newton's method descends from above and stops once the guess no longer shrinks. For 10 the
     guesses are 10, 5, 3, and the next is 3 again, so 3 is returned. */
  while (y < x) {
    x = y;
    y = (x + n / x) / 2;
  }
  return x;
}

static int Clamp(int n, int low, int high) { return n < low ? low : n > high ? high : n; }

static int Fizz(int n) {
  /* This test must come first, because multiples of 15 also pass the two below. */
  if (n % 15 == 0) return 15;
  if (n % 5 == 0) return 5;
  if (n % 3 == 0) return 3;
  return n % 7;
}

static int Grade(int score) {
  if (score >= 90) return 4;
  if (score >= 80) return 3;
  if (score >= 70) return 2;
  if (score >= 60) return 1;
  return 0;
}

/* By this rule 2000 is a leap year and 1900 is not. */
static int IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

static int DaysInMonth(int month, int year) {
  switch (month) {
    case 2: return IsLeap(year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

static int DayOfYear(int day, int month, int year) {
  int total = day;
  for (int m = 1; m <= month - 1; m++) total += DaysInMonth(m, year);
  return total;
}

/* Zeller's congruence: 0 is Saturday. */
static int Weekday(int day, int month, int year) {
  int m = month, y = year;
  /* January and February count as months 13 and 14 of the year before, which puts the leap day
     last. For 1 January 2000 the sum is 1 + 36 + 99 + 24 + 4 + 95 = 259, a multiple of 7, hence
     Saturday. */
  if (m < 3) {
    m += 12;
    y -= 1;
  }
  int k = y % 100, j = y / 100;
  return (day + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;
}

static int LuhnValid(int n) {
  int sum = 0, second = 0;
  for (int rest = n; rest > 0; rest /= 10) {
    int digit = rest % 10;
    /* Every second digit from the right is doubled, and subtracting 9 equals adding the two digits
       of the product: 7 gives 14, then 5. So 18 is valid, as 8 + 2 is 10. */
    if (second) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    second = !second;
  }
  return sum % 10 == 0;
}

static int RomanLength(int n) {
  /* Values must descend, with the subtractive pairs as entries of their own worth two letters.
     1994 takes 1000, 900, 90 and 4, giving 1 + 2 + 2 + 2 = 7. */
  const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  const int letters[] = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1};
  int rest = n, length = 0;
  for (int i = 0; i <= 12; i++) {
    while (rest >= values[i]) {
      rest -= values[i];
      length += letters[i];
    }
  }
  return length;
}

static int Mix(int n) {
  int h = n % 65521;
  for (int round = 1; round <= 3; round++) h = (h * 31 + 7 * round) % 65521;
  return h;
}

static int MostCommonDigit(int n) {
  int counts[10] = {0};
  for (int rest = n; rest > 0; rest /= 10) counts[rest % 10]++;
  int best = 0;
  /* The strict comparison gives ties to the smaller digit. */
  for (int d = 1; d <= 9; d++)
    if (counts[d] > counts[best]) best = d;
  return best;
}

static int TextWidth(int n) {
  char text[32];
  return snprintf(text, sizeof text, "%d", n) + snprintf(text, sizeof text, "%d", n * 3);
}

static void Padded(int n, int width, char* text) {
  int length = sprintf(text, "%d", n);
  if (length < width) {
    /* Source and destination may overlap, so memmove is required; the extra byte carries the
       terminator. With width 6, 42 becomes 000042, and text needs room for seven bytes. */
    memmove(text + width - length, text, (size_t)length + 1);
    memset(text, '0', (size_t)(width - length));
  }
}

static int CountChar(const char* text, char c) {
  int count = 0;
  for (; *text; text++) count += *text == c;
  return count;
}

static int Input(int i, int salt) { return (i * 7919 + salt * 104729 + 13) % 100000; }

static void RunNumbers(int rounds) {
  int total = 0;
  for (int i = 0; i < rounds; i++) {
    int n = Input(i, 1);
    total += DigitSum(n) + Bits(n) + Isqrt(n) + Fizz(n) + CollatzSteps(n % 1000 + 1);
    if (IsPalindrome(n)) total += 100;
    if (IsPrime(n)) total += 7;
    total = (total + Gcd(n, i + 1) + PowMod(3, n, 1009) + Clamp(n % 1000, 100, 900)) % 1000003;
  }
  printf("numbers: %d\n", total);
}

static void RunDates(int rounds) {
  int total = 0;
  for (int i = 0; i < rounds; i++) {
    int n = Input(i, 2);
    int year = 1900 + n % 400, month = n % 12 + 1;
    /* The remainder runs from 0 to one less than the month's length, so the day exists in that
       month. */
    int day = n % DaysInMonth(month, year) + 1;
    total += DayOfYear(day, month, year) + Weekday(day, month, year);
    if (IsLeap(year)) total += 1;
  }
  printf("dates: %d\n", total);
}

static void RunCodes(int rounds) {
  int total = 0;
  for (int i = 0; i < rounds; i++) {
    int n = Input(i, 3);
    if (LuhnValid(n)) total += 11;
    total += RomanLength(n % 4000) + Mix(n) + MostCommonDigit(n) + Grade(n % 101);
    total %= 1000003;
  }
  printf("codes: %d\n", total);
}

static void RunText(int rounds) {
  int total = 0;
  char last[32] = "";
  for (int i = 0; i < rounds; i++) {
    int n = Input(i, 4);
    Padded(n, 6, last);
    total += TextWidth(n) + CountChar(last, '0') + CountChar(last, '7');
  }
  printf("text: %d %s\n", total, last);
}

int main(void) {
  int rounds = 400;
  RunNumbers(rounds);
  RunDates(rounds);
  RunCodes(rounds);
  RunText(rounds);
  return 0;
}
