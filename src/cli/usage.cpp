#include "cli/usage.h"

#include <algorithm>
#include <cstddef>

#include "cli/listing.h"
#include "cli/run.h"

namespace kelmarin::cli {
namespace {

// The optimal string alignment distance: edits of one letter each, and a
// swap of two neighbours (the commonest slip of typing) counted as one.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> rows(3 * columns);
  auto at = [&](std::size_t row, std::size_t column) -> std::size_t& { return rows[(row % 3) * columns + column]; };
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    at(i, 0) = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) best = std::min(best, at(i - 2, j - 2) + 1);
      at(i, j) = best;
    }
  }
  return at(a.size(), b.size());
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

void AddCommonOptionsBelow(CLI::App& command) {
  const std::vector<CLI::App*> below = command.get_subcommands([](CLI::App*) { return true; });
  if (below.empty()) {
    CommonOptions& options = TheCommonOptions();
    command.add_flag("-q,--quiet", options.quiet, "Print no warnings and no progress; failures are still printed");
    if (command.get_option_no_throw("--output") != nullptr)
      command.add_flag("--force-terminal", options.forceTerminal,
                       "Write a result to standard output (-o -) even when that is a terminal");
    return;
  }
  for (CLI::App* sub : below) AddCommonOptionsBelow(*sub);
}

}  // namespace

std::string NearestName(std::string_view word, const std::vector<std::string>& names) {
  std::string nearest;
  std::size_t best = 0;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(word, name);
    if (nearest.empty() || distance < best) {
      nearest = name;
      best = distance;
    }
  }
  if (nearest.empty()) return nearest;
  if (best <= std::max<std::size_t>(1, nearest.size() / 3)) return nearest;
  for (const std::string& name : names)
    if (!word.empty() && name.size() > word.size() && name.compare(0, word.size(), word) == 0) return name;
  return {};
}

void AddCommonOptions(CLI::App& app) {
  TheCommonOptions() = CommonOptions{};
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) AddCommonOptionsBelow(*command);
}

void CheckCommandWords(const CLI::App& app, int argc, char** argv) {
  const CLI::App* at = &app;
  std::string path;  // the commands followed so far, as typed: "trd "
  for (int i = 1;; ++i) {
    const std::vector<std::string> names = CommandNames(*at);
    if (names.empty()) return;
    if (i >= argc) {
      if (at == &app) throw UsageError("a command is needed: " + Listed(names));
      throw UsageError(path + "needs a command: " + Listed(names));
    }
    const std::string_view word = argv[i];
    if (word.empty() || word[0] == '-') return;
    const CLI::App* next = nullptr;
    for (const CLI::App* command : at->get_subcommands([](const CLI::App*) { return true; }))
      if (command->get_name() == word) next = command;
    if (next == nullptr) {
      const std::string nearest = NearestName(word, names);
      std::string text = "\"" + path + TerminalText(word) + "\" is no command";
      if (nearest.empty()) {
        text += "; the commands";
        if (!path.empty()) text.append(" of ").append(path, 0, path.size() - 1);
        text.append(" are ").append(Listed(names));
      } else {
        text.append("; did you mean \"").append(path).append(nearest).append("\"?");
      }
      throw UsageError(text);
    }
    path += std::string(word) + " ";
    at = next;
  }
}

}  // namespace kelmarin::cli
