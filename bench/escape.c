// Escape: makes lines of pseudo-random characters one character at a time,
// writes each line out with its special characters as entities and every
// other character taken on its own and appended, and counts the words of the
// result by its blanks.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
  char* bytes;
  size_t length, capacity;
} Text;

static void Append(Text* text, const char* bytes, size_t length) {
  if (text->length + length + 1 > text->capacity) {
    text->capacity = (text->length + length + 1) * 2;
    text->bytes = realloc(text->bytes, text->capacity);
  }
  memcpy(text->bytes + text->length, bytes, length);
  text->length += length;
  text->bytes[text->length] = 0;
}

static void Escape(const Text* text, Text* result) {
  result->length = 0;
  for (size_t i = 0; i < text->length; ++i) {
    switch (text->bytes[i]) {
      case '<': Append(result, "&lt;", 4); break;
      case '>': Append(result, "&gt;", 4); break;
      case '&': Append(result, "&amp;", 5); break;
      default: Append(result, text->bytes + i, 1);
    }
  }
}

static int Blanks(const Text* text) {
  int count = 0;
  for (size_t i = 0; i < text->length; ++i) count += text->bytes[i] == ' ';
  return count;
}

static void Report(int rounds, int lines, int width) {
  const char* alphabet = "abcdefgh ijklmnop <qrstu> vwxyz & ABCDEFGH 0123456789";
  const int size = (int)strlen(alphabet);
  int seed = 7;
  long long length = 0, words = 0, checksum = 0;
  Text text = {0}, last = {0};
  for (int round = 1; round <= rounds; ++round) {
    for (int line = 1; line <= lines; ++line) {
      text.length = 0;
      for (int i = 1; i <= width; ++i) {
        seed = (seed * 1103 + 12345) % 65521;
        Append(&text, alphabet + seed % size, 1);
      }
      Escape(&text, &last);
      length += (long long)last.length;
      words += Blanks(&last);
      checksum = (checksum * 31 + (unsigned char)last.bytes[round % last.length]) % 1000003;
    }
  }
  printf("%s\n", last.bytes);
  printf("%d lines: %lld characters, %lld blanks, checksum %lld\n", rounds * lines, length, words,
         checksum);
  free(text.bytes);
  free(last.bytes);
}

int main(void) {
  Report(1, 1, 20);
  Report(400, 250, 80);
  return 0;
}
