# The moc step of a target reruns only when a file in its dependency file
# changes, and a source newly added to a globbed folder is not in it yet: its
# moc output would be missing in an incremental build. When the source list
# of a target changes, drop the step's time stamp so that it runs again.
function(mdr_autogen_on_new_sources target sources)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${target}.sources)
  set(_old "")
  if(EXISTS ${_list})
    file(READ ${_list} _old)
  endif()
  if(NOT _old STREQUAL "${sources}")
    file(WRITE ${_list} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# mdr_add_library(<name> [DEPS <targets>...])
# One static library from every .cpp/.h of the calling folder (not recursive).
function(mdr_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Core ${A_DEPS})
  mdr_autogen_on_new_sources(${name} "${_src}")
  mdr_use_pch(${name} mdr_pch "<QString>;<QStringList>;<QList>;<QHash>;<QDateTime>;<QFile>;<QDir>" Qt6::Core)
endfunction()

# One precompiled header shared by every target of a kind: a precompiled
# Qt header is over 100 MB, and one per target fills the disk of a build.
function(mdr_use_pch target holder headers)
  if(NOT TARGET ${holder})
    # Written only when its text changes: a new time stamp at every configure
    # would rebuild the header and relink every target after it.
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${holder}.cpp CONTENT "// holds the shared precompiled header\n")
    add_library(${holder} STATIC ${CMAKE_BINARY_DIR}/${holder}.cpp)
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_link_libraries(${holder} PUBLIC ${ARGN})
    target_precompile_headers(${holder} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()

# mdr_add_tests(<folder-name> [DEPS <targets>...] [OWN_TESTS <classes>...])
# One test executable per test folder from every tst_*.cpp there plus the
# shared runner; one CTest test per test class (file tst_Foo.cpp holds class
# tst_Foo), so a failure names its class. The classes named in OWN_TESTS are
# built in but get no test here: the folder adds its own for them (a long
# class in parts that run side by side, say).
function(mdr_add_tests folder)
  cmake_parse_arguments(A "" "" "DEPS;OWN_TESTS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  string(REPLACE "/" "_" _exe "tests_${folder}")
  if(NOT TARGET mdr_testsupport)
    add_library(mdr_testsupport STATIC ${CMAKE_SOURCE_DIR}/tests/common/mdrtest.h
      ${CMAKE_SOURCE_DIR}/tests/common/mdrtest.cpp)
    target_include_directories(mdr_testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests/common)
    # Every test links the same Qt modules: the test library's header looks
    # at which are there, and one shared precompiled header serves all tests.
    target_link_libraries(mdr_testsupport PUBLIC Qt6::Core Qt6::Widgets Qt6::Network Qt6::Test)
  endif()
  # The runner is compiled into each executable: its static registrars must
  # not be dropped by the linker.
  add_executable(${_exe} ${_src} ${CMAKE_SOURCE_DIR}/tests/common/testmain.cpp)
  target_include_directories(${_exe} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${_exe} PRIVATE mdr_testsupport ${A_DEPS})
  target_compile_definitions(${_exe} PRIVATE MDR_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    MDR_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # The test library defines its build folder per target, which would make
  # the shared header unusable; the tests find their data without it.
  target_compile_options(${_exe} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  mdr_use_pch(${_exe} mdr_testpch "<QtTest>" Qt6::Core Qt6::Widgets Qt6::Network Qt6::Test)
  target_compile_options(mdr_testpch PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  mdr_autogen_on_new_sources(${_exe} "${_src}")
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(_t IN LISTS _tests)
    get_filename_component(_cls ${_t} NAME_WE)
    if(_cls IN_LIST A_OWN_TESTS)
      continue()
    endif()
    add_test(NAME ${folder}/${_cls} COMMAND ${_exe} ${_cls})
    mdr_test_limits(${folder}/${_cls} SECONDS 900)
  endforeach()
endfunction()

# mdr_test_limits(<test>... SECONDS <n> [ENVIRONMENT <var=value>...])
# The time limits of Qt Test programs, set together: CTest's TIMEOUT of n
# seconds and Qt Test's per-function limit (QTEST_FUNCTION_TIMEOUT, 300 s
# when unset) a little below it, so that Qt Test's abort, which names the
# function it was in, comes first. The environment is the offscreen platform
# plus the variables given. Both limits are last resorts against a test that
# never ends: a test's own waits follow the work's progress
# (tests/common/ProgressDeadline.h), so that a slow or busy machine makes a
# test longer, never failed.
function(mdr_test_limits)
  cmake_parse_arguments(A "" "SECONDS" "ENVIRONMENT" ${ARGN})
  math(EXPR _grace "${A_SECONDS} / 20")
  if(_grace LESS 10)
    set(_grace 10)
  endif()
  math(EXPR _function_ms "(${A_SECONDS} - ${_grace}) * 1000")
  set(_env "QT_QPA_PLATFORM=offscreen" "QTEST_FUNCTION_TIMEOUT=${_function_ms}" ${A_ENVIRONMENT})
  set_tests_properties(${A_UNPARSED_ARGUMENTS} PROPERTIES TIMEOUT ${A_SECONDS} ENVIRONMENT "${_env}")
endfunction()

# mdr_use_fault_vfs(<test-target>)
# The SQLite fault shim of the tests (tests/common/FaultVfs.h), built once
# and shared by the test executables that make the embedded file fail.
function(mdr_use_fault_vfs target)
  if(NOT TARGET mdr_faultvfs)
    add_library(mdr_faultvfs STATIC ${CMAKE_SOURCE_DIR}/tests/common/FaultVfs.h
      ${CMAKE_SOURCE_DIR}/tests/common/FaultVfs.cpp)
    target_include_directories(mdr_faultvfs PUBLIC ${CMAKE_SOURCE_DIR}/tests/common)
    target_link_libraries(mdr_faultvfs PUBLIC Qt6::Core PkgConfig::SQLITE3)
  endif()
  target_link_libraries(${target} PRIVATE mdr_faultvfs)
endfunction()

# mdr_add_full_disk_parts(<folder> <class> <parts>)
# The parts of a class's full-disk sweep (its function fullDiskAtEveryWrite,
# whose rows are "<way of failing>, part <i> of <parts>"), each a test of its
# own that CTest runs beside the others, its scratch folder in memory.
function(mdr_add_full_disk_parts folder class parts)
  foreach(_mode "full from that write on" "that write alone")
    string(REPLACE " " "-" _name "${_mode}")
    foreach(_part RANGE 1 ${parts})
      add_test(NAME "${folder}/${class}/${_name}-${_part}"
        COMMAND tests_${folder} ${class} "fullDiskAtEveryWrite:${_mode}, part ${_part} of ${parts}")
      mdr_test_limits("${folder}/${class}/${_name}-${_part}" SECONDS 900
        ENVIRONMENT MDR_TEST_SCRATCH_IN_MEMORY=1)
    endforeach()
  endforeach()
endfunction()
