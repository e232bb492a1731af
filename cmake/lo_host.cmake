# Builds scorvane.oxt: the UNO component (the commands over LibreOffice's spreadsheet
# API, and the menus the start-up builds) and the extension's configuration (protocol
# handler, start-up job).
set(LO_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice program folder")
set(LO_UNO_INCLUDE ${CMAKE_BINARY_DIR}/lo_uno/include)

# The C++ headers of the UNO types, generated once from the installed type libraries.
if(NOT EXISTS ${LO_UNO_INCLUDE}/com/sun/star/sheet/XSpreadsheet.hpp)
  execute_process(
    COMMAND ${SCORVANE_LO_SDK}/bin/cppumaker -Gc -O ${LO_UNO_INCLUDE}
            ${LO_PROGRAM_DIR}/types.rdb ${LO_PROGRAM_DIR}/types/offapi.rdb
    RESULT_VARIABLE _cppumaker_rc)
  if(NOT _cppumaker_rc EQUAL 0)
    message(FATAL_ERROR "cppumaker failed (${_cppumaker_rc})")
  endif()
endif()

file(GLOB_RECURSE _lo_host_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/lo_host/*.cpp)
add_library(scorvane_lo_host STATIC ${_lo_host_srcs})
target_include_directories(scorvane_lo_host PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(scorvane_lo_host SYSTEM PUBLIC ${SCORVANE_LO_SDK}/include ${LO_UNO_INCLUDE})
target_compile_definitions(scorvane_lo_host PUBLIC UNX GCC LINUX CPPU_ENV=gcc3)
# The sheet's draw page is reached through an interface the SDK marks as deprecated.
target_compile_options(scorvane_lo_host PRIVATE -Wno-deprecated-declarations)
target_link_directories(scorvane_lo_host PUBLIC ${SCORVANE_LO_SDK}/lib)
target_link_libraries(scorvane_lo_host PUBLIC scorvane_system scorvane_fileio scorvane_engine
  uno_cppuhelpergcc3 uno_cppu uno_salhelpergcc3 uno_sal)

# The component: only its UNO entry points are exported, so that the project's
# symbols never meet soffice's own.
add_library(scorvane_uno MODULE ${CMAKE_SOURCE_DIR}/src/lo_extension/component.cpp)
set_target_properties(scorvane_uno PROPERTIES PREFIX "" OUTPUT_NAME "scorvane.uno"
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(scorvane_uno PRIVATE scorvane_lo_host)
target_link_options(scorvane_uno PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)

set(_oxt_dir ${CMAKE_BINARY_DIR}/oxt)
set(_pkg ${CMAKE_SOURCE_DIR}/src/lo_extension/package)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/scorvane.oxt
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_oxt_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_oxt_dir}/META-INF ${_oxt_dir}/linux_x86_64
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg}/manifest.xml ${_oxt_dir}/META-INF/manifest.xml
  COMMAND ${CMAKE_COMMAND} -E copy ${_pkg}/description.xml ${_pkg}/scorvane.components
          ${_pkg}/ProtocolHandler.xcu ${_pkg}/Jobs.xcu ${_oxt_dir}/
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:scorvane_uno> ${_oxt_dir}/linux_x86_64/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/scorvane.oxt
  COMMAND ${CMAKE_COMMAND} -E chdir ${_oxt_dir} ${CMAKE_COMMAND} -E tar cf
          ${CMAKE_BINARY_DIR}/scorvane.oxt --format=zip .
  DEPENDS scorvane_uno ${_pkg}/manifest.xml ${_pkg}/description.xml
          ${_pkg}/scorvane.components ${_pkg}/ProtocolHandler.xcu ${_pkg}/Jobs.xcu
  COMMENT "Packing scorvane.oxt")
add_custom_target(scorvane_oxt ALL DEPENDS ${CMAKE_BINARY_DIR}/scorvane.oxt)

# The suite that drives a headless LibreOffice with the extension installed, and the visible
# check of the same extension in Calc under Xvfb. Where a program they need is missing they
# are still registered, and fail naming the package that brings it.
find_program(SOFFICE_EXE soffice)
# The system's python has the uno module (python3-uno).
find_program(LO_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(_lo_missing "")
if(NOT SOFFICE_EXE OR NOT EXISTS /usr/lib/libreoffice/program/libvclplug_genlo.so)
  list(APPEND _lo_missing "libreoffice-calc")
endif()
if(NOT LO_PYTHON OR NOT EXISTS /usr/lib/python3/dist-packages/uno.py)
  list(APPEND _lo_missing "python3-uno")
endif()
if(TARGET scorvane)
  if(_lo_missing)
    string(REPLACE ";" " " _lo_missing "${_lo_missing}")
    foreach(_t lo_host lo_gui)
      add_test(NAME ${_t} COMMAND sh -c
               "echo '${_t} needs the Debian packages: ${_lo_missing} (./run deps installs them)'; exit 1")
    endforeach()
  else()
    add_test(NAME lo_host COMMAND ${LO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/lo_host/lo_host_suite.py
             ${CMAKE_BINARY_DIR})
    set_tests_properties(lo_host PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
    # It checks for Xvfb, xdotool, xprop, ImageMagick and openbox itself, and fails naming
    # their packages.
    add_test(NAME lo_gui COMMAND ${LO_PYTHON} ${CMAKE_SOURCE_DIR}/tests/lo_host/lo_gui_check.py
             ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/lo_gui)
    set_tests_properties(lo_gui PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
  endif()
endif()
