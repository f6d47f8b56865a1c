#include "editor/operation.h"

#include "display/render.h"
#include "editor/editor.h"
#include "editor/views.h"

namespace kelmarin {
namespace {

template <typename Transform>
void ScreenOperationFrame(Editor& editor, Toolkit& toolkit, Transform transform) {
  TakeUndoSnapshot(editor.screens);
  transform();
  RenderScreenViews(editor, toolkit, -1, -1);
}

}  // namespace

void RunScreenOperation(Editor& editor, Toolkit& toolkit, ScreenTransform transform) {
  ScreenOperationFrame(editor, toolkit, [&] { transform(editor.screens, editor.tables); });
}

void RunScreenOperation(Editor& editor, Toolkit& toolkit, ControlledScreenTransform transform) {
  ScreenOperationFrame(editor, toolkit, [&] { transform(editor.screens, editor.tables, toolkit); });
}

void RunScreenOperation(Editor& editor, Toolkit& toolkit, const OperationStep& step) {
  ScreenOperationFrame(editor, toolkit, [&] {
    ApplyOperationStep(step, editor.screens.current(), editor.screens.scratch, editor.tables);
  });
}

}  // namespace kelmarin
