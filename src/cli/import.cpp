// kelmarin-cli import: pictures of every format the reader takes become screens,
// through the same importer as the editor's.
#include <filesystem>
#include <map>
#include <memory>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/palette_option.h"
#include "display/palette.h"
#include "files/file_io.h"
#include "files/names.h"
#include "import/image_file.h"
#include "import/screen_import.h"

namespace kelmarin::cli {
namespace {

struct ImportCommandOptions {
  BatchOptions batch;
  std::string output;
  std::string to;
  std::string fit = "fit";
  std::string dither = "none";
  std::string metric = "perceptual";
  std::string bright = "cell";
  int border = 0;
  std::string palette = "editor";
  int strength = 100;
  ImportAdjustments adjust;
};

template <typename T>
T Named(const std::map<std::string, T>& names, const std::string& name) {
  return names.at(name);
}

std::vector<std::string> DitherNames() {
  std::vector<std::string> names;
  for (const ImportDitherName& named : kImportDitherNames) names.emplace_back(named.name);
  return names;
}

ImportOptions OptionsOf(const ImportCommandOptions& o) {
  ImportOptions options;
  options.fit =
      Named<ImportFit>({{"fit", ImportFit::Fit}, {"fill", ImportFit::Fill}, {"stretch", ImportFit::Stretch}}, o.fit);
  for (const ImportDitherName& named : kImportDitherNames)
    if (o.dither == named.name) options.dither = named.dither;
  options.metric =
      Named<ImportMetric>({{"perceptual", ImportMetric::Perceptual}, {"rgb", ImportMetric::Rgb}}, o.metric);
  options.bright =
      Named<ImportBright>({{"cell", ImportBright::PerCell}, {"off", ImportBright::Off}, {"on", ImportBright::On}},
                          o.bright);
  options.palette = PaletteOf(o.palette);
  // The border is drawn in the palette the picture is matched in.
  options.border = options.palette[std::size_t(PaletteIndex(o.border, false))];
  options.strength = o.strength;
  options.adjust = o.adjust;
  return options;
}

// One picture on its way: read and imported on a worker, written in its turn.
struct ImportSlot {
  std::size_t place = 0;
  bool made = false;
  std::string error;
  ScreenImage screen{};
};

// What each worker imports with, so that no two threads share a buffer.
struct ImportScratch {
  std::vector<std::uint8_t> bytes;
  DecodedImage image;
  ImportWork work;
};

int RunImport(ImportCommandOptions& options, Run& run) {
  GatherInputs(options.batch, "pictures");
  const std::vector<std::string>& inputs = options.batch.inputs;
  const ScreenFormat* to = FormatNamed(options.to);
  std::size_t fromStandardInput = 0;
  for (const std::string& input : inputs) fromStandardInput += IsStandardStream(input) ? 1 : 0;
  if (fromStandardInput > 1) throw UsageError("standard input (-) can be read only once");
  OutputPlan plan;
  PlanOutput(options.output, inputs.size(), plan);
  RequireKnownFormat(plan, to);
  RequireFolderForNames(options.batch, plan);
  const ResultNames names(options.batch.nameTemplate, false);
  const ImportOptions importOptions = OptionsOf(options);
  // Into a folder the results go in batches: one sync for all of them, not two for each.
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.KeepExisting(options.batch.noClobber);
  for (const std::string& input : inputs) writer.AddInput(input);
  const int jobs = JobsFor(options.batch.jobs, inputs.size());
  std::vector<ImportScratch> scratch(static_cast<std::size_t>(jobs));
  std::size_t next = 0;
  run.progress().Start(inputs.size());
  RunInOrder<ImportSlot>(
      jobs,
      [&](ImportSlot& slot) {
        slot.place = next;
        return next++ < inputs.size();
      },
      [&](ImportSlot& slot, int worker) {
        ImportScratch& own = scratch[static_cast<std::size_t>(worker)];
        const std::string& argument = inputs[slot.place];
        slot.made = ReadWholeFile(argument, own.bytes, slot.error, kPictureFileLimit) &&
                    DecodeImage(own.bytes, importOptions.border, own.image, slot.error) &&
                    ImportPicture(own.image.pixels.data(), own.image.width, own.image.height, importOptions, own.work,
                                  slot.screen, slot.error);
      },
      [&](ImportSlot& slot) {
        const std::string& argument = inputs[slot.place];
        if (!slot.made) {
          run.Fail(argument, slot.error);
        } else {
          // A result takes the picture's name without its extension, "stdin" for
          // standard input, in a folder and in the Hobeta header of standard output.
          ScreenInput named;
          named.fromStandardInput = IsStandardStream(argument);
          named.path = argument;
          named.ownName = named.fromStandardInput
                              ? "stdin"
                              : SafeFileName(WithoutExtension(std::filesystem::path(argument).filename().string()));
          const ScreenTarget target = TargetFor(plan, names.For(named, slot.place), to, kDefaultScreenFormat);
          const std::vector<std::uint8_t> out = ScreenFileBytes(*target.format, slot.screen, target.headerPath);
          writer.Write(argument, target.path, {out});
        }
        run.progress().Step();
      });
  run.progress().Erase();
  return run.Status();
}

}  // namespace

void AddImportCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<ImportCommandOptions>();
  CLI::App* command = app.add_subcommand("import", "Make screens of " + ImageFormatList() + " pictures");
  command->add_option("IMAGE", options->batch.inputs, "Pictures to import; - reads one from standard input");
  AddInputListOptions(*command, options->batch);
  AddJobsOption(*command, options->batch);
  AddOutputNameOptions(*command, options->batch);
  command
      ->add_option("-o,--output", options->output,
                   "A .scr (plain) or .$c (Hobeta) file, a folder for NAME.scr of each picture, or - for standard "
                   "output")
      ->required();
  command
      ->add_option("--to", options->to, "The format: " + ToOptionValues() + ", its extension added as Save As adds it")
      ->check(ToOptionCheck());
  command
      ->add_option("--fit", options->fit,
                   "fit: the whole picture, its aspect kept, inside the border; fill: the middle, cropped to fill "
                   "the screen; stretch: the whole picture, squeezed to the screen")
      ->check(CLI::IsMember({"fit", "fill", "stretch"}))
      ->capture_default_str();
  command
      ->add_option("--dither", options->dither,
                   "none: per cell the provably least error; ordered, ordered4: an 8 x 8 or 4 x 4 Bayer pattern; "
                   "diffusion (Floyd-Steinberg), atkinson, sierra-lite, stucki, jarvis (Jarvis-Judice-Ninke): error "
                   "diffusion")
      ->check(CLI::IsMember(DitherNames()))
      ->capture_default_str();
  command->add_option("--strength", options->strength, "How much of the dither is used, 0-100 %")
      ->check(CLI::Range(0, 100))
      ->capture_default_str();
  command->add_option("--palette", options->palette, std::string("The colours to match in: ") + PaletteNamesHelp())
      ->check(PaletteCheck())
      ->capture_default_str();
  command->add_option("--brightness", options->adjust.brightness, "Added to every channel, -100..100 (% of full)")
      ->check(CLI::Range(kMinBrightness, kMaxBrightness))
      ->capture_default_str();
  command->add_option("--contrast", options->adjust.contrast, "-100..100: each 25 doubles the slope about middle grey")
      ->check(CLI::Range(kMinContrast, kMaxContrast))
      ->capture_default_str();
  command->add_option("--gamma", options->adjust.gamma, "0.1..10: each channel v becomes v^(1/gamma)")
      ->check(CLI::Range(kMinGamma, kMaxGamma))
      ->capture_default_str();
  command->add_option("--saturation", options->adjust.saturation, "0..200 %: 0 grey, 100 as the picture is")
      ->check(CLI::Range(kMinSaturation, kMaxSaturation))
      ->capture_default_str();
  command->add_option("--sharpen", options->adjust.sharpen, "0..200 %: an unsharp mask over 3 x 3 pixels")
      ->check(CLI::Range(kMinSharpen, kMaxSharpen))
      ->capture_default_str();
  command->add_option("--metric", options->metric, "Colour distance: perceptual (CIELAB) or rgb")
      ->check(CLI::IsMember({"perceptual", "rgb"}))
      ->capture_default_str();
  command->add_option("--bright", options->bright, "cell: chosen per cell; off or on: for the whole screen")
      ->check(CLI::IsMember({"cell", "off", "on"}))
      ->capture_default_str();
  command
      ->add_option("--border", options->border,
                   "The colour (0-7) around a fitted picture and under its transparent parts")
      ->check(CLI::Range(0, 7))
      ->capture_default_str();
  command->footer(std::string("A picture of 256 x 192 pixels, or a whole multiple of it, is read pixel for pixel. "
                              "Animated GIFs and WebPs give their first frame, a TIFF its first picture. Pictures of "
                              "more than 40 million pixels are "
                              "refused. Flash is always off. The adjustments are made in the order brightness, "
                              "contrast, gamma, saturation, sharpen, to the picture fitted to the screen.\n") +
                  kResultNamesHelp + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunImport(*options, run); }; });
}

}  // namespace kelmarin::cli
