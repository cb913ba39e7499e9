// libgsf is opened by the first compound file the program writes rather
// than by its start: only encrypted and older workbooks need it.
#include "core/LazyLibrary.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace {
constexpr const char *kGsf = "libgsf-1.so.114";
} // namespace

GsfOutput *(gsf_output_stdio_new)(char const *filename, GError **err) {
  MDR_LAZY_CALL(kGsf, gsf_output_stdio_new)(filename, err);
}

GsfOutfile *(gsf_outfile_msole_new)(GsfOutput *sink) {
  MDR_LAZY_CALL(kGsf, gsf_outfile_msole_new)(sink);
}

GsfOutput *(gsf_outfile_new_child)(GsfOutfile *outfile, char const *name, gboolean is_dir) {
  MDR_LAZY_CALL(kGsf, gsf_outfile_new_child)(outfile, name, is_dir);
}

gboolean(gsf_output_write)(GsfOutput *output, size_t num_bytes, guint8 const *data) {
  MDR_LAZY_CALL(kGsf, gsf_output_write)(output, num_bytes, data);
}

gboolean(gsf_output_close)(GsfOutput *output) {
  MDR_LAZY_CALL(kGsf, gsf_output_close)(output);
}

GError const *(gsf_output_error)(GsfOutput const *output) {
  MDR_LAZY_CALL(kGsf, gsf_output_error)(output);
}
