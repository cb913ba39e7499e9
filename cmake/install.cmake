# What "cmake --install" lays out under the prefix:
#   bin/MDRINet, bin/MDRINetAutoStart
#   lib/mendora/mdrjet.so          the SQLite extension (Jet functions, JETTEXT)
#   share/mendora/                 the installation folder, read only at run time:
#     Resources/Data/StaticData.mdrmdb, Template/dbsecurity.kvq,
#     Resources/Database Version Templates/MDRDatabaseTemplate_Current.mdrdbtv,
#     Print/reports.kvq, Export/exports.kvq, Documents/, Help/, schema/,
#     config/registry/HKEY_LOCAL_MACHINE.xml (the installation values)
#   lib/systemd/system/MDRVavarazoRozezuv.service
# Everything the program writes lives in the machine-wide state folder
# (/var/lib/Mendora), which scripts/install creates for the service's account.
include(GNUInstallDirs)
set(MDR_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/mendora)

# The database files of the installation are made from the schema and the
# content files at build time.
set(_tree ${CMAKE_BINARY_DIR}/installtree)
file(GLOB _tree_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/schema/*.schema
  ${CMAKE_SOURCE_DIR}/data/*.txt ${CMAKE_SOURCE_DIR}/data/Print/Report*.rpt)
add_custom_command(OUTPUT ${_tree}/.made
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_tree}
  COMMAND ${CMAKE_COMMAND} -E env MDR_DATA_DIR=${CMAKE_SOURCE_DIR}/data
    MDR_SCHEMA_DIR=${CMAKE_SOURCE_DIR}/schema QT_QPA_PLATFORM=offscreen
    $<TARGET_FILE:mdrinstall> tree ${_tree}
  COMMAND ${CMAKE_COMMAND} -E touch ${_tree}/.made
  DEPENDS mdrinstall ${_tree_inputs}
  COMMENT "Making the installation's database files"
  VERBATIM)
add_custom_target(mdr_installtree ALL DEPENDS ${_tree}/.made)

install(TARGETS MDRINet MDRINetAutoStart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The SQLite extension with the Jet functions and collation, for the standard
# SQLite tools on an embedded shop file (".load PREFIX/lib/mendora/mdrjet").
install(TARGETS mdrjet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mendora)
# Each database file goes with its (empty) row-lock side file: a copy that
# opens a template finds it there and creates nothing in the installation.
install(DIRECTORY ${_tree}/ DESTINATION ${MDR_INSTALL_SHARE} PATTERN .made EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/installation/ DESTINATION ${MDR_INSTALL_SHARE})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schema/ DESTINATION ${MDR_INSTALL_SHARE}/schema)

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
