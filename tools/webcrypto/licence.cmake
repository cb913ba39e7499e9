# Writes DIR/mdrcrypto-licence.txt: what mdrcrypto.js bundles, each package
# with its version and its licence text as the package ships it.
set(_out "mdrcrypto.js bundles the following packages, unchanged.\n")
foreach(_pkg @noble/hashes @noble/ciphers)
  file(READ ${DIR}/node_modules/${_pkg}/package.json _json)
  string(JSON _version GET "${_json}" version)
  string(JSON _licence GET "${_json}" license)
  file(READ ${DIR}/node_modules/${_pkg}/LICENSE _text)
  string(APPEND _out "\n${_pkg} ${_version} (${_licence})\n\n${_text}")
endforeach()
file(WRITE ${DIR}/mdrcrypto-licence.txt "${_out}")
