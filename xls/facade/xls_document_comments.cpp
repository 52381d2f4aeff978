// Cell comments of the active sheet, addressed by row and position in the row.
#include <algorithm>
#include <vector>

#include "xls/facade/api_checks.h"
#include "xls/facade/xls_document.h"
#include "xls/model/work_sheet.h"

namespace xls::facade {

namespace {

// Positions in the sheet's note list of the comments of `row` (0-based),
// left to right.
std::vector<int> RowNotes(const model::WorkSheet* sheet, int row) {
  std::vector<int> notes;
  // No worksheet reads as a row without comments, which is why GetCommentsCount gives 0 then
  // instead of throwing.
  if (sheet == nullptr) return notes;
  for (int i = 0; i < sheet->NoteCount(); ++i) {
    if (sheet->Note(i).Row() == row) notes.push_back(i);
  }
  // The sort is stable, so notes that share a column keep their list order and CellNote finds the
  // earliest of them.
  std::stable_sort(notes.begin(), notes.end(),
                   [sheet](int a, int b) { return sheet->Note(a).Column() < sheet->Note(b).Column(); });
  return notes;
}

// Turns the 1-based place of a comment within its row into its place in the sheet's note list. If
// notes 2 and 5 sit in columns 7 and 3 of the row, index 1 gives 5 and index 2 gives 2.
int NoteAt(const model::WorkSheet* sheet, int row, int index) {
  checks::Row(row);
  const std::vector<int> notes = RowNotes(sheet, row - 1);
  checks::Index(index, static_cast<int>(notes.size()), "Comment");
  return notes[static_cast<size_t>(index - 1)];
}

// Returns the note's place in the sheet's list, or -1 when the cell has none or there is no
// worksheet.
int CellNote(const model::WorkSheet* sheet, int row, int col) {
  checks::Row(row);
  checks::Col(col);
  for (const int note : RowNotes(sheet, row - 1)) {
    if (sheet->Note(note).Column() == col - 1) return note;
  }
  return -1;
}

}  // namespace

int XlsDocument::GetCommentsCount(int row) {
  checks::Row(row);
  return static_cast<int>(RowNotes(ActiveWorkSheet(), row - 1).size());
}

std::string XlsDocument::GetCommentText(int row, int index) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet->NoteText(NoteAt(sheet, row, index));
}

int XlsDocument::GetCommentColumn(int row, int index) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  return sheet->Note(NoteAt(sheet, row, index)).Column() + 1;
}

void XlsDocument::AssignComment(int row, int index, const std::string& text) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  sheet->SetNoteText(NoteAt(sheet, row, index), text);
  MarkModified();
}

void XlsDocument::SetCellComment(int row, int col, const std::string& text) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  const int note = CellNote(sheet, row, col);
  // Stands after CellNote, which accepts a null sheet, so a bad row or column is reported before
  // the missing worksheet.
  if (sheet == nullptr) throw XlsError(std::string(messages::kNotAWorksheet));
  if (note >= 0) {
    sheet->SetNoteText(note, text);
  } else {
    sheet->AddNote(row - 1, col - 1, text);
  }
  MarkModified();
}

std::string XlsDocument::GetCellComment(int row, int col) {
  model::WorkSheet* sheet = ActiveWorkSheet();
  const int note = CellNote(sheet, row, col);
  // A cell without a comment reads the same as one whose comment is empty.
  return note < 0 ? std::string() : sheet->NoteText(note);
}

void XlsDocument::ParseComments() {
  model::WorkSheet* sheet = ActiveWorkSheet();
  if (sheet == nullptr) return;
  // The texts are requested and dropped; the document is not marked as modified.
  for (int i = 0; i < sheet->NoteCount(); ++i) sheet->NoteText(i);
}

}  // namespace xls::facade
