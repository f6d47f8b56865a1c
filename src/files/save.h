// Writing the current screen out: Save back to where it came from, Save As
// a plain or Hobeta file, and the split export of pixels and attributes.
#pragma once

namespace kelmarin {

struct Editor;
class Toolkit;

void SaveCommand(Editor& editor, Toolkit& toolkit);
void SaveAsCommand(Editor& editor, Toolkit& toolkit);
void SplitExportCommand(Editor& editor, Toolkit& toolkit);

}  // namespace kelmarin
