/*
 * Holds the regional provider in force and a counter that tells caches when to reread. The
 * provider is built on first use and can be replaced for good or for a scope; replacing it or the
 * two-digit-year reader raises the counter.
 */
#include "core/RegionalProvider.h"

#include <atomic>

namespace rt {

namespace {
std::shared_ptr<const RegionalProvider> &current() {
  static std::shared_ptr<const RegionalProvider> p;
  return p;
}
std::atomic<unsigned> generation{1};
} // namespace

std::function<QString()> &twoDigitYearMaxReader() {
  static std::function<QString()> reader;
  return reader;
}

// The reference stays good only while the provider has an owner, so don't keep it across a
// provider change.
const RegionalProvider &regional() {
  auto &p = current();
  if (!p) {
    p = makeSystemRegionalProvider();
  }
  return *p;
}

void setRegionalProvider(std::shared_ptr<const RegionalProvider> provider) {
  current() = std::move(provider); // null: back to the system provider on next use
  ++generation;
}

unsigned regionalGeneration() {
  return generation.load();
}

void setTwoDigitYearMaxReader(std::function<QString()> reader) {
  twoDigitYearMaxReader() = std::move(reader);
  ++generation;
}

ScopedRegionalProvider::ScopedRegionalProvider(std::shared_ptr<const RegionalProvider> provider)
    : previous_(current()) {
  setRegionalProvider(std::move(provider));
}

ScopedRegionalProvider::ScopedRegionalProvider(const QString &fixedName) : previous_(current()) {
  auto p = makeFixedRegionalProvider(fixedName);
  Q_ASSERT_X(p, "ScopedRegionalProvider", "unknown fixed regional table");
  setRegionalProvider(std::move(p));
}

// Nested scopes must end in reverse order; a null previous_ brings the system provider back on
// next use.
ScopedRegionalProvider::~ScopedRegionalProvider() {
  setRegionalProvider(std::move(previous_));
}

} // namespace rt
