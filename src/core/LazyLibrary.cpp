/*
 * Opens shared libraries by name and looks up functions in them, keeping one handle per name in a
 * mutex-guarded map; either failure ends the program through qFatal.
 */
#include "core/LazyLibrary.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace lazylibrary {

void *open(const char *soname) {
  static std::mutex guard;
  static std::map<std::string, void *> opened;
  const std::lock_guard<std::mutex> lock(guard);
  // A new name gets a null entry, which the test below takes as not yet opened.
  void *&library = opened[soname];
  if (!library) {
    // Never closed: the libraries keep state until the program ends.
    library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      qFatal("%s", ::dlerror());
    }
  }
  return library;
}

void *function(void *library, const char *soname, const char *name) {
  void *f = ::dlsym(library, name);
  if (!f) {
    qFatal("%s has no %s", soname, name);
  }
  return f;
}

} // namespace lazylibrary
