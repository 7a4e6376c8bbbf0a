#pragma once
// The window's commands that more than one area offers (the menu bar and the toolbar alike), so neither area
// reaches into the other for them. Main thread only.
class EditorViewModel;

namespace WindowCommands {

// A quarter turn as one undo step.
void rotateQuarterTurn(EditorViewModel& vm, bool clockwise);
// The batch renamer's sheet, with a fresh preview and no summary of an earlier run.
void openBatchRenamer(EditorViewModel& vm);

}  // namespace WindowCommands
