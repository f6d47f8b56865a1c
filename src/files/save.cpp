/*
 * Defines the three save commands with empty bodies that do nothing.
 */
#include "files/save.h"
namespace kelmarin {
void SaveCommand(Editor&, Toolkit&) {}
void SaveAsCommand(Editor&, Toolkit&) {}
void SplitExportCommand(Editor&, Toolkit&) {}
}  // namespace kelmarin
