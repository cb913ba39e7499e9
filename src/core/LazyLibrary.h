#pragma once
// A shared library opened by the first call into it instead of by the
// program's start. A library the program links against is mapped, relocated
// and partly resident for as long as the program runs, with every library it
// needs in turn; one that only some processes use (transfers, zip archives,
// workbooks) is opened here when one of them first runs. The functions the
// program calls are defined under the library's own names and hand each call
// on to the library:
//
//   zip_t *(zip_open)(const char *path, int flags, int *error) {
//     MDR_LAZY_CALL("libzip.so.4", zip_open)(path, flags, error);
//   }
//
// (The name in parentheses is never taken for a function-like macro.)

namespace lazylibrary {

// The library of that (versioned) name, opened once; a library that is
// missing, or lacks a function, ends the program with the loader's message,
// as a program linked against it would not have started.
void *open(const char *soname);
void *function(void *library, const char *soname, const char *name);

template <typename F> F *bind(void *library, const char *soname, const char *name) {
  return reinterpret_cast<F *>(function(library, soname, name));
}

} // namespace lazylibrary

// The body of a forwarding function: soname is the library's versioned name;
// the function is looked up by the first call (a function-local static, so
// safe from any thread) and called with the arguments that follow.
#define MDR_LAZY_CALL(soname, name)                                                              \
  static auto *const lazy_##name =                                                               \
      lazylibrary::bind<decltype(name)>(lazylibrary::open(soname), soname, #name);               \
  return lazy_##name
