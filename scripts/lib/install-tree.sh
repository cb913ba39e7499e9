# shellcheck shell=bash
# The installation folder of a run from the build (sourced by scripts/demo and
# scripts/bench).

# mdr_install_copy BUILD FOLDER: FOLDER holds what an installed copy has, the
# build's share/mendora laid out as installed (templates, catalogues, schema,
# documents, the user's guide), renewed at every call; its installation
# values (config/) are copied once and kept. Fails when the build has made no
# installation folder.
mdr_install_copy() {
  local build=$1 folder=$2 entry
  if [ ! -e "$build/share/mendora/.made" ]; then
    echo "$build/share/mendora is not made: build the target mdr_installtree" >&2
    return 1
  fi
  mkdir -p "$folder"
  for entry in "$build/share/mendora"/*; do
    if [ "$(basename "$entry")" != config ] || [ ! -e "$folder/config" ]; then
      cp -a "$entry" "$folder/"
    fi
  done
}
