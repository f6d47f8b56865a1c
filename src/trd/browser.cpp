#include "trd/browser.h"
namespace kelmarin {
void DropTrdImage(Editor&, Toolkit&, std::string_view) {}
void PreviewTrdEntry(Editor&, Toolkit&, int) {}
void TakeTrdEntry(Editor&, Toolkit&) {}
void RenderTrdPreview(Editor&, Toolkit&) {}
}  // namespace kelmarin
