# The version of project() as a header, tonvia/version.h in the build tree,
# so that the library, the tests and the install check all take the number
# from that one place.
set(TONVIA_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${TONVIA_GENERATED_INCLUDE_DIR}/tonvia/version.h @ONLY)
