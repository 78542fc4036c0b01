# Installs korvel where Debian puts games, and packs it as a .deb through
# CPack. The program reads Data/ from its working directory, so it goes to
# lib/korvel and the games/korvel launcher starts it from share/games/korvel.
# Every place is relative to the install prefix, so the launcher finds the
# other two from its own.
set(KORVEL_PROGRAM_DIR lib/korvel)
set(KORVEL_LAUNCHER_DIR games)
set(KORVEL_DATA_DIR share/games/korvel)
set(KORVEL_ICON_DIR share/icons/hicolor/64x64/apps)
set(KORVEL_MAINTAINER "korvel developers <maintainers@users.noreply.c-seed-790fe1cb.example>")
set(KORVEL_CHANGELOG_DATE "Wed, 16 Dec 2026 12:00:00 +0000")
set(KORVEL_SUMMARY "action-puzzle game: sweep squares of one colour off the board")
# Where the software centres find korvel's page and its screenshots (the
# pictures of docs/); its id is that address reversed. The project has no
# address of its own yet: these stand in until it does.
set(KORVEL_HOMEPAGE "https://example.org/korvel" CACHE STRING "korvel's web page, which serves docs/")
set(KORVEL_APPSTREAM_ID "org.example.korvel" CACHE STRING "korvel's AppStream id, its web address reversed")
# The release's date as AppStream writes it, from the changelog's.
string(REGEX MATCH "([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+)" KORVEL_DAY "${KORVEL_CHANGELOG_DATE}")
set(KORVEL_YEAR ${CMAKE_MATCH_3})
set(KORVEL_MONTHS Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND KORVEL_MONTHS ${CMAKE_MATCH_2} KORVEL_MONTH)
math(EXPR KORVEL_MONTH "${KORVEL_MONTH} + 1")
math(EXPR KORVEL_DAY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^([0-9])$" "0\\1" KORVEL_MONTH ${KORVEL_MONTH})
string(REGEX REPLACE "^([0-9])$" "0\\1" KORVEL_DAY ${KORVEL_DAY})
set(KORVEL_RELEASE_DATE ${KORVEL_YEAR}-${KORVEL_MONTH}-${KORVEL_DAY})

set(KORVEL_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/deb)
set(KORVEL_STAGED ${CMAKE_BINARY_DIR}/packaging)
configure_file(${KORVEL_PACKAGING}/korvel.in ${KORVEL_STAGED}/korvel @ONLY)
configure_file(${KORVEL_PACKAGING}/changelog.in ${KORVEL_STAGED}/changelog @ONLY)
configure_file(${KORVEL_PACKAGING}/korvel.metainfo.xml.in
  ${KORVEL_STAGED}/${KORVEL_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian wants manual pages and changelogs compressed, with no name or time
# in the gzip header, so that the same sources give the same package.
set(KORVEL_GZIPPED)
foreach(source ${KORVEL_PACKAGING}/korvel.6 ${KORVEL_STAGED}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${KORVEL_STAGED}/${name}.gz
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${source} ${KORVEL_STAGED}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND KORVEL_GZIPPED ${KORVEL_STAGED}/${name}.gz)
endforeach()
add_custom_target(packaging_docs ALL DEPENDS ${KORVEL_GZIPPED})

install(TARGETS korvel RUNTIME DESTINATION ${KORVEL_PROGRAM_DIR})
install(PROGRAMS ${KORVEL_STAGED}/korvel DESTINATION ${KORVEL_LAUNCHER_DIR})
install(DIRECTORY Data DESTINATION ${KORVEL_DATA_DIR}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  PATTERN font.ttf EXCLUDE)
# The font stays its package's: a relative link, worked out at install
# time, when the prefix is known.
install(CODE "
  set(data \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVEL_DATA_DIR}/Data\")
  file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${KORVEL_DATA_DIR}/Data\" \"${KORVEL_FONT}\")
  message(STATUS \"Installing: \${data}/font.ttf -> \${target}\")
  file(CREATE_LINK \"\${target}\" \"\${data}/font.ttf\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${data}/font.ttf\")
")
install(FILES ${KORVEL_PACKAGING}/korvel.desktop DESTINATION share/applications)
# The replays' own type, which the desktop entry opens; Debian's
# shared-mime-info takes it in by its trigger.
install(FILES ${KORVEL_PACKAGING}/korvel.xml DESTINATION share/mime/packages)
install(FILES ${KORVEL_STAGED}/${KORVEL_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/korvel.png DESTINATION ${KORVEL_ICON_DIR})
install(FILES ${KORVEL_STAGED}/korvel.6.gz DESTINATION share/man/man6)
install(FILES ${KORVEL_PACKAGING}/copyright ${KORVEL_STAGED}/changelog.gz
  DESTINATION share/doc/korvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_CONTACT ${KORVEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${KORVEL_SUMMARY})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pieces of 2 x 2 cells in two colours fall onto a board of 16 columns by
10 rows. Move them, push them down and turn their colours so that they
make squares of one colour; a sweep bar crossing the board clears the
marked squares. Made for a 320 x 240 handheld, played here in a window with
the keyboard or a pad.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL2 and its image and font libraries, which korvel's SDL 1.2 subset runs
# on, are found from the program's own needs. Liberation Sans Narrow is in a
# package of its own since Debian 13, and in fonts-liberation before its
# version 2.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation-sans-narrow | fonts-liberation (<< 1:2)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
