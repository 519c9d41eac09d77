// A library opened at run time (dlopen) rather than linked, with the functions a service calls
// looked up in it: the program starts without loading it and the libraries it brings, and a
// machine without it gets a reason instead of a program that will not start.
#pragma once

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace pobbly::run_time_library {

// Looks `name` up into `f`; the first name not found is kept in `missing`.
template <class F>
bool lookUp(void* library, const char* name, F& f, std::string& missing) {
  f = reinterpret_cast<F>(dlsym(library, name));
  if (!f && missing.empty()) missing = name;
  return f != nullptr;
}

// Opens `library` once per process and name and keeps it open (such libraries, with the ones
// they bring, are not made to be unloaded); `fill(handle, api)` looks up the functions and sets
// the library up, returning what was wrong or an empty text. Returns null and says why in `why`
// when the library cannot be opened or `fill` failed; each name answers the same ever after.
template <class Api, class Fill>
const Api* openOnce(const std::string& library, std::string& why, Fill fill) {
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::unique_ptr<Api>, std::string>> opened;
  std::lock_guard lock(mutex);
  auto it = opened.find(library);
  if (it == opened.end()) {
    auto api = std::make_unique<Api>();
    std::string failure;
    if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      failure = fill(handle, *api);
    } else {
      const char* error = dlerror();
      failure = "cannot open " + library + (error ? std::string(": ") + error : std::string());
    }
    if (!failure.empty()) api.reset();
    it = opened.emplace(library, std::make_pair(std::move(api), std::move(failure))).first;
  }
  why = it->second.second;
  return it->second.first.get();
}

}  // namespace pobbly::run_time_library
