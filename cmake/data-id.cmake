# cmake -DDATA=FILE -DLOADER=FILE -P data-id.cmake: the package id in the
# loader the file packager wrote for DATA becomes DATA's SHA-256, where the
# packager draws one at random.
file(SHA256 ${DATA} id)
file(READ ${LOADER} loader)
string(REGEX REPLACE "\"package_uuid\": \"[^\"]*\"" "\"package_uuid\": \"sha256-${id}\"" fixed "${loader}")
if(fixed STREQUAL loader)
  message(FATAL_ERROR "data-id.cmake: no package id in ${LOADER}")
endif()
file(WRITE ${LOADER} "${fixed}")
