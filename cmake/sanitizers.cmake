# Sanitizers for the whole build. TONVIA_SANITIZE=ON: AddressSanitizer and
# UndefinedBehaviorSanitizer; TONVIA_SANITIZE=thread: ThreadSanitizer (for
# the tests of the tool's threads). Any report aborts the process, so a
# sanitizer finding fails the test run.
if(TONVIA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=thread)
elseif(TONVIA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
