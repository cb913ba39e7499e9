// libzip is opened by the first archive the program reads or writes rather
// than by its start: it needs the crypto library for its encrypted entries,
// which the service at rest would otherwise keep mapped and relocated.
#include "core/LazyLibrary.h"

#include <zip.h>

namespace {
// Each wrapper below names this one library. The 4 is the major number of its binary interface, so
// it has to stay in step with the zip.h that the wrappers are compiled against.
constexpr const char *kZip = "libzip.so.4";
} // namespace

// The name stands in parentheses so that a function-like macro of the same name would not be
// expanded here; the wrappers below do likewise. An ordinary call in the program binds to this
// definition, and the result comes out of the macro, as the body has no return of its own. Closing
// writes the pending changes; when it fails, the archive is still open and has to be given up with
// zip_discard.
int(zip_close)(zip_t *archive) {
  MDR_LAZY_CALL(kZip, zip_close)(archive);
}

void(zip_discard)(zip_t *archive) {
  MDR_LAZY_CALL(kZip, zip_discard)(archive);
}

int(zip_error_code_system)(const zip_error_t *error) {
  MDR_LAZY_CALL(kZip, zip_error_code_system)(error);
}

int(zip_error_code_zip)(const zip_error_t *error) {
  MDR_LAZY_CALL(kZip, zip_error_code_zip)(error);
}

int(zip_error_system_type)(const zip_error_t *error) {
  MDR_LAZY_CALL(kZip, zip_error_system_type)(error);
}

int(zip_fclose)(zip_file_t *file) {
  MDR_LAZY_CALL(kZip, zip_fclose)(file);
}

// On success the archive takes over the source. On failure (-1) it stays the caller's, to be
// released with zip_source_free.
zip_int64_t(zip_file_add)(zip_t *archive, const char *name, zip_source_t *source,
                          zip_flags_t flags) {
  MDR_LAZY_CALL(kZip, zip_file_add)(archive, name, source, flags);
}

zip_error_t *(zip_file_get_error)(zip_file_t *file) {
  MDR_LAZY_CALL(kZip, zip_file_get_error)(file);
}

int(zip_file_set_encryption)(zip_t *archive, zip_uint64_t index, zip_uint16_t method,
                             const char *password) {
  MDR_LAZY_CALL(kZip, zip_file_set_encryption)(archive, index, method, password);
}

zip_file_t *(zip_fopen_index)(zip_t *archive, zip_uint64_t index, zip_flags_t flags) {
  MDR_LAZY_CALL(kZip, zip_fopen_index)(archive, index, flags);
}

// Fewer bytes than asked for may come back; 0 means the end of the entry and -1 a failure, so a
// caller reads in a loop.
zip_int64_t(zip_fread)(zip_file_t *file, void *buffer, zip_uint64_t size) {
  MDR_LAZY_CALL(kZip, zip_fread)(file, buffer, size);
}

zip_error_t *(zip_get_error)(zip_t *archive) {
  MDR_LAZY_CALL(kZip, zip_get_error)(archive);
}

zip_int64_t(zip_get_num_entries)(zip_t *archive, zip_flags_t flags) {
  MDR_LAZY_CALL(kZip, zip_get_num_entries)(archive, flags);
}

// A failed open gives null and puts the reason in *error, since there is no archive yet to ask
// with zip_get_error.
zip_t *(zip_open)(const char *path, int flags, int *error) {
  MDR_LAZY_CALL(kZip, zip_open)(path, flags, error);
}

int(zip_register_cancel_callback_with_state)(zip_t *archive, zip_cancel_callback callback,
                                             void (*free)(void *), void *state) {
  MDR_LAZY_CALL(kZip, zip_register_cancel_callback_with_state)(archive, callback, free, state);
}

int(zip_register_progress_callback_with_state)(zip_t *archive, double precision,
                                               zip_progress_callback callback,
                                               void (*free)(void *), void *state) {
  MDR_LAZY_CALL(kZip, zip_register_progress_callback_with_state)(archive, precision, callback,
                                                                 free, state);
}

int(zip_set_default_password)(zip_t *archive, const char *password) {
  MDR_LAZY_CALL(kZip, zip_set_default_password)(archive, password);
}

int(zip_set_file_compression)(zip_t *archive, zip_uint64_t index, zip_int32_t method,
                              zip_uint32_t level) {
  MDR_LAZY_CALL(kZip, zip_set_file_compression)(archive, index, method, level);
}

zip_source_t *(zip_source_file)(zip_t *archive, const char *path, zip_uint64_t start,
                                zip_int64_t length) {
  MDR_LAZY_CALL(kZip, zip_source_file)(archive, path, start, length);
}

void(zip_source_free)(zip_source_t *source) {
  MDR_LAZY_CALL(kZip, zip_source_free)(source);
}

int(zip_stat_index)(zip_t *archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t *stat) {
  MDR_LAZY_CALL(kZip, zip_stat_index)(archive, index, flags, stat);
}

const char *(zip_strerror)(zip_t *archive) {
  MDR_LAZY_CALL(kZip, zip_strerror)(archive);
}

int(zip_delete)(zip_t *archive, zip_uint64_t index) {
  MDR_LAZY_CALL(kZip, zip_delete)(archive, index);
}

zip_int64_t(zip_name_locate)(zip_t *archive, const char *name, zip_flags_t flags) {
  MDR_LAZY_CALL(kZip, zip_name_locate)(archive, name, flags);
}

// A nonzero freep hands the data to the source, which then frees it; with zero the caller's buffer
// must outlive the closing of the archive.
zip_source_t *(zip_source_buffer)(zip_t *archive, const void *data, zip_uint64_t length,
                                  int freep) {
  MDR_LAZY_CALL(kZip, zip_source_buffer)(archive, data, length, freep);
}
