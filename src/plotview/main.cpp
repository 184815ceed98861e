// datalogger-plot FILE --png OUT [--width W --height H]: the charts of the
// plot window, painted into a PNG without a display, so that a station that
// downloads on a schedule can publish a picture too. `datalogger-cli plot`
// runs this program, so that the command line itself never loads Qt.
#include <QApplication>
#include <QImageWriter>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "plot/measurement_reader.h"
#include "plot/reading_notes.h"
#include "plotview/plot_charts.h"

namespace {

constexpr int kMinSide = 200, kMaxSide = 10000;

struct PlotArgs {
  std::string file, png;
  int width = 1200, height = 800;
};

std::optional<int> Side(const std::string& text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < kMinSide || value > kMaxSide)
    return std::nullopt;
  return value;
}

// Returns the failure, or "" when the words make a plot command.
std::string ParseArgs(const std::vector<std::string>& args, PlotArgs& out) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--png" && has_value) {
      out.png = args[++i];
    } else if ((a == "--width" || a == "--height") && has_value) {
      auto side = Side(args[++i]);
      if (!side)
        return a + " takes a number of pixels from " + std::to_string(kMinSide) + " to " +
               std::to_string(kMaxSide);
      (a == "--width" ? out.width : out.height) = *side;
    } else if (a.rfind("--", 0) != 0 && out.file.empty()) {
      out.file = a;
    } else {
      return "unexpected '" + a + "'";
    }
  }
  if (out.file.empty() || out.png.empty()) return "a measurement file and --png OUT are needed";
  return "";
}

constexpr const char* kUsage = "datalogger-cli plot FILE --png OUT [--width W --height H]";

// --help and --version answer at once, without Qt; nullopt for a plot.
std::optional<int> Answer(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--version") {
      std::cout << "datalogger-plot " DATALOGGER_VERSION "\n";
      return 0;
    }
    if (word == "--help" || word == "-h") {
      std::cout << "usage: datalogger-plot FILE --png OUT [--width W --height H]\n"
                << "Draws a measurement file's charts into a PNG, without a display\n"
                << "(datalogger-cli plot runs it with the same words).\n\n"
                << "  FILE          the measurement file\n"
                << "  --png OUT     the picture to write\n"
                << "  --width W     its width in pixels, " << kMinSide << " to " << kMaxSide
                << " (1200)\n"
                << "  --height H    its height in pixels, " << kMinSide << " to " << kMaxSide
                << " (800)\n"
                << "  --version     print the version\n";
      return 0;
    }
  }
  return std::nullopt;
}

int RunPlot(const std::vector<std::string>& words, char* program_name) {
  if (const auto status = Answer(words)) return *status;
  PlotArgs args;
  if (const std::string failure = ParseArgs(words, args); !failure.empty()) {
    std::cerr << "datalogger-cli plot: " << failure << " (usage: " << kUsage << ")\n";
    return 2;
  }
  auto result = plot::ReadMeasurementFile(args.file);
  if (!result.ok) {
    std::cerr << "datalogger-cli plot: " << result.failure << '\n';
    return 1;
  }
  for (const auto& note : plot::ReadingNotes(result.table)) std::cerr << "note: " << note << '\n';

  // A picture needs no display: draw off screen unless told otherwise.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char* argv[] = {program_name, nullptr};
  QApplication application(argc, argv);

  const std::size_t rows = result.table.RowCount();
  const QString title = QString::fromStdString(args.file).section('/', -1);
  const QImage image =
      plotview::RenderPlot(std::move(result.table), title, QSize(args.width, args.height));
  QImageWriter writer(QString::fromStdString(args.png), "png");
  if (!writer.write(image)) {
    std::cerr << "datalogger-cli plot: cannot write " << args.png << ": "
              << writer.errorString().toStdString() << '\n';
    return 1;
  }
  // Taller than asked where the charts need it to show every channel.
  std::cout << args.png << ": " << image.width() << "x" << image.height() << ", " << rows
            << " records\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return RunPlot(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
