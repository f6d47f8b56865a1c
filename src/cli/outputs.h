// Where the commands put their results and in which form: one file named by
// -o, or a folder where each input's result takes the input's own name; a
// screen written plain or as Hobeta (chosen by --to or by the extension);
// and the guard that no input is overwritten and no result written twice.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/inputs.h"
#include "cli/run.h"
#include "files/batch_write.h"
#include "files/formats.h"
#include "model/screen.h"

namespace kelmarin::cli {

// The formats results are written in are the table's (files/formats.h): --to
// names one by its toName, an output file's name by its extension.

struct OutputPlan {
  bool folder = false;
  bool standardOutput = false;  // -o -
  bool folderMissing = false;   // the folder is made when a result is written into it
  std::string path;
  // The folder path joined with a file name.
  std::string In(const std::string& name) const;
};

// -o for this many results: a folder when there are several or may be
// (severalAlways), or when it names a folder or ends in a slash, else one
// file; "-" is standard output, for one result. A missing folder is not
// made here but by the OutputWriter told of the plan, at its first write:
// a run that writes nothing leaves nothing behind. Throws UsageError for an
// empty name, for several results and a file, and for several results and
// "-".
void PlanOutput(const std::string& output, std::size_t results, OutputPlan& plan, bool severalAlways = false);

// How an input goes into a folder without --to: in the other format
// (convert) or in its own (apply); entries go out plain either way.
enum class FolderFormat { Other, Same };

struct ScreenTarget {
  std::string path;        // "-" for standard output
  std::string headerPath;  // the name a header is made for
  const ScreenFormat* format = &kDefaultScreenFormat;
};

// The file one input's screen goes to. For a single file the format is
// --to's, with its extension added as Save As adds it, or else the file's
// extension's (the caller has checked that it has one). Standard output
// takes the format a folder would, its Hobeta header named after the input.
// to is --to's format, nullptr without it.
ScreenTarget TargetFor(const OutputPlan& plan, const ScreenInput& input, const ScreenFormat* to, FolderFormat rule);
// The same for a result named ownName in a folder, which takes the format
// otherwise there without --to.
ScreenTarget TargetFor(const OutputPlan& plan, const std::string& ownName, const ScreenFormat* to,
                       const ScreenFormat& otherwise);

// Throws UsageError when a single output file has neither --to nor a known extension.
void RequireKnownFormat(const OutputPlan& plan, const ScreenFormat* to);

// The names results take in a folder, without the extension. By default
// the input's own name (the file's name without its extension, the entry's
// name); when the call names entries of several containers, an entry's
// result takes the container's name, an underscore and the entry's name
// (game_LOADING), so that entries of two containers never meet. A template
// (--name) puts fields in braces: {name} that default name, {base} the
// file read without its folder and extension (the container's, for an
// entry), {container} the same for an entry and nothing for a file, {entry}
// the entry's name and {index} its catalogue index (nothing for a file), {n}
// the result's place in the call from 1; {{ and }} are braces.
class ResultNames {
 public:
  // Throws UsageError for a template with an unknown field or an unclosed brace.
  // severalContainers: the call names entries of more than one container.
  ResultNames(const std::string& nameTemplate, bool severalContainers);
  // place: the input's place among the call's inputs, from 0.
  std::string For(const ScreenInput& input, std::size_t place) const;
  bool templated() const { return !template_.empty(); }

 private:
  std::string template_;
  bool severalContainers_ = false;
};

// Writes results, refusing a path that is one of the inputs read in this
// run or that an earlier result of the run went to. Each input is looked at
// once, as its file's (device, inode), so the checks cost the same for each
// of any number of files.
//
// With Mode::Batch (several results) the files are gathered into batches
// written by BatchWriter: durable together with one flush of the file system
// rather than one per file, each still replaced whole or not at all. A batch
// is put in place when it grows large and at Finish; a failure is reported
// then. A single result (Mode::Single) is written and flushed on its own.
class OutputWriter {
 public:
  enum class Mode { Single, Batch };
  explicit OutputWriter(Run& run, Mode mode = Mode::Single) : run_(run), mode_(mode) {}
  // Puts what is pending in place (Finish must have been called to see the
  // failures in the run's status), then removes the folders it made that
  // stayed empty because every write into them failed.
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // An argument the run reads: a file, IMAGE:ENTRY or "-".
  void AddInput(const std::string& argument);
  // The plan's missing folder is made just before the first write into it;
  // if it cannot be, that is reported once and nothing is written.
  void MakeFolderAtFirstWrite(const OutputPlan& plan);
  // false after reporting the failure against what; true when the file was
  // written or, in a batch, is waiting for the batch to be put in place.
  bool Write(const std::string& what, const std::string& path,
             std::initializer_list<std::span<const std::uint8_t>> parts);
  // The same for a file written back over itself: update holds its lock
  // until the write, which is refused when the file changed since it was read.
  bool Write(const std::string& what, const std::string& path,
             std::initializer_list<std::span<const std::uint8_t>> parts, FileUpdate update);
  // Puts the pending batch in place and reports what failed in it.
  void Finish();
  // With keep set an output that exists already is kept and not written;
  // that is noted on stderr (unless the run is quiet) and is no failure.
  void KeepExisting(bool keep) { keepExisting_ = keep; }

  // Batches are put in place at this many files or bytes.
  static constexpr std::size_t kBatchFiles = 4096;
  static constexpr std::size_t kBatchBytes = std::size_t{64} << 20;
  // ... and at this many locked files, each of which keeps a descriptor open.
  static constexpr std::size_t kBatchUpdates = 256;

 private:
  using FileId = std::pair<dev_t, ino_t>;
  bool WriteNow(const std::string& what, const std::string& path,
                std::initializer_list<std::span<const std::uint8_t>> parts, const FileUpdate& update);
  // The folder's identity and the last part of the name, so that two
  // spellings of one path count as one.
  std::pair<FileId, std::string> NameKey(const std::string& path);
  // Makes the folder still to be made, if any; false once it could not be.
  bool MakeFolder();

  Run& run_;
  Mode mode_;
  std::set<FileId> inputs_;
  std::map<std::pair<FileId, std::string>, std::string> written_;  // to what wrote it
  bool keepExisting_ = false;
  std::map<std::string, FileId> folders_;
  std::string folderToMake_;
  bool folderFailed_ = false;
  std::vector<std::string> madeFolders_;  // deepest first
  BatchWriter batch_;
  std::vector<std::pair<std::string, std::string>> batched_;  // what and path, by tag
};

}  // namespace kelmarin::cli
