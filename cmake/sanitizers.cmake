# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build.
# Any report aborts the process, so a sanitizer finding fails the test run.
if(TONVIA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
