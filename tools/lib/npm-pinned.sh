# shellcheck shell=bash
# Sourced by the tools that take npm packages at the versions and sha512
# integrity of a package-lock.json (npm checks them); nothing here runs on
# its own.
#
#   npm_pinned_install TOOL WHAT
#
# installs the packages of package.json and package-lock.json in the
# current folder, running no install scripts. TOOL names the caller in its
# lines and WHAT says what is not done when npm cannot be used here. Exits
# 77 (with a line saying why) when npm is not installed or cannot reach its
# registry, 1 when npm refuses the packages; returns 0 once installed.
# npm's cache is npm_config_cache where the caller sets it.
npm_pinned_install() {
  local tool=$1 what=$2
  if ! command -v npm >/dev/null 2>&1; then
    echo "$tool: $what: npm is not installed on this machine"
    exit 77
  fi
  if ! npm ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error >npm.log 2>&1; then
    if grep -qE 'ENOTFOUND|EAI_AGAIN|ECONNREFUSED|ECONNRESET|ETIMEDOUT|ENETUNREACH|CERT|network' npm.log; then
      echo "$tool: $what: npm cannot reach its registry from this machine:"
      sed -n '1,5p' npm.log
      exit 77
    fi
    cat npm.log >&2
    echo "$tool: npm could not install the pinned packages" >&2
    exit 1
  fi
}
