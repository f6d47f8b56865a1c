/* The floor a command-line call is measured against: a C program that reads
 * one file whole and prints one line about it (its size and the byte sum),
 * linked with nothing but the C library. */
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kelmarin_floor FILE\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) {
    perror(argv[1]);
    return 1;
  }
  static unsigned char buffer[1 << 16];
  unsigned long size = 0, sum = 0;
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
    for (size_t i = 0; i < got; ++i) sum += buffer[i];
    size += got;
  }
  fclose(file);
  printf("%s: %lu bytes, sum %lu\n", argv[1], size, sum);
  return 0;
}
