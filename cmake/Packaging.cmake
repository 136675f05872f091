# make package: a Debian package of what `make install` installs, under /usr,
# built by CPack into the build directory as quillory_<version>_<arch>.deb.
# The version is the program's own (store/program.cpp), so the package and
# `quillory --version` never disagree.
file(STRINGS ${PROJECT_SOURCE_DIR}/store/program.cpp QUILLORY_VERSION_LINE
     REGEX "kProgramVersion\\[\\] = \"[^\"]+\"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" QUILLORY_VERSION "${QUILLORY_VERSION_LINE}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VERSION ${QUILLORY_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Quillory developers <quillory@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "allfiles listing builder for multi-node bulletin-board hosts")
# The extended description; CPack puts the summary above it as the synopsis
# and indents each line as the control file wants (an empty line becomes
# the paragraph mark).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillory reads the data files of a running multi-node bulletin-board host
(its configuration, node records, file area list and each area's database
with its extended descriptions) and writes the board's allfiles listing:
area by area, every file that callers up to an access level may see, framed
by the sysop's mask files. It runs unattended from cron or a systemd timer,
or with a full-screen set-up menu, and writes the listing as code page 437
or UTF-8 text, an HTML page, a JSON document or a zipped download.

The package also holds quillory-mkhost, which builds a host's data files
from a small description, and examples of a systemd service and timer.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The completion is installed for bash-completion to load; without it the
# programs work the same.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
# Man pages gzipped, the changelog and copyright added: what Debian's
# policy asks of a package, done on the staged files only (make install is
# left as it is).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake)
set(CPACK_QUILLORY_SOURCE_DIR ${PROJECT_SOURCE_DIR})
include(CPack)
