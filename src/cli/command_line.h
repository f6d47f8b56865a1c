// The whole of kelmarin-cli's command line: parsing it and running the
// command, as the program's main does and as tests do in-process.
#pragma once

namespace kelmarin::cli {

// The exit status for the arguments (argv[0] is the program's name).
int RunCommandLine(int argc, char** argv);

}  // namespace kelmarin::cli
