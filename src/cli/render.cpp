// kelmarin-cli render: PNG pictures of screens in the editor's colours, or
// animated GIF pictures that show the flashing cells flash.
#include <map>
#include <memory>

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
  std::vector<std::string> inputs;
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

int RunRender(const RenderOptions& options, Run& run) {
  OutputPlan plan;
  PlanOutput(options.output, options.inputs.size(), plan);
  const ScreenPalette palette = PaletteOf(options.palette);
  // The editor's colours are drawn by the editor's own renderer.
  const PictureOptions picture{ViewNamed(options.view), options.scale, options.grid, options.flashPhase,
                               palette == EditorPalette() ? nullptr : &palette};
  OutputWriter writer(run, plan.folder ? OutputWriter::Mode::Batch : OutputWriter::Mode::Single);
  writer.MakeFolderAtFirstWrite(plan);
  for (const std::string& argument : options.inputs) writer.AddInput(argument);
  const bool gif = options.flash == "gif" || (!plan.folder && EndsWithGif(plan.path));
  PictureWork work;
  FlashGifWork gifWork;
  Canvas canvas;
  std::vector<std::uint8_t> bytes;
  ForEachScreenInput(run, options.inputs, [&](const std::string& argument, ScreenInput& input) {
    WarnIfNotAScreen(run, input);
    const std::string path = plan.folder ? plan.In(input.ownName + (gif ? ".gif" : ".png")) : plan.path;
    if (gif) {
      int frames = 0;
      std::string error;
      if (!EncodeFlashGif(input.screen, picture, gifWork, bytes, frames, error))
        run.Fail(argument, "the GIF could not be made: " + error);
      else writer.Write(argument, path, {bytes});
      return;
    }
    RenderPicture(input.screen, picture, work, canvas);
    if (!EncodePng(canvas, bytes)) run.Fail(argument, "the PNG could not be made");
    else writer.Write(argument, path, {bytes});
  });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command =
      app.add_subcommand("render", "Write PNG or animated GIF pictures of screens as the editor shows them");
  command->add_option("SCREEN", options->inputs, "Screens to draw; - reads standard input")->required();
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
      ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunRender(*options, run); }; });
}

}  // namespace kelmarin::cli
