# libFuzzer builds: every target of the project, the library included, is
# compiled with coverage instrumentation for the fuzzer and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that a finding anywhere
# in the code stops the fuzzer with a report. The fuzz targets themselves link
# libFuzzer's driver (fuzz/CMakeLists.txt).
if(TONVIA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TONVIA_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
