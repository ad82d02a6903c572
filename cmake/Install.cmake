# The installed game and its Debian package.
#
#   <prefix>/bin/bounceback
#   <prefix>/share/bounceback/                 the resources (templates, scenes, pictures, sounds)
#   <prefix>/libexec/bounceback/simulate-plot  the balance simulator's plotter
#   <prefix>/share/applications/, share/icons/hicolor/256x256/apps/, share/metainfo/
#
# The game finds its data from where the executable is (engine/core/Resources.h), so the build
# tree keeps the same two folders beside the game, as links to the sources: build/bounceback
# and the tests under build/ run on the same lookup as an installed copy.

set(BB_APP_ID "com.bounceback.game")
# The date of this version's release, shown by software centres with the version.
set(BB_RELEASE_DATE "2027-01-05")

function(bb_link_into_build_tree target link)
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()
bb_link_into_build_tree("${CMAKE_SOURCE_DIR}/resources" "${CMAKE_BINARY_DIR}/${BB_INSTALL_DATA_SUBDIR}")
bb_link_into_build_tree("${CMAKE_SOURCE_DIR}/tools/simulate-plot"
                        "${CMAKE_BINARY_DIR}/${BB_INSTALL_LIBEXEC_SUBDIR}/simulate-plot")

set(BB_DIST_DIR "${CMAKE_BINARY_DIR}/dist")
configure_file(dist/linux/bounceback.desktop.in "${BB_DIST_DIR}/${BB_APP_ID}.desktop" @ONLY)
configure_file(dist/linux/bounceback.metainfo.xml.in "${BB_DIST_DIR}/${BB_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS bounceback RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY resources/ DESTINATION ${BB_INSTALL_DATA_SUBDIR})
install(PROGRAMS tools/simulate-plot DESTINATION ${BB_INSTALL_LIBEXEC_SUBDIR})
install(FILES "${BB_DIST_DIR}/${BB_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/linux/bounceback-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME ${BB_APP_ID}.png)
install(FILES "${BB_DIST_DIR}/${BB_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# `make package`: a .deb of the installed tree. Its dependencies are the Debian packages of the
# libraries the game links (dpkg-shlibdeps), plus the font its text is drawn with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bounceback)
set(CPACK_PACKAGE_VENDOR "BounceBack")
set(CPACK_PACKAGE_CONTACT "BounceBack developers <dev@bounceback.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY bounceback)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(BB_SANITIZE)
  # A sanitizer tree's package is never shipped; it is built only to test the installed layout.
  # Its dependencies would be the sanitizers' runtimes, and reading the much larger executable's
  # symbols for them, and xz over it, take most of the test's time.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-matplotlib")
# The long description under the summary line; CPack indents each line for the control file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Balls wait in a lane and a shooter launches them in volleys; drag the jump
board to bounce them up into the collector. Power-up tools, challenge targets
and themes. Plays in a window or headless, on an emulated phone with test ads
or as a plain desktop game.")
# The package needs the game only, not the tests and benchmarks (make package builds the game).
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
include(CPack)
