# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder makes
# pellor_<version>_<arch>.deb of what `cmake --install` puts into /usr. Its
# dependencies are computed from the two programs by dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellor)
set(CPACK_PACKAGE_VENDOR "Pellor developers")
set(CPACK_PACKAGE_CONTACT "Pellor developers <${PELLOR_MAINTAINER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# In short lines, as a Debian control file holds a long description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Pellor installs, uninstalls and inspects mods for the PC game Star Trek:"
  "Armada II running through Wine. Installing a mod saves every game file it"
  "replaces first, and uninstalling it gives the game back exactly what it had;"
  "several mods may be installed at once and uninstalled in any order. It also"
  "shows a mod's texts and picture, checks two mods for files they would both"
  "replace, and shows the unit statistics of the game's ODF files. The package"
  "holds the desktop program pellor and the shell command pellor-cli.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Launch menu starts the game with Wine; the mod work does not need it, and
# a launcher may bring a Wine of its own.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
