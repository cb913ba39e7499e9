# What "cmake --install" lays out under the prefix:
#   bin/MDRINet, bin/MDRINetAutoStart
#   lib/mendora/mdrjet.so          the SQLite extension (Jet functions, JETTEXT)
#   share/mendora/                 the installation folder, read only at run time:
#     Resources/Data/StaticData.mdrmdb, Template/dbsecurity.kvq,
#     Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv,
#     Print/reports.kvq and the report and form templates (Print/, PrintF/,
#     PrintS/), Export/exports.kvq, Templates/Web/ (with the pages' script
#     library, third_party/mdrcrypto/), Documents/, Help/, schema/,
#     config/registry/HKEY_LOCAL_MACHINE.xml (the installation values)
#   lib/systemd/system/MDRVavarazoRozezuv.service
# Everything the program writes lives in the machine-wide state folder
# (/var/lib/Mendora), which scripts/install creates for the service's account.
include(GNUInstallDirs)
set(MDR_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/mendora)

# The installation folder as the build has it: <build>/share/mendora, laid
# out as it is installed (the database files made from the schema and the
# content files, the report, form and web templates, the documents, the
# help, the schema), so that a program run from <build>/bin finds its files
# there as an installed one finds them under <prefix>/share/mendora. Nothing
# the program reads at run time comes from the source tree.
set(_tree ${CMAKE_BINARY_DIR}/share/mendora)
include(${CMAKE_CURRENT_LIST_DIR}/webcrypto.cmake)
file(GLOB _tree_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/schema/*.schema
  ${CMAKE_SOURCE_DIR}/data/*.txt ${CMAKE_SOURCE_DIR}/data/Print/*.rpt
  ${CMAKE_SOURCE_DIR}/data/PrintF/*.rpt ${CMAKE_SOURCE_DIR}/data/PrintS/*.rpt)
file(GLOB_RECURSE _tree_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/installation/*)
add_custom_command(OUTPUT ${_tree}/.made
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_tree}
  COMMAND ${CMAKE_COMMAND} -E env MDR_DATA_DIR=${CMAKE_SOURCE_DIR}/data
    MDR_SCHEMA_DIR=${CMAKE_SOURCE_DIR}/schema QT_QPA_PLATFORM=offscreen
    $<TARGET_FILE:mdrinstall> tree ${_tree}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/installation ${_tree}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/schema ${_tree}/schema
  COMMAND ${CMAKE_COMMAND} -E copy ${MDR_WEBCRYPTO_FILES}
    "${_tree}/Templates/Web/Repair Status Lookup"
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
    $<TARGET_FILE:mdrinstall> values ${_tree}/config ${PROJECT_VERSION} ${_tree}
  COMMAND ${CMAKE_COMMAND} -E touch ${_tree}/.made
  DEPENDS mdrinstall ${_tree_inputs} ${_tree_files} ${MDR_WEBCRYPTO_FILES}
  COMMENT "Making the build's installation folder"
  VERBATIM)
add_custom_target(mdr_installtree ALL DEPENDS ${_tree}/.made)

install(TARGETS MDRINet MDRINetAutoStart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SQLite extension with the Jet functions and collation, for the standard
# SQLite tools on an embedded shop file (".load PREFIX/lib/mendora/mdrjet").
install(TARGETS mdrjet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mendora)
# Each database file goes with its (empty) row-lock side file: a copy that
# opens a template finds it there and creates nothing in the installation.
# The build's installation values name the build's folder: the installed
# ones are written below.
install(DIRECTORY ${_tree}/ DESTINATION ${MDR_INSTALL_SHARE} PATTERN .made EXCLUDE
  PATTERN config EXCLUDE)

# The installation values (version, date, folder) and the service's unit are
# written when the files are installed.
install(CODE "
  set(_prefix \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  execute_process(COMMAND \"$<TARGET_FILE:mdrinstall>\" values
      \"\${_prefix}/${MDR_INSTALL_SHARE}/config\" \"${PROJECT_VERSION}\"
      \"\${CMAKE_INSTALL_PREFIX}/${MDR_INSTALL_SHARE}\"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND \"$<TARGET_FILE:mdrinstall>\" unit
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/MDRINet\"
      \"\${_prefix}/lib/systemd/system/MDRVavarazoRozezuv.service\"
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS \"Installing: \${_prefix}/lib/systemd/system/MDRVavarazoRozezuv.service\")
")
