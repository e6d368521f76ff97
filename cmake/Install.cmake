# Install rules: `cmake --install build/release --prefix PREFIX` lays the programs out as a desktop
# installation (the Debian package in cmake/Package.cmake installs the same files under /usr):
#
#   bin/                        veritan, veritan-cli, veritan-photoview, veritan-gen
#   share/veritan/              the read-only program data (OwnerDat, Hlp, Img, translations), found
#                               from bin/ at run time (ProgramFolderBeside); nothing is written here
#   share/applications/         desktop entries; share/icons/hicolor/ icons; share/metainfo/ AppStream
#   share/man/man1/             manual pages
#   share/bash-completion/, share/zsh/vendor-completions/   completion of veritan-cli
#   share/doc/veritan/          README, copyright (licences)
#
# Targets are installed by name, so that they may move between source folders.

include(GNUInstallDirs)
# The documentation folder is named after the package (share/doc/veritan), as Debian expects.
set(VERITAN_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/veritan")

set(VERITAN_DATA_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/veritan")
set(VERITAN_DESKTOP_ID "jp.varnel.Veritan")
set(VERITAN_PHOTOVIEW_DESKTOP_ID "jp.varnel.Veritan.PhotoView")

# The programs find the data from their own folder: bin -> share/veritan, for any prefix.
file(RELATIVE_PATH VERITAN_INSTALLED_DATA_FROM_BIN "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${VERITAN_DATA_INSTALL_DIR}")
if(TARGET veritan_core)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/base/ProgramFolders.cpp
               DIRECTORY ${CMAKE_SOURCE_DIR}/src/core
               APPEND PROPERTY COMPILE_DEFINITIONS
               "VERITAN_INSTALLED_DATA_FROM_BIN=\"${VERITAN_INSTALLED_DATA_FROM_BIN}\"")
endif()

# --- programs -------------------------------------------------------------------------------------
foreach(program veritan veritan-cli veritan-photoview veritan-gen)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# --- program data ---------------------------------------------------------------------------------
# Everything authored under data/Veritan (help pages, pictures, whatever joins them), the generated
# OwnerDat, and Qt's own Japanese texts.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/Veritan/
        DESTINATION ${VERITAN_DATA_INSTALL_DIR}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                              WORLD_READ WORLD_EXECUTE)
if(TARGET veritan_ownerdata)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/Veritan/OwnerDat
          DESTINATION ${VERITAN_DATA_INSTALL_DIR}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
endif()

# Qt's Japanese texts (buttons of message boxes, dialogs): the windows load them from the program data
# first, so an installation does not depend on where, or whether, Qt's translations are installed. The
# build tree gets the same copy, so that it behaves as an installation does.
if(TARGET veritan OR TARGET veritan-photoview)
  find_package(Qt6 COMPONENTS Core)
  set(VERITAN_QT_TRANSLATIONS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
  set(VERITAN_QT_JA "${VERITAN_QT_TRANSLATIONS}/qtbase_ja.qm")
  if(EXISTS "${VERITAN_QT_JA}")
    set(VERITAN_QT_JA_COPY ${CMAKE_BINARY_DIR}/bin/Veritan/translations/qtbase_ja.qm)
    add_custom_command(OUTPUT ${VERITAN_QT_JA_COPY}
                       COMMAND ${CMAKE_COMMAND} -E copy ${VERITAN_QT_JA} ${VERITAN_QT_JA_COPY}
                       DEPENDS ${VERITAN_QT_JA}
                       COMMENT "Copying Qt's Japanese texts into the program data folder")
    add_custom_target(veritan_qt_translations ALL DEPENDS ${VERITAN_QT_JA_COPY})
    install(FILES ${VERITAN_QT_JA_COPY} DESTINATION ${VERITAN_DATA_INSTALL_DIR}/translations)
  else()
    message(WARNING "qtbase_ja.qm not found in ${VERITAN_QT_TRANSLATIONS} (package qt6-translations-l10n): "
                    "the windows will show Qt's own texts in English")
  endif()
endif()

# --- desktop integration --------------------------------------------------------------------------
set(VERITAN_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/data/desktop)
if(TARGET veritan)
  install(FILES ${VERITAN_DESKTOP_DIR}/${VERITAN_DESKTOP_ID}.desktop
                ${VERITAN_DESKTOP_DIR}/${VERITAN_PHOTOVIEW_DESKTOP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VERITAN_DESKTOP_DIR}/${VERITAN_DESKTOP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(icon veritan veritan-photoview)
    install(FILES ${VERITAN_DESKTOP_DIR}/icons/${icon}.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 22 24 32 48 64 128 256)
      install(FILES ${VERITAN_DESKTOP_DIR}/icons/${size}/${icon}.png
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endforeach()
endif()

# --- manual pages (compressed, as man-db reads them) ------------------------------------------------
find_program(VERITAN_GZIP gzip)
set(VERITAN_MAN_PAGES)
foreach(page veritan veritan-cli veritan-photoview veritan-gen)
  if(NOT TARGET ${page})
    continue()
  endif()
  # The version in the page's footer is the project's.
  set(source ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${CMAKE_SOURCE_DIR}/data/man/${page}.1 ${source} @ONLY)
  if(VERITAN_GZIP)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${VERITAN_GZIP} -9 -n -c ${source} > ${compressed}
                       DEPENDS ${source}
                       COMMENT "Compressing the manual page ${page}(1)")
    list(APPEND VERITAN_MAN_PAGES ${compressed})
  else()
    list(APPEND VERITAN_MAN_PAGES ${source})
  endif()
endforeach()
add_custom_target(veritan_man_pages ALL DEPENDS ${VERITAN_MAN_PAGES})
install(FILES ${VERITAN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- completion -------------------------------------------------------------------------------------
if(TARGET veritan-cli)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completion/veritan-cli.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME veritan-cli)
  install(FILES ${CMAKE_SOURCE_DIR}/data/completion/_veritan-cli
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
endif()

# --- documentation and licences ---------------------------------------------------------------------
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright DESTINATION ${VERITAN_DOC_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${VERITAN_DOC_INSTALL_DIR})
