// libxlsxwriter is opened by the first workbook an export writes rather than
// by the program's start: it needs the crypto library, which the service at
// rest would otherwise keep mapped and relocated.
#include "core/LazyLibrary.h"

#include <xlsxwriter.h>

namespace {
// Defines the libxlsxwriter functions the exports call under their own names, each passing its
// arguments unchanged to the function of that name in this library. Callers use the ordinary
// header and notice no difference. The parentheses around each name keep a function-like macro of
// that name from expanding there. Parameters must match the header exactly: a differing list would
// declare a separate C++ overload and leave the C function undefined. A further library function
// needs its own wrapper here, and the number in the file name must fit the header compiled
// against.
constexpr const char *kXlsx = "libxlsxwriter.so.4";
} // namespace

void(format_set_bold)(lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, format_set_bold)(format);
}

void(format_set_num_format)(lxw_format *format, const char *numFormat) {
  MDR_LAZY_CALL(kXlsx, format_set_num_format)(format, numFormat);
}

void(format_set_num_format_index)(lxw_format *format, uint8_t index) {
  MDR_LAZY_CALL(kXlsx, format_set_num_format_index)(format, index);
}

// The text belongs to the library and must not be freed.
char *(lxw_strerror)(lxw_error error) {
  MDR_LAZY_CALL(kXlsx, lxw_strerror)(error);
}

// The workbook owns the format and frees it on closing, so one format can serve many cells but no
// second workbook.
lxw_format *(workbook_add_format)(lxw_workbook *workbook) {
  MDR_LAZY_CALL(kXlsx, workbook_add_format)(workbook);
}

// Gives null for a name Excel does not accept or one already used in the workbook.
lxw_worksheet *(workbook_add_worksheet)(lxw_workbook *workbook, const char *name) {
  MDR_LAZY_CALL(kXlsx, workbook_add_worksheet)(workbook, name);
}

// Writes the file and frees the workbook, also when it returns an error; its worksheets and
// formats must not be used afterwards.
lxw_error(workbook_close)(lxw_workbook *workbook) {
  MDR_LAZY_CALL(kXlsx, workbook_close)(workbook);
}

// With constant_memory set in the options, rows must be written in rising order, because a
// finished row is flushed when a later one begins.
lxw_workbook *(workbook_new_opt)(const char *filename, lxw_workbook_options *options) {
  MDR_LAZY_CALL(kXlsx, workbook_new_opt)(filename, options);
}

lxw_error(worksheet_set_column)(lxw_worksheet *worksheet, lxw_col_t first, lxw_col_t last,
                                double width, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_set_column)(worksheet, first, last, width, format);
}

lxw_error(worksheet_set_column_opt)(lxw_worksheet *worksheet, lxw_col_t first, lxw_col_t last,
                                    double width, lxw_format *format,
                                    lxw_row_col_options *options) {
  MDR_LAZY_CALL(kXlsx, worksheet_set_column_opt)(worksheet, first, last, width, format, options);
}

lxw_error(worksheet_write_boolean)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                   int value, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_boolean)(worksheet, row, col, value, format);
}

// Cells hold doubles, so whole numbers beyond 2^53 lose digits: 9007199254740993 is stored as
// 9007199254740992.
lxw_error(worksheet_write_number)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                  double number, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_number)(worksheet, row, col, number, format);
}

// Expects UTF-8. A text over 32,767 characters is refused with an error code and not cut, so the
// result needs checking.
lxw_error(worksheet_write_string)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                  const char *string, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_string)(worksheet, row, col, string, format);
}

void(format_set_font_name)(lxw_format *format, const char *font_name) {
  MDR_LAZY_CALL(kXlsx, format_set_font_name)(format, font_name);
}

void(format_set_font_size)(lxw_format *format, double size) {
  MDR_LAZY_CALL(kXlsx, format_set_font_size)(format, size);
}

void(format_set_font_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_font_color)(format, color);
}

void(format_set_italic)(lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, format_set_italic)(format);
}

void(format_set_underline)(lxw_format *format, uint8_t style) {
  MDR_LAZY_CALL(kXlsx, format_set_underline)(format, style);
}

void(format_set_font_strikeout)(lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, format_set_font_strikeout)(format);
}

// Horizontal and vertical alignment share this setter; a cell that needs both takes two calls.
void(format_set_align)(lxw_format *format, uint8_t alignment) {
  MDR_LAZY_CALL(kXlsx, format_set_align)(format, alignment);
}

void(format_set_text_wrap)(lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, format_set_text_wrap)(format);
}

// The angle is 16 bits wide because 270, the value for stacked letters, would not fit in 8.
void(format_set_rotation)(lxw_format *format, int16_t angle) {
  MDR_LAZY_CALL(kXlsx, format_set_rotation)(format, angle);
}

void(format_set_indent)(lxw_format *format, uint8_t level) {
  MDR_LAZY_CALL(kXlsx, format_set_indent)(format, level);
}

void(format_set_pattern)(lxw_format *format, uint8_t index) {
  MDR_LAZY_CALL(kXlsx, format_set_pattern)(format, index);
}

// A background colour without a pattern is saved as a solid fill.
void(format_set_bg_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_bg_color)(format, color);
}

void(format_set_fg_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_fg_color)(format, color);
}

void(format_set_bottom)(lxw_format *format, uint8_t style) {
  MDR_LAZY_CALL(kXlsx, format_set_bottom)(format, style);
}

void(format_set_top)(lxw_format *format, uint8_t style) {
  MDR_LAZY_CALL(kXlsx, format_set_top)(format, style);
}

void(format_set_left)(lxw_format *format, uint8_t style) {
  MDR_LAZY_CALL(kXlsx, format_set_left)(format, style);
}

void(format_set_right)(lxw_format *format, uint8_t style) {
  MDR_LAZY_CALL(kXlsx, format_set_right)(format, style);
}

// A border colour shows only on a side that also has a line style; the other three sides work
// alike.
void(format_set_bottom_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_bottom_color)(format, color);
}

void(format_set_top_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_top_color)(format, color);
}

void(format_set_left_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_left_color)(format, color);
}

void(format_set_right_color)(lxw_format *format, lxw_color_t color) {
  MDR_LAZY_CALL(kXlsx, format_set_right_color)(format, color);
}

// Without a format the call writes nothing, since an empty cell matters only for its look.
lxw_error(worksheet_write_blank)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_blank)(worksheet, row, col, format);
}

lxw_error(worksheet_set_row)(lxw_worksheet *worksheet, lxw_row_t row, double height, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_set_row)(worksheet, row, height, format);
}

// A range of a single cell is refused with an error. The text goes into the first cell, and the
// others become blanks with the same format.
lxw_error(worksheet_merge_range)(lxw_worksheet *worksheet, lxw_row_t first_row, lxw_col_t first_col, lxw_row_t last_row, lxw_col_t last_col, const char *string, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_merge_range)(worksheet, first_row, first_col, last_row, last_col, string, format);
}
