# Third-party code, all from Debian packages (see scripts/setup.sh).

# scripts/setup.sh puts the source packages there; without them nothing builds.
foreach(required src/cpp-httplib/httplib.h src/libdeflate src/libimagequant)
  if(NOT EXISTS ${FRAMELOFT_DEPS_DIR}/${required})
    message(FATAL_ERROR "${FRAMELOFT_DEPS_DIR}/${required} is missing: run scripts/setup.sh first "
      "(it installs the Debian packages and fetches the sources the build needs).")
  endif()
endforeach()

# Header-only packages are reached through a staging folder that holds only
# their own directories, never /usr/include as a whole.
set(staging ${CMAKE_BINARY_DIR}/staging/include)
file(MAKE_DIRECTORY ${staging})
foreach(dir nlohmann toml++ stb)
  file(CREATE_LINK /usr/include/${dir} ${staging}/${dir} SYMBOLIC)
endforeach()
file(CREATE_LINK ${FRAMELOFT_DEPS_DIR}/src/cpp-httplib/httplib.h ${staging}/httplib.h SYMBOLIC)

add_library(dep_headers INTERFACE)
target_include_directories(dep_headers SYSTEM INTERFACE ${staging})

# GoogleTest, built for the target from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# libdeflate, from Debian's source package.
set(deflate_dir ${FRAMELOFT_DEPS_DIR}/src/libdeflate)
file(GLOB deflate_sources ${deflate_dir}/lib/*.c ${deflate_dir}/lib/x86/*.c)
add_library(deflate STATIC ${deflate_sources})
target_include_directories(deflate SYSTEM PUBLIC ${deflate_dir})
target_compile_options(deflate PRIVATE -O2 -w)

# libimagequant 2.x (C), from Debian's source package.
set(imagequant_dir ${FRAMELOFT_DEPS_DIR}/src/libimagequant)
add_library(imagequant STATIC
  ${imagequant_dir}/libimagequant.c ${imagequant_dir}/blur.c ${imagequant_dir}/kmeans.c
  ${imagequant_dir}/mediancut.c ${imagequant_dir}/mempool.c ${imagequant_dir}/nearest.c
  ${imagequant_dir}/pam.c)
target_include_directories(imagequant SYSTEM PUBLIC ${imagequant_dir})
target_compile_options(imagequant PRIVATE -O3 -w -std=c99 -fno-math-errno -funroll-loops -fomit-frame-pointer)
