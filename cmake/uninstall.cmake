# make uninstall: removes what make install puts under PREFIX (and DESTDIR, from the environment
# as cmake --install takes it), and nothing else.
#
#   DESTDIR=... cmake -D BUILD_DIR=build -D PREFIX=/usr/local -P cmake/uninstall.cmake
#
# What install puts there is learnt by running the build's own install rules into a staging
# directory, so the list is exact for this PREFIX and needs no manifest of an earlier install (a
# clean checkout, an install made from another build directory, or a manifest left by a later
# install elsewhere). Each staged file is removed from the real place; then the directories of the
# package's own (those named quizzel, and the ones below them) go when they are left empty, while
# bin/, share/man/ and the like stay. A file a sysop added to a directory of the package keeps it.
cmake_minimum_required(VERSION 3.25)

if(NOT BUILD_DIR OR "${PREFIX}" STREQUAL "")
  message(FATAL_ERROR "usage: cmake -D BUILD_DIR=DIR -D PREFIX=PREFIX -P uninstall.cmake")
endif()
get_filename_component(build "${BUILD_DIR}" ABSOLUTE)
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
set(stage "${build}/uninstall-stage")
set(target "$ENV{DESTDIR}${PREFIX}")

# The install writes its manifest into the build directory; the staged one must not replace the
# manifest of a real install.
set(manifest "${build}/install_manifest.txt")
set(saved_manifest "${build}/install_manifest.txt.before-uninstall")
file(REMOVE_RECURSE "${stage}" "${saved_manifest}")
if(EXISTS "${manifest}")
  file(RENAME "${manifest}" "${saved_manifest}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
                        "${CMAKE_COMMAND}" --install "${build}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
file(REMOVE "${manifest}")
if(EXISTS "${saved_manifest}")
  file(RENAME "${saved_manifest}" "${manifest}")
endif()
if(failed)
  file(REMOVE_RECURSE "${stage}")
  message(FATAL_ERROR "cannot learn what make install puts under ${PREFIX}:\n${log}")
endif()

set(staged_prefix "${stage}${PREFIX}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staged_prefix}" "${staged_prefix}/*")
foreach(file ${files})
  if(EXISTS "${target}/${file}" OR IS_SYMLINK "${target}/${file}")
    message(STATUS "Removing: ${target}/${file}")
    file(REMOVE "${target}/${file}")
  endif()
endforeach()

# The package's own directories, deepest first, each only when nothing else is left in it.
file(GLOB_RECURSE directories LIST_DIRECTORIES true RELATIVE "${staged_prefix}" "${staged_prefix}/*")
list(FILTER directories INCLUDE REGEX "(^|/)quizzel(/|$)")
list(SORT directories)
list(REVERSE directories)
foreach(directory ${directories})
  set(path "${target}/${directory}")
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    file(GLOB left "${path}/*" "${path}/.*")
    if(NOT left)
      message(STATUS "Removing: ${path}/")
      file(REMOVE_RECURSE "${path}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")
