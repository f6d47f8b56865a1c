/* What the C timers of bench/ share: the clock, starting a program with its
 * output thrown away, and min/median/max of a set of figures. */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

extern char** environ;

static inline double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Starts argv with standard output and error on /dev/null; exits on failure. */
static inline pid_t spawn_quiet(char** argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
    perror(argv[0]);
    exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

static inline int compare_doubles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

/* Sorts v, then prints its min, median and max after the label. */
static inline void report_spread(const char* label, double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, compare_doubles);
  printf("%s min %8.3f  median %8.3f  max %8.3f\n", label, v[0], v[n / 2], v[n - 1]);
}
