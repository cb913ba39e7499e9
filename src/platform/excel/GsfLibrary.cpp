// libgsf is opened by the first compound file the program writes rather than
// by its start: only Excel exports need it.
#include "core/LazyLibrary.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace {
// The soname carries the ABI number, so it has to belong to the same library generation as the gsf
// headers included above; their declarations are what the calls below are compiled against.
constexpr const char *kGsf = "libgsf-1.so.114";
} // namespace

extern "C" {

// Each definition here repeats the name and signature of the libgsf header, so calling code
// includes the usual headers and links to these instead of to the library itself. The parentheses
// around the name keep a function-like macro of that name from expanding. A further libgsf
// function used by the program needs its own entry in this block.
GsfInput *(gsf_input_stdio_new)(char const *filename, GError **err) {
  MDR_LAZY_CALL(kGsf, gsf_input_stdio_new)(filename, err);
}

GsfInfile *(gsf_infile_msole_new)(GsfInput *source, GError **err) {
  MDR_LAZY_CALL(kGsf, gsf_infile_msole_new)(source, err);
}

GsfInput *(gsf_infile_child_by_name)(GsfInfile *infile, char const *name) {
  MDR_LAZY_CALL(kGsf, gsf_infile_child_by_name)(infile, name);
}

gsf_off_t(gsf_input_size)(GsfInput *input) {
  MDR_LAZY_CALL(kGsf, gsf_input_size)(input);
}

guint8 const *(gsf_input_read)(GsfInput *input, size_t num_bytes, guint8 *optional_buffer) {
  MDR_LAZY_CALL(kGsf, gsf_input_read)(input, num_bytes, optional_buffer);
}

GsfOutput *(gsf_output_stdio_new)(char const *filename, GError **err) {
  MDR_LAZY_CALL(kGsf, gsf_output_stdio_new)(filename, err);
}

GsfOutfile *(gsf_outfile_msole_new)(GsfOutput *sink) {
  MDR_LAZY_CALL(kGsf, gsf_outfile_msole_new)(sink);
}

gboolean(gsf_outfile_msole_set_class_id)(GsfOutfileMSOle *ole, guint8 const *clsid) {
  MDR_LAZY_CALL(kGsf, gsf_outfile_msole_set_class_id)(ole, clsid);
}

GsfOutput *(gsf_outfile_new_child)(GsfOutfile *ole, char const *name, gboolean is_dir) {
  MDR_LAZY_CALL(kGsf, gsf_outfile_new_child)(ole, name, is_dir);
}

gboolean(gsf_output_write)(GsfOutput *output, size_t num_bytes, guint8 const *data) {
  MDR_LAZY_CALL(kGsf, gsf_output_write)(output, num_bytes, data);
}

gboolean(gsf_output_close)(GsfOutput *output) {
  MDR_LAZY_CALL(kGsf, gsf_output_close)(output);
}

gboolean(gsf_output_is_closed)(GsfOutput const *output) {
  MDR_LAZY_CALL(kGsf, gsf_output_is_closed)(output);
}

GError const *(gsf_output_error)(GsfOutput const *output) {
  MDR_LAZY_CALL(kGsf, gsf_output_error)(output);
}

// A variadic function cannot hand on its "..." arguments, so this one binds the symbol itself. The
// static pointer is looked up on the first call and kept for later ones.
gboolean(gsf_output_set_error)(GsfOutput *output, gint code, char const *format, ...) {
  // The library's own function takes a format and its arguments; the
  // program only ever passes a plain text.
  static auto *const set = lazylibrary::bind<gboolean(GsfOutput *, gint, char const *, ...)>(
      lazylibrary::open(kGsf), kGsf, "gsf_output_set_error");
  // Passing the text as the argument of "%s" keeps a percent sign in it literal: "disk 100% full"
  // arrives unchanged.
  return set(output, code, "%s", format);
}

} // extern "C"
