// libcurl is opened by the program's first transfer rather than by the
// program's start: it brings some twenty libraries with it (its TLS, SSH,
// LDAP and Kerberos stacks), which a service that sends nothing for hours
// would map, relocate and keep resident all that time. The libcurl functions
// the program calls are defined here and go to the library once it is open.
#include "core/LazyLibrary.h"

#include <cstdarg>
#include <curl/curl.h>

namespace {
// The library's own name (its ABI has kept it since libcurl 7.16).
constexpr const char *kCurl = "libcurl.so.4";
} // namespace

CURLcode(curl_global_init)(long flags) {
  MDR_LAZY_CALL(kCurl, curl_global_init)(flags);
}

CURL *(curl_easy_init)(void) {
  MDR_LAZY_CALL(kCurl, curl_easy_init)();
}

// Every option and every information request takes one argument: a long, a
// curl_off_t, a data or function pointer, or a pointer to the result. On the
// platforms this program builds for all of them travel alike (one 64-bit
// integer register or stack slot), so the one value is handed on as it came.
CURLcode(curl_easy_setopt)(CURL *handle, CURLoption option, ...) {
  va_list args;
  va_start(args, option);
  void *value = va_arg(args, void *);
  va_end(args);
  MDR_LAZY_CALL(kCurl, curl_easy_setopt)(handle, option, value);
}

CURLcode(curl_easy_getinfo)(CURL *handle, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void *result = va_arg(args, void *);
  va_end(args);
  MDR_LAZY_CALL(kCurl, curl_easy_getinfo)(handle, info, result);
}

// Letting go of nothing opens nothing.
void(curl_easy_cleanup)(CURL *handle) {
  if (!handle) {
    return;
  }
  MDR_LAZY_CALL(kCurl, curl_easy_cleanup)(handle);
}

void(curl_easy_reset)(CURL *handle) {
  MDR_LAZY_CALL(kCurl, curl_easy_reset)(handle);
}

const char *(curl_easy_strerror)(CURLcode code) {
  MDR_LAZY_CALL(kCurl, curl_easy_strerror)(code);
}

curl_slist *(curl_slist_append)(curl_slist *list, const char *data) {
  MDR_LAZY_CALL(kCurl, curl_slist_append)(list, data);
}

void(curl_slist_free_all)(curl_slist *list) {
  if (!list) {
    return;
  }
  MDR_LAZY_CALL(kCurl, curl_slist_free_all)(list);
}

CURLM *(curl_multi_init)(void) {
  MDR_LAZY_CALL(kCurl, curl_multi_init)();
}

CURLMcode(curl_multi_add_handle)(CURLM *multi, CURL *handle) {
  MDR_LAZY_CALL(kCurl, curl_multi_add_handle)(multi, handle);
}

CURLMcode(curl_multi_remove_handle)(CURLM *multi, CURL *handle) {
  MDR_LAZY_CALL(kCurl, curl_multi_remove_handle)(multi, handle);
}

CURLMcode(curl_multi_poll)(CURLM *multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                           int *ret) {
  MDR_LAZY_CALL(kCurl, curl_multi_poll)(multi, extra, count, timeoutMs, ret);
}

CURLMcode(curl_multi_perform)(CURLM *multi, int *running) {
  MDR_LAZY_CALL(kCurl, curl_multi_perform)(multi, running);
}

CURLMcode(curl_multi_cleanup)(CURLM *multi) {
  MDR_LAZY_CALL(kCurl, curl_multi_cleanup)(multi);
}

CURLMsg *(curl_multi_info_read)(CURLM *multi, int *left) {
  MDR_LAZY_CALL(kCurl, curl_multi_info_read)(multi, left);
}
