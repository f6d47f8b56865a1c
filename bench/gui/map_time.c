/* Process start to its first window mapped by the X server, two programs
 * side by side: each round starts one and then the other, and times each
 * from posix_spawn until the server reports a top-level window mapped (a
 * MapNotify on the root window, seen the moment it happens, with no
 * polling). Once the window is there and has had time to paint, the peak
 * resident memory is read, and the program is ended. Prints min/median/max
 * milliseconds of each and of their ratio, and of the peak memory in MB of
 * each and of its ratio.
 *   kelmarin_map_time ROUNDS COMMAND... -- COMMAND...
 * DISPLAY names the X server; nothing else may map windows on it meanwhile. */
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "../timing.h"

static double peak_mb(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* f = fopen(path, "r");
  double kb = 0;
  if (f == NULL) return 0;
  while (fgets(line, sizeof line, f) != NULL)
    if (strncmp(line, "VmHWM:", 6) == 0) kb = atof(line + 6);
  fclose(f);
  return kb / 1024;
}

/* Milliseconds to the first top-level window mapped; the peak memory in *mb. */
static double run_once(xcb_connection_t* x, char** argv, double* mb) {
  const double start = now_ms();
  const pid_t pid = spawn_quiet(argv);
  double mapped = -1;
  struct pollfd readable = {xcb_get_file_descriptor(x), POLLIN, 0};
  while (mapped < 0) {
    xcb_generic_event_t* event = xcb_poll_for_event(x);
    if (event == NULL) {
      if (xcb_connection_has_error(x)) {
        fprintf(stderr, "the X connection broke\n");
        exit(1);
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        fprintf(stderr, "%s ended (status %d) before its window was mapped\n", argv[0], status);
        exit(1);
      }
      poll(&readable, 1, 100); /* wakes the moment the server writes */
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const xcb_map_notify_event_t* map = (const xcb_map_notify_event_t*)event;
      if (!map->override_redirect) mapped = now_ms() - start;
    }
    free(event);
  }
  usleep(300 * 1000); /* the first paint, before the peak is read */
  *mb = peak_mb(pid);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return mapped;
}

static void report(const char* name, const char* unit, double* v, int n) {
  char label[64];
  snprintf(label, sizeof label, "  %-20s %-3s", name, unit);
  report_spread(label, v, n);
}

static const char* base(const char* path) { return strrchr(path, '/') ? strrchr(path, '/') + 1 : path; }

int main(int argc, char** argv) {
  int split = 2;
  while (split < argc && strcmp(argv[split], "--") != 0) ++split;
  const int rounds = argc > 1 ? atoi(argv[1]) : 0;
  if (argc < 5 || split >= argc - 1 || rounds < 1) {
    fprintf(stderr, "usage: %s ROUNDS COMMAND... -- COMMAND...\n", argv[0]);
    return 2;
  }
  argv[split] = NULL;
  char** first = argv + 2;
  char** second = argv + split + 1;
  xcb_connection_t* x = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(x)) {
    fprintf(stderr, "cannot connect to the X server\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);
  double* a = malloc(sizeof(double) * (size_t)rounds * 6);
  double *b = a + rounds, *ratio = b + rounds, *amb = ratio + rounds, *bmb = amb + rounds, *mbratio = bmb + rounds;
  double ignored;
  run_once(x, first, &ignored); /* warm the caches */
  run_once(x, second, &ignored);
  for (int i = 0; i < rounds; ++i) {
    a[i] = run_once(x, first, &amb[i]);
    b[i] = run_once(x, second, &bmb[i]);
    ratio[i] = a[i] / b[i];
    mbratio[i] = amb[i] / bmb[i];
  }
  printf("start-up to the mapped window over %d pairs of runs:\n", rounds);
  report(base(first[0]), "ms", a, rounds);
  report(base(second[0]), "ms", b, rounds);
  report("ratio", "", ratio, rounds);
  report(base(first[0]), "MB", amb, rounds);
  report(base(second[0]), "MB", bmb, rounds);
  report("memory ratio", "", mbratio, rounds);
  xcb_disconnect(x);
  free(a);
  return 0;
}
