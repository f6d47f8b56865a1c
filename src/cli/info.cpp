// kelmarin-cli info: what each file is and what is wrong with it, if anything.
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "cli/batch.h"
#include "cli/commands.h"
#include "cli/inputs.h"
#include "cli/listing.h"
#include "cli/snapshot_info.h"
#include "cli/tape_info.h"
#include "files/file_io.h"
#include "files/formats.h"
#include "files/hobeta_info.h"
#include "files/load.h"
#include "files/names.h"
#include "model/bytes.h"
#include "model/screen_stats.h"
#include "trd/compression.h"
#include "trd/container.h"
#include "trd/disk.h"
#include "trd/scl.h"

namespace kelmarin::cli {
namespace {

// Whether a compressed file holds a tape: its bytes unpacked into plain.
bool UnpackedTape(std::span<const std::uint8_t> bytes, Compression compression, std::vector<std::uint8_t>& plain) {
  std::string ignored;
  return Unpack(bytes, compression, plain, ignored) && RecogniseContainer(plain, plain.size()) == ContainerKind::Tape;
}

struct InfoOptions {
  BatchOptions batch;  // the files, and --inputs
  bool json = false;
};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Quote(std::string_view bytes) { return "\"" + PrintableText(bytes) + "\""; }

std::string DiskTypeName(std::uint8_t type) {
  const TrdDiskGeometry g = TrdGeometryForType(type);
  if (g.cylinders == 0) return "unknown";
  return std::to_string(g.cylinders) + " tracks, " + (g.sides == 2 ? "double-sided" : "single-sided");
}

// A report under construction: the text lines and the JSON object together.
struct Report {
  // Whether the JSON is printed. A text report skips the catalogue's JSON,
  // a good part of a short call's work; the other fields are few.
  bool wantJson = false;
  std::ostringstream text;
  Json json = Json::object();
  std::vector<std::string> problems;

  void Finish() {
    if (problems.empty()) text << "  problems: none\n";
    else text << "  problems: " << problems.size() << '\n';
    Json list = Json::array();
    for (const std::string& p : problems) {
      // Problems quote catalogue names: their bytes are shown as the catalogue listing shows them.
      text << "    - " << PrintableText(p) << '\n';
      list.push_back(JsonText(p));
    }
    json["valid"] = problems.empty();
    json["problems"] = list;
  }
};

void DescribeAttributes(const ScreenImage& screen, Report& r) {
  const ScreenStatistics s = ComputeScreenStatistics(screen);
  r.text << "  attributes: " << s.distinctAttributes << " distinct; " << s.inkEqualsPaperCells
         << " cells with ink = paper, " << s.brightCells << " bright, " << s.flashCells << " flashing\n";
  Json a;
  a["distinct"] = s.distinctAttributes;
  a["ink_equals_paper"] = s.inkEqualsPaperCells;
  a["bright"] = s.brightCells;
  a["flash"] = s.flashCells;
  r.json["attributes"] = a;
}

// A file of a format whose header, if any, says nothing worth reporting.
void DescribeScreenFile(const std::string& file, const std::vector<std::uint8_t>& bytes, const ScreenFormat& format,
                        Report& r) {
  ScreenImage screen{};
  ScreenFromFileBytes(format, bytes, screen);
  r.text << TerminalText(file) << ": " << format.noun << ", " << bytes.size() << " bytes\n";
  r.json["format"] = std::string(format.jsonName);
  DescribeAttributes(screen, r);
}

void DescribeHobeta(const std::string& file, const std::vector<std::uint8_t>& bytes, Report& r) {
  const HobetaHeaderFields h = ReadHobetaHeader(bytes);
  const std::string name(h.name.begin(), h.name.end());
  const std::string type = h.type ? std::string(1, static_cast<char>(h.type)) : std::string();
  r.text << TerminalText(file) << ": Hobeta file, " << bytes.size() << " bytes\n"
         << "  header: name " << Quote(name) << ", type " << PrintableText(type) << ", start " << h.start << ", length "
         << h.length << ", sectors " << int(h.sectors) << '\n'
         << "  checksum: stored " << Hex(h.storedChecksum, 4) << ", computed " << Hex(h.computedChecksum, 4) << '\n';
  r.json["format"] = "hobeta";
  Json header;
  header["name"] = JsonText(name);
  header["type"] = JsonText(type);
  header["start"] = h.start;
  header["length"] = h.length;
  header["sectors"] = h.sectors;
  r.json["header"] = header;
  Json checksum;
  checksum["stored"] = h.storedChecksum;
  checksum["computed"] = h.computedChecksum;
  r.json["checksum"] = checksum;
  if (h.storedChecksum != h.computedChecksum)
    r.problems.push_back("the stored checksum " + Hex(h.storedChecksum, 4) + " differs from the computed " +
                         Hex(h.computedChecksum, 4));
  const std::size_t expected = kHobetaHeaderSize + std::size_t(h.sectors) * 256;
  if (bytes.size() != expected)
    r.problems.push_back("the file is " + std::to_string(bytes.size()) + " bytes; the header and its " +
                         std::to_string(h.sectors) + " sectors make " + std::to_string(expected));
  if (h.length > std::size_t(h.sectors) * 256)
    r.problems.push_back("its length " + std::to_string(h.length) + " does not fit in its " +
                         std::to_string(h.sectors) + " sectors");
  // The editor takes every file of the format's size as a screen behind a header.
  const ScreenFormat& format = *FormatOfKind(SourceKind::HobetaFile);
  if (bytes.size() == format.fileSize()) {
    ScreenImage screen{};
    ScreenFromFileBytes(format, bytes, screen);
    DescribeAttributes(screen, r);
  }
}

void DescribeTrd(const std::string& file, const std::vector<std::uint8_t>& bytes, Report& r) {
  r.text << TerminalText(file) << ": TRD image, " << bytes.size() << " bytes\n";
  r.json["format"] = "trd";
  TrdDiskInfo info;
  if (ReadTrdDiskInfo(bytes, info)) {
    const std::string label(info.label.begin(), info.label.end());
    r.text << "  disk: type " << Hex(info.diskType, 2) << " (" << DiskTypeName(info.diskType) << "), label "
           << Quote(label) << ", TR-DOS id " << Hex(info.idByte, 2) << '\n'
           << "  files: " << int(info.fileCount) << ", deleted " << int(info.deletedCount) << "; free sectors "
           << info.freeSectors << ", first free track " << int(info.firstFreeTrack) << ", sector "
           << int(info.firstFreeSector) << '\n';
    Json disk;
    disk["type"] = info.diskType;
    disk["type_name"] = DiskTypeName(info.diskType);
    disk["label"] = JsonText(label);
    disk["id"] = info.idByte;
    disk["file_count"] = info.fileCount;
    disk["deleted_count"] = info.deletedCount;
    disk["free_sectors"] = info.freeSectors;
    disk["first_free_track"] = info.firstFreeTrack;
    disk["first_free_sector"] = info.firstFreeSector;
    r.json["disk"] = disk;
  }
  const std::vector<TrdCatalogueEntry> entries = ReadTrdFileCatalogue(bytes);
  r.text << "  catalogue:\n";
  PrintCatalogue(r.text, entries, CatalogueKind::Trd, false, "  ");
  if (r.wantJson) r.json["catalogue"] = CatalogueJson(entries, CatalogueKind::Trd, false);
  r.problems = TrdContainer().Check(bytes);
}

void DescribeScl(const std::string& file, const std::vector<std::uint8_t>& bytes, Report& r) {
  r.json["format"] = "scl";
  SclArchive archive;
  std::string error;
  if (!ReadSclArchive(bytes, archive, error)) {
    r.text << TerminalText(file) << ": SCL archive, " << bytes.size() << " bytes\n";
    r.problems.push_back(error);
    return;
  }
  r.text << TerminalText(file) << ": SCL archive, " << bytes.size() << " bytes\n  files: " << archive.entries.size()
         << '\n';
  Json checksum;
  checksum["present"] = archive.checksumPresent;
  checksum["computed"] = archive.computedChecksum;
  if (archive.checksumPresent) {
    r.text << "  checksum: stored " << Hex(archive.storedChecksum, 8) << ", computed "
           << Hex(archive.computedChecksum, 8) << '\n';
    checksum["stored"] = archive.storedChecksum;
  }
  r.json["checksum"] = checksum;
  r.json["trailing_bytes"] = archive.trailingBytes;
  r.text << "  catalogue:\n";
  PrintCatalogue(r.text, archive.entries, CatalogueKind::Scl, false, "  ");
  if (r.wantJson) r.json["catalogue"] = CatalogueJson(archive.entries, CatalogueKind::Scl, false);
  r.problems = SclContainer().Check(bytes);
}

bool DescribeEntry(const std::string& argument, Report& r, std::string& error) {
  ScreenInput input;
  if (!LoadScreenInput(argument, input, error)) return false;
  if (input.kind == SourceKind::TapeEntry) {
    DescribeTapeEntry(argument, input, r.text, r.json);
    DescribeAttributes(input.screen, r);
    return true;
  }
  const bool scl = input.kind == SourceKind::SclEntry;
  const TrdCatalogueEntry& e = input.entry;
  r.text << TerminalText(argument) << ": entry #" << input.entryIndex << " " << Quote(TrdEntryLabel(e)) << " of the "
         << (scl ? "SCL archive " : "TRD image ") << TerminalText(input.path) << '\n'
         << "  entry: type " << PrintableText(e.type ? std::string(1, char(e.type)) : "") << ", start " << e.start
         << ", length " << e.length << ", sectors " << int(e.sectors);
  if (!scl) r.text << ", track " << int(e.firstTrack) << ", sector " << int(e.firstSector);
  r.text << '\n';
  r.json["format"] = scl ? "scl-entry" : "trd-entry";
  SetNameField(r.json, "image", input.path);
  const Json one = CatalogueJson(std::span(&input.entry, 1), scl ? CatalogueKind::Scl : CatalogueKind::Trd, false);
  Json entry = one.at(0);
  entry["index"] = input.entryIndex;
  r.json["entry"] = entry;
  DescribeAttributes(input.screen, r);
  return true;
}

void DescribeFormat(const std::string& file, const std::vector<std::uint8_t>& bytes, const ScreenFormat& format,
                    Report& r) {
  if (format.kind == SourceKind::HobetaFile) DescribeHobeta(file, bytes, r);
  else DescribeScreenFile(file, bytes, format, r);
}

bool HasTrdExtension(const std::string& file) {
  const std::optional<std::string> ext = ExtensionPart(file);
  return ext && EqualsIgnoringAsciiCase(*ext, "trd");
}

bool Describe(const std::string& file, Report& r, std::string& error) {
  SetNameField(r.json, "file", file);
  const std::string read = InputFileOf(file);
  if (!read.empty() && read != file) return DescribeEntry(file, r, error);
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, error)) return false;
  r.json["size"] = bytes.size();
  // A file named .trd is reported as a disk image, however damaged.
  const ContainerKind container = RecogniseContainer(bytes, bytes.size());
  // A format's size decides first, as the editor's; a container next; a
  // file named as a format with a header last, whatever its size.
  const ScreenFormat* bySize = FormatOfSize(bytes.size());
  const ScreenFormat* byName = FormatOfFamily(file);
  // Each kind of container is described here, in RecogniseContainerOf's
  // order, by a function of its own that fills the report.
  if (bySize != nullptr) {
    DescribeFormat(file, bytes, *bySize, r);
  } else if (std::vector<std::uint8_t> plain;
             container == ContainerKind::Compressed && UnpackedTape(bytes, CompressionOf(bytes), plain)) {
    // A packed tape is described as the tape it unpacks to, its packing named.
    DescribeTape(file, plain, r.wantJson, r.text, r.json, r.problems);
    r.json["compression"] = CompressionName(CompressionOf(bytes));
  } else if (container == ContainerKind::Snapshot || container == ContainerKind::Compressed) {
    r.text << TerminalText(file) << ":\n";
    if (!DescribeSnapshot(bytes, r.text, r.json, r.problems)) r.problems.push_back("it holds no snapshot");
  } else if (container == ContainerKind::SclArchive) {
    DescribeScl(file, bytes, r);
  } else if (container == ContainerKind::Tape) {
    DescribeTape(file, bytes, r.wantJson, r.text, r.json, r.problems);
  } else if (HasTrdExtension(file) || container == ContainerKind::TrdImage) {
    DescribeTrd(file, bytes, r);
  } else if (byName != nullptr && byName->headerSize > 0) {
    if (bytes.size() < byName->headerSize) {
      error =
          "is " + std::to_string(bytes.size()) + " bytes, too short for a " + std::string(byName->label) + " header";
      return false;
    }
    DescribeFormat(file, bytes, *byName, r);
  } else {
    error = "is not a " + JoinedFormats([](const ScreenFormat& f) { return std::string(f.label); }, ", ") +
            ", TRD or SCL file (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  r.Finish();
  return true;
}

// Each report goes out as soon as it is made, so that memory stays flat in
// the number of files; in JSON each is one element of the array.
int RunInfo(InfoOptions& options, Run& run) {
  GatherInputs(options.batch, "files");
  const std::vector<std::string>& files = options.batch.inputs;
  JsonArrayPrinter reports;
  run.progress().Start(files.size());
  InputSequence sequence(files);
  for (InputItem item; sequence.Next(item);) {
    // An entry a pattern matched is described as IMAGE:#N.
    const std::string& file = item.argument;
    Report report;
    report.wantJson = options.json;
    std::string error = item.error;
    if (!error.empty()) SetNameField(report.json, "file", file);
    if (error.empty() && Describe(file, report, error)) {
      if (!options.json) {
        run.progress().Erase();  // the report starts where the bar stood
        std::cout << report.text.str() << std::flush;
      }
    } else {
      run.Fail(file, error);
      // The reason as standard error shows it, in a form JSON can hold.
      report.json["error"] = JsonMessageText(error);
    }
    if (options.json) {
      run.progress().Erase();
      reports.Add(report.json);
    }
    if (item.lastOfArgument) run.progress().Step();
  }
  run.progress().Erase();
  if (options.json) reports.End();
  return run.Status();
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandAction& action) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = app.add_subcommand("info", "Tell what each file is and what, if anything, is wrong with it");
  command->add_option("FILE", options->batch.inputs,
                      "Screen, Hobeta, TRD or SCL files, entries IMAGE:NAME, or - for standard input");
  AddInputListOptions(*command, options->batch);
  command->add_flag("--json", options->json, "Print one JSON array with an object per file");
  command->footer(std::string("For a screen: its attribute figures. For a Hobeta file: its header and checksum. "
                              "For a TRD image: its disk info sector and catalogue. For an SCL archive: its "
                              "headers and checksum. Each report ends with its verdict: \"problems: none\", or "
                              "the number of problems and one line for each (in JSON \"valid\" is true or false "
                              "and \"problems\" lists them). A file with problems is still reported; one that "
                              "cannot be read or is none of these fails.\n"
                              "Names in the text report show control bytes as \\xNN. In JSON, \"file\" and "
                              "\"image\" hold the name as given when it is valid UTF-8; otherwise its stray bytes "
                              "show as U+FFFD there and \"file_bytes\" or \"image_bytes\" holds the exact name as "
                              "hex digits, two a byte. Catalogue names, types and labels are bytes of no known "
                              "encoding: each byte is the character of the same number, U+0000 to U+00FF. A file "
                              "that fails has \"error\", the reason as standard error gives it, with any byte "
                              "that is not UTF-8 as \\xNN.\n") +
                  kExitStatusHelp);
  command->callback([&action, options] { action = [options](Run& run) { return RunInfo(*options, run); }; });
}

}  // namespace kelmarin::cli
