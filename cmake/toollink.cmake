# How the tool is linked. With the C++ runtime linked statically the tool
# maps only the C library at start-up: a run over a small file then costs
# about what a bare read of it costs, and the resident memory is about half.
# The library and the tool are compiled with one section per function and
# datum, so that the linker leaves out what the tool never calls (most of the
# JSON and file system code the runtime brings in): the tool's code shrinks
# from about 1.3 MB to about 0.3 MB, and a process over a small file starts
# faster. Sanitizer and fuzzing builds keep the shared runtime their tools
# expect.
option(TONVIA_STATIC_RUNTIME "Link the tool with the C++ runtime statically" ON)

function(tonvia_lean_link_enabled out)
  if(TONVIA_STATIC_RUNTIME AND NOT TONVIA_SANITIZE AND NOT TONVIA_FUZZ
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# One section per function and datum, for a target the tool links.
function(tonvia_code_sections target)
  tonvia_lean_link_enabled(lean)
  if(lean)
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  endif()
endfunction()

function(tonvia_tool_link target)
  tonvia_lean_link_enabled(lean)
  if(lean)
    tonvia_code_sections(${target})
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--gc-sections)
  endif()
endfunction()
