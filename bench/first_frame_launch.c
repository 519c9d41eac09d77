// Starts a program with first_frame_probe preloaded and prints what the probe wrote: the
// milliseconds from exec to the program's first frame shown (and, with FIRST_FRAME_STAGES=1,
// its stages). The clock is read in the child just before execve, so the fork is not counted.
//   first_frame_launch PROBE.so PROGRAM [ARGS...]
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: first_frame_launch PROBE.so PROGRAM [ARGS...]\n");
    return 2;
  }
  char out[] = "/tmp/first-frame-XXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) {
    perror("first_frame_launch: mkstemp");
    return 1;
  }
  close(fd);
  pid_t child = fork();
  if (child < 0) {
    perror("first_frame_launch: fork");
    return 1;
  }
  if (child == 0) {
    setenv("LD_PRELOAD", argv[1], 1);
    setenv("FIRST_FRAME_OUT", out, 1);
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char t0[32];
    snprintf(t0, sizeof t0, "%lld", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    setenv("FIRST_FRAME_T0_NS", t0, 1);
    execvp(argv[2], argv + 2);
    perror("first_frame_launch: exec");
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  FILE* f = fopen(out, "r");
  int shown = 0;
  if (f) {
    char line[512];
    while (fgets(line, sizeof line, f)) {
      fputs(line, stdout);
      if (strncmp(line, "first_frame_ms", 14) == 0) shown = 1;
    }
    fclose(f);
  }
  unlink(out);
  if (!shown) {
    fprintf(stderr, "first_frame_launch: %s ended (status %d) before showing a frame\n", argv[2], status);
    return 1;
  }
  return 0;
}
