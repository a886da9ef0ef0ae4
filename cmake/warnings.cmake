# Strict warnings for every target of the project; with TONVIA_WERROR every
# warning fails the build.
function(tonvia_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(TONVIA_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  elseif(MSVC AND TONVIA_WERROR)
    target_compile_options(${target} PRIVATE /WX)
  endif()
endfunction()
