# korvel.exe: a program of the window subsystem (no console of its own) with
# its icon, version information and manifest. The toolchain file links the
# C++ runtime and the threads library in, so that it asks only for Windows'
# own DLLs and those beside it.
enable_language(RC)
set(KORVEL_WINDOWS_DIR ${CMAKE_SOURCE_DIR}/packaging/windows)
set(KORVEL_WINDOWS_VERSION ${PROJECT_VERSION}.0)
set(KORVEL_WINDOWS_MANIFEST ${CMAKE_BINARY_DIR}/korvel.manifest)
configure_file(${KORVEL_WINDOWS_DIR}/korvel.manifest ${KORVEL_WINDOWS_MANIFEST} @ONLY)
configure_file(${KORVEL_WINDOWS_DIR}/korvel.rc.in ${CMAKE_BINARY_DIR}/korvel.rc @ONLY)
target_sources(korvel PRIVATE ${CMAKE_BINARY_DIR}/korvel.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/korvel.rc PROPERTIES
  OBJECT_DEPENDS "${KORVEL_WINDOWS_DIR}/korvel.ico;${KORVEL_WINDOWS_MANIFEST}")
set_target_properties(korvel PROPERTIES WIN32_EXECUTABLE ON)

# Every end of a program passes through the platform, main's return included
# (system_windows.cpp), which shows what went wrong where no console does.
target_link_options(korvel_platform INTERFACE -Wl,--wrap=exit)

# libpng is built static here, so the zlib it calls is linked in too.
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
target_link_libraries(korvel_platform PUBLIC PkgConfig::ZLIB)

# The toolchain takes the threads library whole, its version information
# too, which would stand beside korvel's own: korvel takes a copy without it.
find_library(KORVEL_WINPTHREAD libwinpthread.a REQUIRED)
set(KORVEL_THREADS ${CMAKE_BINARY_DIR}/libwinpthread-unversioned.a)
configure_file(${KORVEL_WINPTHREAD} ${KORVEL_THREADS} COPYONLY)
execute_process(COMMAND ${CMAKE_AR} d ${KORVEL_THREADS} version.o COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "-lwinpthread" "${KORVEL_THREADS}" CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS}")
