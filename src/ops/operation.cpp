#include "ops/operation.h"

#include "app/editor.h"
#include "display/render.h"

namespace kelmarin {

void RunScreenOperation(Editor& editor, Toolkit& toolkit, ScreenTransform transform) {
  TakeUndoSnapshot(editor.screens);
  transform(editor.screens, editor.tables);
  RenderScreenViews(editor, toolkit, -1, -1);
}

}  // namespace kelmarin
