/* Process start to exit of two commands, side by side: each round starts
 * one and then the other (posix_spawn, output to /dev/null) and waits for
 * it; prints min/median/max milliseconds of each and of their ratio.
 *   kelmarin_start_time ROUNDS COMMAND... -- COMMAND... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static double run_once(char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = now_ms();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
    perror(argv[0]);
    exit(1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double end = now_ms();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    exit(1);
  }
  return end - start;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

/* Sorts v. */
static void report(const char* name, double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, compare);
  printf("%-24s min %8.3f  median %8.3f  max %8.3f\n", name, v[0], v[n / 2], v[n - 1]);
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
  for (int i = 0; i < 3; ++i) { run_once(first); run_once(second); }  /* warm the caches */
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
