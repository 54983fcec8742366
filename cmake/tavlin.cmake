# Build helpers shared by every folder.

# A deliverable: an ELF shared object carrying the product's exact file name
# (TAVLIN_X.DLL ...), linked against the Windows stand-in like a system DLL.
# OUTPUT_DIR puts test doubles and fixture libraries outside the deliverables'
# folder.
function(tavlin_add_dll target)
  cmake_parse_arguments(ARG "" "FILE_NAME;OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${ARG_FILE_NAME}" SUFFIX ".DLL"
    BUILD_RPATH "\$ORIGIN;${TAVLIN_BIN_DIR}" INSTALL_RPATH "\$ORIGIN")
  if(ARG_OUTPUT_DIR)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} winstandin)
  target_link_options(${target} PRIVATE -Wl,-z,defs)
endfunction()

# A GoogleTest program; each case runs as its own CTest test in its own process.
function(tavlin_add_test target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVLIN_TEST_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} tavlin_testing GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "TAVLIN_BIN_DIR=${TAVLIN_BIN_DIR}")
endfunction()
