// Where the commands put their results and in which form: one file named by
// -o, or a folder where each input's result takes the input's own name; a
// screen written plain or as Hobeta (chosen by --to or by the extension);
// and the guard that no input is overwritten and no result written twice.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/run.h"
#include "model/screen.h"

namespace kelmarin::cli {

enum class ScreenFormat { Plain, Hobeta };

// "scr" or "$c": the extension Save As gives each format.
std::string FormatExtension(ScreenFormat format);
// By the path's extension, in any letter case: .scr plain, .$c Hobeta.
std::optional<ScreenFormat> FormatOfPath(const std::string& path);
// The value of --to: "scr" or "hobeta".
std::optional<ScreenFormat> FormatNamed(const std::string& name);

// The bytes of a screen file: the screen, after the Hobeta header built for
// path when the format is Hobeta.
std::vector<std::uint8_t> ScreenFileBytes(ScreenFormat format, const ScreenImage& screen, const std::string& path);

struct OutputPlan {
  bool folder = false;
  std::string path;
  // The folder path joined with a file name.
  std::string In(const std::string& name) const;
};

// -o for this many results: a folder when there are several or may be
// (severalAlways), or when it names a folder or ends in a slash, else one
// file. A missing folder is made. Throws UsageError for an empty name and for
// several results and a file; false with error when the folder cannot be made.
bool PlanOutput(const std::string& output, std::size_t results, OutputPlan& plan, std::string& error,
                bool severalAlways = false);

// How an input goes into a folder without --to: in the other format
// (convert) or in its own (apply); entries go out plain either way.
enum class FolderFormat { Other, Same };

struct ScreenTarget {
  std::string path;
  ScreenFormat format = ScreenFormat::Plain;
};

// The file one input's screen goes to. For a single file the format is
// --to's, with its extension added as Save As adds it, or else the file's
// extension's (the caller has checked that it has one).
ScreenTarget TargetFor(const OutputPlan& plan, const ScreenInput& input, std::optional<ScreenFormat> to,
                       FolderFormat rule);

// Throws UsageError when a single output file has neither --to nor a known extension.
void RequireKnownFormat(const OutputPlan& plan, std::optional<ScreenFormat> to);

// Writes results, refusing a path that is one of the inputs read in this
// run or that an earlier result of the run went to.
class OutputWriter {
 public:
  explicit OutputWriter(Run& run) : run_(run) {}
  void AddInput(const std::string& path) { inputs_.push_back(path); }
  // false after reporting the failure against what.
  bool Write(const std::string& what, const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts);

 private:
  Run& run_;
  std::vector<std::string> inputs_;
  std::set<std::string> written_;
};

}  // namespace kelmarin::cli
