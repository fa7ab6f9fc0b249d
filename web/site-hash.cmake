# Writes OUTPUT, the service worker, from TEMPLATE: each of FILES (names in
# SITE, separated by commas) and of those that FILE_LIST names (one a line)
# with the SHA-256 of its bytes, and the build's hash over them all. The same files give the same worker, byte for byte.
# The files' lines begin on the line after the template's marker, which
# stands in a comment so that the template is a script too.
string(REPLACE "," ";" files "${FILES}")
file(STRINGS "${FILE_LIST}" listed)
list(APPEND files ${listed})
set(SITE_FILES "\n")
set(manifest "")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND SITE_FILES "  '${name}': '${hash}',\n")
  string(APPEND manifest "${name} ${hash}\n")
endforeach()
string(SHA256 SITE_HASH "${manifest}")
string(SUBSTRING "${SITE_HASH}" 0 16 SITE_HASH)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
