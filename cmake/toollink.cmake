# How the tool is linked. With the C++ runtime linked statically the tool
# maps only the C library at start-up: a run over a small file then costs
# about what a bare read of it costs, and the resident memory is about half.
# Sanitizer and fuzzing builds keep the shared runtime their tools expect.
option(TONVIA_STATIC_RUNTIME "Link the tool with the C++ runtime statically" ON)

function(tonvia_tool_link target)
  if(TONVIA_STATIC_RUNTIME AND NOT TONVIA_SANITIZE AND NOT TONVIA_FUZZ
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
