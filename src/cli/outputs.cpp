#include "cli/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "files/file_io.h"
#include "files/names.h"
#include "files/write.h"
#include "model/bytes.h"

namespace kelmarin::cli {
namespace {

namespace fs = std::filesystem;

// Whether a name ends as a file the commands write does: a screen format's
// extension or .png. Such a name given for several results is a slip, not
// a folder to be made.
bool NamesAResultFile(const std::string& name) {
  const std::string last = fs::path(name).filename().string();
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = last.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == "png" || extension == "gif" || FormatOfEnding(last) != nullptr;
}

// Pictures and screens are bytes no terminal shows; written there they
// only garble it.
void RefuseBinaryOnTerminal() {
  if (TheCommonOptions().forceTerminal || ::isatty(STDOUT_FILENO) != 1) return;
  throw UsageError(
      "-o - writes binary bytes, and standard output is a terminal; send it to a file or a pipe, or give "
      "--force-terminal");
}

}  // namespace

// Joining with an absolute name would discard the folder, so name must be relative. Names made
// from ownName have had their slashes replaced.
std::string OutputPlan::In(const std::string& name) const { return (fs::path(path) / name).string(); }

void PlanOutput(const std::string& output, std::size_t results, OutputPlan& plan, bool severalAlways) {
  if (output.empty()) throw UsageError("-o needs the name of a file or a folder");
  plan.path = output;
  if (IsStandardStream(output)) {
    if (results > 1 || severalAlways)
      throw UsageError("-o - writes one result to standard output; several need a folder");
    RefuseBinaryOnTerminal();
    plan.folder = false;
    plan.standardOutput = true;
    return;
  }
  std::error_code code;
  const fs::file_status status = fs::status(fs::path(output), code);
  const bool isFolder = status.type() == fs::file_type::directory;
  const bool exists = status.type() != fs::file_type::not_found;
  const bool several = results > 1 || severalAlways;
  plan.path = output;
  plan.folder = isFolder || several || (!output.empty() && output.back() == '/');
  if (!plan.folder) return;
  if (!exists && output.back() != '/' && NamesAResultFile(output))
    throw UsageError("several inputs need a folder; -o " + output +
                     " names a file (end it with / for a folder of that name)");
  if (exists && !isFolder) throw UsageError("-o " + output + " is a file; for several results it must name a folder");
  plan.folderMissing = !exists;
}

ScreenTarget TargetFor(const OutputPlan& plan, const std::string& ownName, const ScreenFormat* to,
                       const ScreenFormat& otherwise) {
  ScreenTarget target;
  if (!plan.folder && !plan.standardOutput) {
    const ScreenFormat* named = FormatOfEnding(plan.path);
    target.format = to ? to : named ? named : &kDefaultScreenFormat;
    target.path = to ? EnsureExtension(plan.path, to->extension) : plan.path;
    target.headerPath = target.path;
    return target;
  }
  target.format = to ? to : &otherwise;
  const std::string name = ownName + "." + std::string(target.format->extension);
  target.path = plan.standardOutput ? std::string(kStandardStream) : plan.In(name);
  target.headerPath = plan.standardOutput ? name : target.path;
  return target;
}

ScreenTarget TargetFor(const OutputPlan& plan, const ScreenInput& input, const ScreenFormat* to, FolderFormat rule) {
  // An input in a format of its own keeps it or takes its counterpart;
  // entries of containers go out in the default format either way.
  const ScreenFormat* own = FormatOfKind(input.kind);
  const ScreenFormat* otherwise = own == nullptr                ? &kDefaultScreenFormat
                                  : rule == FolderFormat::Other ? FormatOfKind(own->convertsTo)
                                                                : own;
  return TargetFor(plan, input.ownName, to, *otherwise);
}

void RequireKnownFormat(const OutputPlan& plan, const ScreenFormat* to) {
  if (!plan.folder && !plan.standardOutput && !to && !FormatOfEnding(plan.path))
    throw UsageError("cannot tell the format of " + plan.path + ": name it " +
                     JoinedFormats([](const ScreenFormat& f) { return "." + std::string(f.extension); }) +
                     ", or give --to " +
                     JoinedFormats([](const ScreenFormat& f) { return std::string(f.toName); }, "|", "|"));
}

namespace {

std::string BaseName(const std::string& path) { return WithoutExtension(fs::path(path).filename().string()); }

bool IsEntryKind(SourceKind kind) { return kind == SourceKind::TrdEntry || kind == SourceKind::SclEntry; }

// The text of one field for an input, or false for a field that is none.
bool FieldText(std::string_view field, const ScreenInput& input, const std::string& name, std::size_t place,
               std::string& text) {
  const bool entry = IsEntryKind(input.kind);
  if (field == "name") text = name;
  else if (field == "base") text = input.fromStandardInput ? "stdin" : BaseName(input.path);
  else if (field == "container") text = entry ? BaseName(input.path) : "";
  else if (field == "entry") text = entry ? input.ownName : "";
  else if (field == "index") text = entry ? std::to_string(input.entryIndex) : "";
  else if (field == "n") text = std::to_string(place + 1);
  else return false;
  return true;
}

}  // namespace

ResultNames::ResultNames(const std::string& nameTemplate, bool severalContainers)
    : template_(nameTemplate), severalContainers_(severalContainers) {
  // Every field is checked once here, against an input of each kind, so a
  // bad template stops the run before anything is read or written.
  if (template_.empty()) return;
  const ScreenInput sample;
  for (std::size_t i = 0; i < template_.size(); ++i) {
    const char c = template_[i];
    if ((c == '{' || c == '}') && i + 1 < template_.size() && template_[i + 1] == c) {
      ++i;
      continue;
    }
    if (c == '}') throw UsageError("--name " + template_ + ": a } without its {; write }} for a brace");
    if (c != '{') continue;
    const std::size_t close = template_.find('}', i);
    if (close == std::string::npos) throw UsageError("--name " + template_ + ": a { without its }");
    std::string ignored;
    const std::string field = template_.substr(i + 1, close - i - 1);
    if (!FieldText(field, sample, "", 0, ignored))
      throw UsageError("--name " + template_ + ": no field is named {" + field +
                       "}; the fields are {name}, {base}, {container}, {entry}, {index} and {n}");
    i = close;
  }
}

std::string ResultNames::For(const ScreenInput& input, std::size_t place) const {
  std::string name = input.ownName;
  if (severalContainers_ && IsEntryKind(input.kind)) name = SafeFileName(BaseName(input.path) + "_" + name);
  if (template_.empty()) return name;
  std::string made;
  for (std::size_t i = 0; i < template_.size(); ++i) {
    const char c = template_[i];
    if ((c == '{' || c == '}') && i + 1 < template_.size() && template_[i + 1] == c) {
      made += c;
      ++i;
    } else if (c == '{') {
      const std::size_t close = template_.find('}', i);
      std::string text;
      FieldText(std::string_view(template_).substr(i + 1, close - i - 1), input, name, place, text);
      made += text;
      i = close;
    } else {
      made += c;
    }
  }
  return SafeFileName(made);
}

OutputWriter::~OutputWriter() {
  Finish();
  // rmdir takes only an empty folder: one that holds a result, or anything
  // another program put there meanwhile, stays.
  for (const std::string& folder : madeFolders_)
    if (::rmdir(folder.c_str()) != 0) break;
}

void OutputWriter::MakeFolderAtFirstWrite(const OutputPlan& plan) {
  if (plan.folder && plan.folderMissing) folderToMake_ = plan.path;
}

bool OutputWriter::MakeFolder() {
  if (folderFailed_) return false;
  if (folderToMake_.empty()) return true;
  // The levels that are missing now are the ones this run makes.
  std::error_code code;
  std::vector<std::string> missing;
  for (fs::path level = fs::path(folderToMake_).lexically_normal(); !level.empty() && level != level.root_path();
       level = level.parent_path()) {
    if (level.filename().empty()) continue;  // a trailing slash
    if (fs::symlink_status(level, code).type() != fs::file_type::not_found) break;
    missing.push_back(level.string());
  }
  if (!fs::create_directories(fs::path(folderToMake_), code) && code) {
    run_.Fail(folderToMake_, "cannot make the folder: " + DescribeFolderFailure(folderToMake_, code.value()));
    folderFailed_ = true;
    return false;
  }
  madeFolders_ = std::move(missing);
  folderToMake_.clear();
  return true;
}

void OutputWriter::AddInput(const std::string& argument) {
  struct stat status {};
  // Mostly the argument is the file; otherwise it is IMAGE:ENTRY, or nothing.
  if (IsStandardStream(argument)) return;
  if (::stat(argument.c_str(), &status) != 0) {
    const std::string file = InputFileOf(argument);
    if (file.empty() || ::stat(file.c_str(), &status) != 0) return;
  }
  // Device and inode identify the file itself, so another spelling of the path or a hard link to
  // it is still recognised as an input.
  inputs_.insert({status.st_dev, status.st_ino});
}

// Identifies an output that may not exist yet, and so has no inode, by its folder's identity and
// its name. out/a.scr and ./out/a.scr give equal keys. Folder lookups are remembered, one stat for
// each spelling.
std::pair<OutputWriter::FileId, std::string> OutputWriter::NameKey(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto known = folders_.find(folder);
  if (known == folders_.end()) {
    struct stat status {};
    // A folder that cannot be looked at keeps no identity; the write then fails.
    const FileId id = ::stat(folder.c_str(), &status) == 0 ? FileId{status.st_dev, status.st_ino} : FileId{0, 0};
    known = folders_.emplace(folder, id).first;
  }
  // Unidentified folders all share the zero identity, so the whole path stands in for the name to
  // keep a.scr in two of them apart.
  return {known->second, known->second == FileId{0, 0} ? path : name};
}

bool OutputWriter::WriteNow(const std::string& what, const std::string& path,
                            std::initializer_list<std::span<const std::uint8_t>> parts, const FileUpdate& update) {
  WriteResult result = update.Check();
  if (result) result = ReplaceFile(path, parts);
  if (!result) {
    run_.Fail(what, path + " " + DescribeWriteFailure(path, result));
    return false;
  }
  return true;
}

bool OutputWriter::Write(const std::string& what, const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
  return Write(what, path, parts, FileUpdate{});
}

bool OutputWriter::Write(const std::string& what, const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts, FileUpdate update) {
  if (IsStandardStream(path)) {
    std::string error;
    std::cout << std::flush;
    if (WriteStandardOutput(parts, error)) return true;
    run_.Fail(what, error);
    return false;
  }
  // Before anything looks at the target: a target in a folder still to be
  // made exists neither as an input nor as an earlier result.
  if (!MakeFolder()) return false;
  // The file the write lands on, links followed; only an existing one can be an input.
  WriteTarget target;
  const bool resolved = ResolveWriteTarget(path, target).ok();
  struct stat status {};
  if ((!resolved || target.exists) && ::stat(resolved ? target.path.c_str() : path.c_str(), &status) == 0 &&
      inputs_.count({status.st_dev, status.st_ino}) != 0) {
    run_.Fail(what, path + " is an input; it is changed only with --in-place");
    return false;
  }
  const std::pair<FileId, std::string> key = NameKey(resolved ? target.path : path);
  const auto [earlier, first] = written_.try_emplace(key, what);
  if (!first) {
    run_.Fail(what, path + " was written already by an earlier input of this run (" + earlier->second + ")");
    return false;
  }
  // A link counts as there: following it would write where it points.
  struct stat there {};
  if (keepExisting_ && ::lstat(path.c_str(), &there) == 0) {
    run_.Note(what, path + " exists; kept as it is (--no-clobber)");
    return true;
  }
  if (mode_ == Mode::Single || !resolved) return WriteNow(what, path, parts, update);
  const WriteResult added =
      batch_.Add(batched_.size(), path, std::span<const ByteSpan>(parts.begin(), parts.size()), std::move(update));
  if (!added) {
    run_.Fail(what, path + " " + DescribeWriteFailure(path, added));
    return false;
  }
  batched_.emplace_back(what, path);
  if (batch_.pending() >= kBatchFiles || batch_.pendingBytes() >= kBatchBytes ||
      batch_.pendingUpdates() >= kBatchUpdates)
    Finish();
  return true;
}

void OutputWriter::Finish() {
  if (batch_.pending() == 0) return;
  batch_.Commit([this](std::size_t tag, const WriteResult& result) {
    const auto& [what, path] = batched_[tag];
    run_.Fail(what, path + " " + DescribeWriteFailure(path, result));
  });
  // Cleared only after the commit, whose callback looks names up here; tags then start again from
  // 0.
  batched_.clear();
}

}  // namespace kelmarin::cli
