# The build folder of the project's scripts, sourced by scripts/test, demo,
# install, bench and screenshots.
#
# The build lies outside the source tree, so that a program run from it, or
# installed from it, can never find one of its files in the tree by walking up
# from its own folder; the tree reaches it as build/ (a link), which is where
# the README's paths point. MDR_BUILD_DIR chooses another folder. A real
# build/ folder of an older checkout is still used as it is.

# mdr_build_dir TOP: prints the build folder for the source tree TOP and makes
# TOP/build lead to it.
mdr_build_dir() {
  local top=$1 dir
  if [ -n "${MDR_BUILD_DIR:-}" ]; then
    printf '%s\n' "$MDR_BUILD_DIR"
    return
  fi
  if [ -d "$top/build" ] && [ ! -L "$top/build" ]; then
    printf '%s\n' "$top/build"
    return
  fi
  # One folder per checkout: its name and a digest of its path.
  dir="${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/mendora-build/$(basename "$top")-$(printf '%s' "$top" | sha256sum | cut -c1-12)"
  case "$dir/" in
  "$top"/*) dir="$(dirname "$top")/.$(basename "$top")-build" ;; # the cache lies inside the tree
  esac
  if ! mkdir -p "$dir" 2>/dev/null; then
    echo "build folder: $dir cannot be made; building in $top/build" >&2
    printf '%s\n' "$top/build"
    return
  fi
  if [ "$(readlink "$top/build" 2>/dev/null)" != "$dir" ]; then
    ln -sfn "$dir" "$top/build"
  fi
  printf '%s\n' "$dir"
}
