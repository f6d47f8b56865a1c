// kelmarin-cli render: PNG pictures of screens in the editor's colours, or
// animated GIF pictures that show the flashing cells flash.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/palette_option.h"
#include "cli/png.h"
#include "display/gif_encode.h"
#include "display/picture.h"

namespace kelmarin::cli {

namespace {

struct RenderOptions {
  BatchOptions batch;
  std::string output;
  std::string view = "normal";
  int scale = 2;
  bool grid = false;
  int flashPhase = 0;
  std::string palette = "editor";
  std::string flash;  // "gif": both flash phases as an animated GIF
};

bool EndsWithGif(const std::string& path) {
  return path.size() > 4 &&
         (path.compare(path.size() - 4, 4, ".gif") == 0 || path.compare(path.size() - 4, 4, ".GIF") == 0);
}

PictureView ViewNamed(const std::string& name) {
  static const std::map<std::string, PictureView> views{{"normal", PictureView::Normal},
                                                        {"ink", PictureView::Ink},
                                                        {"paper", PictureView::Paper},
                                                        {"bitmap", PictureView::Bitmap}};
  return views.at(name);
}

// A picture made on a worker, waiting for its turn to be written.
struct RenderedPicture {
  bool encoded = false;
  std::vector<std::uint8_t> bytes;  // the PNG or the GIF
  std::string error;                // why the GIF could not be made
};

// What each worker draws with, so that no two threads share a buffer.
struct RenderScratch {
  PictureWork work;
  FlashGifWork gif;
  Canvas canvas;
};

int RunRender(RenderOptions& options, Run& run) {
  GatherInputs(options.batch, "screens");
  const std::vector<std::string>& inputs = options.batch.inputs;
  OutputPlan plan;
  PlanOutput(options.output, inputs.size(), plan, std::any_of(inputs.begin(), inputs.end(), IsEntryPattern));
  RequireFolderForNames(options.batch, plan);
  const ResultNames names(options.batch.nameTemplate, ContainersNamed(inputs).size() > 1);
  const ScreenPalette palette = PaletteOf(options.palette);
  // The editor's colours are drawn by the editor's own renderer.
  const PictureOptions picture{ViewNamed(options.view), options.scale, options.grid, options.flashPhase,
                               palette == EditorPalette() ? nullptr : &palette};
  const bool gif = options.flash == "gif" || (!plan.folder && EndsWithGif(plan.path));
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  writer.KeepExisting(options.batch.noClobber);
  for (const std::string& argument : inputs) writer.AddInput(argument);
  std::vector<RenderScratch> scratch(static_cast<std::size_t>(JobsFor(options.batch.jobs, SIZE_MAX)));
  ForEachScreenInputInOrder<RenderedPicture>(
      run, inputs, options.batch.jobs, &names,
      [&](ScreenInput& input, RenderedPicture& made, int worker) {
        RenderScratch& own = scratch[static_cast<std::size_t>(worker)];
        if (gif) {
          int frames = 0;
          made.encoded = EncodeFlashGif(input.screen, picture, own.gif, made.bytes, frames, made.error);
          return;
        }
        RenderPicture(input.screen, picture, own.work, own.canvas);
        made.encoded = EncodePng(own.canvas, made.bytes);
      },
      [&](const std::string& argument, ScreenInput& input, RenderedPicture& made) {
        const std::string path = plan.folder ? plan.In(input.ownName + (gif ? ".gif" : ".png")) : plan.path;
        if (!made.encoded)
          run.Fail(argument, gif ? "the GIF could not be made: " + made.error : "the PNG could not be made");
        else writer.Write(argument, path, {made.bytes});
      });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command =
      app.add_subcommand("render", "Write PNG or animated GIF pictures of screens as the editor shows them");
  command->add_option("SCREEN", options->batch.inputs, "Screens to draw; - reads standard input");
  AddInputListOptions(*command, options->batch);
  AddJobsOption(*command, options->batch);
  AddOutputNameOptions(*command, options->batch);
  command
      ->add_option("-o,--output", options->output,
                   "The picture file (a name ending in .gif writes a GIF), a folder for NAME.png (NAME.gif) of each "
                   "screen, or - for standard output")
      ->required();
  command->add_option("--view", options->view, "The colour view (normal, ink or paper) or the bare pixels (bitmap)")
      ->check(CLI::IsMember({"normal", "ink", "paper", "bitmap"}))
      ->capture_default_str();
  command->add_option("--scale", options->scale, "Picture pixels per screen pixel; 2 is the editor's canvas")
      ->check(CLI::Range(kMinPictureScale, kMaxPictureScale))
      ->capture_default_str();
  command->add_flag("--grid", options->grid, "Draw the editor's cell grid");
  command
      ->add_option("--flash-phase", options->flashPhase,
                   "0 shows flashing cells as the editor does, 1 with ink and paper exchanged")
      ->check(CLI::Range(0, 1))
      ->capture_default_str();
  command->add_option("--palette", options->palette, std::string("The colours to draw in: ") + PaletteNamesHelp())
      ->check(PaletteCheck())
      ->capture_default_str();
  command
      ->add_option("--flash", options->flash,
                   "gif: an animated GIF of both phases, 320 ms each, looping (one frame when no cell flashes)")
      ->check(CLI::IsMember({"gif"}))
      ->excludes("--flash-phase");
  command->footer(
      std::string("The PNG is a 4-bit palette image when the picture has 16 colours or fewer (a "
                  "screen's always has), 8-bit RGB otherwise. The GIF holds the picture as the editor shows it, then, "
                  "when flashing cells change the view, the second phase (their ink and paper exchanged). "
                  "An entry that is not a screen (type C, "
                  "6912 bytes) is still drawn, with a warning.\n") +
      ScreenInputHelp() + "\n" + kResultNamesHelp + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunRender(*options, run); }; });
}

}  // namespace kelmarin::cli
