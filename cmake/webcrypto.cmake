# The script library the repair-status pages fall back on where a browser
# offers no Web Crypto (a site served over plain HTTP): PBKDF2, HMAC-SHA-256
# and AES-GCM from the audited noble libraries, bundled into one browser file
# (mdrcrypto.js) with their licences beside it (mdrcrypto-licence.txt). The
# versions are pinned in tools/webcrypto/package-lock.json with their sha512
# integrity, which npm checks; the packages come from npm's cache when they
# are in it, so a build that has made the bundle once needs no network to
# make it again, and one that has it does not run npm at all.
find_program(MDR_NPM npm)
if(NOT MDR_NPM)
  message(FATAL_ERROR "npm is needed to build the web pages' script library: run scripts/install-deps")
endif()
set(_wc_src ${CMAKE_SOURCE_DIR}/tools/webcrypto)
set(_wc ${CMAKE_BINARY_DIR}/webcrypto)
set(MDR_WEBCRYPTO_FILES ${_wc}/mdrcrypto.js ${_wc}/mdrcrypto-licence.txt)
add_custom_command(OUTPUT ${MDR_WEBCRYPTO_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_wc}
  COMMAND ${CMAKE_COMMAND} -E copy ${_wc_src}/package.json ${_wc_src}/package-lock.json
    ${_wc_src}/mdrcrypto-entry.js ${_wc}
  # No install scripts run: esbuild's binary is its platform package.
  COMMAND ${MDR_NPM} ci --ignore-scripts --prefer-offline --no-audit --no-fund --loglevel=error
  COMMAND ${_wc}/node_modules/.bin/esbuild mdrcrypto-entry.js --bundle --format=iife --minify
    --target=es2020 --legal-comments=inline --log-level=warning --outfile=mdrcrypto.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${_wc} -P ${CMAKE_SOURCE_DIR}/cmake/webcrypto-licence.cmake
  WORKING_DIRECTORY ${_wc}
  DEPENDS ${_wc_src}/package.json ${_wc_src}/package-lock.json ${_wc_src}/mdrcrypto-entry.js
    ${CMAKE_SOURCE_DIR}/cmake/webcrypto-licence.cmake
  COMMENT "Bundling the web pages' script library (noble hashes and ciphers)"
  VERBATIM)
add_custom_target(mdr_webcrypto DEPENDS ${MDR_WEBCRYPTO_FILES})
