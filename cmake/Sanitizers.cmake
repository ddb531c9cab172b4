# Fuzz builds are address-sanitizer builds instrumented for coverage as well.
if(ZIMLA_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZIMLA_BUILD_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  if(ZIMLA_SANITIZE STREQUAL "")
    set(ZIMLA_SANITIZE address)
  elseif(NOT ZIMLA_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "ZIMLA_BUILD_FUZZ goes with ZIMLA_SANITIZE=address only")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Global sanitizer flags, applied to JUCE and Zimla alike so that every frame
# of a report is instrumented.
if(ZIMLA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZIMLA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ZIMLA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZIMLA_SANITIZE must be empty, 'address' or 'thread'")
endif()
