# Writes OUTPUT, the service worker, from TEMPLATE: each of FILES (names in
# SITE, separated by commas) with the SHA-256 of its bytes, and the build's
# hash over them all. The same files give the same worker, byte for byte.
string(REPLACE "," ";" files "${FILES}")
set(SITE_FILES "")
set(manifest "")
foreach(name IN LISTS files)
  file(SHA256 "${SITE}/${name}" hash)
  if(SITE_FILES)
    string(APPEND SITE_FILES ",\n")
  endif()
  string(APPEND SITE_FILES "'${name}': '${hash}'")
  string(APPEND manifest "${name} ${hash}\n")
endforeach()
string(SHA256 SITE_HASH "${manifest}")
string(SUBSTRING "${SITE_HASH}" 0 16 SITE_HASH)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
