# What every target of the project is built with; each library folder includes
# this itself, so that it also builds when a host project adds it alone.
include_guard(GLOBAL)

option(TOLMECA_WERROR "Treat compiler warnings as errors" OFF)

function(tolmeca_target_defaults target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
  if(TOLMECA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
