// libcurl is opened by the program's first transfer rather than by the
// program's start: it brings some twenty libraries with it (its TLS, SSH,
// LDAP and Kerberos stacks), which a service that sends nothing for hours
// would map, relocate and keep resident all that time. The libcurl functions
// the program calls are defined here and go to the library once it is open.
#include <curl/curl.h>

#include <QtGlobal>
#include <cstdarg>
#include <dlfcn.h>

namespace {

struct CurlLibrary {
  CURLcode (*global_init)(long);
  CURL *(*easy_init)();
  CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
  void (*easy_cleanup)(CURL *);
  void (*easy_reset)(CURL *);
  const char *(*easy_strerror)(CURLcode);
  curl_slist *(*slist_append)(curl_slist *, const char *);
  void (*slist_free_all)(curl_slist *);
  CURLM *(*multi_init)();
  CURLMcode (*multi_add_handle)(CURLM *, CURL *);
  CURLMcode (*multi_remove_handle)(CURLM *, CURL *);
  CURLMcode (*multi_poll)(CURLM *, curl_waitfd[], unsigned int, int, int *);
  CURLMcode (*multi_perform)(CURLM *, int *);
  CURLMcode (*multi_cleanup)(CURLM *);
  CURLMsg *(*multi_info_read)(CURLM *, int *);
};

// The library's own name (its ABI has kept it since libcurl 7.16).
constexpr const char *kLibrary = "libcurl.so.4";

template <typename F> void bind(void *library, const char *name, F *&function) {
  function = reinterpret_cast<F *>(::dlsym(library, name));
  if (!function) {
    qFatal("%s has no %s", kLibrary, name);
  }
}

// Opened once, by whichever thread transfers first; never closed (libcurl
// and its TLS library keep state until the program ends).
const CurlLibrary &curl() {
  static const CurlLibrary library = [] {
    void *handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // As when the program could not start without it.
      qFatal("%s", ::dlerror());
    }
    CurlLibrary l{};
    bind(handle, "curl_global_init", l.global_init);
    bind(handle, "curl_easy_init", l.easy_init);
    bind(handle, "curl_easy_setopt", l.easy_setopt);
    bind(handle, "curl_easy_getinfo", l.easy_getinfo);
    bind(handle, "curl_easy_cleanup", l.easy_cleanup);
    bind(handle, "curl_easy_reset", l.easy_reset);
    bind(handle, "curl_easy_strerror", l.easy_strerror);
    bind(handle, "curl_slist_append", l.slist_append);
    bind(handle, "curl_slist_free_all", l.slist_free_all);
    bind(handle, "curl_multi_init", l.multi_init);
    bind(handle, "curl_multi_add_handle", l.multi_add_handle);
    bind(handle, "curl_multi_remove_handle", l.multi_remove_handle);
    bind(handle, "curl_multi_poll", l.multi_poll);
    bind(handle, "curl_multi_perform", l.multi_perform);
    bind(handle, "curl_multi_cleanup", l.multi_cleanup);
    bind(handle, "curl_multi_info_read", l.multi_info_read);
    return l;
  }();
  return library;
}

} // namespace

// The names are in parentheses: curl.h makes curl_easy_setopt and
// curl_easy_getinfo type-checking macros under GCC.
CURLcode(curl_global_init)(long flags) {
  return curl().global_init(flags);
}

CURL *(curl_easy_init)(void) {
  return curl().easy_init();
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
  return curl().easy_setopt(handle, option, value);
}

CURLcode(curl_easy_getinfo)(CURL *handle, CURLINFO info, ...) {
  va_list args;
  va_start(args, info);
  void *result = va_arg(args, void *);
  va_end(args);
  return curl().easy_getinfo(handle, info, result);
}

// Letting go of nothing opens nothing.
void(curl_easy_cleanup)(CURL *handle) {
  if (!handle) {
    return;
  }
  curl().easy_cleanup(handle);
}

void(curl_easy_reset)(CURL *handle) {
  curl().easy_reset(handle);
}

const char *(curl_easy_strerror)(CURLcode code) {
  return curl().easy_strerror(code);
}

curl_slist *(curl_slist_append)(curl_slist *list, const char *data) {
  return curl().slist_append(list, data);
}

void(curl_slist_free_all)(curl_slist *list) {
  if (!list) {
    return;
  }
  curl().slist_free_all(list);
}

CURLM *(curl_multi_init)(void) {
  return curl().multi_init();
}

CURLMcode(curl_multi_add_handle)(CURLM *multi, CURL *handle) {
  return curl().multi_add_handle(multi, handle);
}

CURLMcode(curl_multi_remove_handle)(CURLM *multi, CURL *handle) {
  return curl().multi_remove_handle(multi, handle);
}

CURLMcode(curl_multi_poll)(CURLM *multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                           int *ret) {
  return curl().multi_poll(multi, extra, count, timeoutMs, ret);
}

CURLMcode(curl_multi_perform)(CURLM *multi, int *running) {
  return curl().multi_perform(multi, running);
}

CURLMcode(curl_multi_cleanup)(CURLM *multi) {
  return curl().multi_cleanup(multi);
}

CURLMsg *(curl_multi_info_read)(CURLM *multi, int *left) {
  return curl().multi_info_read(multi, left);
}
