/* Process start to exit of two commands, side by side: each round starts
 * one and then the other (posix_spawn, output to /dev/null) and waits for
 * it; prints min/median/max milliseconds of each and of their ratio.
 *   kelmarin_start_time ROUNDS COMMAND... -- COMMAND... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>

#include "../timing.h"

static double run_once(char** argv) {
  const double start = now_ms();
  const pid_t pid = spawn_quiet(argv);
  int status = 0;
  waitpid(pid, &status, 0);
  const double end = now_ms();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    exit(1);
  }
  return end - start;
}

static void report(const char* name, double* v, int n) {
  char label[64];
  snprintf(label, sizeof label, "%-24s", name);
  report_spread(label, v, n);
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s ROUNDS COMMAND... -- COMMAND...\n", argv[0]);
    return 2;
  }
  const int rounds = atoi(argv[1]);
  char** first = argv + 2;
  int split = 2;
  while (split < argc && strcmp(argv[split], "--") != 0) ++split;
  if (split >= argc - 1 || rounds < 1) {
    fprintf(stderr, "usage: %s ROUNDS COMMAND... -- COMMAND...\n", argv[0]);
    return 2;
  }
  argv[split] = NULL;
  char** second = argv + split + 1;
  double* a = malloc(sizeof(double) * (size_t)rounds);
  double* b = malloc(sizeof(double) * (size_t)rounds);
  double* ratio = malloc(sizeof(double) * (size_t)rounds);
  for (int i = 0; i < 3; ++i) {
    run_once(first);
    run_once(second);
  } /* warm the caches */
  for (int i = 0; i < rounds; ++i) {
    a[i] = run_once(first);
    b[i] = run_once(second);
    ratio[i] = a[i] / b[i];
  }
  printf("%d rounds, milliseconds from start to exit\n", rounds);
  report(strrchr(first[0], '/') ? strrchr(first[0], '/') + 1 : first[0], a, rounds);
  report(strrchr(second[0], '/') ? strrchr(second[0], '/') + 1 : second[0], b, rounds);
  report("ratio, round by round", ratio, rounds);
  return 0;
}
