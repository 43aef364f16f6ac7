# `cpack -G DEB` in the build folder makes a Debian package of everything
# installed: the reader, magtool, the demo issue, its desktop entry and icons.
# It packages what was built (install and cpack build nothing themselves, so
# packaging never rebuilds a tree whose tests are running): build first.
# The reader loads SDL (and, for UTF-8 issues, HarfBuzz, ICU and libunibreak)
# by name at run time, so the shared-library scan cannot see them: the
# run-time packages are listed here by hand.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION 5.0.0)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane editors <editors@orvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Disk magazine reader, authoring kit and the Orvane #5 demo issue")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
string(REGEX MATCH "^[0-9]+" ICU_MAJOR "${ICUUC_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libgcc-s1, libsdl1.2debian, libfreetype6, libopenmpt0, libpng16-16, libjpeg62-turbo, zlib1g, libharfbuzz0b, libicu${ICU_MAJOR}, libunibreak1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_GENERATOR DEB)
include(CPack)
