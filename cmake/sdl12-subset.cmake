# SDL 1.2, SDL_image 1.2 and SDL_ttf 2.0 as korvel_sdl12: the subset of them
# korvel calls, carried over SDL2, SDL2_image and SDL2_ttf by src/sdl12 (the
# default, which every build a player gets runs on: it takes controllers
# that come and go), or Debian's SDL 1.2 layer over SDL2, the reference the
# subset is held to.
set(KORVEL_SDL12 subset CACHE STRING "The SDL 1.2 korvel builds on: subset (over SDL2) or layer (the system's)")
set_property(CACHE KORVEL_SDL12 PROPERTY STRINGS subset layer)

if(KORVEL_SDL12 STREQUAL "layer")
  pkg_check_modules(SDL REQUIRED IMPORTED_TARGET sdl SDL_image SDL_ttf)
  add_library(korvel_sdl12 INTERFACE)
  # The platform reaches SDL2 under the layer for what the layer cannot do.
  target_link_libraries(korvel_sdl12 INTERFACE PkgConfig::SDL ${CMAKE_DL_LIBS})
elseif(KORVEL_SDL12 STREQUAL "subset")
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image SDL2_ttf)
  file(GLOB KORVEL_SDL12_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../src/sdl12/*.cpp)
  # Shared for the tests, so that one can stand in front of one of its
  # functions as it does with the layer's; inside the program wherever it
  # ships, which then loads SDL2 and its two libraries alone.
  if(BUILD_TESTING AND NOT (EMSCRIPTEN OR WIN32))
    set(KORVEL_SDL12_KIND SHARED)
  else()
    set(KORVEL_SDL12_KIND STATIC)
  endif()
  add_library(korvel_sdl12 ${KORVEL_SDL12_KIND} ${KORVEL_SDL12_SOURCES})
  set_target_properties(korvel_sdl12 PROPERTIES OUTPUT_NAME korvel-sdl12)
  target_include_directories(korvel_sdl12 INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../src/sdl12)
  # The platform asks the subset what the layer cannot tell (the window's room).
  target_compile_definitions(korvel_sdl12 INTERFACE KORVEL_SDL12_SUBSET)
  target_link_libraries(korvel_sdl12 PRIVATE PkgConfig::SDL2)
  if(KORVEL_SDL12_KIND STREQUAL SHARED)
    # Installed beside the program, which looks for it there.
    set(CMAKE_INSTALL_RPATH "$ORIGIN")
    install(TARGETS korvel_sdl12 LIBRARY DESTINATION lib/korvel)
  endif()
else()
  message(FATAL_ERROR "KORVEL_SDL12 is layer or subset, not ${KORVEL_SDL12}")
endif()
