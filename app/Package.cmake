# The Debian package (CPack's DEB generator, `tools/package`): the project's install rules,
# under /usr. Its Depends are what dpkg-shlibdeps finds the binary linked against, plus what the
# program loads itself with dlopen: the Firebird client library (libfbclient.so.2, in
# libfbclient2), and the embedded engine the client loads as a plugin to open a local database
# file. A client loads only its own version's engine: Firebird 3's client (libfbclient2 3.x,
# Debian 12) plugins/libEngine12.so of firebird3.0-server-core, Firebird 4's (libfbclient2 4.x,
# Debian 13, which ships firebird3.0-server-core too) libEngine13.so of firebird4.0-server-core.
# Each alternative pairs the engine with the client it fits.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rpo-purge)
set(CPACK_PACKAGE_VERSION ${RPO_PURGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "rpo-purge developers <packages@${RPO_PURGE_DOMAIN}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clear unneeded records out of a ZhTL postal database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A desktop tool for the Firebird database of the ZhTL postal accounting
system. For a range of dates it shows how many registered items (RPO) and
money transfers (REMITTANCE) are free to delete, and on confirmation deletes
them, with the items' payment sums, in one transaction.

Settings are kept per user in ~/.config/rpo-purge/data.ini; the
administrator's defaults, in /etc/rpo-purge/data.ini, give their starting
values.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, libfbclient2 (>= 4) | firebird3.0-server-core, \
libfbclient2 (<< 4) | firebird4.0-server-core")
# Qt's own texts in Russian: the context menus, the file dialog's columns and tips. The message
# boxes and the file dialog's buttons read in Russian without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${RPO_PURGE_DOMAIN}/")
# lintian finds no error or warning; of its informational tags (-I) two remain:
# binary-has-unneeded-section .comment, since CPack's strip takes the debug information only;
# hardening-no-fortify-functions, though the build has _FORTIFY_SOURCE (tools/package): the
# compiler left no call that it had to check at run time.
set(CPACK_STRIP_FILES ON)
# The administrator's defaults survive an upgrade and go with a purge.
if(RPO_PURGE_DEFAULTS_FILE)
    file(WRITE ${CMAKE_BINARY_DIR}/conffiles "${RPO_PURGE_DEFAULTS_FILE}\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
# The modes of the package's folders, and of its own members, are those CPack makes them with
# under the umask of its run, which tools/package sets (0022) whatever its caller's is.
include(CPack)
