# The programs' icons and the shutter sound are drawn and synthesised at build
# time by tools/resources/make_resources.py (Python 3, standard library only).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(FRAMELOFT_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
set(frameloft_resource_generator ${CMAKE_SOURCE_DIR}/tools/resources/make_resources.py)
set(frameloft_resource_files
  ${FRAMELOFT_RESOURCE_DIR}/frameloft.ico ${FRAMELOFT_RESOURCE_DIR}/video.ico ${FRAMELOFT_RESOURCE_DIR}/settings.ico
  ${FRAMELOFT_RESOURCE_DIR}/shutter.wav ${FRAMELOFT_RESOURCE_DIR}/shutter_sound.inc)
add_custom_command(OUTPUT ${frameloft_resource_files}
  COMMAND Python3::Interpreter ${frameloft_resource_generator} ${FRAMELOFT_RESOURCE_DIR}
  DEPENDS ${frameloft_resource_generator}
  COMMENT "Drawing the icons and the shutter sound")
add_custom_target(frameloft_resources DEPENDS ${frameloft_resource_files})

# frameloft_program_resources(<target> <icon>) gives a program its icon group 1
# and its manifest (per-monitor DPI awareness v2, common controls v6, runs as
# the invoker). <icon> is frameloft (main program, installer, uninstaller),
# video (video launcher) or settings (settings program).
function(frameloft_program_resources target icon)
  set(icon_file ${FRAMELOFT_RESOURCE_DIR}/${icon}.ico)
  if(NOT icon_file IN_LIST frameloft_resource_files)
    message(FATAL_ERROR "frameloft_program_resources: no icon named ${icon}")
  endif()
  set(FRAMELOFT_MANIFEST_NAME ${target})
  set(FRAMELOFT_ICON_FILE ${icon_file})
  set(FRAMELOFT_MANIFEST_FILE ${FRAMELOFT_RESOURCE_DIR}/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/tools/resources/program.manifest.in ${FRAMELOFT_MANIFEST_FILE} @ONLY)
  set(rc ${FRAMELOFT_RESOURCE_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/tools/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${icon_file};${FRAMELOFT_MANIFEST_FILE}")
  add_dependencies(${target} frameloft_resources)
endfunction()
