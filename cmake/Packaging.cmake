# The Debian package: `cpack -G DEB` in the build folder (scripts/package).
# It holds what the install() rules name: quillbeam, quillbeam-capture with
# its systemd units, quillbeam-testcam, quillbeam-reg, quillbeam-timelapse,
# the desktop entry, the icon and the manual pages.

# Manual pages, compressed as Debian keeps them (docs/man holds their sources).
set(QB_MAN_PAGES)
foreach(page quillbeam.1 quillbeam-reg.1)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9nc ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND QB_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${QB_MAN_PAGES})
install(FILES ${QB_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(QB_PACKAGE_MAINTAINER "Quillbeam maintainers <maintainers@quillbeam.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quillbeam)
set(CPACK_PACKAGE_VENDOR "_Tarnwick")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Allows FTP and timed save or monitor of Axis Web cam images")
# Lines kept short: the package tools show the text as written.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Quillbeam watches network cameras. It plays each camera's motion-JPEG"
    "stream over HTTP, saves still images on a schedule or on demand with a"
    "text caption and a watermark picture drawn on them, uploads them to an"
    "FTP server on its own schedule, and keeps each camera's settings and the"
    "list of opened addresses between runs. Several cameras run at once."
    ""
    "The package also holds quillbeam-capture, which runs the stored cameras"
    "without a desktop as a systemd service (a user unit and a system unit"
    "template), quillbeam-testcam, a simulated camera serving a moving test"
    "picture, quillbeam-reg, which exports and imports the stored camera"
    "settings as text and keeps the service's passwords, and"
    "quillbeam-timelapse, which makes an H.264 film of JPEG stills.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries the programs link come from dpkg-shlibdeps; what Qt and the
# pictures need at run time without linking it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-dejavu-core")

include(CPack)
