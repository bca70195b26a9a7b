# `cmake --build build --target uninstall`: removes what `cmake --install`
# put in place, as its install_manifest.txt lists it, and the project's own
# folders left empty (share/doc/quillory and its subfolders, and
# lib/systemd/system only when nothing else is in it), saying each; warns of
# a board's timer still enabled from a unit in that prefix.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "nothing to uninstall: ${MANIFEST} is missing (run cmake --install first)")
endif()
file(STRINGS "${MANIFEST}" installed)
set(folders "")
foreach(path IN LISTS installed)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    message(STATUS "removed ${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# A folder of the project's own: below a share/doc/quillory, or the units' folder.
function(is_ours folder result)
  string(REGEX MATCH "/share/doc/quillory(/.*)?$" doc "${folder}")
  string(REGEX MATCH "/lib/systemd/system$" units "${folder}")
  if(doc OR units)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Deepest first, each removed when empty, then its parent if that is ours too.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  while(IS_DIRECTORY "${folder}")
    is_ours("${folder}" ours)
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT ours OR left)
      break()
    endif()
    file(REMOVE_RECURSE "${folder}")
    message(STATUS "removed ${folder}/")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()

# An enabled timer whose unit was in the prefix now points at nothing.
file(GLOB enabled "/etc/systemd/system/timers.target.wants/quillory@*.timer")
foreach(link IN LISTS enabled)
  if(NOT IS_SYMLINK "${link}")
    continue()
  endif()
  file(READ_SYMLINK "${link}" target)
  if(target IN_LIST installed)
    get_filename_component(timer "${link}" NAME)
    message("warning: ${timer} is still enabled, from ${target}, which is gone: systemctl disable --now '${timer}'")
  endif()
endforeach()
