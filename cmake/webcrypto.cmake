# The script library the repair-status pages fall back on where a browser
# offers no Web Crypto (a site served over plain HTTP): PBKDF2, HMAC-SHA-256
# and AES-GCM from the audited noble libraries, in one browser file
# (mdrcrypto.js) with their licences beside it (mdrcrypto-licence.txt). Both
# are kept in the tree as the third-party files they are and installed as they
# stand, so the build fetches nothing; tools/webcrypto/make-bundle makes them
# again from the pinned packages and says whether they are the same.
set(MDR_WEBCRYPTO_FILES
  ${CMAKE_SOURCE_DIR}/third_party/mdrcrypto/mdrcrypto.js
  ${CMAKE_SOURCE_DIR}/third_party/mdrcrypto/mdrcrypto-licence.txt)
