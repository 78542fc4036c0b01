# The browser build: page/ in the build folder is the whole page, ready for any
# static file server: korvel.js and korvel.wasm, the game's data packed for the
# browser's file system (korvel.data, loaded by korvel-data.js), the page's
# own files from packaging/web, its table of controls made from the
# program's, its icons, manifest and offline worker, and in licenses/ korvel's
# notice, the font's licence and those of everything built into the program.
set(KORVEL_PAGE ${CMAKE_BINARY_DIR}/page)
set(KORVEL_PAGE_FILES page.css page.js)

# Every frame and pause yields to the page (Asyncify), so the game's own
# blocking loops run as they are; the run's end is the program's exit. Only
# the calls on the way to a yield are made to unwind, and none of those is
# through a pointer: the program is smaller and quicker for it.
set_target_properties(korvel PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${KORVEL_PAGE})
# A paced frame waits for the next animation frame (next_refresh).
target_link_options(korvel PRIVATE -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 "-sASYNCIFY_IMPORTS=['next_refresh']"
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 --pre-js ${CMAKE_SOURCE_DIR}/packaging/web/pre.js)
set_property(TARGET korvel APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/pre.js)

file(GLOB KORVEL_DATA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Data/*)
list(REMOVE_ITEM KORVEL_DATA ${CMAKE_SOURCE_DIR}/Data/font.ttf)
# The packager writes the data file's name as given into its loader, packs the
# files in the order it is given them, and draws an id at random that only
# keys a browser's cache of them: run in the page's folder on the files in
# sorted order, with the data's SHA-256 for its id, the same files pack the
# same bytes and name no folder of this machine.
file(MAKE_DIRECTORY ${KORVEL_PAGE})
set(KORVEL_DATA_PACKED ${KORVEL_DATA} ${CMAKE_SOURCE_DIR}/Data/font.ttf)
list(SORT KORVEL_DATA_PACKED)
set(KORVEL_DATA_PRELOADS)
foreach(file ${KORVEL_DATA_PACKED})
  get_filename_component(name ${file} NAME)
  list(APPEND KORVEL_DATA_PRELOADS ${file}@/korvel/Data/${name})
endforeach()
add_custom_command(OUTPUT ${KORVEL_PAGE}/korvel.data ${KORVEL_PAGE}/korvel-data.js
  COMMAND ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager korvel.data --preload ${KORVEL_DATA_PRELOADS}
    --js-output=korvel-data.js
  COMMAND ${CMAKE_COMMAND} -DDATA=korvel.data -DLOADER=korvel-data.js -P ${CMAKE_CURRENT_LIST_DIR}/data-id.cmake
  WORKING_DIRECTORY ${KORVEL_PAGE}
  DEPENDS ${KORVEL_DATA_PACKED} ${CMAKE_CURRENT_LIST_DIR}/data-id.cmake
  COMMENT "Packing Data/ for the page")

set(KORVEL_PAGE_COPIES)
foreach(file ${KORVEL_PAGE_FILES})
  add_custom_command(OUTPUT ${KORVEL_PAGE}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/${file} ${KORVEL_PAGE}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/${file})
  list(APPEND KORVEL_PAGE_COPIES ${KORVEL_PAGE}/${file})
endforeach()

# The font's package is fonts-liberation up to Debian 12, then
# fonts-liberation-sans-narrow.
find_file(KORVEL_FONT_COPYRIGHT copyright NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED
  PATHS /usr/share/doc/fonts-liberation-sans-narrow /usr/share/doc/fonts-liberation)
file(GLOB KORVEL_LIBRARY_COPYRIGHTS ${CROSS_LIBS}/share/licenses/*.copyright)
set(KORVEL_LICENSES ${KORVEL_PAGE}/licenses)
add_custom_command(OUTPUT ${KORVEL_LICENSES}/korvel.copyright
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KORVEL_LICENSES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KORVEL_LICENSES}
  COMMAND ${CMAKE_COMMAND} -E copy ${KORVEL_LIBRARY_COPYRIGHTS} ${CROSS_LIBS}/share/licenses/sources
    ${KORVEL_LICENSES}
  COMMAND ${CMAKE_COMMAND} -E copy ${KORVEL_FONT_COPYRIGHT} ${KORVEL_LICENSES}/fonts-liberation.copyright
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/emscripten/copyright ${KORVEL_LICENSES}/emscripten.copyright
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/korvel.copyright ${KORVEL_LICENSES}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/korvel.copyright ${KORVEL_LIBRARY_COPYRIGHTS})

add_custom_command(OUTPUT ${KORVEL_PAGE}/controls.js
  COMMAND ${CMAKE_SOURCE_DIR}/tools/lib/web-controls.py ${CMAKE_SOURCE_DIR}/packaging/controls.tsv
    ${CMAKE_SOURCE_DIR}/src/platform/script.cpp ${PROJECT_VERSION} ${KORVEL_PAGE}/controls.js
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/web-controls.py ${CMAKE_SOURCE_DIR}/packaging/controls.tsv
    ${CMAKE_SOURCE_DIR}/src/platform/script.cpp ${CMAKE_SOURCE_DIR}/CMakeLists.txt)

# The build's version is a digest of all it loads, so it comes last.
add_custom_command(OUTPUT ${KORVEL_PAGE}/index.html ${KORVEL_PAGE}/sw.js ${KORVEL_PAGE}/manifest.webmanifest
    ${KORVEL_PAGE}/icon-192.png ${KORVEL_PAGE}/icon-512.png
  COMMAND ${CMAKE_SOURCE_DIR}/tools/lib/web-finish ${KORVEL_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/web-finish ${CMAKE_SOURCE_DIR}/packaging/web/index.html
    ${CMAKE_SOURCE_DIR}/packaging/web/sw.js ${CMAKE_SOURCE_DIR}/packaging/korvel.png
    korvel ${KORVEL_PAGE}/korvel.data ${KORVEL_PAGE_COPIES} ${KORVEL_PAGE}/controls.js)

add_custom_target(page ALL DEPENDS korvel ${KORVEL_PAGE}/korvel.data ${KORVEL_PAGE_COPIES}
  ${KORVEL_PAGE}/controls.js ${KORVEL_PAGE}/index.html ${KORVEL_LICENSES}/korvel.copyright)

# The browser's libraries are static: what each needs in turn (FreeType,
# libpng, zlib) comes from pkg-config's lists for a static link.
target_link_libraries(korvel PRIVATE ${SDL2_STATIC_LDFLAGS} ${PNG_STATIC_LDFLAGS})
