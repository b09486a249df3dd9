/*
 * Paints the form in layers: cleared screen, title panel, input panel, progress box. The console
 * keeps the current colours from one step to the next, so each step relies on what the one before
 * it left set.
 */
#include "console/form_layout.h"

#include "common/colours.h"
#include "console/frames.h"

namespace hillcast {
namespace {

void WriteAt(Console& console, int column, int row, std::string_view text) {
  console.MoveTo(column, row);
  console.Write(text);
}

void DrawTitlePanel(Console& console) {
  DrawBox(console, 1, 1, 80, 5);
  console.SetForeground(kLightCyan);
  WriteAt(console, 32, 2, kTitle);
  console.SetForeground(kCyan);
  WriteAt(console, 23, 3, kCreditLine);
}

void DrawInputPanel(Console& console) {
  console.SetForeground(kCyan);
  DrawBox(console, 1, 6, 80, 24);
  console.SetForeground(kWhite);
  for (const FieldRule& rule : FieldRules()) {
    const FieldPlace& place = PlaceOf(rule.field);
    WriteAt(console, place.prompt_column, place.row, rule.prompt);
  }
  // Set only after the prompts are written, so they stay on black and just the stripes turn cyan.
  console.SetBackground(kCyan);
  for (const FieldPlace& field : kFieldPlaces) {
    ClearField(console, field.first_column, field.row, field.last_column);
  }
}

void DrawProgressBox(Console& console) {
  console.SetBackground(kBlack);
  console.SetForeground(kCyan);
  DrawBox(console, 3, 21, 15, 23);
  console.SetForeground(kWhite);
  // DONE fills columns 5 to 8 and the percent sign column 13, leaving 10 to 12 for the figure.
  WriteAt(console, 5, kProgressRow, "DONE    %");
}

}  // namespace

void DrawForm(Console& console) {
  console.SetBackground(kBlack);
  console.SetForeground(kCyan);
  console.Clear();
  DrawTitlePanel(console);
  DrawInputPanel(console);
  DrawProgressBox(console);
  // The foreground is still the progress box's white.
  console.SetBackground(kCyan);
}

}  // namespace hillcast
