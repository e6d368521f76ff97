# The Debian package (`scripts/package`, or `cpack -G DEB` in the build tree): package "veritan" holding
# the files of the install rules (cmake/Install.cmake) under /usr, its library dependencies found with
# dpkg-shlibdeps.

# The Debian change log that every package carries (usr/share/doc/veritan/changelog.gz), one entry for
# the version being built, dated by the last commit so that the same sources make the same package.
find_package(Git QUIET)
if(Git_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%cD WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE VERITAN_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT VERITAN_CHANGELOG_DATE)
  string(TIMESTAMP VERITAN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(VERITAN_PACKAGE_MAINTAINER "Veritan maintainers <veritan@varnel.invalid>")
set(VERITAN_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog)
file(CONFIGURE OUTPUT ${VERITAN_CHANGELOG} @ONLY CONTENT
"veritan (@PROJECT_VERSION@) stable; urgency=medium

  * Release @PROJECT_VERSION@ of the electronic-deliverable inspection workstation.

 -- @VERITAN_PACKAGE_MAINTAINER@  @VERITAN_CHANGELOG_DATE@
")
if(VERITAN_GZIP)
  add_custom_command(OUTPUT ${VERITAN_CHANGELOG}.gz
                     COMMAND ${VERITAN_GZIP} -9 -n -c ${VERITAN_CHANGELOG} > ${VERITAN_CHANGELOG}.gz
                     DEPENDS ${VERITAN_CHANGELOG}
                     COMMENT "Compressing the package change log")
  add_custom_target(veritan_changelog ALL DEPENDS ${VERITAN_CHANGELOG}.gz)
  install(FILES ${VERITAN_CHANGELOG}.gz DESTINATION ${VERITAN_DOC_INSTALL_DIR})
endif()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veritan")
set(CPACK_PACKAGE_VENDOR "Varnel")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VERITAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "inspection workstation for electronic deliverables of works contracts")
# The extended description (English, then Japanese); the synopsis is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Veritan is the workstation with which the inspector of a Japanese public
client examines the electronic deliverable of a works contract: discs or a
folder holding management XML files, documents, drawings and photographs. It
reads the deliverable according to its delivery standard, shows its folder
tree, lists, management information and photographs, lets the inspector mark
items as inspected or with a finding, and keeps, prints and exports the
inspection history as CSV.

The package holds the window program (veritan), its photo viewer
(veritan-photoview), the command line front end (veritan-cli) and a generator
of sample deliverables for tests (veritan-gen).

電子納品 検査システム Veritan は、発注者の検査員が工事の電子納品成果品
（管理ファイル、書類、図面、写真を収めたディスクまたはフォルダ）を検査する
ためのシステムです。適用要領基準に従って成果品を読み込み、フォルダツリー、
一覧、管理情報、写真を表示し、項目ごとに「検査済」「指摘あり」を記録して、
検査履歴を印刷し CSV に出力します。")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Japanese glyphs in the windows, and the desktop's opener for delivered files.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-ipafont-gothic, fonts-ipafont-mincho, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

include(CPack)

# --- tests of the installation ------------------------------------------------------------------------
if(VERITAN_BUILD_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(VERITAN_INSTALL_TESTS ${CMAKE_SOURCE_DIR}/tests/install)
  if(TARGET veritan)
    add_test(NAME desktop_entries_valid
             COMMAND ${Python3_EXECUTABLE} ${VERITAN_INSTALL_TESTS}/check_desktop.py ${CMAKE_SOURCE_DIR}/data/desktop)
    set_tests_properties(desktop_entries_valid PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  if(TARGET veritan-cli)
    add_test(NAME manual_pages
             COMMAND ${Python3_EXECUTABLE} ${VERITAN_INSTALL_TESTS}/check_manuals.py
                     --man-dir ${CMAKE_BINARY_DIR}/man --bin-dir ${CMAKE_BINARY_DIR}/bin
                     --version ${PROJECT_VERSION})
    set_tests_properties(manual_pages PROPERTIES SKIP_RETURN_CODE 77)
    add_test(NAME completion
             COMMAND ${Python3_EXECUTABLE} ${VERITAN_INSTALL_TESTS}/check_completion.py
                     --completion-dir ${CMAKE_SOURCE_DIR}/data/completion --cli $<TARGET_FILE:veritan-cli>)
    set_tests_properties(completion PROPERTIES SKIP_RETURN_CODE 77)
    # Builds the package from this tree and runs what it installs, away from the build folder. The
    # package is a release build's: a sanitizer tree does not make one.
    if(NOT VERITAN_SANITIZE)
      add_test(NAME package_installs_and_runs
               COMMAND ${Python3_EXECUTABLE} ${VERITAN_INSTALL_TESTS}/check_package.py
                       --build-dir ${CMAKE_BINARY_DIR} --source-dir ${CMAKE_SOURCE_DIR}
                       --version ${PROJECT_VERSION})
      set_tests_properties(package_installs_and_runs PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                           ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
  endif()
endif()
