// kelmarin-cli apply: the editor's screen operations, in order, on screens.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "files/file_io.h"
#include "files/file_update.h"
#include "files/load.h"
#include "ops/operation_list.h"
#include "trd/disk.h"

namespace kelmarin::cli {
namespace {

struct ApplyOptions {
  std::string operations;
  BatchOptions batch;
  std::string output;
  bool inPlace = false;
  std::string to;
};

// A TRD image some of whose entries are changed in place: read once, every
// entry put into it, written once at the end.
struct ImageInPlace {
  FileUpdate update;  // its lock, from before it is read until it is written
  ArchiveFile image;
  std::string loadError;               // why it could not be read, for each of its entries
  std::vector<std::string> arguments;  // the entries put into it
  std::set<int> changed;               // their indexes: an entry is changed once a run, however it is named
};

// Puts the changed screen of a screen file back by its format's rule, as
// Save does: a file replaced whole, or the screen behind the file's own
// header. read is the screen as it was read, under the update's lock.
bool WriteBackFile(const ScreenInput& input, const ScreenImage& read, FileUpdate update, OutputWriter& writer,
                   std::string& error) {
  const ScreenFormat& format = *FormatOfKind(input.kind);
  std::vector<std::uint8_t> file;
  if (format.saveBack == SaveBack::BehindHeader) {
    if (!ReadWholeFile(input.path, file, error)) return false;
    if (file.size() < format.fileSize()) {
      error = "was changed by another program since it was read";
      return false;
    }
    update.Depend(file);
  } else {
    update.Depend(read);
  }
  file = SavedFileBytes(format, std::move(file), input.screen, input.path);
  return writer.Write(input.argument, input.path, {std::span<const std::uint8_t>(file)}, std::move(update));
}

// The image an entry argument is in, keyed by the file's identity so that two
// spellings of one image share one copy; nullptr when the argument names a
// file. entry becomes the part after the image's name.
ImageInPlace* ImageOf(const std::string& argument, std::map<std::pair<dev_t, ino_t>, ImageInPlace>& images,
                      std::string& entry) {
  const std::string file = InputFileOf(argument);
  if (file.empty() || file == argument) return nullptr;
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return nullptr;
  entry = argument.substr(file.size() + 1);
  auto [at, added] = images.try_emplace({status.st_dev, status.st_ino});
  if (!added) return &at->second;
  ImageInPlace& image = at->second;
  if (image.update.Begin(file) == FileUpdate::Start::Busy) {
    image.image.path = file;
    image.loadError = kFileBusy;
  } else if (!LoadArchive(file, ArchiveKind::Any, image.image, image.loadError)) {
    if (image.loadError.empty()) image.loadError = "cannot be read";
  } else {
    image.update.Depend(image.image.bytes);
  }
  return &image;
}

// Changes one entry inside its image's copy; false, saying why, when it cannot.
bool ApplyToEntry(const std::string& argument, const std::string& entry, ImageInPlace& image,
                  const std::vector<OperationStep>& steps, ScreenImage& scratch, const ScreenTables& tables, Run& run,
                  std::string& error) {
  if (!image.loadError.empty()) {
    error = image.image.path + " " + image.loadError;
    return false;
  }
  if (image.image.isScl()) {
    error = "an entry of an SCL archive is not changed in place";
    return false;
  }
  int index = -1;
  if (!FindArchiveEntry(image.image, entry, index, error)) return false;
  if (!EntryDataPresent(image.image, index, error)) return false;
  if (image.changed.count(index) != 0) {
    error = image.image.path + ":#" + std::to_string(index) + " was written already by an earlier input of this run";
    return false;
  }
  ScreenInput input = EntryInput(image.image, index);
  input.argument = argument;
  ApplyOperationSteps(steps, input.screen, scratch, tables);
  std::vector<std::uint8_t> changed;
  if (!image.image.container->PutScreenResizing(image.image.bytes, static_cast<std::size_t>(index), input.screen,
                                                changed, error))
    return false;
  image.image.bytes = std::move(changed);
  image.changed.insert(index);
  WarnIfNotAScreen(run, input);
  return true;
}

void RunInPlace(const ApplyOptions& options, const std::vector<OperationStep>& steps, Run& run) {
  ScreenTables tables;
  BuildScreenTables(tables);
  ScreenImage scratch{};
  const std::vector<std::string>& inputs = options.batch.inputs;
  OutputWriter writer(run, inputs.size() > 1 ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  std::map<std::pair<dev_t, ino_t>, ImageInPlace> images;
  std::vector<ImageInPlace*> order;
  run.progress().Start(inputs.size());
  for (const std::string& argument : inputs) {
    std::string error;
    std::string entry;
    if (ImageInPlace* image = ImageOf(argument, images, entry)) {
      // A pattern stands for each entry it matches, each named IMAGE:#N.
      std::vector<std::pair<std::string, std::string>> entries{{argument, entry}};
      std::vector<int> matched;
      if (image->loadError.empty() && (entry == "#*" || entry.find_first_of("*?[") != std::string::npos)) {
        entries.clear();
        if (!SelectEntries(image->image, entry, matched, error)) run.Fail(argument, error);
        for (const int index : matched)
          entries.emplace_back(image->image.path + ":#" + std::to_string(index), "#" + std::to_string(index));
      }
      for (const auto& [named, selector] : entries) {
        if (!ApplyToEntry(named, selector, *image, steps, scratch, tables, run, error)) {
          run.Fail(named, error);
        } else {
          if (image->arguments.empty()) order.push_back(image);
          image->arguments.push_back(named);
        }
      }
    } else {
      ScreenInput input;
      FileUpdate update;
      if (!IsStandardStream(argument) && update.Begin(argument) == FileUpdate::Start::Busy) {
        run.Fail(argument, kFileBusy);
      } else if (!LoadScreenInput(argument, input, error)) {
        run.Fail(argument, error);
      } else if (input.fromStandardInput) {
        run.Fail(argument, "standard input cannot be changed in place");
      } else {
        const ScreenImage read = input.screen;
        ApplyOperationSteps(steps, input.screen, scratch, tables);
        // The writer reports its own failures; a reading failure is reported here.
        if (!WriteBackFile(input, read, std::move(update), writer, error) && !error.empty()) run.Fail(argument, error);
      }
    }
    run.progress().Step();
  }
  run.progress().Erase();
  // Each image once, whatever the number of its entries changed.
  for (const ImageInPlace* image : order) {
    const WriteResult written = image->update.Replace({std::span<const std::uint8_t>(image->image.bytes)});
    if (written) continue;
    const std::string why = DescribeWriteFailure(image->image.path, written);
    for (const std::string& argument : image->arguments) run.Fail(argument, image->image.path + " " + why);
  }
  writer.Finish();
}

// The operation list is the first argument; a first argument that names a
// file means it was left out.
[[noreturn]] void ReportBadOperationList(const ApplyOptions& options, const std::string& error) {
  if (!InputFileOf(options.operations).empty())
    throw UsageError("the operation list is missing: \"" + options.operations +
                     "\" is a file; give the operations first, separated by commas, from " +
                     std::string(OperationListHelp()));
  throw UsageError(error + "; the operations are " + std::string(OperationListHelp()));
}

// The screen an operation list made on a worker; the worker's own scratch
// screen is its only other state.
struct AppliedScreen {};

int RunApply(ApplyOptions& options, Run& run) {
  std::vector<OperationStep> steps;
  std::string error;
  if (!ParseOperationList(options.operations, steps, error)) ReportBadOperationList(options, error);
  if (options.batch.inputs.empty() && options.batch.inputList.empty())
    throw UsageError("apply needs the screens to change after the operations");
  GatherInputs(options.batch, "screens");
  const std::vector<std::string>& inputs = options.batch.inputs;
  if (options.inPlace == !options.output.empty()) throw UsageError("apply needs either -o OUT or --in-place");
  if (options.inPlace && (options.batch.noClobber || !options.batch.nameTemplate.empty()))
    throw UsageError("--in-place writes each screen back where it came from; it takes no --name or -n");
  if (options.inPlace) {
    RunInPlace(options, steps, run);
    return run.Status();
  }
  const ScreenFormat* to = FormatNamed(options.to);
  OutputPlan plan;
  PlanOutput(options.output, inputs.size(), plan, std::any_of(inputs.begin(), inputs.end(), IsEntryPattern));
  RequireKnownFormat(plan, to);
  RequireFolderForNames(options.batch, plan);
  const ResultNames names(options.batch.nameTemplate, ContainersNamed(inputs).size() > 1);
  ScreenTables tables;
  BuildScreenTables(tables);
  std::vector<ScreenImage> scratch(static_cast<std::size_t>(JobsFor(options.batch.jobs, SIZE_MAX)));
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.KeepExisting(options.batch.noClobber);
  for (const std::string& argument : inputs) writer.AddInput(argument);
  ForEachScreenInputInOrder<AppliedScreen>(
      run, inputs, options.batch.jobs, &names,
      [&](ScreenInput& input, AppliedScreen&, int worker) {
        ApplyOperationSteps(steps, input.screen, scratch[static_cast<std::size_t>(worker)], tables);
      },
      [&](const std::string& argument, ScreenInput& input, AppliedScreen&) {
        const ScreenTarget target = TargetFor(plan, input, to, FolderFormat::Same);
        const std::vector<std::uint8_t> bytes = ScreenFileBytes(*target.format, input.screen, target.headerPath);
        writer.Write(argument, target.path, {bytes});
      });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddApplyCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* command = app.add_subcommand("apply", "Run the editor's screen operations on screens");
  command
      ->add_option("OPERATIONS", options->operations,
                   "Operations separated by commas, run in order, e.g. optimize-old,xor:$80,mirror-h")
      ->required();
  // Checked after parsing, so that a screen given in place of the operations is told apart.
  command->add_option("SCREEN", options->batch.inputs, "Screens to change (one at least); - reads standard input");
  AddInputListOptions(*command, options->batch);
  AddJobsOption(*command, options->batch);
  AddOutputNameOptions(*command, options->batch);
  CLI::Option* output = command->add_option(
      "-o,--output", options->output,
      "A .scr or .$c file, a folder where each screen keeps its name and format, or - for standard output");
  CLI::Option* inPlace = command->add_flag("--in-place", options->inPlace,
                                           "Write each screen back where it came from, as Save does (a Hobeta file "
                                           "keeps its header, a TRD entry is written inside its image, and an image "
                                           "is rewritten once for all of its entries)");
  CLI::Option* toOption =
      command->add_option("--to", options->to, "The output format: " + ToOptionValues())->check(ToOptionCheck());
  inPlace->excludes(output);
  inPlace->excludes(toOption);
  command->footer(std::string("The operations: ") + std::string(OperationListHelp()) +
                  ". B1 and B2 are numbers from -255 to 255 as the editor's b1 and b2 fields take them: decimal "
                  "(64, -1, +64), $hex ($47) or %binary (%111000), a negative one counted down from 256; any "
                  "other text is refused. and, or and xor use B2 only. Into a folder or standard output without "
                  "--to, each screen keeps its format (entries go out plain). An entry that is not a screen "
                  "(type C, 6912 bytes) is still taken, with a warning.\n" +
                  ScreenInputHelp() + "\n" + kResultNamesHelp +
                  " With --in-place the screens are changed one after another; -j does not apply.\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunApply(*options, run); }; });
}

}  // namespace kelmarin::cli
