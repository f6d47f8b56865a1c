// kelmarin-cli: the editor's screen files, operations and pictures from the
// command line, through the same core functions as the window.
#include <csignal>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  // A file-size limit then fails the write that meets it, which is reported
  // and cleaned up, instead of killing the process part way.
  std::signal(SIGXFSZ, SIG_IGN);
  return kelmarin::cli::RunCommandLine(argc, argv);
}
