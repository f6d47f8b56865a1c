// The browser of TR-DOS files: the list of a TRD image's catalogue or of an
// SCL archive's entries, the preview of an entry and taking an entry into the
// editor.
#pragma once

#include <string>
#include <string_view>

namespace kelmarin {

struct Editor;
class InputFile;
class Toolkit;

// The first line of a listing that found an SCL archive not sound; the path
// and the faults follow it, one a line.
inline constexpr std::string_view kSclDamaged = "SCL archive is damaged!";
inline constexpr std::string_view kTapeCutShort = "tape is cut short!";

// The first line of a message about a snapshot or a compressed file that
// cannot be listed or read; the path and the reason follow it.
inline constexpr std::string_view kContainerUnreadable = "file cannot be read!";

// The level of a colour without BRIGHT in the preview: the preview shows the
// screen a little brighter than the editor views do.
inline constexpr int kPreviewNormalLevel = 192;

void DropTrdImage(Editor& editor, Toolkit& toolkit, std::string_view paths);
// What a drop of path on the list does: an SCL archive lists its entries, any
// other file is read as a TRD image's catalogue.
void ListContainer(Editor& editor, Toolkit& toolkit, const std::string& path);
// Open, the command line and a drop on an editor canvas: a file that is a TRD
// image or an SCL archive is listed as a drop on the list would list it and
// the "TRD" tab comes to the front; true. Any other file changes nothing;
// false.
bool OpenContainer(Editor& editor, Toolkit& toolkit, const std::string& path);
// The same for a file already open, recognised from that descriptor.
bool OpenContainer(Editor& editor, Toolkit& toolkit, const std::string& path, const InputFile& file);
void PreviewTrdEntry(Editor& editor, Toolkit& toolkit, int row);
void TakeTrdEntry(Editor& editor, Toolkit& toolkit);
void RenderTrdPreview(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
