// libgsf is opened by the first compound file the program writes rather than
// by its start: only Excel exports need it.
#include "core/LazyLibrary.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace {
constexpr const char *kGsf = "libgsf-1.so.114";
} // namespace

extern "C" {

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

gboolean(gsf_output_set_error)(GsfOutput *output, gint code, char const *format, ...) {
  // The library's own function takes a format and its arguments; the
  // program only ever passes a plain text.
  static auto *const set = lazylibrary::bind<gboolean(GsfOutput *, gint, char const *, ...)>(
      lazylibrary::open(kGsf), kGsf, "gsf_output_set_error");
  return set(output, code, "%s", format);
}

} // extern "C"
