// kelmarin-cli render: PNG pictures of screens in the editor's colours.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <map>
#include <memory>

#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/outputs.h"
#include "cli/png.h"
#include "display/picture.h"

namespace kelmarin::cli {

namespace {

// The canvas as an image of palette indices when it has at most 256 colours
// (a screen picture has 16 at most): the PNG then holds one byte a pixel,
// and a reader gets back exactly the same colours.
bool ToIndexed(const Canvas& canvas, QImage& image) {
  image = QImage(canvas.width, canvas.height, QImage::Format_Indexed8);
  QList<QRgb> palette;
  std::uint32_t lastColour = 0;
  uchar lastIndex = 0;
  bool haveLast = false;
  for (int y = 0; y < canvas.height; ++y) {
    const std::uint32_t* from = canvas.pixels.data() + std::size_t(y) * canvas.width;
    uchar* to = image.scanLine(y);
    for (int x = 0; x < canvas.width; ++x) {
      const std::uint32_t colour = from[x];
      if (!haveLast || colour != lastColour) {
        const qsizetype at = palette.indexOf(colour);
        if (at >= 0) {
          lastIndex = static_cast<uchar>(at);
        } else {
          if (palette.size() == 256) return false;
          palette.append(colour);
          lastIndex = static_cast<uchar>(palette.size() - 1);
        }
        lastColour = colour;
        haveLast = true;
      }
      to[x] = lastIndex;
    }
  }
  image.setColorTable(palette);
  return true;
}

}  // namespace

bool EncodePng(const Canvas& canvas, std::vector<std::uint8_t>& png) {
  QImage image;
  if (!ToIndexed(canvas, image)) {
    // The canvas is 0xFFRRGGBB per pixel, the layout of Format_RGB32.
    image = QImage(reinterpret_cast<const uchar*>(canvas.pixels.data()), canvas.width, canvas.height,
                   canvas.width * 4, QImage::Format_RGB32);
  }
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
  png.assign(data.begin(), data.end());
  return true;
}

namespace {

struct RenderOptions {
  std::vector<std::string> inputs;
  std::string output;
  std::string view = "normal";
  int scale = 2;
  bool grid = false;
  int flashPhase = 0;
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
  std::string error;
  if (!PlanOutput(options.output, options.inputs.size(), plan, error)) {
    run.Fail(options.output, error);
    return run.Status();
  }
  const PictureOptions picture{ViewNamed(options.view), options.scale, options.grid, options.flashPhase};
  OutputWriter writer(run);
  for (const std::string& argument : options.inputs) writer.AddInput(InputFileOf(argument));
  PictureWork work;
  Canvas canvas;
  std::vector<std::uint8_t> png;
  ForEachScreenInput(run, options.inputs, [&](const std::string& argument, ScreenInput& input) {
    RenderPicture(input.screen, picture, work, canvas);
    const std::string path = plan.folder ? plan.In(input.ownName + ".png") : plan.path;
    if (!EncodePng(canvas, png)) run.Fail(argument, "the PNG could not be made");
    else writer.Write(argument, path, {png});
  });
  return run.Status();
}

}  // namespace

void AddRenderCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand("render", "Write PNG pictures of screens as the editor shows them");
  command->add_option("SCREEN", options->inputs, "Screens to draw")->required();
  command->add_option("-o,--output", options->output, "The PNG file, or a folder for NAME.png of each screen")
      ->required();
  command->add_option("--view", options->view, "The colour view (normal, ink or paper) or the bare pixels (bitmap)")
      ->check(CLI::IsMember({"normal", "ink", "paper", "bitmap"}))
      ->capture_default_str();
  command->add_option("--scale", options->scale, "Picture pixels per screen pixel; 2 is the editor's canvas")
      ->check(CLI::Range(kMinPictureScale, kMaxPictureScale))
      ->capture_default_str();
  command->add_flag("--grid", options->grid, "Draw the editor's cell grid");
  command->add_option("--flash-phase", options->flashPhase,
                      "0 shows flashing cells as the editor does, 1 with ink and paper exchanged")
      ->check(CLI::Range(0, 1))
      ->capture_default_str();
  command->footer(std::string(kScreenInputHelp) + "\n" + kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunRender(*options, run); }; });
}

}  // namespace kelmarin::cli
