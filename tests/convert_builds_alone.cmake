# mirn-convert built alone, as the README tells a user to: the convert preset,
# configured in a folder of its own and built with its build preset's targets,
# looks for none of the tests' packages, and `cmake --install` into DESTDIR
# puts exactly the program, its manual page, copyright and changelog, and the
# thumbnailer with its page, entry and file types in place, and the installed
# programs run.
#   cmake -DSOURCE=<tree> -DWORK=<scratch folder> -DSAMPLE=<a screen file> -P convert_builds_alone.cmake
cmake_minimum_required(VERSION 3.21)

function(fail text)
  message(FATAL_ERROR "convert preset: ${text}")
endfunction()

function(run_step what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("${what} failed (${status}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
set(build ${WORK}/build)
set(root ${WORK}/root)

run_step("configure" ${CMAKE_COMMAND} --preset convert -S ${SOURCE} -B ${build})

# Every package and program the configure found is in the cache, as a path or a
# pkg-config module; none may be one of the tests' or the viewer's.
file(STRINGS ${build}/CMakeCache.txt cache)
# MIRN_GTEST_SOURCE is a setting with a default, looked at only when the tests are built.
set(allowed_paths CLI11_DIR GIF_INCLUDE_DIR GIF_LIBRARY GIF_LIBRARY_DEBUG GIF_LIBRARY_RELEASE
    MIRN_GTEST_SOURCE MIRN_GZIP MIRN_PERL PKG_CONFIG_EXECUTABLE ZLIB_INCLUDE_DIR ZLIB_LIBRARY
    ZLIB_LIBRARY_DEBUG ZLIB_LIBRARY_RELEASE)
set(allowed_modules MIRN_ARCHIVE MIRN_SPNG)
set(found_paths "")
set(found_modules "")
foreach(line IN LISTS cache)
  if(line MATCHES "^__pkg_config_checked_([A-Za-z0-9_]+):")
    list(APPEND found_modules ${CMAKE_MATCH_1})
  elseif(line MATCHES "^([A-Za-z0-9_]+):(FILEPATH|PATH)=")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^(CMAKE_|pkgcfg_lib_)")
      list(APPEND found_paths ${name})
    endif()
  endif()
endforeach()
if(NOT found_paths)
  fail("no path found in the cache: it is not read right")
endif()
set(strangers ${found_paths})
list(REMOVE_ITEM strangers ${allowed_paths})
if(strangers)
  list(JOIN strangers ", " strangers)
  fail("it looks for more than the converter's own packages: ${strangers}")
endif()
set(strangers ${found_modules})
list(REMOVE_ITEM strangers ${allowed_modules})
if(strangers)
  list(JOIN strangers ", " strangers)
  fail("it asks pkg-config for more than the converter's own libraries: ${strangers}")
endif()
foreach(module IN LISTS allowed_modules)
  if(NOT module IN_LIST found_modules)
    fail("pkg-config was not asked for ${module}: the cache is not read right")
  endif()
endforeach()

# Built with the targets that `cmake --build --preset convert` builds.
file(READ ${SOURCE}/CMakePresets.json presets)
string(JSON preset_count LENGTH "${presets}" buildPresets)
math(EXPR last "${preset_count} - 1")
set(targets "")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" buildPresets ${i} name)
  if(name STREQUAL "convert")
    string(JSON target_count LENGTH "${presets}" buildPresets ${i} targets)
    math(EXPR last_target "${target_count} - 1")
    foreach(t RANGE ${last_target})
      string(JSON target GET "${presets}" buildPresets ${i} targets ${t})
      list(APPEND targets ${target})
    endforeach()
  endif()
endforeach()
if(NOT targets)
  fail("no build preset named convert with targets")
endif()
run_step("build" ${CMAKE_COMMAND} --build ${build} --parallel 4 --target ${targets})

run_step("install" ${CMAKE_COMMAND} -E env DESTDIR=${root} ${CMAKE_COMMAND} --install ${build})

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(SORT installed)
execute_process(COMMAND ${CMAKE_COMMAND} -LA -N ${build} OUTPUT_VARIABLE variables)
string(REGEX MATCH "CMAKE_INSTALL_PREFIX:PATH=([^\n]*)" _ "${variables}")
set(prefix ${CMAKE_MATCH_1})
string(REGEX REPLACE "^/" "" prefix "${prefix}")
set(want ${prefix}/bin/mirn-convert ${prefix}/share/doc/mirn-convert/changelog.gz
    ${prefix}/share/doc/mirn-convert/copyright ${prefix}/share/man/man1/mirn-convert.1.gz
    ${prefix}/bin/mirn-thumbnailer ${prefix}/share/man/man1/mirn-thumbnailer.1.gz
    ${prefix}/share/thumbnailers/mirn.thumbnailer ${prefix}/share/mime/packages/mirn.xml)
list(SORT want)
if(NOT installed STREQUAL want)
  list(JOIN installed "\n  " installed)
  list(JOIN want "\n  " want)
  fail("cmake --install put in place:\n  ${installed}\nnot:\n  ${want}")
endif()

set(program ${root}/${prefix}/bin/mirn-convert)
execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
file(STRINGS ${SOURCE}/CMakeLists.txt project_line REGEX "^project\\(Mirn VERSION ")
string(REGEX MATCH "VERSION ([0-9.]+)" _ "${project_line}")
if(NOT status EQUAL 0 OR NOT version STREQUAL "mirn-convert ${CMAKE_MATCH_1}")
  fail("the installed program says \"${version}\" (${status}) to --version")
endif()
file(MAKE_DIRECTORY ${WORK}/out)
execute_process(COMMAND ${program} -q -o ${WORK}/out ${SAMPLE} RESULT_VARIABLE status)
get_filename_component(stem ${SAMPLE} NAME_WE)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/out/${stem}.png)
  fail("the installed program did not convert ${SAMPLE} (${status})")
endif()

execute_process(COMMAND ${root}/${prefix}/bin/mirn-thumbnailer -s 128 ${SAMPLE}
                        ${WORK}/out/thumbnail.png RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/out/thumbnail.png)
  fail("the installed thumbnailer did not draw ${SAMPLE} (${status})")
endif()

# man finds the pages under the installed prefix, as `man mirn-convert` would.
foreach(page mirn-convert mirn-thumbnailer)
  execute_process(COMMAND man --manpath=${root}/${prefix}/share/man -w ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE where OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT where STREQUAL "${root}/${prefix}/share/man/man1/${page}.1.gz")
    fail("man does not find the installed page ${page} (${status}): ${where}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
