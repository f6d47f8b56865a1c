#include "cli/batch.h"

#include <sched.h>

#include <algorithm>

#include "files/file_io.h"

namespace kelmarin::cli {

const char* const kResultNamesHelp =
    "In a folder each result takes its input's name and the extension of its format: a file's name without its "
    "extension, an entry's name. When the call names entries of several containers, an entry's result takes the "
    "container's name, an underscore and the entry's name (game.trd:LOADING becomes game_LOADING.scr). --name "
    "TEMPLATE names results otherwise, its fields in braces: {name} the name just described, {base} the file read "
    "without its folder and extension (the container's, for an entry), {container} the same for an entry and "
    "nothing for a file, {entry} the entry's name and {index} its catalogue index (nothing for a file), {n} the "
    "result's place in the call from 1; {{ and }} are braces. Two results of one call never share a name: the second "
    "fails, naming the first. An output that exists is replaced, or kept with -n.";

void AddInputListOptions(CLI::App& command, BatchOptions& options) {
  command
      .add_option("--inputs", options.inputList,
                  "Read more inputs from FILE (- for standard input), one a line, after those given as arguments")
      ->type_name("FILE");
  command.add_flag("-0,--null", options.nul, "The --inputs list is separated by NUL bytes (find -print0), not lines");
}

void AddJobsOption(CLI::App& command, BatchOptions& options) {
  command
      .add_option("-j,--jobs", options.jobs,
                  "Work on N inputs at once; 0, the default, for every core this process may use. Messages and "
                  "outputs come in the order of the inputs whatever N is")
      ->check(CLI::Range(0, 1024))
      ->type_name("N");
}

void AddOutputNameOptions(CLI::App& command, BatchOptions& options) {
  command
      .add_option("--name", options.nameTemplate,
                  "Name each result in the folder by TEMPLATE: {name}, {base}, {container}, {entry}, {index}, {n}")
      ->type_name("TEMPLATE");
  command.add_flag("-n,--no-clobber", options.noClobber,
                   "Keep an output that exists already, saying so on stderr; that is no failure");
}

void GatherInputs(BatchOptions& options, const char* noun) {
  if (!options.inputList.empty()) {
    if (IsStandardStream(options.inputList) && std::any_of(options.inputs.begin(), options.inputs.end(),
                                                           [](const std::string& a) { return IsStandardStream(a); }))
      throw UsageError("--inputs - reads the list from standard input; - cannot be an input as well");
    std::string error;
    if (!ReadInputList(options.inputList, options.nul, options.inputs, error)) throw UsageError(error);
  } else if (options.nul) {
    throw UsageError("-0 says how the --inputs list is separated; give --inputs FILE");
  }
  if (options.inputs.empty()) throw UsageError(std::string("no ") + noun + " given, as arguments or by --inputs");
}

void RequireFolderForNames(const BatchOptions& options, const OutputPlan& plan) {
  if (!options.nameTemplate.empty() && !plan.folder)
    throw UsageError("--name names results in a folder; -o " + plan.path + " is one file");
}

int JobsFor(int jobs, std::size_t items) {
  if (jobs <= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    jobs = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  }
  return static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(jobs), items)));
}

}  // namespace kelmarin::cli
