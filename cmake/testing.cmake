# Whether the tests are built (TONVIA_TESTS), and where the corpus of real
# files is that the robustness tests read.
#
# TONVIA_BUILD_TESTS=AUTO builds the tests when GoogleTest is found and
# otherwise only says so; ON makes a missing GoogleTest a configure error.
if(TONVIA_BUILD_TESTS STREQUAL "AUTO")
  find_package(GTest QUIET)
  if(GTest_FOUND OR GTEST_FOUND)
    set(TONVIA_TESTS ON)
  else()
    message(STATUS "GoogleTest not found: the tests are off, the tool and the library are "
                   "built. To build the tests, install GoogleTest (e.g. the package "
                   "libgtest-dev) or point CMAKE_PREFIX_PATH at it, then configure again.")
  endif()
elseif(TONVIA_BUILD_TESTS)
  find_package(GTest)
  if(NOT (GTest_FOUND OR GTEST_FOUND))
    message(FATAL_ERROR "TONVIA_BUILD_TESTS=ON, but GoogleTest was not found. Install it "
                        "(e.g. the package libgtest-dev) or point CMAKE_PREFIX_PATH at it, "
                        "or configure with -DTONVIA_BUILD_TESTS=OFF.")
  endif()
  set(TONVIA_TESTS ON)
endif()

if(TONVIA_TESTS)
  # GoogleTest's own package and CMake's FindGTest from 3.20 on give
  # GTest::gtest; FindGTest before 3.20 gives GTest::GTest and GTest::Main.
  if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
    set(TONVIA_GTEST GTest::gtest)
    set(TONVIA_GTEST_MAIN GTest::gtest_main)
  else()
    set(TONVIA_GTEST GTest::GTest)
    set(TONVIA_GTEST_MAIN GTest::Main)
  endif()

  # The corpus: optional for a user (the tests that need it are skipped when
  # it is missing), required where TONVIA_REQUIRE_CORPUS says so (CI).
  get_filename_component(tonvia_default_corpus ${PROJECT_SOURCE_DIR}/../shared/corpus ABSOLUTE)
  if(NOT TONVIA_CORPUS_DIR AND IS_DIRECTORY ${tonvia_default_corpus})
    set(TONVIA_CORPUS_DIR ${tonvia_default_corpus} CACHE PATH
      "Folder of real MIDI files for the robustness tests (empty: ../shared/corpus beside the source tree when it exists)" FORCE)
  endif()
  set(TONVIA_CORPUS_DIR "" CACHE PATH
    "Folder of real MIDI files for the robustness tests (empty: ../shared/corpus beside the source tree when it exists)")
  set(tonvia_corpus_files)
  if(TONVIA_CORPUS_DIR AND IS_DIRECTORY ${TONVIA_CORPUS_DIR})
    file(GLOB_RECURSE tonvia_corpus_files ${TONVIA_CORPUS_DIR}/*)
  endif()
  if(tonvia_corpus_files)
    message(STATUS "Corpus of real files: ${TONVIA_CORPUS_DIR}")
  elseif(TONVIA_REQUIRE_CORPUS)
    message(FATAL_ERROR "TONVIA_REQUIRE_CORPUS=ON, but there is no corpus of real files at "
                        "\"${TONVIA_CORPUS_DIR}\" (default ${tonvia_default_corpus}); set "
                        "TONVIA_CORPUS_DIR to its folder.")
  else()
    message(STATUS "No corpus of real files (TONVIA_CORPUS_DIR is \"${TONVIA_CORPUS_DIR}\"): "
                   "the tests that need it will be skipped.")
  endif()
elseif(TONVIA_REQUIRE_CORPUS)
  message(FATAL_ERROR "TONVIA_REQUIRE_CORPUS=ON needs the tests (TONVIA_BUILD_TESTS).")
endif()
