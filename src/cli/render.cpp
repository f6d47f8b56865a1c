// kelmarin-cli render: PNG pictures of screens in the editor's colours.
#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/palette_option.h"
#include "cli/png.h"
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
};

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
  PictureWork work;
  Canvas canvas;
  std::vector<std::uint8_t> png;
  ForEachScreenInput(run, options.inputs, [&](const std::string& argument, ScreenInput& input) {
    WarnIfNotAScreen(run, input);
    RenderPicture(input.screen, picture, work, canvas);
    const std::string path = plan.folder ? plan.In(input.ownName + ".png") : plan.path;
    if (!EncodePng(canvas, png)) run.Fail(argument, "the PNG could not be made");
    else writer.Write(argument, path, {png});
  });
  writer.Finish();
  return run.Status();
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand("render", "Write PNG pictures of screens as the editor shows them");
  command->add_option("SCREEN", options->inputs, "Screens to draw; - reads standard input")->required();
  command
      ->add_option("-o,--output", options->output,
                   "The PNG file, a folder for NAME.png of each screen, or - for standard output")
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
  command->footer(std::string("The PNG is a 4-bit palette image when the picture has 16 colours or fewer (a "
                              "screen's always has), 8-bit RGB otherwise. An entry that is not a screen (type C, "
                              "6912 bytes) is still drawn, with a warning.\n") +
                  ScreenInputHelp() + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunRender(*options, run); }; });
}

}  // namespace kelmarin::cli
