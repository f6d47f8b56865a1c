// The Editor the targets drive, with the recording fake Toolkit. One Editor
// lives for the whole process and is put back into its starting state for
// each input: building its canvases anew each time would cost more than the
// work under test.
#pragma once

#include "editor/editor.h"
#include "support/fake_toolkit.h"

namespace kelmarin::fuzz {

inline Editor& FreshEditor() {
  static const Editor* const pristine = new Editor;
  static Editor* const editor = new Editor;
  *editor = *pristine;
  return *editor;
}

}  // namespace kelmarin::fuzz
