# The application's metadata, one source for everything that names or describes
# it: the desktop entry, the AppStream metainfo, the manual page, the windows'
# class and the name the program gives itself.
set(QOBA_APP_ID "org.qoba.qoba")
set(QOBA_APP_TITLE "QOBA")
set(QOBA_APP_VERSION "0.2 RC2 0210")
set(QOBA_APP_SUMMARY "Explore and present a video archive in randomised sequences")
set(QOBA_APP_DESCRIPTION
  "Drop a folder of movies on either of its two windows and QOBA plays them one after another: shuffled or by name, each whole or trimmed to a chosen length from a random start, with fades of picture and sound, at 0.5, 1, 2 or 4 times speed, under an optional overlay of the title, the folder, the position in the playlist and the times.")
# The sizes of the icon's PNGs in the hicolor theme, beside its SVG.
set(QOBA_ICON_SIZES 16 24 32 48 64 128 256 512)

# The composition's own metadata (its details record, which the program
# exports) names the application too: the two must agree.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../composition/qoba.composition" qoba_details REGEX "^details ")
string(REGEX MATCH "\"title\":\"([^\"]*)\"" qoba_details_title "${qoba_details}")
set(qoba_details_title "${CMAKE_MATCH_1}")
string(REGEX MATCH "\"version\":\"([^\"]*)\"" qoba_details_version "${qoba_details}")
set(qoba_details_version "${CMAKE_MATCH_1}")
if(NOT qoba_details_title STREQUAL QOBA_APP_TITLE OR NOT qoba_details_version STREQUAL QOBA_APP_VERSION)
  message(FATAL_ERROR "composition/qoba.composition: its details name \"${qoba_details_title}\" \"${qoba_details_version}\", "
    "the application's metadata (cmake/QobaMetadata.cmake) \"${QOBA_APP_TITLE}\" \"${QOBA_APP_VERSION}\"")
endif()
