// libxlsxwriter is opened by the first workbook an export writes rather than
// by the program's start: it needs the crypto library, which the service at
// rest would otherwise keep mapped and relocated.
#include "core/LazyLibrary.h"

#include <xlsxwriter.h>

namespace {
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

char *(lxw_strerror)(lxw_error error) {
  MDR_LAZY_CALL(kXlsx, lxw_strerror)(error);
}

lxw_format *(workbook_add_format)(lxw_workbook *workbook) {
  MDR_LAZY_CALL(kXlsx, workbook_add_format)(workbook);
}

lxw_worksheet *(workbook_add_worksheet)(lxw_workbook *workbook, const char *name) {
  MDR_LAZY_CALL(kXlsx, workbook_add_worksheet)(workbook, name);
}

lxw_error(workbook_close)(lxw_workbook *workbook) {
  MDR_LAZY_CALL(kXlsx, workbook_close)(workbook);
}

lxw_workbook *(workbook_new_opt)(const char *filename, lxw_workbook_options *options) {
  MDR_LAZY_CALL(kXlsx, workbook_new_opt)(filename, options);
}

lxw_error(worksheet_set_column)(lxw_worksheet *worksheet, lxw_col_t first, lxw_col_t last,
                                double width, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_set_column)(worksheet, first, last, width, format);
}

lxw_error(worksheet_write_boolean)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                   int value, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_boolean)(worksheet, row, col, value, format);
}

lxw_error(worksheet_write_number)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                  double number, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_number)(worksheet, row, col, number, format);
}

lxw_error(worksheet_write_string)(lxw_worksheet *worksheet, lxw_row_t row, lxw_col_t col,
                                  const char *string, lxw_format *format) {
  MDR_LAZY_CALL(kXlsx, worksheet_write_string)(worksheet, row, col, string, format);
}
